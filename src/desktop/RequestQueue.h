#pragma once

#include <QString>
#include <QTimer>

#include <deque>
#include <functional>

// Requests from outside the program (a later start, the session bus, a drop)
// whose work may ask or report something. Each waits until the program is at
// rest: no box, question, file dialog or long task of the seam, no modal
// window or popup menu is open, and the owner's own test says it is not busy
// either. Then they run one at a time, in the order they came, each on a turn
// of the event loop of its own, so that a storm of them never stacks boxes
// nor deepens the stack. A request equal to one that waits or runs is that
// one.
class CRequestQueue {
public:
    // busy: the owner's own reason to wait (may be empty).
    explicit CRequestQueue(std::function<bool()> busy = {});
    CRequestQueue(const CRequestQueue&) = delete;
    CRequestQueue& operator=(const CRequestQueue&) = delete;

    // key: what tells requests apart, their kind and argument.
    void Post(const QString& key, std::function<void()> work);
    // Whether a request waits or runs.
    bool IsIdle() const { return m_waiting.empty() && !m_bServing; }

private:
    // Serves on the next turn of the event loop.
    void PostTurn();
    void ServeNext();
    bool IsBusy() const;

    struct Request {
        QString key;
        std::function<void()> work;
    };
    std::function<bool()> m_busy;
    std::deque<Request> m_waiting;
    bool m_bServing = false;
    QString m_strServing;
    bool m_bTurnPosted = false;
    // While busy: the next look.
    QTimer m_timer;
};
