/*
 * Keeps a window at a chosen point by sending sway move commands, and repeats them until one
 * succeeds. Keep stores the point and tries at once if the window is visible; Show and Resize
 * events start a new round through the timer. Each round has its own budget of attempts in
 * m_nAttemptsLeft.
 */
#include "desktop/SwayPlacement.h"

#include "desktop/SwayIpc.h"

#include <QEvent>
#include <QWidget>

CSwayPlacement::CSwayPlacement(QWidget& window, QString socketPath)
    : QObject(&window), m_window(window), m_socketPath(std::move(socketPath))
{
    // Of finds the object by this name; the class has no Q_OBJECT of its own, so the type alone
    // would not single it out.
    setObjectName(QStringLiteral("swayPlacement"));
    m_timer.setInterval(kAttemptMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { Attempt(); });
    window.installEventFilter(this);
}

CSwayPlacement* CSwayPlacement::Of(QWidget& window)
{
    return window.findChild<CSwayPlacement*>(QStringLiteral("swayPlacement"), Qt::FindDirectChildrenOnly);
}

void CSwayPlacement::Keep(QWidget& window, const QString& socketPath, QPoint topLeft)
{
    CSwayPlacement* placement = Of(window);
    if (!placement)
        placement = new CSwayPlacement(window, socketPath);
    // Stored for a hidden window too: its next Show event starts the attempts with this point.
    placement->m_topLeft = topLeft;
    if (window.isVisible()) {
        placement->m_nAttemptsLeft = kAttempts;
        placement->Attempt();
    }
}

void CSwayPlacement::Raise(QWidget& window)
{
    CSwayPlacement* placement = Of(window);
    if (!placement || !window.isVisible())
        return;
    // Criteria end at a semicolon in sway, so each of the three commands repeats the id.
    const QString id = QStringLiteral("[id=%1] ").arg(window.winId());
    SwayRunCommand(placement->m_socketPath, id + QStringLiteral("floating disable; ") + id +
                                                QStringLiteral("floating enable; ") +
                                                MoveCommand(window.winId(), placement->m_topLeft));
}

QString CSwayPlacement::MoveCommand(unsigned long long windowId, QPoint topLeft)
{
    return QStringLiteral("[id=%1] move absolute position %2 %3").arg(windowId).arg(topLeft.x()).arg(topLeft.y());
}

bool CSwayPlacement::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window && (event->type() == QEvent::Show || event->type() == QEvent::Resize) &&
        m_window.isVisible()) {
        // After the event: the window is mapped or configured by then.
        m_nAttemptsLeft = kAttempts;
        // Starting a running timer restarts its 50 ms, so a burst of resizes leads to one move
        // after the last of them.
        m_timer.start();
    }
    return QObject::eventFilter(watched, event);
}

void CSwayPlacement::Attempt()
{
    // The tests run in this order so that a hidden window or a spent budget sends nothing. At 60
    // attempts 50 ms apart, a round lasts about 3 seconds plus the time sway takes to answer.
    if (!m_window.isVisible() || m_nAttemptsLeft <= 0 ||
        SwayRunCommand(m_socketPath, MoveCommand(m_window.winId(), m_topLeft))) {
        m_timer.stop();
        return;
    }
    --m_nAttemptsLeft;
    m_timer.start();
}
