#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>

class QWidget;

// sway centres a floating XWayland window whenever it maps or configures it,
// wherever the window asked to be. This asks sway over its IPC socket to
// move the window (by its X11 id) to its place each time it is shown or
// resized, as soon as sway has it. It lives as a child of the window.
class CSwayPlacement : public QObject {
public:
    // The window's place (its top-left corner in the desktop's pixels)
    // becomes the point; a placement the window already has is reused.
    static void Keep(QWidget& window, const QString& socketPath, QPoint topLeft);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CSwayPlacement(QWidget& window, QString socketPath);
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
