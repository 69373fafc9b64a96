/*
 * Post queues jobs under the mutex, Run takes them from the front, and Drain waits until none is
 * queued or running. One condition variable serves worker and waiters alike, hence notify_all.
 */
#include "base/BackgroundWriter.h"

#include <algorithm>

CBackgroundWriter::CBackgroundWriter() : m_thread([this] { Run(); }) {}

CBackgroundWriter::~CBackgroundWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void CBackgroundWriter::Post(const std::string& key, std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        // A replacement keeps the old job's place: with A and B waiting, a new A still runs before
        // B. A job already running has left the queue and is not replaced.
        const auto waiting = std::find_if(m_jobs.begin(), m_jobs.end(), [&](const Job& j) { return j.key == key; });
        if (waiting != m_jobs.end())
            waiting->run = std::move(job);
        else
            m_jobs.push_back({key, std::move(job)});
    }
    m_changed.notify_all();
}

void CBackgroundWriter::Drain()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_jobs.empty() && !m_bRunning; });
}

int CBackgroundWriter::Done() const
{
    std::lock_guard lock(m_mutex);
    return m_nDone;
}

void CBackgroundWriter::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_bStop || !m_jobs.empty(); });
        // Reached with an empty queue only when stopping, so waiting jobs run first.
        if (m_jobs.empty())
            return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_bRunning = true;
        // Unlocked so that Post need not wait for a slow job.
        lock.unlock();
        job.run();
        lock.lock();
        m_bRunning = false;
        ++m_nDone;
        m_changed.notify_all();
    }
}
