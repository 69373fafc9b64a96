#include "platform/WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <sched.h>

namespace {

// How long a worker that ran out of work looks for more before it sleeps.
constexpr std::chrono::microseconds kSpin{50};

void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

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

// What the threads of one ParallelFor share. Helpers that come after all
// the work is taken find nothing to do and never touch the body, which may
// be gone by then.
struct CSharedLoop {
    const std::function<void(int)>* body = nullptr;
    int count = 0;
    std::atomic<int> next{0};
    std::mutex mutex;
    std::condition_variable finished;
    int done = 0;

    bool Exhausted() const { return next.load(std::memory_order_relaxed) >= count; }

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

// Threads that never expire, so that a redraw never waits for one to
// start. A redraw runs several loops in a row, each a few hundred
// microseconds long: posting one wakes the helpers with a single call
// instead of handing each of them a task, which costs as much as the loop
// on a machine with many cores.
class CWorkerPool {
public:
    // One thread fewer than cores, since the calling thread takes a share
    // of every loop, but one at least for the tasks.
    CWorkerPool() : m_size(static_cast<int>(UsableCores()))
    {
        for (int i = 0; i < std::max(1, m_size - 1); ++i)
            m_threads.emplace_back([this] { Serve(); });
    }
    CWorkerPool(const CWorkerPool&) = delete;
    CWorkerPool& operator=(const CWorkerPool&) = delete;
    // Tasks already posted still run.
    ~CWorkerPool()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        Wake(m_size);
        for (std::thread& thread : m_threads)
            thread.join();
    }

    void Post(std::shared_ptr<CSharedLoop> loop, int helpers)
    {
        {
            std::lock_guard lock(m_mutex);
            m_loops.push_back(std::move(loop));
        }
        Wake(helpers);
    }
    void Post(std::function<void()> task)
    {
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        Wake(1);
    }
    int Size() const { return m_size; }

private:
    void Wake(int helpers)
    {
        m_posted.fetch_add(1, std::memory_order_release);
        if (helpers >= static_cast<int>(m_threads.size()) / 2) {
            m_posted.notify_all();
        } else {
            for (int i = 0; i < helpers; ++i)
                m_posted.notify_one();
        }
    }

    // Waits a little without sleeping for a post after the one seen: the
    // next loop of a redraw comes within microseconds, and waking a
    // sleeping thread costs far more on some machines.
    bool SpinFor(uint32_t seen) const
    {
        const auto until = std::chrono::steady_clock::now() + kSpin;
        while (std::chrono::steady_clock::now() < until) {
            for (int i = 0; i < 64; ++i) {
                if (m_posted.load(std::memory_order_acquire) != seen)
                    return true;
                CpuRelax();
            }
        }
        return false;
    }

    void Serve()
    {
        for (;;) {
            const uint32_t seen = m_posted.load(std::memory_order_acquire);
            std::shared_ptr<CSharedLoop> loop;
            std::function<void()> task;
            {
                std::lock_guard lock(m_mutex);
                // Loops whose work is all taken are done with here.
                while (!m_loops.empty() && m_loops.front()->Exhausted())
                    m_loops.pop_front();
                if (!m_loops.empty()) {
                    loop = m_loops.front();
                } else if (!m_tasks.empty()) {
                    task = std::move(m_tasks.front());
                    m_tasks.pop_front();
                } else if (m_stopping) {
                    return;
                }
            }
            if (loop)
                loop->Run();
            else if (task)
                task();
            else if (!SpinFor(seen))
                m_posted.wait(seen, std::memory_order_acquire);
        }
    }

    const int m_size;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::deque<std::shared_ptr<CSharedLoop>> m_loops;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    // Counts posts, for the waiting threads to wake on.
    std::atomic<uint32_t> m_posted{0};
};

CWorkerPool& Pool()
{
    static CWorkerPool pool;
    return pool;
}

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
    // When the loop cannot be posted for want of memory, the calling
    // thread does all of it.
    if (helpers > 0) {
        try {
            Pool().Post(loop, helpers);
        } catch (const std::bad_alloc&) {
        }
    }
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
