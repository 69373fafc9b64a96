#pragma once

#include "settings/ExchangeSettingsFile.h"

#include <QDialog>

#include <cstdint>

class CDialogUnits;
class CMonitors;
class QComboBox;
class QLabel;
class QPushButton;

// "環境設定": the monitor the layout is shown on and the global menu hotkey.
// It works on copies and writes the chosen monitor index and the hotkey
// back to the given settings on OK only. In a Wayland session it adds one
// line under the hotkey: how the desktop gives it to the program now, or how
// to reach the trace menu from the desktop's own shortcuts; on GNOME a button
// under it writes GNOME's own custom shortcut for the hotkey.
class CConfigDlg : public QDialog {
public:
    // The settings belong to the layout window that opens the dialog.
    // With trace shortcuts, a button after the dialog's own controls opens
    // their dialog; they are written back on OK too.
    CConfigDlg(QWidget* parent, const CMonitors& monitors, int& nCurMonitor, uint16_t& wMenuHotKey,
               TraceShortcuts* traceShortcuts = nullptr);

    // IDOK or IDCANCEL.
    int DoModal();

    // Shows the working copy of the hotkey.
    void UpdateHotKeyText();
    // "登録...": takes a new hotkey from the key input dialog.
    void OnRegisterHotKey();
    // "クリア": no hotkey.
    void OnClearHotKey();
    // The GNOME button: GNOME's custom shortcuts get the working copies of
    // the hotkey and of the trace shortcuts (none: the shortcut goes).
    void OnGnomeShortcut();
    // "トレース ショートカット...": the trace shortcuts' dialog on the copy.
    void OnTraceShortcuts();
    void OnOK();

    uint16_t m_wHotKey;                // working copy
    TraceShortcuts m_traceShortcuts{}; // working copy
    QComboBox* m_cbMonitor;            // the monitor list

private:
    void OnInitDialog();
    // The Wayland line under the hotkey, and on GNOME its button.
    void AddHotKeyNote(const CDialogUnits& units);
    QPushButton* AddTraceShortcutsButton(const CDialogUnits& units);
    void UpdateHotKeyNote();
    // The dialog grows to hold the control with the margin of the template.
    void GrowToHold(const QWidget& control);

    const CMonitors& m_monitors;
    int& m_nCurMonitor;
    uint16_t& m_wMenuHotKey;
    TraceShortcuts* m_pTraceShortcuts;
    QLabel* m_pHotKeyText;
    QLabel* m_pHotKeyNote = nullptr;       // Wayland sessions only
    QPushButton* m_pGnomeButton = nullptr; // GNOME sessions only
};
