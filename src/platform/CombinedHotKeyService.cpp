/*
 * Puts two hotkey services behind one: registrations go to both, and presses from either meet in
 * OnPressed, which reports a press that both saw once.
 */
#include "platform/CombinedHotKeyService.h"

CCombinedHotKeyService::CCombinedHotKeyService(std::unique_ptr<IHotKeyService> first,
                                               std::unique_ptr<IHotKeyService> second)
    : m_first(std::move(first)), m_second(std::move(second))
{
    m_first->SetHandler([this](int id) { OnPressed(id); });
    m_second->SetHandler([this](int id) { OnPressed(id); });
}

bool CCombinedHotKeyService::RegisterHotKey(int id, unsigned modifiers, unsigned vk)
{
    // Both calls are made before their results are joined: with || between the calls, the second
    // service would be skipped whenever the first succeeded.
    const bool first = m_first->RegisterHotKey(id, modifiers, vk);
    const bool second = m_second->RegisterHotKey(id, modifiers, vk);
    return first || second;
}

void CCombinedHotKeyService::UnregisterHotKey(int id)
{
    m_first->UnregisterHotKey(id);
    m_second->UnregisterHotKey(id);
}

bool CCombinedHotKeyService::ReachesNativeWaylandWindows() const
{
    return m_first->ReachesNativeWaylandWindows() || m_second->ReachesNativeWaylandWindows();
}

EHotKeyPath CCombinedHotKeyService::Path(int id) const
{
    const EHotKeyPath second = m_second->Path(id);
    return second != EHotKeyPath::none ? second : m_first->Path(id);
}

void CCombinedHotKeyService::OnPressed(int id)
{
    QElapsedTimer& last = m_lastPress[id];
    // Timed per id from the last press passed on. A dropped press does not restart the timer, so
    // repeats cannot hold the key silent for good.
    if (last.isValid() && last.elapsed() < kSamePressMs)
        return;
    last.start();
    Notify(id);
}
