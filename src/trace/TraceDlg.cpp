#include "trace/TraceDlg.h"

#include "commands/CommandManager.h"
#include "document/Project.h"
#include "document/ViewLevels.h"
#include "platform/AppName.h"
#include "platform/Compositor.h"
#include "platform/KeyboardFocus.h"
#include "platform/Matrix.h"
#include "platform/OpacityCopy.h"
#include "platform/QtBridge.h"
#include "platform/ScreenPixels.h"
#include "platform/StatusNotifierHost.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"
#include "resources/Icons.h"
#include "trace/TraceImageCache.h"
#include "trace/TraceMenu.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

// The overlay shows and never takes input: no frame, no focus, no taskbar
// entry, above every window, also those raised later. The window manager's
// frame would catch clicks, so it does not manage the overlay at all.
constexpr Qt::WindowFlags kOverlayFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                          Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                                          Qt::X11BypassWindowManagerHint;

// Without a compositing manager the overlay cannot be see-through; the user
// hears why once, at the first entry into trace mode.
void TellNoCompositorOnce()
{
    static bool told = false;
    if (told)
        return;
    told = true;
    AfxMessageBox(
        TrText("CTraceDlg",
               "コンポジット マネージャーが動作していないため、トレース画像を半透明で表示できません。\n"
               "画像のない部分は黒く表示され、下のウィンドウは見えません（マウス操作は下のウィンドウに届きます）。\n"
               "picom などのコンポジット マネージャーを起動してから、もう一度トレース モードにしてください。"),
        MB_OK);
}

// How long a menu waits for the keyboard to leave the program at most.
constexpr int kKeyboardLeaveWaitMs = 1000;

} // namespace

CTraceDlg::CTraceDlg(ITraceHost& host, Desktop desktop, std::shared_ptr<CTraceImageCache> images)
    : QWidget(nullptr, kOverlayFlags), m_pHost(&host), m_desktop(std::move(desktop)),
      m_pImages(images ? std::move(images) : std::make_shared<CTraceImageCache>())
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_menuWait.setSingleShot(true);
    m_menuWait.setInterval(kKeyboardLeaveWaitMs);
    connect(&m_menuWait, &QTimer::timeout, this, [this] { RunTraceMenu(); });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive || !m_menuWait.isActive())
            return;
        m_menuWait.stop();
        // After the state's other listeners, Qt's closing of menus among them.
        QMetaObject::invokeMethod(
            this, [this] { RunTraceMenu(); }, Qt::QueuedConnection);
    });
}

CTraceDlg::~CTraceDlg() = default;

void CTraceDlg::Create()
{
    const Rect rc = m_pHost->WorkArea();
    setGeometry(ToLogicalRect(rc));
    m_image.Create(rc.Width(), rc.Height());
    if (m_desktop.makeOverlaySurface)
        m_pOverlaySurface = m_desktop.makeOverlaySurface(m_image.PremultipliedView(), rc);
    // A native overlay surface is composited by the desktop itself.
    m_bComposited = m_pOverlaySurface || m_desktop.hasCompositor();
    if (!m_bComposited)
        TellNoCompositorOnce();
    RenderTrace();
    if (!m_pOverlaySurface)
        show();

    m_pTrayIcon = std::make_unique<QSystemTrayIcon>();
    UpdateTrayIcon();
    connect(m_pTrayIcon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { OnTrayNotify(reason); });
    if (m_desktop.hasStatusNotifierHost && m_desktop.hasStatusNotifierHost()) {
        m_pTrayMenu = std::make_unique<QMenu>();
        RefreshTrayMenu();
        m_pTrayIcon->setContextMenu(m_pTrayMenu.get());
    }
    m_pTrayIcon->show();
}

