#include "app/ExitDeadline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace std::chrono_literals;

// A teardown that never ends still ends the process, with the status given.
TEST(ExitDeadlineDeathTest, EndsAProcessThatHangs)
{
    EXPECT_EXIT(
        {
            EndWithin(50ms, 3);
            for (;;)
                std::this_thread::sleep_for(1s);
        },
        ::testing::ExitedWithCode(3), "");
}

// One that ends in time keeps its own status.
TEST(ExitDeadlineDeathTest, LeavesAnEndInTimeAlone)
{
    EXPECT_EXIT(
        {
            EndWithin(10s, 3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
