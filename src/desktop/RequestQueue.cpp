#include "desktop/RequestQueue.h"

#include "base/UserInterface.h"

#include <QApplication>
#include <QMetaObject>

#include <algorithm>
#include <utility>

namespace {

// How often a request waiting for a box to close looks again: a closed box
// is not announced, and a look costs next to nothing.
constexpr int kLookAgainMs = 50;

} // namespace

CRequestQueue::CRequestQueue(std::function<bool()> busy) : m_busy(std::move(busy))
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { ServeNext(); });
}

void CRequestQueue::Post(const QString& key, std::function<void()> work)
{
    const bool same =
        (m_bServing && m_strServing == key) ||
        std::any_of(m_waiting.begin(), m_waiting.end(), [&key](const Request& request) { return request.key == key; });
    if (same)
        return;
    m_waiting.push_back({key, std::move(work)});
    if (!m_bServing && !m_timer.isActive())
        PostTurn();
}

void CRequestQueue::PostTurn()
{
    if (m_bTurnPosted)
        return;
    m_bTurnPosted = true;
    // Dropped with the queue (the timer is its context).
    QMetaObject::invokeMethod(
        &m_timer,
        [this] {
            m_bTurnPosted = false;
            ServeNext();
        },
        Qt::QueuedConnection);
}

bool CRequestQueue::IsBusy() const
{
    return IsUserInterfaceOpen() || QApplication::activeModalWidget() || QApplication::activePopupWidget() ||
           (m_busy && m_busy());
}

void CRequestQueue::ServeNext()
{
    // The request running asks its own questions; the next one follows it.
    if (m_bServing || m_waiting.empty())
        return;
    if (IsBusy()) {
        m_timer.start(kLookAgainMs);
        return;
    }
    const Request request = std::move(m_waiting.front());
    m_waiting.pop_front();
    m_bServing = true;
    m_strServing = request.key;
    request.work();
    m_bServing = false;
    if (!m_waiting.empty())
        PostTurn();
}
