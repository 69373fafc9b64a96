#include "platform/WorkerThreads.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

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

// Threads that never expire, so that a redraw never waits for one to start.
class CWorkerPool {
public:
    CWorkerPool()
    {
        m_pool.setMaxThreadCount(static_cast<int>(UsableCores()));
        m_pool.setExpiryTimeout(-1);
    }
    CWorkerPool(const CWorkerPool&) = delete;
    CWorkerPool& operator=(const CWorkerPool&) = delete;

    void Post(std::function<void()> task) { m_pool.start(std::move(task)); }
    int Size() const { return m_pool.maxThreadCount(); }

private:
    QThreadPool m_pool;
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
    // A helper that cannot be posted for want of memory leaves its share to
    // the others; leaving early would strand those posted with a dead body.
    try {
        for (int i = 0; i < helpers; ++i)
            Pool().Post([loop] { loop->Run(); });
    } catch (const std::bad_alloc&) {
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
