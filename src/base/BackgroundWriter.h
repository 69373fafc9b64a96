#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// One worker thread that runs file writes away from the user-interface
// thread, in the order given. A job posted under a key replaces a job of
// the same key still waiting, so a burst of changes writes once.
class CBackgroundWriter {
public:
    CBackgroundWriter();
    CBackgroundWriter(const CBackgroundWriter&) = delete;
    CBackgroundWriter& operator=(const CBackgroundWriter&) = delete;
    // Runs what is still waiting, then ends the thread.
    ~CBackgroundWriter();

    void Post(const std::string& key, std::function<void()> job);
    // Returns once every job posted before has run.
    void Drain();
    // Jobs run so far (for tests and measurements).
    int Done() const;

private:
    struct Job {
        std::string key;
        std::function<void()> run;
    };
    void Run();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    bool m_bRunning = false; // a job is running right now
    bool m_bStop = false;
    int m_nDone = 0;
    std::thread m_thread;
};
