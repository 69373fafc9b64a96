/*
 * Shows a row of name, key text and two buttons for each trace shortcut and edits a working copy
 * of the keys. The row number ties everything together: it indexes the copy and the labels, and
 * added to the first shortcut id it gives the id of the row's description. Each change goes into
 * the copy first and then through UpdateText, which keeps the label in step. The caller's
 * shortcuts are held by reference and must outlive the dialog.
 */
#include "settings/TraceShortcutsDlg.h"

#include "platform/DialogUnits.h"
#include "platform/QtBridge.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"
#include "settings/HotKeyName.h"
#include "settings/KeyInputDlg.h"

#include <QLabel>
#include <QPushButton>

namespace {

// One row in dialog units: its top and the height between rows.
constexpr int kFirstRow = 7;
constexpr int kRowStep = 18;

} // namespace

CTraceShortcutsDlg::CTraceShortcutsDlg(QWidget* parent, TraceShortcuts& shortcuts)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_working(shortcuts), m_shortcuts(shortcuts)
{
    setWindowTitle(ToQString(TrText("CTraceShortcutsDlg", "トレース ショートカット")));
    const CDialogUnits units(font());
    const int bottom = kFirstRow + kTraceShortcutCount * kRowStep;
    setFixedSize(units.MapDialogSize(309, bottom + 21));
    QWidget* previous = nullptr;
    for (size_t row = 0; row < m_texts.size(); ++row) {
        // Rows start at 7, 25, 43 and so on, in dialog units.
        const int y = kFirstRow + int(row) * kRowStep;
        auto* name = new QLabel(ToQString(HotKeyDescription(kFirstTraceShortcutId + int(row))), this);
        // The name is 8 high in a row of 14, so 3 above it leaves 3 below and centres it beside
        // the key.
        name->setGeometry(units.MapDialogRect(7, y + 3, 100, 8));
        m_texts[row] = new QLabel(this);
        // Keeps the label from taking a key name with characters such as "<" for rich text.
        m_texts[row]->setTextFormat(Qt::PlainText);
        m_texts[row]->setAlignment(Qt::AlignCenter);
        m_texts[row]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        m_texts[row]->setGeometry(units.MapDialogRect(110, y, 100, 14));
        auto* registerKey = new QPushButton(ToQString(TrText("CConfigDlg", "登録...")), this);
        registerKey->setGeometry(units.MapDialogRect(212, y, 44, 14));
        auto* clearKey = new QPushButton(ToQString(TrText("CConfigDlg", "クリア")), this);
        clearKey->setGeometry(units.MapDialogRect(258, y, 44, 14));
        // The row is captured by value, because the loop variable is gone by the time a button is
        // clicked.
        connect(registerKey, &QPushButton::clicked, this, [this, row] { OnRegister(row); });
        connect(clearKey, &QPushButton::clicked, this, [this, row] { OnClear(row); });
        // Chains the buttons row by row, each register button after the clear button of the row
        // above; the first row has nothing before it.
        if (previous)
            setTabOrder(previous, registerKey);
        setTabOrder(registerKey, clearKey);
        previous = clearKey;
        UpdateText(row);
    }
    auto* ok = new QPushButton(ToQString(TrText("CConfigDlg", "OK")), this);
    ok->setGeometry(units.MapDialogRect(198, bottom, 50, 14));
    ok->setDefault(true);
    auto* cancel = new QPushButton(ToQString(TrText("CConfigDlg", "キャンセル")), this);
    cancel->setGeometry(units.MapDialogRect(252, bottom, 50, 14));
    setTabOrder(previous, ok);
    setTabOrder(ok, cancel);
    connect(ok, &QPushButton::clicked, this, [this] {
        // Copied before accept(), so the new keys are in place when DoModal returns. Cancel goes
        // to reject and leaves the caller's keys as they were.
        m_shortcuts = m_working;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int CTraceShortcutsDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CTraceShortcutsDlg::OnRegister(size_t row)
{
    CKeyInputDlg dialog(this);
    // A cancelled key input leaves the row's present key in place.
    if (dialog.DoModal() != IDOK)
        return;
    m_working[row] = dialog.m_wHotKey;
    UpdateText(row);
}

void CTraceShortcutsDlg::OnClear(size_t row)
{
    // 0 is the hotkey word without a key, for which GetHotKeyName gives empty text, so the label
    // goes blank.
    m_working[row] = 0;
    UpdateText(row);
}

void CTraceShortcutsDlg::UpdateText(size_t row)
{
    m_texts[row]->setText(ToQString(GetHotKeyName(m_working[row])));
}
