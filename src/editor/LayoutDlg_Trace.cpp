#include "editor/LayoutDlg.h"

#include "platform/Translation.h"
#include "platform/UserInterface.h"
#include "settings/ConfigDlg.h"

#include <QCoreApplication>
#include <QMetaObject>

void CLayoutDlg::SetTraceMode(bool bTrace)
{
    if (bTrace) {
        if (m_pProject->m_objects.GetSize() == 0) {
            AfxMessageBox(TrText("CLayoutDlg", "画像を追加し、レイアウトしてください。"), MB_OK);
            return;
        }
        if (m_bTracing)
            return;
        m_bTracing = true;
        m_pTraceDlg.reset();
        hide();
        // The toolbar goes first, so that nothing of the editor stays
        // behind a message the overlay may show while it is made.
        if (m_pControllerDlg)
            m_pControllerDlg->Window()->hide();
        if (m_makeTrace) {
            m_pTraceDlg = m_makeTrace(*this);
            m_pTraceDlg->Create();
        }
        return;
    }
    if (!m_bTracing)
        return;
    m_bTracing = false;
    if (m_pTraceDlg) {
        // Leaving may be asked from the overlay's own handlers (its tray icon,
        // its menu); it goes away once they have returned.
        m_pTraceDlg->Window()->hide();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [overlay = std::shared_ptr<ITraceWindow>(std::move(m_pTraceDlg))] {},
            Qt::QueuedConnection);
    }
    show();
    if (m_pControllerDlg)
        m_pControllerDlg->Window()->show();
    raise();
    activateWindow();
}

void CLayoutDlg::ShowTraceMenu()
{
    if (m_pTraceDlg)
        m_pTraceDlg->ShowTraceMenu();
}

void CLayoutDlg::OnTraceShortcut(int id)
{
    if (m_pTraceDlg)
        m_pTraceDlg->OnTraceShortcut(id);
}

void CLayoutDlg::SetTraceOpacity(int percent)
{
    m_nTraceTrans = percent;
    if (m_pTraceDlg)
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
