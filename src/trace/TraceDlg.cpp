#include "trace/TraceDlg.h"

#include "base/AppName.h"
#include "base/Translation.h"
#include "base/UserInterface.h"
#include "commands/CommandManager.h"
#include "desktop/Compositor.h"
#include "desktop/KeyboardFocus.h"
#include "desktop/MenuWindow.h"
#include "desktop/PointerPosition.h"
#include "desktop/ScreenPixels.h"
#include "desktop/StatusNotifierHost.h"
#include "desktop/WaylandSession.h"
#include "document/Project.h"
#include "document/ViewLevels.h"
#include "platform/Matrix.h"
#include "platform/OpacityCopy.h"
#include "platform/QtBridge.h"
#include "resources/Icons.h"
#include "trace/TraceImageCache.h"
#include "trace/TraceMenu.h"
#include "trace/TraceMenuWindow.h"

#include <QAction>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWindow>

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

// GNOME Shell under Wayland sometimes misses the empty input shape of an
// XWayland window at its map (under load, about one start in four) and then
// gives the overlay every click for as long as it shows; the shape sent
// again reaches it. Sent again this often, in milliseconds.
constexpr int kInputShapeRenewalMs = 300;

// How long a menu waits for the keyboard to leave the program at most.
constexpr int kKeyboardLeaveWaitMs = 1000;
// A menu left without a choice closes by itself: on desktops where it
// cannot take the keyboard it would stay forever.
constexpr int kMenuTimeoutMs = 10000;
// The adjust mode's frame around the work area, in surface pixels.
constexpr int kAdjustFrameWidth = 2;
const QColor kAdjustFrameColour(0, 120, 215);

} // namespace

CTraceDlg::CTraceDlg(ITraceHost& host, Desktop desktop, std::shared_ptr<CTraceImageCache> images)
    : QWidget(nullptr, kOverlayFlags), m_pHost(&host), m_desktop(std::move(desktop)),
      m_pImages(images ? std::move(images) : std::make_shared<CTraceImageCache>())
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_inputShapeRenewal.setInterval(kInputShapeRenewalMs);
    connect(&m_inputShapeRenewal, &QTimer::timeout, this, [this] { RenewInputShape(); });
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
    // The window and its buffers are kept from the session before, unless
    // the work area has changed since.
    if (m_image.IsNull() || ToQRect(rc) != m_rcArea) {
        m_pOverlaySurface.reset();
        m_pMenuSurface.reset();
        m_rcArea = ToQRect(rc);
        m_image.Create(rc.Width(), rc.Height());
        m_nCopiedGeneration = 0;
        // The menu's surface first, so that it stacks above the overlay's.
        if (m_desktop.makeMenuSurface)
            m_pMenuSurface = m_desktop.makeMenuSurface(rc);
        if (m_desktop.makeOverlaySurface)
            m_pOverlaySurface = m_desktop.makeOverlaySurface(m_image.PremultipliedView(), rc);
        // A native overlay surface is composited by the desktop itself.
        m_bComposited = m_pOverlaySurface || m_desktop.hasCompositor();
    }
    // The pictures go where the editor showed them, wherever that was.
    QRect placed = ToLogicalRect(rc);
    placed.moveTopLeft(m_pHost->ShownTopLeft());
    if (geometry() != placed)
        setGeometry(placed);
    if (!m_bComposited)
        TellNoCompositorOnce();
    RenderTrace();
    ShowOverlay(true);
    ShowTrayIcon();
}

void CTraceDlg::Leave()
{
    CloseTraceMenu();
    EndAdjust(true);
    ShowOverlay(false);
    if (m_pTrayIcon)
        m_pTrayIcon->hide();
}

