#pragma once

#include <chrono>
#include <functional>
#include <future>

// The program's worker threads, one fewer than the cores it may use (one at
// least), started on first use and
// joined when the program ends. Drawing splits a surface over them and
// reading a layout decodes its pictures on them.

// Runs body(0) ... body(count - 1), on the workers and on the calling
// thread, and returns when every call has returned. Calls may run in any
// order and at the same time.
void ParallelFor(int count, const std::function<void(int)>& body);

// Runs the task on a worker; the future is ready once it has run.
std::future<void> RunOnWorker(std::function<void()> task);

// How often a thread that waits for work it shows to the user tells how far
// it is.
inline constexpr std::chrono::milliseconds kTickInterval{30};

// Runs the task on a worker while the calling thread calls tick at once and
// then every kTickInterval, until the task has run; raises
// what the task raised.
void RunOnWorkerTicking(std::function<void()> task, const std::function<void()>& tick);

// How many threads ParallelFor spreads over, the calling one included.
int WorkerCount();
