#include "settings/ConfigDlg.h"

#include "base/Translation.h"
#include "base/UserInterface.h"
#include "desktop/DialogUnits.h"
#include "desktop/HotKeyService.h"
#include "desktop/WaylandSession.h"
#include "platform/QtBridge.h"
#include "settings/HotKeyName.h"
#include "settings/KeyInputDlg.h"
#include "settings/Monitors.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

CConfigDlg::CConfigDlg(QWidget* parent, const CMonitors& monitors, int& nCurMonitor, uint16_t& wMenuHotKey)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_wHotKey(wMenuHotKey), m_monitors(monitors), m_nCurMonitor(nCurMonitor), m_wMenuHotKey(wMenuHotKey)
{
    setWindowTitle(ToQString(TrText("CConfigDlg", "環境設定")));
    const CDialogUnits units(font());
    setFixedSize(units.MapDialogSize(301, 105));

    auto* ok = new QPushButton(ToQString(TrText("CConfigDlg", "OK")), this);
    ok->setGeometry(units.MapDialogRect(244, 7, 50, 14));
    ok->setDefault(true);
    auto* cancel = new QPushButton(ToQString(TrText("CConfigDlg", "キャンセル")), this);
    cancel->setGeometry(units.MapDialogRect(244, 24, 50, 14));

    auto* monitorLabel = new QLabel(ToQString(TrText("CConfigDlg", "表示するディスプレイ(&D)")), this);
    monitorLabel->setGeometry(units.MapDialogRect(7, 7, 107, 8));
    m_cbMonitor = new QComboBox(this);
    // The template's height is that of the open list; the closed box keeps
    // its own.
    const QRect comboList = units.MapDialogRect(7, 17, 159, 92);
    m_cbMonitor->setGeometry(comboList.x(), comboList.y(), comboList.width(), m_cbMonitor->sizeHint().height());
    monitorLabel->setBuddy(m_cbMonitor);

    auto* hotKeyLabel = new QLabel(ToQString(TrText("CConfigDlg", "メニューホットキー(&M)")), this);
    hotKeyLabel->setGeometry(units.MapDialogRect(7, 47, 107, 8));
    m_pHotKeyText = new QLabel(this);
    m_pHotKeyText->setTextFormat(Qt::PlainText);
    m_pHotKeyText->setAlignment(Qt::AlignCenter);
    m_pHotKeyText->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pHotKeyText->setLineWidth(1);
    m_pHotKeyText->setGeometry(units.MapDialogRect(7, 57, 126, 14));
    auto* registerKey = new QPushButton(ToQString(TrText("CConfigDlg", "登録...")), this);
    registerKey->setGeometry(units.MapDialogRect(135, 57, 44, 14));
    auto* clearKey = new QPushButton(ToQString(TrText("CConfigDlg", "クリア")), this);
    clearKey->setGeometry(units.MapDialogRect(180, 57, 44, 14));
    // The label's mnemonic goes to the next control that takes the focus.
    hotKeyLabel->setBuddy(registerKey);
    // Under Wayland the hotkey reaches the program only while one of its
    // (XWayland) windows has the focus, unless the desktop portal took it;
    // the desktop's own shortcut reaches it always.
    if (IsWaylandSession() && !GetHotKeyService().ReachesNativeWaylandWindows()) {
        auto* note =
            new QLabel(ToQString(TrText("CConfigDlg", "Wayland のネイティブ ウィンドウ上では、calquemaker --trace-menu "
                                                      "をデスクトップのショートカットに登録してください。")),
                       this);
        note->setObjectName(QStringLiteral("waylandHotKeyNote"));
        const QRect line = units.MapDialogRect(7, 76, 287, 8);
        note->setGeometry(line.x(), line.y(), std::max(line.width(), note->sizeHint().width()),
                          std::max(line.height(), note->sizeHint().height()));
        setFixedSize(std::max(width(), note->geometry().right() + 1 + line.x()),
                     std::max(height(), note->geometry().bottom() + 1 + units.MapDialogSize(0, 7).height()));
    }

    setTabOrder(ok, cancel);
    setTabOrder(cancel, m_cbMonitor);
    setTabOrder(m_cbMonitor, registerKey);
    setTabOrder(registerKey, clearKey);

    connect(ok, &QPushButton::clicked, this, &CConfigDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(registerKey, &QPushButton::clicked, this, &CConfigDlg::OnRegisterHotKey);
    connect(clearKey, &QPushButton::clicked, this, &CConfigDlg::OnClearHotKey);

    OnInitDialog();
}

int CConfigDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CConfigDlg::OnInitDialog()
{
    for (const CMonitors::CMonitor& monitor : m_monitors.m_arrMonitors)
        m_cbMonitor->addItem(ToQString(monitor.m_strName));
    // An index outside the list leaves the box without a selection.
    m_cbMonitor->setCurrentIndex(m_nCurMonitor >= 0 && m_nCurMonitor < m_cbMonitor->count() ? m_nCurMonitor : -1);
    UpdateHotKeyText();
}

void CConfigDlg::UpdateHotKeyText()
{
    m_pHotKeyText->setText(ToQString(GetHotKeyName(m_wHotKey)));
}

void CConfigDlg::OnRegisterHotKey()
{
    CKeyInputDlg dialog(this);
    if (dialog.DoModal() != IDOK)
        return;
    m_wHotKey = dialog.m_wHotKey;
    UpdateHotKeyText();
}

void CConfigDlg::OnClearHotKey()
{
    m_wHotKey = 0;
    UpdateHotKeyText();
}

void CConfigDlg::OnOK()
{
    if (m_cbMonitor->currentIndex() != -1)
        m_nCurMonitor = m_cbMonitor->currentIndex();
    m_wMenuHotKey = m_wHotKey;
    accept();
}
