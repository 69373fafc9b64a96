#include "trace/TraceMenuWindow.h"

#include <QAction>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMenu>
#include <QWindow>

namespace {

// Activates the window when it is first exposed: the desktop ignores a
// request for a window it has not mapped yet.
class ActivateOnExpose : public QObject {
public:
    ActivateOnExpose(QWindow& window, const std::function<void(QWindow&)>& activate)
        : QObject(&window), m_window(window), m_activate(activate)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::Expose && m_window.isExposed() && !m_done) {
            m_done = true;
            m_activate(m_window);
        }
        return false;
    }

private:
    QWindow& m_window;
    std::function<void(QWindow&)> m_activate;
    bool m_done = false;
};

} // namespace

int ExecMenuWindow(QMenu& menu, const QPoint& place, const std::function<void(QWindow&)>& activate)
{
    // A normal window, which desktops give the keyboard to; above the
    // others, without a frame.
    menu.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    int command = 0;
    QObject::connect(&menu, &QMenu::triggered, &menu,
                     [&command](const QAction* action) { command = action->data().toInt(); });
    QEventLoop loop;
    QObject::connect(&menu, &QMenu::aboutToHide, &loop, &QEventLoop::quit);
    menu.move(place);
    menu.winId();
    QWindow* window = menu.windowHandle();
    if (activate)
        new ActivateOnExpose(*window, activate);
    // The keyboard gone elsewhere, after it came: a click outside, another
    // window. The menu's own submenus are popups that keep it.
    bool focused = false;
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, &menu, [&](const QWindow* now) {
        if (now == window)
            focused = true;
        else if (focused && (!now || now->type() != Qt::Popup))
            menu.close();
    });
    menu.show();
    loop.exec();
    return command;
}
