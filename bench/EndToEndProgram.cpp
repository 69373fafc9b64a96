/*
 * Runs a program as a child process in a home of its own and reads its memory from /proc. The
 * constructor builds the argument and environment lists and spawns through taskset, which replaces
 * itself with the program, so m_pid is the program's own process for the size reading and the
 * signals. The destructor blocks until the child is reaped.
 */
#include "EndToEndProgram.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

// This process's environment with the program's own folders and without a
// session bus or Qt's offscreen platform.
std::vector<std::string> Environment(const std::filesystem::path& home)
{
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        // The whole XDG_ prefix goes, so the folders added below are the only ones set; DISPLAY
        // passes through.
        if (name != "QT_QPA_PLATFORM" && name != "DBUS_SESSION_BUS_ADDRESS" && name != "HOME" &&
            name.rfind("XDG_", 0) != 0)
            env.push_back(text);
    }
    for (const char* folder : {"config", "state", "data", "cache"}) {
        std::string name = folder;
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        env.push_back("XDG_" + name + "_HOME=" + (home / folder).string());
    }
    env.push_back("HOME=" + (home / "home").string());
    return env;
}

// The pointers borrow from texts, which must stay alive and unchanged until the spawn; the null
// ends the list as exec requires.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

CProgram::CProgram(const std::vector<std::string>& command, const std::string& cores, const std::filesystem::path& home)
{
    // Also creates home itself, which must exist before errors.txt can be opened in it.
    std::filesystem::create_directories(home / "home");
    std::vector<std::string> args = {"taskset", "-c", cores};
    args.insert(args.end(), command.begin(), command.end());
    std::vector<std::string> env = Environment(home);
    auto argv = Pointers(args);
    auto envp = Pointers(env);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    const std::string log = (home / "errors.txt").string();
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Fails only when taskset cannot be started; if taskset cannot run the program, its message
    // lands in errors.txt.
    const int failed = posix_spawnp(&m_pid, "taskset", &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (failed)
        throw std::runtime_error("cannot start " + command.front());
}

CProgram::~CProgram()
{
    kill(m_pid, SIGTERM);
    for (int i = 0; i < 1500; ++i) {
        // Returns 0 while the child still runs; 1500 rounds of 10 ms make the 15 s.
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
}

double CProgram::ResidentBytes() const
{
    std::ifstream statm("/proc/" + std::to_string(m_pid) + "/statm");
    long pages = 0;
    long resident = 0;
    // The second field counts resident pages, not bytes; an unreadable file leaves 0.
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

std::filesystem::path DefaultLayoutOf(const std::filesystem::path& home)
{
    // Must agree with the XDG_STATE_HOME that Environment sets, home/state.
    return home / "state" / "CalqueMaker" / "Default.clq";
}
