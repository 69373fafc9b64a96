#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>

class QWidget;

// sway centres a floating XWayland window whenever it maps or configures it,
// wherever the window asked to be. This asks sway over its IPC socket to
// move the window (by its X11 id) to its place each time it is shown or
// resized, as soon as sway has it, and to put it on top when asked. It lives
// as a child of the window.
class CSwayPlacement : public QObject {
public:
    // The window's place (its top-left corner in the desktop's pixels)
    // becomes the point; a placement the window already has is reused.
    static void Keep(QWidget& window, const QString& socketPath, QPoint topLeft);
    // A window kept in place goes on top of the floating windows without
    // taking the focus: sway adds a window that becomes floating at the top
    // (and centres it, so it is moved back). Nothing for any other window.
    static void Raise(QWidget& window);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CSwayPlacement(QWidget& window, QString socketPath);
    static CSwayPlacement* Of(QWidget& window);
    // The sway command that moves the X11 window there.
    static QString MoveCommand(unsigned long long windowId, QPoint topLeft);
    void Attempt();

    // sway knows a newly shown window a moment later; asked again until it
    // has it, for a bounded time.
    static constexpr int kAttemptMs = 50;
    static constexpr int kAttempts = 60;

    QWidget& m_window;
    QString m_socketPath;
    QPoint m_topLeft;
    int m_nAttemptsLeft = 0;
    QTimer m_timer;
};