void CTraceDlg::RefreshTrayMenu()
{
    if (!m_pTrayMenu)
        return;
    m_pTrayMenu->clear();
    BuildTraceMenu(*m_pTrayMenu, m_pHost->TraceOpacity(), !IsOverlayShown(), m_pHost->GetTraceShortcuts());
    QList<QAction*> actions = m_pTrayMenu->actions();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        QAction* action = actions[i];
        if (action->menu()) {
            actions += action->menu()->actions();
            continue;
        }
        connect(action, &QAction::triggered, this, [this, command = action->data().toInt()] {
            // Our own menu may be open over the overlay; the host's waits.
            if (m_nMenuLock != 0)
                return;
            // The action goes with the menu's next filling; that waits until
            // its signal has returned.
            QMetaObject::invokeMethod(
                this, [this, command] { OnCommand(command); }, Qt::QueuedConnection);
        });
    }
}

void CTraceDlg::UpdateTrayIcon()
{
    if (!m_pTrayIcon)
        return;
    const bool shown = IsOverlayShown();
    if (m_trayIconShown != shown) {
        m_pTrayIcon->setIcon(LoadIconResource(shown ? IDR_MAINFRAME : IDI_TRACE_HIDDEN));
        m_trayIconShown = shown;
    }
    const CString modified = m_pHost->History().IsModified() ? u"*" : u"";
    CString tip = CString::Format(TrText("CTraceDlg", "%s\n%s%s\n不透明度 %d%%").Str(), AfxGetAppName(),
                                  m_pHost->Project().GetTitle(), modified, m_pHost->TraceOpacity());
    // While the autosave fails a line says so.
    if (!m_pHost->SaveFailure().IsEmpty())
        tip += u"\n" + TrText("CTraceDlg", "レイアウトを自動保存できません");
    m_pTrayIcon->setToolTip(ToQString(tip));
}

bool CTraceDlg::IsOverlayShown() const
{
    return m_pOverlaySurface ? m_pOverlaySurface->IsShown() : isVisible();
}

void CTraceDlg::ShowOverlay(bool shown)
{
    if (m_pOverlaySurface)
        m_pOverlaySurface->SetShown(shown);
    else
        setVisible(shown);
    UpdateTrayIcon();
}

void CTraceDlg::RenderTrace()
{
    if (m_image.IsNull())
        return;
    CMatrix view;
    m_pHost->ApplyViewTransform(view);
    // The overlay shows every picture at its best at once; the rest, which
    // never waits for pictures, may have drawn some from stand-ins. The
    // editor's sheet, hidden just now, still shows most of it.
    PrepareViewLevels(m_pHost->Project(), view);
    m_pImages->Update(m_pHost->Project(), view, m_image.GetWidth(), m_image.GetHeight(), m_pHost->Surface(),
                      m_pHost->ShownSheet());
    // Copied into the surface's own pixels, which a native overlay surface
    // shows from where they were at its making.
    m_pImages->CopyTo(m_image);
    update();
    UpdateLayer();
}

void CTraceDlg::UpdateLayer()
{
    if (m_pOverlaySurface)
        m_pOverlaySurface->Present(ShownAlpha());
    else
        update();
    // The tip tells the opacity too.
    UpdateTrayIcon();
}

int CTraceDlg::ShownAlpha() const
{
    // Without a compositor the pixels show as they are.
    return m_bComposited ? m_pHost->TraceOpacity() * 255 / 100 : 255;
}

void CTraceDlg::paintEvent(QPaintEvent* event)
{
    if (m_image.IsNull())
        return;
    // The surface's pixels are premultiplied already; they land one to one
    // on the physical pixels, at the trace opacity.
    QPainter painter(this);
    PaintAtOpacity(painter, m_image.PremultipliedView(), ShownAlpha(), event->region());
}

void CTraceDlg::OnTrayNotify(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        // Leaving destroys this overlay once the tray's handler has returned.
        if (m_nMenuLock == 0)
            m_pHost->SetTraceMode(false);
        break;
    case QSystemTrayIcon::Context:
        // The tray waits for this handler (over D-Bus, its host does), so the
        // menu runs after it has returned.
        QMetaObject::invokeMethod(
            this, [this] { ShowTraceMenu(); }, Qt::QueuedConnection);
        break;
    default: break;
    }
}

