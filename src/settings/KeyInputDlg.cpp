#include "settings/KeyInputDlg.h"

#include "base/Translation.h"
#include "base/UserInterface.h"
#include "desktop/DialogUnits.h"
#include "desktop/VirtualKeys.h"
#include "platform/QtBridge.h"

#include <QKeyEvent>
#include <QLabel>

CKeyInputDlg::CKeyInputDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setWindowTitle(ToQString(TrText("CKeyInputDlg", "キー入力")));
    const CDialogUnits units(font());
    setFixedSize(units.MapDialogSize(161, 70));
    auto* prompt = new QLabel(ToQString(TrText("CKeyInputDlg", "キーボードから直接キー入力してください。")), this);
    prompt->setAlignment(Qt::AlignCenter);
    prompt->setWordWrap(true);
    prompt->setGeometry(units.MapDialogRect(7, 7, 147, 56));
}

int CKeyInputDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool CKeyInputDlg::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // Before the dialog's own keys: Tab moving the focus, Escape and
        // Enter closing it.
        OnKeyDown(*static_cast<QKeyEvent*>(event));
        return true;
    case QEvent::WindowActivate:
        // X11 grants the keyboard only to a window that is on screen.
        grabKeyboard();
        break;
    default: break;
    }
    return QDialog::event(event);
}

void CKeyInputDlg::hideEvent(QHideEvent* event)
{
    releaseKeyboard();
    QDialog::hideEvent(event);
}

void CKeyInputDlg::OnKeyDown(const QKeyEvent& event)
{
    const unsigned vk = VkFromKeyEvent(event);
    // The modifiers alone keep it waiting, and so does a key that has no
    // virtual key of its own.
    if (vk == 0 || vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU)
        return;
    m_wHotKey = static_cast<uint16_t>(vk * 256 + ModifiersFromQt(event.modifiers()));
    done(QDialog::Accepted);
}
