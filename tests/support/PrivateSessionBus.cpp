#include "support/PrivateSessionBus.h"

#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kStartTimeoutMs = 10000;

// The first line written to the descriptor, or nothing when none comes in
// time.
std::string ReadLine(int fd)
{
    std::string line;
    pollfd ready{fd, POLLIN, 0};
    char c = 0;
    while (poll(&ready, 1, kStartTimeoutMs) == 1 && read(fd, &c, 1) == 1) {
        if (c == '\n')
            return line;
        line += c;
    }
    return {};
}

} // namespace

// Started with posix_spawn, not QProcess: Qt starts its children with
// clone(CLONE_VM | CLONE_VFORK), unseen by ThreadSanitizer, so the child's
// calls from Qt Core (ignored by tests/tsan.supp) run on this thread's
// memory, the runtime's state of this thread included, and the child ends
// in exec, before its ignoring is undone. From then on the
// runtime misses this thread's mutex locks and reports the worker pool's
// locked accesses as races. glibc's own spawn child makes no intercepted
// calls.
CPrivateSessionBus::CPrivateSessionBus()
{
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    // Not the test's own output: a daemon left behind by a test that died
    // would otherwise keep ctest waiting for that output's end.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char name[] = "dbus-daemon", session[] = "--session", noFork[] = "--nofork", print[] = "--print-address=1";
    char* argv[] = {name, session, noFork, print, nullptr};
    const bool started = posix_spawnp(&m_pid, name, &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    m_output = output[0];
    if (!started) {
        m_pid = -1;
        return;
    }
    m_address = QString::fromStdString(ReadLine(m_output)).trimmed();
}

CPrivateSessionBus::~CPrivateSessionBus()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_output >= 0)
        close(m_output);
}
