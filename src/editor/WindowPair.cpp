#include "editor/WindowPair.h"

#include "desktop/WindowPlacement.h"
#include "desktop/WindowStacking.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// The native id of the widget's window, 0 while it has none.
uintptr_t NativeId(const QWidget& widget)
{
    const QWindow* window = widget.windowHandle();
    return window && window->handle() ? static_cast<uintptr_t>(window->winId()) : 0;
}

// Whether one of the program's own windows (a dialog of the editor, say) has
// the id.
bool IsOwnWindow(uintptr_t id)
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(), [id](const QWindow* window) {
        return window->handle() && static_cast<uintptr_t>(window->winId()) == id;
    });
}

} // namespace

CWindowPair::CWindowPair(QWidget& below, QWidget& above, std::unique_ptr<IWindowStacking> stacking)
    : m_below(below), m_above(above), m_pStacking(std::move(stacking))
{
    m_below.installEventFilter(this);
    m_above.installEventFilter(this);
    m_pStacking->SetChangeHandler([this] { OnRestacked(); });
}

CWindowPair::~CWindowPair()
{
    m_pStacking->SetChangeHandler({});
    m_below.removeEventFilter(this);
    m_above.removeEventFilter(this);
}

void CWindowPair::RaiseBoth()
{
    m_below.raise();
    m_above.raise();
}

bool CWindowPair::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        // The window manager may have raised only the one the user chose.
        if (watched == &m_above)
            RaiseBoth();
        else if (watched == &m_below)
            RaiseWindow(m_above);
        break;
    case QEvent::WindowStateChange:
        if (static_cast<QWidget*>(watched)->windowState() & Qt::WindowMinimized) {
            // Once the state change has been handled to its end.
            QMetaObject::invokeMethod(
                this, [this] { RestoreBoth(); }, Qt::QueuedConnection);
        }
        break;
    default: break;
    }
    return false;
}

void CWindowPair::OnRestacked()
{
    std::vector<uintptr_t> order = m_pStacking->Order();
    if (order == m_lastOrder)
        return;
    m_lastOrder = std::move(order);
    if (!m_below.isVisible() || !m_above.isVisible())
        return;
    const auto below = std::find(m_lastOrder.begin(), m_lastOrder.end(), NativeId(m_below));
    const auto above = std::find(m_lastOrder.begin(), m_lastOrder.end(), NativeId(m_above));
    if (below == m_lastOrder.end() || above == m_lastOrder.end())
        return;
    if (above < below) {
        m_above.raise();
        return;
    }
    // Another program's window between them: the toolbar came up alone.
    if (std::any_of(below + 1, above, [](uintptr_t id) { return !IsOwnWindow(id); }))
        RaiseBoth();
}

void CWindowPair::RestoreBoth()
{
    for (QWidget* window : {&m_below, &m_above}) {
        if (window->windowState() & Qt::WindowMinimized)
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    }
    RaiseBoth();
}
