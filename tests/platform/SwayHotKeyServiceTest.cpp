// Global hotkeys on sway: bindings made and taken back over a stand-in for
// sway's IPC socket, which keeps the commands it was sent.
#include "desktop/SwayHotKeyService.h"
#include "desktop/VirtualKeys.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// sway's side of the IPC socket: answers each RUN_COMMAND with success,
// except for commands that start with a refused prefix.
class StandInSway {
public:
    // The socket is bound and listening before the thread starts, so a client that connects right
    // after the constructor returns waits in the backlog even if Serve() has not polled yet. The
    // thread starts in the body, once every member it reads has been constructed.
    explicit StandInSway(const std::string& path) : m_listener(socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The zeroed struct and the length less one keep sun_path null-terminated; a longer path
        // would be cut.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        listen(m_listener, 4);
        m_thread = std::thread([this] { Serve(); });
    }

    // The flag comes first, then the join, then the close: closing earlier would leave Serve()
    // polling a dead descriptor.
    ~StandInSway()
    {
        m_bStop = true;
        m_thread.join();
        close(m_listener);
    }

    // Returns a copy, since the serving thread may append at the same time. Answer() records a
    // command before it replies, so a command whose reply the service has read is already in the
    // list.
    std::vector<std::string> Commands()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_commands;
    }

    void Refuse(std::string prefix)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_refused = std::move(prefix);
    }

private:
    void Serve()
    {
        while (!m_bStop) {
            pollfd wait{m_listener, POLLIN, 0};
            // The 20 ms timeout lets the loop notice m_bStop when no client comes; a blocking
            // accept() would hold up the destructor's join.
            if (poll(&wait, 1, 20) != 1)
                continue;
            // Each connection carries one request and is then closed, and clients are served one
            // after another.
            const int client = accept(m_listener, nullptr, nullptr);
            Answer(client);
            close(client);
        }
    }

    void Answer(int client)
    {
        // The IPC header is 6 bytes of magic, 4 of payload length and 4 of message type.
        char header[14];
        if (recv(client, header, sizeof header, MSG_WAITALL) != sizeof header || std::memcmp(header, "i3-ipc", 6) != 0)
            return;
        uint32_t length = 0;
        uint32_t type = 0;
        // The numbers lie at offsets 6 and 10 in native byte order, so they are copied out rather
        // than read through a misaligned pointer.
        std::memcpy(&length, header + 6, 4);
        std::memcpy(&type, header + 10, 4);
        std::string command(length, '\0');
        // Type 0 is RUN_COMMAND; a request of another type gets no reply and is not recorded.
        if (recv(client, command.data(), length, MSG_WAITALL) != ssize_t(length) || type != 0)
            return;
        bool ok = true;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            // rfind() from position 0 can match only at the start: "bindsym Ctrl+k" refuses that
            // binding but not "unbindsym Ctrl+k".
            ok = command.rfind(m_refused, 0) != 0;
            // Refused commands are recorded too, so they count in the sizes the tests expect.
            m_commands.push_back(command);
        }
        const std::string answer = ok ? R"([ { "success": true } ])" : R"([ { "success": false, "error": "no" } ])";
        const uint32_t size = uint32_t(answer.size());
        std::string reply(header, 6);
        reply.append(reinterpret_cast<const char*>(&size), 4).append(reinterpret_cast<const char*>(&type), 4);
        reply += answer;
        // Without MSG_NOSIGNAL, a client that has already hung up would end the test program with
        // SIGPIPE.
        send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
    }

    int m_listener;
    std::atomic<bool> m_bStop{false};
    // Guards m_commands and m_refused, which the test's thread and the serving thread share.
    std::mutex m_mutex;
    std::vector<std::string> m_commands;
    std::string m_refused = "\x01"; // a prefix no command has
    std::thread m_thread;
};

} // namespace