void CTraceDlg::ShowTrayIcon()
{
    if (!m_pTrayIcon) {
        m_pTrayIcon = std::make_unique<QSystemTrayIcon>();
        connect(m_pTrayIcon.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) { OnTrayNotify(reason); });
    }
    // The desktop's tray host may have come or gone since the last session.
    const bool hostShowsMenu = m_desktop.hasStatusNotifierHost && m_desktop.hasStatusNotifierHost();
    if (hostShowsMenu != (m_pTrayMenu != nullptr)) {
        m_pTrayIcon->setContextMenu(nullptr);
        m_pTrayMenu.reset(hostShowsMenu ? new QMenu : nullptr);
        m_pTrayIcon->setContextMenu(m_pTrayMenu.get());
    }
    RefreshTrayMenu();
    UpdateTrayIcon();
    m_pTrayIcon->show();
}

void CTraceDlg::RefreshTrayMenu()
{
    if (!m_pTrayMenu)
        return;
    m_pTrayMenu->clear();
    // The host places the menu, and may open a submenu off the screen from
    // a bottom panel (Plasma does): the steps are in the menu itself.
    BuildTraceMenu(*m_pTrayMenu, m_pHost->TraceOpacity(), !IsOverlayShown(), m_pHost->GetTraceShortcuts(), CanAdjust(),
                   true);
    QList<QAction*> actions = m_pTrayMenu->actions();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        QAction* action = actions[i];
        if (action->menu()) {
            actions += action->menu()->actions();
            continue;
        }
        connect(action, &QAction::triggered, this, [this, command = action->data().toInt()] {
            // The host's menu works while the program's own is open, which
            // closes.
            CloseTraceMenu();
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
    if (shown != IsOverlayShown()) {
        if (m_pOverlaySurface)
            m_pOverlaySurface->SetShown(shown);
        else
            setVisible(shown);
    }
    UpdateTrayIcon();
}

void CTraceDlg::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_desktop.renewInputShape)
        m_inputShapeRenewal.start();
}

void CTraceDlg::hideEvent(QHideEvent* event)
{
    m_inputShapeRenewal.stop();
    QWidget::hideEvent(event);
}

void CTraceDlg::RenewInputShape()
{
    QWindow* window = windowHandle();
    // Not while the adjust mode has the window take the mouse.
    if (!window || !window->flags().testFlag(Qt::WindowTransparentForInput))
        return;
    // Qt sends a shape only when the flag changes: off and on again go out
    // together, before the event loop reads any input.
    window->setFlag(Qt::WindowTransparentForInput, false);
    window->setFlag(Qt::WindowTransparentForInput, true);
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
    PrepareViewLevels(m_pHost->Project(), view, m_image.GetWidth(), m_image.GetHeight());
    m_pImages->Update(m_pHost->Project(), view, m_image.GetWidth(), m_image.GetHeight(), m_pHost->Surface(),
                      m_pHost->ShownSheet());
    // Copied into the surface's own pixels, which a native overlay surface
    // shows from where they were at its making; a session after one without
    // changes shows them as they are.
    if (m_pImages->Generation() != m_nCopiedGeneration) {
        m_pImages->CopyTo(m_image);
        m_nCopiedGeneration = m_pImages->Generation();
    }
    if (m_adjust) {
        QPainter painter(&m_image.Image());
        const int inset = kAdjustFrameWidth / 2;
        painter.setPen(QPen(kAdjustFrameColour, kAdjustFrameWidth));
        painter.drawRect(m_image.Image().rect().adjusted(inset, inset, -inset, -inset));
        // The frame is the surface's own; the next showing copies again.
        m_nCopiedGeneration = 0;
    }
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
            this, [this] { RequestTraceMenu(); }, Qt::QueuedConnection);
        break;
    default: break;
    }
}

void CTraceDlg::ShowTraceMenu()
{
    if (!CloseTraceMenu())
        RequestTraceMenu();
}

