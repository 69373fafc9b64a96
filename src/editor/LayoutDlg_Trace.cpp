#include "editor/LayoutDlg.h"

#include "base/Translation.h"
#include "base/UserInterface.h"
#include "desktop/WindowPlacement.h"
#include "document/ViewLevels.h"
#include "platform/FreedMemory.h"
#include "platform/Matrix.h"
#include "settings/ConfigDlg.h"

namespace {

// How long the editor keeps the hidden overlay with its screen-sized
// buffers for the next trace session, as the drag layers are kept.
constexpr int kTraceReleaseMs = 60000;
// Long enough for the overlay to show first.
constexpr int kTraceLetGoMs = 200;

} // namespace

void CLayoutDlg::SetTraceMode(bool bTrace)
{
    if (bTrace) {
        if (m_pProject->m_objects.GetSize() == 0) {
            AfxMessageBox(TrText("CLayoutDlg", "画像を追加し、レイアウトしてください。"), MB_OK);
            return;
        }
        if (m_bTracing)
            return;
        EndCrop(false);
        m_bTracing = true;
        m_traceReleaseTimer.stop();
        // Asked while it still shows: the overlay goes where it is.
        m_ptShownTopLeft = ::ShownTopLeft(*this);
        // The toolbar goes first, so that nothing of the editor stays
        // behind a message the overlay may show while it is made.
        HideEditorWindows();
        if (!m_pTraceDlg && m_makeTrace)
            m_pTraceDlg = m_makeTrace(*this);
        if (m_pTraceDlg)
            m_pTraceDlg->Create();
        m_traceLetGoTimer.start(kTraceLetGoMs);
        return;
    }
    if (!m_bTracing)
        return;
    m_bTracing = false;
    m_traceLetGoTimer.stop();
    MakeSheetAgain();
    // Leaving may be asked from the overlay's own handlers (its tray icon,
    // its menu); it only hides, and goes once the editor has been back a
    // while.
    if (m_pTraceDlg) {
        m_pTraceDlg->Leave();
        m_traceReleaseTimer.start(kTraceReleaseMs);
    }
    ShowEditorWindows();
}

void CLayoutDlg::HideEditorWindows()
{
    hide();
    if (m_pControllerDlg)
        m_pControllerDlg->Window()->hide();
}

void CLayoutDlg::ShowEditorWindows()
{
    show();
    if (m_pControllerDlg)
        m_pControllerDlg->Window()->show();
    raise();
    activateWindow();
}

void CLayoutDlg::LetGoWhileTracing()
{
    if (!m_bTracing)
        return;
    // The overlay has its own image of the pictures; the editor's drawing
    // from the levels of an earlier zoom keeps nothing it shows.
    m_renderCache.Release();
    m_image.Release();
    CMatrix view;
    ApplyViewTransform(view);
    LetGoUnneededLevels(*m_pProject, view);
    ReturnFreedMemory();
}

void CLayoutDlg::MakeSheetAgain()
{
    if (!m_image.IsNull() || m_nSheetWidth <= 0 || m_nSheetHeight <= 0)
        return;
    m_image.Create(m_nSheetWidth, m_nSheetHeight);
    RenderLayout();
}

void CLayoutDlg::ShowTraceMenu()
{
    if (m_bTracing && m_pTraceDlg)
        m_pTraceDlg->ShowTraceMenu();
}

void CLayoutDlg::SetView(PointF offset, int zoom)
{
    m_pProject->m_ptOffset = offset;
    // Draws, saves and shows the zoom on the toolbar.
    SetZoom(zoom);
}

void CLayoutDlg::OnTraceShortcut(int id)
{
    // The overlay kept between sessions hears them only while tracing.
    if (m_bTracing && id == kCaptureScreenHotKeyId)
        CaptureScreen();
    else if (m_bTracing && m_pTraceDlg)
        m_pTraceDlg->OnTraceShortcut(id);
}

void CLayoutDlg::SetTraceOpacity(int percent)
{
    m_nTraceTrans = percent;
    if (m_bTracing && m_pTraceDlg)
        m_pTraceDlg->UpdateLayer();
    OnStateChanged();
}

void CLayoutDlg::OnPreferences()
{
    int result = 0;
    {
        const ToolbarDisabled disabled(*this);
        const TraceShortcuts before = m_traceShortcuts;
        CConfigDlg dialog(this, m_monitors, m_nCurMonitor, m_wMenuHotKey, &m_traceShortcuts);
        result = dialog.DoModal();
        if (m_traceShortcuts != before)
            ExchangeTraceShortcuts(true, m_traceShortcuts);
    }
    // After OK and after Cancel alike: the windows go back to the chosen
    // monitor and the hotkey is registered again.
    if (result != 0)
        ApplySettings();
}
