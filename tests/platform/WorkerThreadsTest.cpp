#include "platform/WorkerThreads.h"
#include "platform/BandedDrawing.h"
#include "platform/Graphics.h"

#include <gtest/gtest.h>

#include <QImage>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

TEST(WorkerThreadsTest, ParallelForRunsEveryIndexOnceAndReturnsWhenAllHaveRun)
{
    for (int count : {0, 1, 2, 7, 100, 1000}) {
        std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
        std::set<std::thread::id> threads;
        std::mutex mutex;
        ParallelFor(count, [&](int i) {
            // Distinct atomic counters need no lock, but the shared set does.
            runs[static_cast<size_t>(i)].fetch_add(1);
            std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
        });
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(runs[static_cast<size_t>(i)].load(), 1) << count << ": " << i;
        // The calling thread counts towards this limit too when it runs an index.
        EXPECT_LE(static_cast<int>(threads.size()), WorkerCount());
    }
}

TEST(WorkerThreadsTest, ALoopAfterAPauseWakesEveryWorker)
{
    // Each index waits until as many threads hold one as there are
    // workers: the loop ends in time only if every sleeping worker was
    // woken, the ones a woken worker wakes in turn included.
    const int count = WorkerCount();
    for (int round = 0; round < 3; ++round) {
        // Long enough for the workers to stop looking for work and sleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::mutex mutex;
        std::condition_variable all;
        int arrived = 0;
        bool late = false;
        std::atomic<int> met{0};
        ParallelFor(count, [&](int) {
            std::unique_lock lock(mutex);
            ++arrived;
            all.notify_all();
            if (all.wait_for(lock, std::chrono::seconds(5), [&] { return arrived == count || late; }) && !late)
                ++met;
            else
                late = true;
        });
        EXPECT_EQ(met.load(), count) << "round " << round;
    }
}

TEST(WorkerThreadsTest, ParallelForKeepsWorkingWhileTheWorkersAreBusy)
{
    // A worker held up elsewhere (a long decoding) must not stall a loop:
    // the calling thread takes what nobody else does.
    std::atomic<bool> release{false};
    std::vector<std::future<void>> busy;
    for (int i = 0; i < WorkerCount(); ++i)
        busy.push_back(RunOnWorker([&] {
            // Each of these jobs spins until released, so the loop below has to finish while they
            // hold the workers.
            while (!release.load())
                std::this_thread::yield();
        }));
    std::atomic<int> sum{0};
    ParallelFor(50, [&](int i) { sum += i; });
    EXPECT_EQ(sum.load(), 49 * 50 / 2);
    // Must come before the waits on the futures, or the jobs would never end.
    release = true;
    for (auto& future : busy)
        future.get();
}

TEST(BandedDrawingTest, BandsCoverTheRectangleExactlyOnceEachDrawingOnlyItsOwn)
{
    QImage image(1400, 1000, QImage::Format_ARGB32);
    image.fill(0u);
    const Rect area{13, 7, 1390, 993};
    const int count = CountBands(area);
    EXPECT_GT(count, 1);
    int next = area.top;
    for (int band = 0; band < count; ++band) {
        const Rect rect = GetBand(area, band, count);
        // Each band starts where the last one ended, so the final value equals the area's bottom
        // only if all rows are covered.
        EXPECT_EQ(rect.top, next);
        EXPECT_EQ(rect.left, area.left);
        EXPECT_EQ(rect.right, area.right);
        next = rect.bottom;
    }
    EXPECT_EQ(next, area.bottom);

    std::atomic<int> calls{0};
    DrawInBands(image, area, [&](CGraphics& graphics, const Rect&) {
        ++calls;
        // Everything, yet only the band's pixels change, each by one.
        graphics.BlendPixels([] {
            QImage add(1400, 1000, QImage::Format_ARGB32_Premultiplied);
            add.fill(0x01010101u);
            return add;
        }());
    });
    EXPECT_EQ(calls.load(), count);
    for (int y = 0; y < 1000; ++y) {
        for (int x = 0; x < 1400; ++x) {
            // Right and bottom are exclusive: columns 13 to 1389 and rows 7 to 992 change.
            const bool inside = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
            ASSERT_EQ(image.pixel(x, y) != 0u, inside) << x << "," << y;
        }
    }
    EXPECT_EQ(CountBands(Rect{0, 0, 0, 10}), 0);
    EXPECT_EQ(CountBands(Rect{0, 0, 30, 30}), 1);
}
