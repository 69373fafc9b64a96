#pragma once

#include "platform/String.h"

#include <functional>
#include <memory>
#include <string>

class QDBusVirtualObject;
class QSocketNotifier;

// One running copy of the program per settings location. The first copy
// owns a session-bus name made from the location and holds a lock file
// (which also stands in where no session bus runs); a later start finds
// either, asks the first copy to come to the front, or over the bus to open
// the layout it was given, and ends, having touched no file.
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
    // In the first copy: what to do, on the user-interface thread, when a
    // later start asks for it.
    void SetActivateHandler(std::function<void()> handler);
    // The same for a layout a later start hands over (its absolute path).
    void SetOpenHandler(std::function<void(const CString&)> handler);
    // The same for `calquemaker --trace-menu` of the same settings location.
    void SetTraceMenuHandler(std::function<void()> handler);
    // In a later copy: asks the first one to come to the front.
    void ActivateFirst();
    // In a later copy: asks the first one of the same settings location to
    // open the layout; true when it took it (only over the session bus).
    bool HandOverLayout(const CString& path);

    // From any process: asks the first copy of the location over the
    // session bus to open its trace menu; false when none answers.
    static bool RequestTraceMenu(const std::string& location);

    // The session-bus name of the location's first copy.
    static std::string BusName(const std::string& location);

private:
    class BusObject;
    bool TakeBusName();
    bool TakeLock(const CString& lockPath);
    void OnActivate();
    void OnOpen(const CString& path);
    void OnTraceMenu();

    std::string m_strBusName;
    bool m_bFirst = false;
    bool m_bOtherOnBus = false;
    int m_nLockFd = -1;
    long m_nOtherPid = 0;
    std::unique_ptr<BusObject> m_pBusObject;
    std::unique_ptr<QSocketNotifier> m_pNotifier;
    std::function<void()> m_onActivate;
    std::function<void(const CString&)> m_onOpen;
    std::function<void()> m_onTraceMenu;
};