TEST(SwayHotKeyServiceTest, TheBindingLastsWhileTheProgramRuns)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("sway-ipc.sock"));
    StandInSway sway(path.toStdString());
    const std::string bind = "bindsym Ctrl+Shift+t \"exec '/opt/calque maker/calquemaker' --trace-menu\"";
    {
        // The inner scope ends the service while sway still listens, so its destructor's unbindsym
        // is recorded as command 5.
        CSwayHotKeyService service(path, QStringLiteral("/opt/calque maker/calquemaker"));
        EXPECT_EQ(service.Path(1), EHotKeyPath::none);
        EXPECT_TRUE(service.RegisterHotKey(1, MOD_CONTROL | MOD_SHIFT, 'T'));
        EXPECT_EQ(service.Path(1), EHotKeyPath::swayBinding);
        EXPECT_TRUE(service.ReachesNativeWaylandWindows());
        EXPECT_EQ(sway.Commands(), std::vector<std::string>{bind});

        // Another key: the old binding goes first.
        EXPECT_TRUE(service.RegisterHotKey(1, MOD_ALT, VK_F1 + 4));
        EXPECT_EQ(sway.Commands().at(1), "unbindsym Ctrl+Shift+t");
        EXPECT_EQ(sway.Commands().at(2), "bindsym Mod1+F5 \"exec '/opt/calque maker/calquemaker' --trace-menu\"");
        // Each trace shortcut runs its own action; a key another id holds
        // is not bound twice, and an id without an action not at all.
        EXPECT_TRUE(service.RegisterHotKey(kOpacityUpHotKeyId, MOD_CONTROL, 'K'));
        EXPECT_EQ(service.Path(kOpacityUpHotKeyId), EHotKeyPath::swayBinding);
        EXPECT_EQ(sway.Commands().at(3),
                  "bindsym Ctrl+k \"exec '/opt/calque maker/calquemaker' --trace-action=opacity-up\"");
        // Ctrl+K belongs to the opacity id, and the next id lies just past the trace shortcuts.
        // Both fail before anything is sent, so the count stays at four.
        EXPECT_FALSE(service.RegisterHotKey(kAdjustHotKeyId, MOD_CONTROL, 'K'));
        EXPECT_FALSE(service.RegisterHotKey(kFirstTraceShortcutId + kTraceShortcutCount, MOD_CONTROL, 'J'));
        EXPECT_EQ(service.Path(kAdjustHotKeyId), EHotKeyPath::none);
        EXPECT_EQ(sway.Commands().size(), 4u);
        service.UnregisterHotKey(kOpacityUpHotKeyId);
        EXPECT_EQ(sway.Commands().at(4), "unbindsym Ctrl+k");
        EXPECT_EQ(service.Path(kOpacityUpHotKeyId), EHotKeyPath::none);
    }
    {
        // A key without a sway name, or one that sway refuses, is not bound.
        CSwayHotKeyService service(path, QStringLiteral("/usr/bin/calquemaker"));
        EXPECT_FALSE(service.RegisterHotKey(1, MOD_ALT, 0xFF));
        sway.Refuse("bindsym Ctrl+k");
        EXPECT_FALSE(service.RegisterHotKey(1, MOD_CONTROL, 'K'));
        EXPECT_EQ(service.Path(1), EHotKeyPath::none);
        // Six commands came from the first service, its final unbindsym included, and the seventh
        // is the refused Ctrl+k; key 0xFF sent nothing.
        EXPECT_EQ(sway.Commands().size(), 7u);
        sway.Refuse("\x01");
        EXPECT_TRUE(service.RegisterHotKey(1, MOD_ALT, VK_F1 + 4));
    }
    // The end of the program takes its bindings back.
    const std::vector<std::string> commands = sway.Commands();
    ASSERT_EQ(commands.size(), 9u);
    EXPECT_EQ(commands[5], "unbindsym Mod1+F5");
    EXPECT_EQ(commands[8], "unbindsym Mod1+F5");
}

TEST(SwayHotKeyServiceTest, NoSwayOrAnUnsafePathBindsNothing)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("sway-ipc.sock"));
    // Nothing listens at the path yet, so the registration fails for want of a connection.
    CSwayHotKeyService gone(path, QStringLiteral("/usr/bin/calquemaker"));
    EXPECT_FALSE(gone.RegisterHotKey(1, MOD_CONTROL | MOD_SHIFT, 'T'));
    EXPECT_EQ(gone.Path(1), EHotKeyPath::none);

    StandInSway sway(path.toStdString());
    CSwayHotKeyService unsafe(path, QStringLiteral("/tmp/x'; reboot; '/calquemaker"));
    EXPECT_FALSE(unsafe.RegisterHotKey(1, MOD_CONTROL | MOD_SHIFT, 'T'));
    // This sway would have accepted the binding, so the empty list shows that the service itself
    // turned down the path with single quotes, before sending.
    EXPECT_TRUE(sway.Commands().empty());
}
