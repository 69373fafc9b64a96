#include "app/CalqueMakerDlg.h"

#include "editor/LayoutDlg.h"
#include "platform/UserInterface.h"

#include <QApplication>
#include <QWidget>

int CCalqueMakerDlg::DoModal()
{
    CLayoutDlg layout;
    m_pLayoutDlg = &layout;
    layout.DoModal();
    m_pLayoutDlg = nullptr;
    return IDOK;
}

void CCalqueMakerDlg::RequestExit()
{
    if (!m_pLayoutDlg)
        return;
    // Nested dialogs run loops of their own; each must return before the
    // layout window's loop can end.
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    for (QWidget* modal = QApplication::activeModalWidget(); modal; modal = QApplication::activeModalWidget()) {
        modal->close();
        if (QApplication::activeModalWidget() == modal)
            break;
    }
    m_pLayoutDlg->EndDialog(IDOK);
}
