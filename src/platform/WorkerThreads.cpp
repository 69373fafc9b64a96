#include "platform/WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sched.h>

namespace {

// The cores this process may run on, which a container or taskset may
// limit below the machine's.
unsigned UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

class CWorkerPool {
public:
    CWorkerPool()
    {
        const unsigned cores = UsableCores();
        for (unsigned i = 0; i < cores; ++i)
            m_threads.emplace_back([this] { Work(); });
    }
    ~CWorkerPool()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }
    CWorkerPool(const CWorkerPool&) = delete;
    CWorkerPool& operator=(const CWorkerPool&) = delete;

    void Post(std::function<void()> task)
    {
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_wake.notify_one();
    }
    int Size() const { return static_cast<int>(m_threads.size()); }

private:
    void Work()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
                if (m_tasks.empty())
                    return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

CWorkerPool& Pool()
{
    static CWorkerPool pool;
    return pool;
}

// What the threads of one ParallelFor share. Helpers that start after all
// the work is taken find nothing to do and never touch the body, which may
// be gone by then.
struct CSharedLoop {
    const std::function<void(int)>* body = nullptr;
    int count = 0;
    std::atomic<int> next{0};
    std::mutex mutex;
    std::condition_variable finished;
    int done = 0;

    void Run()
    {
        for (;;) {
            const int index = next.fetch_add(1);
            if (index >= count)
                return;
            (*body)(index);
            std::lock_guard lock(mutex);
            if (++done == count)
                finished.notify_all();
        }
    }
};

} // namespace

void ParallelFor(int count, const std::function<void(int)>& body)
{
    if (count <= 0)
        return;
    if (count == 1) {
        body(0);
        return;
    }
    auto loop = std::make_shared<CSharedLoop>();
    loop->body = &body;
    loop->count = count;
    // The calling thread takes a share too: one thread per core in all.
    const int helpers = std::min(count - 1, Pool().Size() - 1);
    for (int i = 0; i < helpers; ++i)
        Pool().Post([loop] { loop->Run(); });
    loop->Run();
    std::unique_lock lock(loop->mutex);
    loop->finished.wait(lock, [&] { return loop->done == count; });
}

std::future<void> RunOnWorker(std::function<void()> task)
{
    auto packaged = std::make_shared<std::packaged_task<void()>>(std::move(task));
    std::future<void> result = packaged->get_future();
    Pool().Post([packaged] { (*packaged)(); });
    return result;
}

int WorkerCount()
{
    return Pool().Size();
}
