#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

// The way a later start reaches the first copy of the program for the same
// settings where no session bus runs: a Unix socket in the user's runtime
// folder. Both ends make sure the other is this program: the peer must run
// as the same user (SO_PEERCRED), and the listening copy must answer a
// challenge with a digest of the settings location that only this program
// computes. Nothing is ever sent to a process found by its number.
class CInstanceSocket : public QObject {
public:
    enum Request : char { activate = 'A', openLayout = 'O', traceMenu = 'T', traceAction = 'S' };
    using Handler = std::function<void(Request, const std::string&)>;

    // Where the socket of the location lives: in $XDG_RUNTIME_DIR/CalqueMaker/
    // or, without a runtime folder, in the given folder of the lock file.
    // Empty when the path would be too long for a socket.
    static std::string PathFor(const std::string& location, const std::string& lockFolder);

    // Listens at the path (an old socket there is removed: only the holder
    // of the lock listens). Null when the socket cannot be made. The handler
    // runs on this thread, from the event loop.
    static std::unique_ptr<CInstanceSocket> Listen(const std::string& path, const std::string& location,
                                                   Handler handler);
    // Asks the copy listening at the path; true once it has confirmed that it
    // is this program, for the same location, and has taken the request.
    static bool Send(const std::string& path, const std::string& location, Request request,
                     const std::string& argument = {});
    // True when this program for the location listens at the path.
    static bool Answers(const std::string& path, const std::string& location);

    ~CInstanceSocket() override;

private:
    class Connection;
    CInstanceSocket(int fd, std::string path, std::string location, Handler handler);
    void Accept();
    void Finished(Connection* connection);

    int m_fd;
    std::string m_strPath;
    std::string m_strLocation;
    Handler m_handler;
    std::unique_ptr<QSocketNotifier> m_pNotifier;
    std::vector<std::unique_ptr<Connection>> m_connections;
};
