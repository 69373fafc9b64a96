#pragma once

#include "base/String.h"

#include <functional>
#include <memory>
#include <string>

class CInstanceSocket;

// One running copy of the program per settings location. The first copy
// owns a session-bus name made from the location, holds a lock file and
// listens on a socket in the runtime folder (which stands in where no
// session bus runs); a later start finds it through either, asks it to
// come to the front or to open the layout it was given, and ends, having
// touched no file. A lock held by a process that is not this program is
// waited out, never signalled.
class CSingleInstance {
public:
    // location: what tells settings locations apart; lockPath: the lock
    // file, in the folder of the location's Default layout.
    CSingleInstance(const std::string& location, const CString& lockPath);
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // True when no other copy runs for the location; this one then is the
    // first for as long as the object lives.
    bool IsFirst() const { return m_bFirst; }
    // Not first, and the first copy answers: it can be asked to come to the
    // front or to open a layout.
    bool FirstAnswers() const { return m_bOtherOnBus || m_bOtherOnSocket; }
    // The process that holds the lock while it is not this program: its
    // name and number (0 when unknown); empty name when none or this program.
    const CString& LockHolderName() const { return m_strHolderName; }
    long LockHolderPid() const { return m_nHolderPid; }
    bool LockHeldByOther() const { return m_bHeldByOther; }
    // While the lock is held by another program: tries again until it is
    // free (this start then is the first), until this program answers for
    // the location (it is not), or until keepWaiting says no. True when this
    // start is the first.
    bool WaitForLock(const std::function<bool()>& keepWaiting);
    // In the first copy: what to do, on the user-interface thread, when a
    // later start asks for it.
    void SetActivateHandler(std::function<void()> handler);
    // The same for a layout a later start hands over (its absolute path).
    void SetOpenHandler(std::function<void(const CString&)> handler);
    // The same for `calquemaker --trace-menu` of the same settings location.
    void SetTraceMenuHandler(std::function<void()> handler);
    // The same for `calquemaker --trace-action=NAME`: the trace shortcut's id.
    void SetTraceActionHandler(std::function<void(int)> handler);
    // In a later copy: asks the first one to come to the front.
    void ActivateFirst();
    // In a later copy: asks the first one of the same settings location to
    // open the layout; true when it took it.
    bool HandOverLayout(const CString& path);

    // From any process: asks the first copy of the location over the
    // session bus or its socket to open its trace menu; false when none
    // answers.
    static bool RequestTraceMenu(const std::string& location, const CString& lockPath);
    // The same for the action of the trace shortcut with the id.
    static bool RequestTraceAction(const std::string& location, const CString& lockPath, int id);

    // The session-bus name of the location's first copy.
    static std::string BusName(const std::string& location);

private:
    class BusObject;
    bool TakeBusName();
    bool TakeLock();
    bool LockFile(int fd);
    void FindHolder(int fd);
    void OnSocketRequest(char request, const std::string& argument);
    void OnActivate();
    void OnOpen(const CString& path);
    void OnTraceMenu();
    void OnTraceAction(const std::string& action);

    std::string m_strLocation;
    std::string m_strBusName;
    std::string m_strLockPath;
    std::string m_strSocketPath;
    bool m_bFirst = false;
    bool m_bOtherOnBus = false;
    bool m_bOtherOnSocket = false;
    bool m_bHeldByOther = false;
    int m_nLockFd = -1;
    CString m_strHolderName;
    long m_nHolderPid = 0;
    std::unique_ptr<BusObject> m_pBusObject;
    std::unique_ptr<CInstanceSocket> m_pSocket;
    std::function<void()> m_onActivate;
    std::function<void(const CString&)> m_onOpen;
    std::function<void()> m_onTraceMenu;
    std::function<void(int)> m_onTraceAction;
};