void CTraceDlg::ShowTraceMenu()
{
    if (m_nMenuLock != 0 || m_menuWait.isActive())
        return;
    if (KeyboardLeavePending())
        m_menuWait.start();
    else
        RunTraceMenu();
}

void CTraceDlg::RunTraceMenu()
{
    if (m_nMenuLock != 0)
        return;
    ++m_nMenuLock;
    const QPoint cursor = QCursor::pos();
    int command = 0;
    {
        QMenu menu(this);
        BuildTraceMenu(menu, m_pHost->TraceOpacity(), !IsOverlayShown(), m_pHost->GetTraceShortcuts());
        if (const QAction* chosen = menu.exec(cursor))
            command = chosen->data().toInt();
    }
    --m_nMenuLock;
    OnCommand(command);
}

void CTraceDlg::OnCommand(int command)
{
    if (command >= ID_TRACE_OPACITY10 && command <= ID_TRACE_OPACITY100) {
        OnTraceOpacity(command);
        return;
    }
    switch (command) {
    case ID_TRACE_EDITLAYOUT: OnEditLayout(); break;
    case ID_TRACE_DISABLE: OnDisable(); break;
    case ID_TRACE_EXIT: OnExitApp(); break;
    default: break; // cancel, or the menu was dismissed
    }
}

void CTraceDlg::OnTraceShortcut(int id)
{
    constexpr int kStep = 10;
    const int opacity = m_pHost->TraceOpacity();
    switch (id) {
    case kToggleOverlayHotKeyId: OnDisable(); break;
    case kEditLayoutHotKeyId: OnEditLayout(); break;
    case kOpacityDownHotKeyId:
    case kOpacityUpHotKeyId:
        m_pHost->SetTraceOpacity(std::clamp(opacity + (id == kOpacityUpHotKeyId ? kStep : -kStep),
                                            TraceOpacityOf(ID_TRACE_OPACITY10), TraceOpacityOf(ID_TRACE_OPACITY100)));
        RefreshTrayMenu();
        break;
    default: break;
    }
}

void CTraceDlg::OnEditLayout()
{
    m_pHost->SetTraceMode(false);
}

void CTraceDlg::OnTraceOpacity(int command)
{
    m_pHost->SetTraceOpacity(TraceOpacityOf(command));
    RefreshTrayMenu();
}

void CTraceDlg::OnDisable()
{
    ShowOverlay(!IsOverlayShown());
    RefreshTrayMenu();
}

void CTraceDlg::OnExitApp()
{
    m_pHost->EndDialog(IDOK);
}

void AddTraceParts(CLayoutParts& parts, const CTraceDlg::Desktop& desktop, std::shared_ptr<CTraceImageCache> images)
{
    parts.makeTrace = [desktop, images](ITraceHost& host) -> std::unique_ptr<ITraceWindow> {
        return std::make_unique<CTraceDlg>(host, desktop, images);
    };
    parts.rest = [images](ITraceHost& host) {
        CMatrix view;
        host.ApplyViewTransform(view);
        const Rect area = host.WorkArea();
        // An eighth of the screen keeps each part short even with slow
        // translucent pictures on two cores.
        const int64_t part = static_cast<int64_t>(area.Width()) * area.Height() / 8;
        return !images->Update(host.Project(), view, area.Width(), area.Height(), host.Surface(), host.ShownSheet(),
                               part);
    };
}

void AddTraceParts(CLayoutParts& parts)
{
    AddTraceParts(parts, CTraceDlg::Desktop{HasCompositingManager, HasStatusNotifierHost, CreateLayerShellOverlay},
                  std::make_shared<CTraceImageCache>());
}