void CTraceDlg::RequestTraceMenu()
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
    // A menu asked for before the session ended opens no more.
    if (m_nMenuLock != 0 || !m_pHost->IsTracing())
        return;
    // The menu needs the mouse and the keyboard the mode holds.
    EndAdjust(true);
    ++m_nMenuLock;
    int command = 0;
    {
        QMenu menu(this);
        BuildTraceMenu(menu, m_pHost->TraceOpacity(), !IsOverlayShown(), m_pHost->GetTraceShortcuts(), CanAdjust());
        const auto timeout = [self = QPointer<CTraceDlg>(this), serial = ++m_nMenuSerial] {
            // Only this menu: a request waiting meanwhile stays.
            if (self && self->m_nMenuSerial == serial && self->m_nMenuLock != 0)
                self->CloseTraceMenu();
        };
        if (m_desktop.after)
            m_desktop.after(kMenuTimeoutMs, timeout);
        else
            QTimer::singleShot(kMenuTimeoutMs, this, timeout);
        if (!RunNativeMenu(menu, command))
            command = RunQtMenu(menu);
    }
    --m_nMenuLock;
    OnCommand(command);
}

bool CTraceDlg::RunNativeMenu(const QMenu& menu, int& command)
{
    if (!m_pMenuSurface)
        return false;
    const std::optional<QPoint> pointer = KnownPointer();
    const QRect area = ToQRect(m_pHost->WorkArea());
    const auto place = [&](const QSize& size) { return TraceMenuPlace(pointer, area, size); };
    QEventLoop loop;
    bool closed = false;
    const auto done = [&](int chosen) {
        command = chosen;
        closed = true;
        loop.quit();
    };
    if (!m_pMenuSurface->Open(MenuEntriesOf(menu), place, done))
        return false;
    if (!closed)
        loop.exec();
    return true;
}

int CTraceDlg::RunQtMenu(QMenu& menu)
{
    m_pOpenMenu = &menu;
    const QPoint at = TraceMenuPlace(KnownPointer(), ToLogicalRect(m_pHost->WorkArea()), menu.sizeHint());
    // Where a layer surface shows the pictures, the compositor's popups
    // take the keyboard.
    if (m_desktop.activateMenu && !m_pOverlaySurface) {
        const int command = ExecMenuWindow(menu, at, m_desktop.activateMenu);
        m_pOpenMenu = nullptr;
        return command;
    }
    const QAction* chosen = menu.exec(at);
    m_pOpenMenu = nullptr;
    return chosen ? chosen->data().toInt() : 0;
}

std::optional<QPoint> CTraceDlg::KnownPointer() const
{
    const std::optional<Point> pointer = m_desktop.pointer ? m_desktop.pointer() : std::nullopt;
    return pointer ? std::optional<QPoint>(QPoint(pointer->X, pointer->Y)) : std::nullopt;
}

