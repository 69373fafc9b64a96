#pragma once

#include "settings/ExchangeSettingsFile.h"

#include <QDialog>

#include <array>

class QLabel;

// "トレース ショートカット": the direct trace shortcuts, one row each (its
// name, its key, "登録..." and "クリア"). It works on a copy and writes it
// back to the given shortcuts on OK only.
class CTraceShortcutsDlg : public QDialog {
public:
    CTraceShortcutsDlg(QWidget* parent, TraceShortcuts& shortcuts);

    // IDOK or IDCANCEL.
    int DoModal();

    // "登録..." of a row: takes its key from the key input dialog.
    void OnRegister(size_t row);
    // "クリア" of a row: no shortcut.
    void OnClear(size_t row);

    TraceShortcuts m_working; // the copy shown

private:
    void UpdateText(size_t row);

    TraceShortcuts& m_shortcuts;
    std::array<QLabel*, kTraceShortcutCount> m_texts{};
};
