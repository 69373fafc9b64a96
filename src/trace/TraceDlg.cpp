#include "trace/TraceDlg.h"

#include "editor/LayoutDlg.h"
#include "platform/AppName.h"
#include "platform/Compositor.h"
#include "platform/Matrix.h"
#include "platform/QtBridge.h"
#include "platform/ScreenPixels.h"
#include "platform/UserInterface.h"
#include "resources/Icons.h"
#include "trace/TraceMenu.h"
#include "trace/TraceRenderer.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QPainter>

#include <cstdint>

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
    AfxMessageBox(u"コンポジット マネージャーが動作していないため、トレース画像を半透明で表示できません。\n"
                  u"画像のない部分は黒く表示され、下のウィンドウは見えません（マウス操作は下のウィンドウに届きます）。\n"
                  u"picom などのコンポジット マネージャーを起動してから、もう一度トレース モードにしてください。",
                  MB_OK);
}

} // namespace

CTraceDlg::CTraceDlg(CLayoutDlg& layout, CompositorCheck hasCompositor)
    : QWidget(nullptr, kOverlayFlags), m_pLayoutDlg(&layout), m_hasCompositor(std::move(hasCompositor))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

CTraceDlg::~CTraceDlg() = default;

void CTraceDlg::Create()
{
    if (!m_hasCompositor())
        TellNoCompositorOnce();
    const Rect rc = m_pLayoutDlg->WorkArea();
    setGeometry(ToLogicalRect(rc));
    m_image.Create(rc.Width(), rc.Height());
    RenderTrace();
    show();

    m_pTrayIcon = std::make_unique<QSystemTrayIcon>(LoadIconResource(IDR_MAINFRAME));
    m_pTrayIcon->setToolTip(ToQString(AfxGetAppName()));
    connect(m_pTrayIcon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { OnTrayNotify(reason); });
    m_pTrayIcon->show();
}

void CTraceDlg::RenderTrace()
{
    if (m_image.IsNull())
        return;
    CMatrix view;
    m_pLayoutDlg->ApplyViewTransform(view);
    RenderTraceImage(m_image, m_pLayoutDlg->Project(), view);
    update();
    UpdateLayer();
}

void CTraceDlg::UpdateLayer()
{
    const auto alpha = static_cast<uint8_t>(m_pLayoutDlg->TraceOpacity() * 255 / 100);
    setWindowOpacity(alpha / 255.0);
}

void CTraceDlg::paintEvent(QPaintEvent*)
{
    if (m_image.IsNull())
        return;
    // The surface's pixels are premultiplied already and are shown as they
    // are, one to one on the physical pixels.
    const QImage& surface = m_image.Image();
    const QImage premultiplied(surface.constBits(), surface.width(), surface.height(), surface.bytesPerLine(),
                               QImage::Format_ARGB32_Premultiplied);
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const double ratio = devicePixelRatioF();
    painter.drawImage(QRectF(0, 0, surface.width() / ratio, surface.height() / ratio), premultiplied);
}

void CTraceDlg::OnTrayNotify(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        // Leaving destroys this overlay once the tray's handler has returned.
        if (m_nMenuLock == 0)
            m_pLayoutDlg->SetTraceMode(false);
        break;
    case QSystemTrayIcon::Context:
        // The tray waits for this handler (over D-Bus, its host does), so the
        // menu runs after it has returned.
        QMetaObject::invokeMethod(this, [this] { ShowTraceMenu(); }, Qt::QueuedConnection);
        break;
    default:
        break;
    }
}

void CTraceDlg::ShowTraceMenu()
{
    if (m_nMenuLock != 0)
        return;
    ++m_nMenuLock;
    const QPoint cursor = QCursor::pos();
    int command = 0;
    {
        QMenu menu(this);
        BuildTraceMenu(menu, m_pLayoutDlg->TraceOpacity(), !isVisible());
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

void CTraceDlg::OnEditLayout()
{
    m_pLayoutDlg->SetTraceMode(false);
}

void CTraceDlg::OnTraceOpacity(int command)
{
    m_pLayoutDlg->SetTraceOpacity(TraceOpacityOf(command));
}

void CTraceDlg::OnDisable()
{
    setVisible(!isVisible());
}

void CTraceDlg::OnExitApp()
{
    m_pLayoutDlg->EndDialog(IDOK);
}

std::unique_ptr<ITraceWindow> MakeTraceWindow(CLayoutDlg& layout)
{
    return std::make_unique<CTraceDlg>(layout, HasCompositingManager);
}