bool CTraceDlg::CloseTraceMenu()
{
    m_menuWait.stop();
    if (m_pOpenMenu) {
        m_pOpenMenu->close();
        return true;
    }
    if (m_pMenuSurface && m_pMenuSurface->IsOpen()) {
        m_pMenuSurface->Close();
        return true;
    }
    return false;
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
    case ID_TRACE_ADJUST: OnAdjust(); break;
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
    case kAdjustHotKeyId: OnAdjust(); break;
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

bool CTraceDlg::CanAdjust() const
{
    return !m_pOverlaySurface || m_pOverlaySurface->CanTakeInput();
}

void CTraceDlg::OnAdjust()
{
    if (m_adjust || !CanAdjust() || m_image.IsNull())
        return;
    ShowOverlay(true);
    const CProject& project = m_pHost->Project();
    m_adjust.emplace(project.m_ptOffset, project.m_nZoom, m_image.GetWidth(), m_image.GetHeight());
    m_nWheelRemainder = 0;
    TakeInput(true);
    RenderTrace();
}

void CTraceDlg::EndAdjust(bool keep)
{
    if (!m_adjust)
        return;
    const CTraceAdjust adjust = *m_adjust;
    m_adjust.reset();
    m_ptAdjustDrag.reset();
    TakeInput(false);
    // The editor draws the view and saves it.
    if (keep)
        m_pHost->SetView(adjust.Offset(), adjust.Zoom());
    else
        m_pHost->SetView(adjust.StartOffset(), adjust.StartZoom());
    RenderTrace();
}

void CTraceDlg::ShowAdjustedView()
{
    m_pHost->SetView(m_adjust->Offset(), m_adjust->Zoom());
    RenderTrace();
}

void CTraceDlg::TakeInput(bool take)
{
    if (m_pOverlaySurface) {
        // The native surface's input region covers the work area and it
        // takes the keyboard from any window while the mode runs.
        m_pOverlaySurface->TakeInput(take ? this : nullptr);
        return;
    }
    // On X11 the window's input shape follows the flag.
    if (QWindow* window = windowHandle())
        window->setFlag(Qt::WindowTransparentForInput, !take);
    if (take) {
        grabMouse(Qt::SizeAllCursor);
        grabKeyboard();
    } else {
        releaseMouse();
        releaseKeyboard();
    }
}

PointF CTraceDlg::SurfacePoint(const QPointF& position) const
{
    const auto ratio = static_cast<float>(devicePixelRatioF());
    return {static_cast<float>(position.x()) * ratio, static_cast<float>(position.y()) * ratio};
}

void CTraceDlg::mousePressEvent(QMouseEvent* event)
{
    OnPointerButton(event->button(), true, SurfacePoint(event->position()));
}

void CTraceDlg::mouseMoveEvent(QMouseEvent* event)
{
    OnPointerMotion(SurfacePoint(event->position()));
}

void CTraceDlg::mouseReleaseEvent(QMouseEvent* event)
{
    OnPointerButton(event->button(), false, SurfacePoint(event->position()));
}

void CTraceDlg::wheelEvent(QWheelEvent* event)
{
    OnWheel(event->angleDelta().y(), SurfacePoint(event->position()));
}

void CTraceDlg::keyPressEvent(QKeyEvent* event)
{
    OnKey(event->key(), event->modifiers(), event->text());
}

void CTraceDlg::OnPointerButton(Qt::MouseButton button, bool pressed, PointF at)
{
    if (!pressed) {
        if (button == Qt::LeftButton)
            m_ptAdjustDrag.reset();
        return;
    }
    if (!m_adjust)
        return;
    if (button == Qt::RightButton)
        EndAdjust(true);
    else if (button == Qt::LeftButton)
        m_ptAdjustDrag = at;
}

void CTraceDlg::OnPointerMotion(PointF at)
{
    if (!m_adjust || !m_ptAdjustDrag)
        return;
    m_adjust->Move(at.X - m_ptAdjustDrag->X, at.Y - m_ptAdjustDrag->Y);
    m_ptAdjustDrag = at;
    ShowAdjustedView();
}

void CTraceDlg::OnWheel(int angleDelta, PointF at)
{
    if (!m_adjust)
        return;
    m_nWheelRemainder += angleDelta;
    const int notches = m_nWheelRemainder / QWheelEvent::DefaultDeltasPerStep;
    m_nWheelRemainder -= notches * QWheelEvent::DefaultDeltasPerStep;
    if (notches == 0)
        return;
    m_adjust->ZoomAbout(notches, at);
    ShowAdjustedView();
}

void CTraceDlg::OnKey(int key, Qt::KeyboardModifiers modifiers, const QString&)
{
    if (!m_adjust)
        return;
    switch (key) {
    case Qt::Key_Escape: EndAdjust(false); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: EndAdjust(true); break;
    default:
        if (m_adjust->MoveByKey(key, modifiers.testFlag(Qt::ShiftModifier)))
            ShowAdjustedView();
        break;
    }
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
    AddTraceParts(parts,
                  CTraceDlg::Desktop{HasCompositingManager,
                                     HasStatusNotifierHost,
                                     CreateLayerShellOverlay,
                                     KnownPointerPosition,
                                     {},
                                     CreateLayerShellMenu,
                                     MenuWindowActivation(),
                                     IsWaylandSession()},
                  std::make_shared<CTraceImageCache>());
}
