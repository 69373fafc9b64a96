#include "platform/PictureBatch.h"

#include "platform/WorkerThreads.h"

#include <algorithm>

namespace {

thread_local CPictureBatch* t_pCurrent = nullptr;

} // namespace

CPictureBatch::CPictureBatch() : m_pOuter(t_pCurrent)
{
    t_pCurrent = this;
}

CPictureBatch::~CPictureBatch()
{
    Finish();
}

void CPictureBatch::Finish()
{
    if (!m_bOpen)
        return;
    m_bOpen = false;
    t_pCurrent = m_pOuter;
    for (CPending& pending : m_pending)
        *pending.slot = pending.picture.get();
    m_pending.clear();
}

void CPictureBatch::Decode(const CString& path, std::unique_ptr<CPicture>& slot)
{
    CPictureBatch* batch = t_pCurrent;
    if (!batch) {
        slot = CPicture::FromFile(path);
        return;
    }
    Forget(slot);
    slot.reset();
    // A missing picture needs no worker.
    if (!CPicture::MayHoldPicture(path))
        return;
    auto task = std::make_shared<std::packaged_task<std::unique_ptr<CPicture>()>>([path] {
        // A picture that cannot be had, for want of memory too, is a
        // missing picture, as for any file that does not decode.
        try {
            return CPicture::FromFile(path);
        } catch (...) {
            return std::unique_ptr<CPicture>();
        }
    });
    batch->m_pending.push_back({&slot, task->get_future()});
    RunOnWorker([task] { (*task)(); });
}

void CPictureBatch::Forget(const std::unique_ptr<CPicture>& slot)
{
    for (CPictureBatch* batch = t_pCurrent; batch; batch = batch->m_pOuter)
        batch->Drop(slot);
}

void CPictureBatch::Drop(const std::unique_ptr<CPicture>& slot)
{
    std::erase_if(m_pending, [&](const CPending& pending) { return pending.slot == &slot; });
}
