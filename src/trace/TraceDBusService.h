#pragma once

#include <QDBusVirtualObject>

class ITraceHost;

// The trace overlay's message interface on the session bus, for desktops
// without a tray or where the hotkey cannot be grabbed: a desktop shortcut
// bound to `calquemaker --trace-menu` (see RequestTraceMenu) or to
//   dbus-send --session --type=method_call --dest=org.calquemaker.CalqueMaker
//     /CalqueMaker org.calquemaker.CalqueMaker.ShowTraceMenu
// opens the trace menu while tracing and does nothing while editing;
// TraceAction (one string: an action of `calquemaker --trace-action`) takes
// a trace shortcut's action the same way. Beside
// it, OpenLayoutFile (one string: a layout file's absolute path) opens that
// layout in the running copy (see CLayoutDlg::OpenHandedLayout; a second
// `calquemaker FILE.clq` hands its file to the copy of its own settings
// location instead, see CSingleInstance). Calls wait their turn and run one
// at a time, never inside a box. It lives as long as the layout window. Without a session bus, or with the name held by
// another running copy, there is no service and nothing is said.
class CTraceDBusService : public QDBusVirtualObject {
public:
    static constexpr const char* kServiceName = "org.calquemaker.CalqueMaker";
    static constexpr const char* kObjectPath = "/CalqueMaker";
    static constexpr const char* kInterface = "org.calquemaker.CalqueMaker";

    explicit CTraceDBusService(ITraceHost& host);
    ~CTraceDBusService() override;

    bool IsRegistered() const { return m_bRegistered; }
    // Opens the trace menu when the layout window is tracing, after the
    // caller has had its answer.
    void OnShowMenuMessage();
    // Takes the trace shortcut's action named (see kTraceShortcutTable) when
    // the layout window is tracing, after the caller has had its answer.
    void OnTraceActionMessage(const QString& action);
    // Opens the layout in the editor (leaving trace mode first), after the
    // caller has had its answer.
    void OnOpenLayoutMessage(const QString& path);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    // The caller's side: asks the running program to open its trace menu,
    // or to take the action of the trace shortcut with the id.
    enum class Request { Asked, NotRunning, NoAnswer };
    static Request RequestTraceMenu();
    static Request RequestTraceAction(int id);

private:
    ITraceHost& m_host;
    bool m_bRegistered = false;
};
