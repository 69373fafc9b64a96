#pragma once

#include "base/String.h"

class CLayoutDlg;

// The invisible host: it owns the layout window's run, and it is the window
// the global menu hotkey reaches.
class CCalqueMakerDlg {
public:
    // Constructs the layout window, runs it until it ends, destroys it.
    int DoModal();
    // Ends the program the way the exit button does (the Default layout and
    // the settings are written), closing any dialog that is open first.
    void RequestExit();
    // A signal (SIGTERM, SIGINT, SIGHUP) ends the program: as RequestExit,
    // but nobody waits for a box from then on; what they would say goes to
    // standard error, and what they would ask counts as cancelled.
    void ExitOnSignal();
    // A second start asked for the editor: it comes to the front.
    void BringToFront();
    // A second start handed over the layout it was given.
    void OpenHandedLayout(const CString& path);
    // The menu hotkey or a trace shortcut (by its hotkey id) was pressed.
    void OnHotKey(int id);
    // A later start of the same settings asked for the trace menu.
    void OnTraceMenuRequest();
    // `calquemaker --trace-action` of the same settings: the shortcut's id.
    void OnTraceActionRequest(int id);

    // The running layout window; null while none runs.
    CLayoutDlg* m_pLayoutDlg = nullptr;
    // A layout to open once the layout window runs (the command line's).
    CString m_strLayoutFile;
};
