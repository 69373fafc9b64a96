#include "platform/WorkerThreads.h"

#include <algorithm>
#include <array>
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

#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>

namespace {

// How long a worker that ran out of work looks for more before it sleeps.
constexpr std::chrono::microseconds kSpin{50};
// How many sleeping workers one thread wakes at a time.
constexpr size_t kWakesPerThread = 2;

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
// microseconds long: the helpers share one posted loop instead of each
// being handed a task, which costs as much as the loop on a machine with
// many cores. The helpers that went to sleep last are woken first: their
// cores are still awake and their caches warm, where waking the one that
// has slept longest (as a plain wait queue does) can cost more than a
// small loop, notably on virtual machines.
// Under a limit on the address space (ulimit -v), the malloc arenas that
// the workers would each get reserve 64 MB of it apiece: on many cores more
// than the limit leaves to the pictures, and threads (Qt's too) could no
// longer start. A few arenas shared serve the workers as well.
constexpr int kArenasUnderLimit = 2;

void ShareArenasUnderLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        mallopt(M_ARENA_MAX, kArenasUnderLimit);
}

class CWorkerPool {
public:
    // One thread fewer than cores, since the calling thread takes a share
    // of every loop, but one at least for the tasks.
    CWorkerPool() : m_size(static_cast<int>(UsableCores()))
    {
        ShareArenasUnderLimit();
        const int threads = std::max(1, m_size - 1);
        m_sleepers.reserve(static_cast<size_t>(threads));
        for (int i = 0; i < threads; ++i)
            m_wakers.push_back(std::make_unique<CWaker>());
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this, i] { Serve(*m_wakers[static_cast<size_t>(i)]); });
    }
    CWorkerPool(const CWorkerPool&) = delete;
    CWorkerPool& operator=(const CWorkerPool&) = delete;
    // Tasks already posted still run.
    ~CWorkerPool()
    {
        std::vector<CWaker*> sleepers;
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            sleepers.swap(m_sleepers);
        }
        for (CWaker* waker : sleepers)
            waker->Signal();
        for (std::thread& thread : m_threads)
            thread.join();
    }

    void Post(std::shared_ptr<CSharedLoop> loop, int helpers)
    {
        std::unique_lock lock(m_mutex);
        m_loops.push_back(std::move(loop));
        Wake(lock, helpers);
    }
    void Post(std::function<void()> task)
    {
        std::unique_lock lock(m_mutex);
        m_tasks.push_back(std::move(task));
        Wake(lock, 1);
    }
    int Size() const { return m_size; }

private:
    // A sleeping helper's own signal.
    struct CWaker {
        std::mutex mutex;
        std::condition_variable wake;
        bool woken = false;

        void Signal()
        {
            {
                std::lock_guard lock(mutex);
                woken = true;
            }
            wake.notify_one();
        }
        void Wait()
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return woken; });
            woken = false;
        }
    };

    // Called with the pool locked, which it unlocks. Spinning helpers see
    // the post by themselves; of the sleeping ones, the last to sleep are
    // woken.
    void Wake(std::unique_lock<std::mutex>& lock, int helpers)
    {
        m_posted.fetch_add(1, std::memory_order_release);
        m_wanted += std::max(0, helpers - m_spinning.load(std::memory_order_relaxed));
        WakeSome(lock);
    }

    // Called with the pool locked, which it unlocks. Each waking costs the
    // waker a call: a thread wakes a few and each of those a few more, so
    // that many are woken in few steps.
    void WakeSome(std::unique_lock<std::mutex>& lock)
    {
        std::array<CWaker*, kWakesPerThread> woken{};
        size_t count = 0;
        while (count < woken.size() && m_wanted > 0 && !m_sleepers.empty()) {
            woken[count++] = m_sleepers.back();
            m_sleepers.pop_back();
            --m_wanted;
        }
        lock.unlock();
        for (size_t i = 0; i < count; ++i)
            woken[i]->Signal();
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

    // Called with the pool locked.
    bool HasWork()
    {
        // Loops whose work is all taken are done with here, and so are the
        // helpers they still wanted.
        while (!m_loops.empty() && m_loops.front()->Exhausted())
            m_loops.pop_front();
        if (m_loops.empty() && m_tasks.empty() && !m_stopping)
            m_wanted = 0;
        return !m_loops.empty() || !m_tasks.empty() || m_stopping;
    }

    void Serve(CWaker& waker)
    {
        for (;;) {
            const uint32_t seen = m_posted.load(std::memory_order_acquire);
            std::shared_ptr<CSharedLoop> loop;
            std::function<void()> task;
            {
                std::unique_lock lock(m_mutex);
                if (HasWork()) {
                    if (!m_loops.empty()) {
                        loop = m_loops.front();
                    } else if (!m_tasks.empty()) {
                        task = std::move(m_tasks.front());
                        m_tasks.pop_front();
                    } else {
                        return;
                    }
                }
                WakeSome(lock);
            }
            if (loop) {
                loop->Run();
            } else if (task) {
                task();
            } else {
                m_spinning.fetch_add(1, std::memory_order_relaxed);
                const bool posted = SpinFor(seen);
                m_spinning.fetch_sub(1, std::memory_order_relaxed);
                if (posted)
                    continue;
                // What is posted from here on wakes this thread: the check
                // and the joining of the sleepers are one step.
                std::unique_lock lock(m_mutex);
                if (HasWork())
                    continue;
                m_sleepers.push_back(&waker);
                lock.unlock();
                waker.Wait();
            }
        }
    }

    const int m_size;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::deque<std::shared_ptr<CSharedLoop>> m_loops;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    // Counts posts, for the spinning threads to notice.
    std::atomic<uint32_t> m_posted{0};
    // One for each thread, and the sleeping ones, the last to sleep last.
    std::vector<std::unique_ptr<CWaker>> m_wakers;
    std::vector<CWaker*> m_sleepers;
    // How many more sleeping threads the work posted still wants woken,
    // and how many threads are looking for work without sleeping.
    int m_wanted = 0;
    std::atomic<int> m_spinning{0};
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

void RunOnWorkerTicking(std::function<void()> task, const std::function<void()>& tick)
{
    tick();
    std::future<void> done = RunOnWorker(std::move(task));
    while (done.wait_for(kTickInterval) != std::future_status::ready)
        tick();
    done.get();
}

int WorkerCount()
{
    return Pool().Size();
}
