/*
 * Builds the settings dialog in code from rectangles in dialog units and edits a monitor index,
 * the menu hotkey and, if given, the trace shortcuts. The hotkeys are edited as member copies, the
 * monitor as the box's selection, and OnOK alone writes them back through the caller's references
 * and pointer, which must therefore outlive the dialog. The constructor places the optional
 * controls from top to bottom, since each one's position and the dialog's size depend on those
 * before it. Changes to the menu hotkey pass through UpdateHotKeyText, which also renews the
 * Wayland note. OnGnomeShortcut is the exception to waiting for OK: it writes to GNOME at once,
 * and Cancel does not take that back.
 */
#include "settings/ConfigDlg.h"

#include "base/Translation.h"
#include "base/UserInterface.h"
#include "desktop/DesktopKeyNames.h"
#include "desktop/DialogUnits.h"
#include "desktop/GnomeCustomShortcut.h"
#include "desktop/HotKeyService.h"
#include "desktop/WaylandSession.h"
#include "platform/QtBridge.h"
#include "settings/HotKeyName.h"
#include "settings/KeyInputDlg.h"
#include "settings/Monitors.h"
#include "settings/TraceShortcutsDlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

CConfigDlg::CConfigDlg(QWidget* parent, const CMonitors& monitors, int& nCurMonitor, uint16_t& wMenuHotKey,
                       TraceShortcuts* traceShortcuts)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_wHotKey(wMenuHotKey), m_monitors(monitors), m_nCurMonitor(nCurMonitor), m_wMenuHotKey(wMenuHotKey),
      m_pTraceShortcuts(traceShortcuts)
{
    setWindowTitle(ToQString(TrText("CConfigDlg", "環境設定")));
    const CDialogUnits units(font());
    // The size without optional controls; GrowToHold raises it where one of them needs more room.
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
    // Keeps a key name from being read as rich text.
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
    // Must come before the trace shortcuts button, which places itself below the note or the GNOME
    // button.
    AddHotKeyNote(units);
    QPushButton* shortcuts = m_pTraceShortcuts ? AddTraceShortcutsButton(units) : nullptr;

    setTabOrder(ok, cancel);
    setTabOrder(cancel, m_cbMonitor);
    setTabOrder(m_cbMonitor, registerKey);
    setTabOrder(registerKey, clearKey);
    if (m_pGnomeButton)
        setTabOrder(clearKey, m_pGnomeButton);
    // Continues from whichever control ends the chain so far, as the GNOME button may not exist.
    if (shortcuts)
        setTabOrder(m_pGnomeButton ? static_cast<QWidget*>(m_pGnomeButton) : clearKey, shortcuts);

    connect(ok, &QPushButton::clicked, this, &CConfigDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(registerKey, &QPushButton::clicked, this, &CConfigDlg::OnRegisterHotKey);
    connect(clearKey, &QPushButton::clicked, this, &CConfigDlg::OnClearHotKey);

    // Comes last, because it fills the monitor box and sets the texts of the labels made above.
    OnInitDialog();
}

namespace {

// The line under the hotkey: how it reaches the program now, or what to do.
const char* HotKeyNote(EHotKeyPath path, bool gnomeShortcut)
{
    // Asked before the path, so that a grab held at the same time does not hide the GNOME
    // shortcut. The texts are only marked for translation here; UpdateHotKeyNote translates them
    // in the same context.
    if (gnomeShortcut)
        return QT_TRANSLATE_NOOP("CConfigDlg", "ホットキーは GNOME のカスタム ショートカットで登録されています。");
    switch (path) {
    case EHotKeyPath::portal:
        return QT_TRANSLATE_NOOP("CConfigDlg", "ホットキーはデスクトップ ポータルで登録されています。");
    case EHotKeyPath::kglobalaccel:
        return QT_TRANSLATE_NOOP("CConfigDlg",
                                 "ホットキーは KDE のグローバル ショートカット (kglobalaccel) で登録されています。");
    case EHotKeyPath::swayBinding:
        return QT_TRANSLATE_NOOP("CConfigDlg", "ホットキーは sway のキー バインドで登録されています。");
    case EHotKeyPath::x11Grab:
        return QT_TRANSLATE_NOOP("CConfigDlg", "ホットキーは X11 のキー グラブで、このプログラムのウィンドウ上でだけ"
                                               "効きます。ほかでは calquemaker --trace-menu をデスクトップの"
                                               "ショートカットに登録してください。");
    case EHotKeyPath::none: break;
    }
    return QT_TRANSLATE_NOOP("CConfigDlg", "Wayland のネイティブ ウィンドウ上では、calquemaker --trace-menu "
                                           "をデスクトップのショートカットに登録してください。");
}

} // namespace

void CConfigDlg::AddHotKeyNote(const CDialogUnits& units)
{
    // Under Wayland one line says how the hotkey reaches the program: an
    // X11 grab only while one of its (XWayland) windows has the focus.
    if (IsWaylandSession()) {
        // Stays empty until UpdateHotKeyNote sets its text. Elsewhere a null m_pHotKeyNote stands
        // for a session without Wayland.
        m_pHotKeyNote = new QLabel(this);
        m_pHotKeyNote->setObjectName(QStringLiteral("waylandHotKeyNote"));
        m_pHotKeyNote->setGeometry(units.MapDialogRect(7, 76, 287, 8));
    }
    // GNOME binds no program's hotkey itself: the program offers to write
    // GNOME's own custom shortcut for it.
    if (m_pHotKeyNote && CGnomeCustomShortcut::IsGnomeSession()) {
        m_pGnomeButton = new QPushButton(ToQString(TrText("CConfigDlg", "GNOME のショートカットに設定(&G)")), this);
        m_pGnomeButton->setGeometry(units.MapDialogRect(7, 88, 126, 14));
        // A translated caption may need more than the 126 units, so the button widens but never
        // narrows.
        m_pGnomeButton->resize(std::max(m_pGnomeButton->width(), m_pGnomeButton->sizeHint().width()),
                               m_pGnomeButton->height());
        connect(m_pGnomeButton, &QPushButton::clicked, this, &CConfigDlg::OnGnomeShortcut);
        // The button ends at 88 + 14 = 102 units; with the margin of 7 that is 109, more than the
        // template's 105, so the dialog gets taller.
        GrowToHold(*m_pGnomeButton);
    }
}

QPushButton* CConfigDlg::AddTraceShortcutsButton(const CDialogUnits& units)
{
    // Copied only when the caller gave shortcuts. The other methods test the same pointer before
    // they use the copy.
    m_traceShortcuts = *m_pTraceShortcuts;
    auto* shortcuts = new QPushButton(ToQString(TrText("CConfigDlg", "トレース ショートカット(&S)...")), this);
    // Below the last control, never above the template's bottom row.
    const QRect below = units.MapDialogRect(7, 84, 126, 14);
    const QWidget* above = m_pGnomeButton ? static_cast<QWidget*>(m_pGnomeButton) : m_pHotKeyNote;
    // Without a note the button sits at 84 and ends at 98, which with the margin of 7 just fits
    // the 105 units. Below the note, which ends at 84, it moves to about 88, and below the GNOME
    // button, which ends at 102, to about 106. The + 1 is there because QRect::bottom() is the
    // last row inside the rectangle.
    const int y =
        above ? std::max(below.y(), above->geometry().bottom() + 1 + units.MapDialogSize(0, 4).height()) : below.y();
    shortcuts->setGeometry(below.x(), y, std::max(below.width(), shortcuts->sizeHint().width()), below.height());
    connect(shortcuts, &QPushButton::clicked, this, &CConfigDlg::OnTraceShortcuts);
    GrowToHold(*shortcuts);
    return shortcuts;
}

int CConfigDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CConfigDlg::OnInitDialog()
{
    // Added in the array's order, so that an index in the box is the monitor index OnOK writes
    // back.
    for (const CMonitors::CMonitor& monitor : m_monitors.m_arrMonitors)
        m_cbMonitor->addItem(ToQString(monitor.m_strName));
    // An index outside the list leaves the box without a selection.
    m_cbMonitor->setCurrentIndex(m_nCurMonitor >= 0 && m_nCurMonitor < m_cbMonitor->count() ? m_nCurMonitor : -1);
    UpdateHotKeyText();
}

void CConfigDlg::UpdateHotKeyText()
{
    m_pHotKeyText->setText(ToQString(GetHotKeyName(m_wHotKey)));
    UpdateHotKeyNote();
}

void CConfigDlg::UpdateHotKeyNote()
{
    if (!m_pHotKeyNote)
        return;
    bool gnomeShortcut = false;
    // The shortcut counts only if GNOME's binding equals the working copy: after another key is
    // chosen, the note stops naming GNOME until the button writes it. The word holds the modifiers
    // in the low byte and the key in the high one, so 0x5406 is 0x06, Ctrl+Shift, and 0x54, T.
    if (m_pGnomeButton && m_wHotKey != 0) {
        const std::optional<QString> binding = CGnomeCustomShortcut(QCoreApplication::applicationFilePath()).Binding();
        gnomeShortcut = binding && *binding == GnomeAccelerator(m_wHotKey & 0xFF, m_wHotKey >> 8);
    }
    // Path tells of the hotkey registered at present, not of the working copy, which the dialog
    // does not register.
    m_pHotKeyNote->setText(
        ToQString(TrText("CConfigDlg", HotKeyNote(GetHotKeyService().Path(kMenuHotKeyId), gnomeShortcut))));
    // Texts differ in length, so the label only grows, and the dialog after it.
    m_pHotKeyNote->resize(std::max(m_pHotKeyNote->width(), m_pHotKeyNote->sizeHint().width()),
                          std::max(m_pHotKeyNote->height(), m_pHotKeyNote->sizeHint().height()));
    GrowToHold(*m_pHotKeyNote);
}

void CConfigDlg::GrowToHold(const QWidget& control)
{
    const CDialogUnits units(font());
    const QSize margin = units.MapDialogSize(7, 7);
    // Taking the larger value keeps room won for an earlier control, so the calls may come in any
    // order. The size is fixed, so the user can't change it, but this can.
    setFixedSize(std::max(width(), control.geometry().right() + 1 + margin.width()),
                 std::max(height(), control.geometry().bottom() + 1 + margin.height()));
}

void CConfigDlg::OnGnomeShortcut()
{
    // The working copies: the shortcuts follow the keys chosen here, and go
    // with cleared ones.
    const QString program = QCoreApplication::applicationFilePath();
    // Cleared keys are passed on as zeros rather than skipped, so that their shortcuts are
    // removed.
    bool written = CGnomeCustomShortcut(program).Set(m_wHotKey & 0xFF, m_wHotKey >> 8);
    for (int i = 0; m_pTraceShortcuts && i < kTraceShortcutCount; ++i) {
        const uint16_t key = m_traceShortcuts[size_t(i)];
        // Set stands left of && so that it runs for every shortcut even after one has failed. The
        // other way round, the first failure would skip all the rest.
        written = CGnomeCustomShortcut(program, kFirstTraceShortcutId + i).Set(key & 0xFF, key >> 8) && written;
    }
    if (!written)
        AfxMessageBox(TrText("CConfigDlg", "GNOME のショートカットを設定できませんでした。"),
                      MB_OK | MB_ICONEXCLAMATION);
    // Needed after a failure too, since the menu hotkey's shortcut may have been written before
    // another one failed.
    UpdateHotKeyNote();
}

void CConfigDlg::OnTraceShortcuts()
{
    // Given the working copy, not the caller's array, so that the choices still wait for OK in
    // this dialog.
    CTraceShortcutsDlg dialog(this, m_traceShortcuts);
    dialog.DoModal();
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
    // 0 stands for no hotkey.
    m_wHotKey = 0;
    UpdateHotKeyText();
}

void CConfigDlg::OnOK()
{
    // Without a selection the caller's index stays. With index 2 and only two monitors listed, the
    // box is empty and OK keeps the 2, ready for when the third is back.
    if (m_cbMonitor->currentIndex() != -1)
        m_nCurMonitor = m_cbMonitor->currentIndex();
    m_wMenuHotKey = m_wHotKey;
    // The pointer is null when the caller offers no trace shortcuts; the copy is then unused.
    if (m_pTraceShortcuts)
        *m_pTraceShortcuts = m_traceShortcuts;
    accept();
}
