/*
 * A detached thread sleeps, flushes the C streams and calls _Exit, which skips destructors and
 * atexit handlers.
 */
#include "app/ExitDeadline.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

void EndWithin(std::chrono::milliseconds bound, int status)
{
    std::thread([bound, status] {
        std::this_thread::sleep_for(bound);
        std::fflush(nullptr);
        std::_Exit(status);
    }).detach();
}
