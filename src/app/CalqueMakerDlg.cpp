#include "app/CalqueMakerDlg.h"

#include "app/ControllerCaption.h"
#include "base/UserInterface.h"
#include "controller/ControllerDlg.h"
#include "desktop/HotKeyService.h"
#include "desktop/X11DisplayLoss.h"
#include "editor/LayoutDlg.h"
#include "trace/TraceDBusService.h"
#include "trace/TraceDlg.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include <cstdio>

namespace {

// The user interface of an end nobody waits on.
class CUnattendedUserInterface : public IUserInterface {
public:
    int MessageBox(const CString& text, const CString& caption, unsigned type) override
    {
        std::fprintf(stderr, "%s: %s\n", caption.ToUtf8().c_str(), text.ToUtf8().c_str());
        switch (type & MB_TYPEMASK) {
        case MB_OK: return IDOK;
        case MB_YESNO: return IDNO;
        default: return IDCANCEL;
        }
    }
    std::optional<CString> FileDialog(const CFileDialogRequest&) override { return std::nullopt; }
    std::vector<CString> FileDialogMultiple(const CFileDialogRequest&) override { return {}; }
};

} // namespace

int CCalqueMakerDlg::DoModal()
{
    CLayoutDlg::Parts parts{MakeControllerFactory(ControllerCaption()), {}, {}, {}};
    AddTraceParts(parts);
    CLayoutDlg layout(parts);
    CTraceDBusService traceService(layout);
    // Without a display the layout and the settings are written as at any
    // end, only without asking or reporting.
    const CX11DisplayLossGuard displayLoss([&layout] { layout.WriteStateQuietly(); });
    m_pLayoutDlg = &layout;
    GetHotKeyService().SetHandler([this](int id) { OnHotKey(id); });
    // Its turn comes once the Default layout is restored, so that this is
    // never lost: a readable file is asked about over it, as Open does.
    if (!m_strLayoutFile.IsEmpty())
        layout.OpenHandedLayout(m_strLayoutFile);
    layout.DoModal();
    GetHotKeyService().SetHandler({});
    m_pLayoutDlg = nullptr;
    return IDOK;
}

void CCalqueMakerDlg::OnHotKey(int id)
{
    // The hotkey only opens the trace menu, and the trace shortcuts act, only
    // while tracing; they never reach another program either way.
    if (!m_pLayoutDlg)
        return;
    if (id == kMenuHotKeyId)
        m_pLayoutDlg->ShowTraceMenu();
    else
        m_pLayoutDlg->OnTraceShortcut(id);
}

void CCalqueMakerDlg::BringToFront()
{
    if (m_pLayoutDlg)
        m_pLayoutDlg->BringToFront();
}

void CCalqueMakerDlg::OpenHandedLayout(const CString& path)
{
    if (m_pLayoutDlg)
        m_pLayoutDlg->OpenHandedLayout(path);
}

void CCalqueMakerDlg::ExitOnSignal()
{
    // Installed for the rest of the process: the boxes of the end come after
    // the host is gone.
    static CUnattendedUserInterface unattended;
    SetUserInterface(&unattended);
    RequestExit();
}

void CCalqueMakerDlg::OnTraceMenuRequest()
{
    if (m_pLayoutDlg)
        m_pLayoutDlg->QueueTraceMenu();
}

void CCalqueMakerDlg::OnTraceActionRequest(int id)
{
    if (m_pLayoutDlg)
        m_pLayoutDlg->QueueTraceAction(id);
}

void CCalqueMakerDlg::RequestExit()
{
    if (!m_pLayoutDlg)
        return;
    // Nested dialogs run loops of their own; each must return before the
    // layout window's loop can end.
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    // So does a trace menu drawn on a native surface.
    if (ITraceWindow* trace = m_pLayoutDlg->TraceWindow())
        trace->CloseTraceMenu();
    // A dialog is rejected rather than closed: a box without an escape
    // button ignores a close. A box answered so counts as cancelled.
    for (QWidget* modal = QApplication::activeModalWidget(); modal; modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->done(QDialog::Rejected);
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal)
            break;
    }
    m_pLayoutDlg->EndDialog(IDOK);
}
