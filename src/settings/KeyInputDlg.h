#pragma once

#include <QDialog>

#include <cstdint>

// "キー入力": waits for one key press and takes it, with the Ctrl, Shift and
// Alt keys held at that moment, as the new hotkey. Every key but those three
// ends it: Escape, Enter, Tab and Alt combinations too. While it is open it
// holds the keyboard, so that the window manager's own combinations (Alt+F4,
// Alt+Tab) and global hotkeys reach it as well. Its close box ends it
// without a key.
class CKeyInputDlg : public QDialog {
public:
    explicit CKeyInputDlg(QWidget* parent);

    // IDOK with the key in m_wHotKey, or IDCANCEL.
    int DoModal();

    uint16_t m_wHotKey = 0; // virtual key * 256 + MOD_ flags

protected:
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void OnKeyDown(const QKeyEvent& event);
};
