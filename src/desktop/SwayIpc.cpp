/*
 * Sends one command to sway over its Unix socket and checks the answer. Each call opens a
 * connection of its own, writes one message, reads a fixed-size header and then as many bytes as
 * that header announces, and closes the socket on every way out. A failure at one step, from
 * connecting to reading the JSON, ends as false, the same as a command sway refused.
 */
#include "desktop/SwayIpc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// i3's IPC, which sway speaks: a magic string, the payload's length and the
// message type in native byte order, then the payload.
constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr uint32_t kRunCommand = 0;
// 6 bytes of magic and two 4-byte numbers make 14; kMagic is a list of characters, so no
// terminating zero is counted.
constexpr size_t kHeaderSize = sizeof kMagic + 2 * sizeof(uint32_t);
// sway answers at once; a hung compositor must not hang the program.
constexpr int kAnswerMs = 2000;
// The longest answer read: a command's list of results.
constexpr uint32_t kLongestAnswer = 1 << 16;

// Closes the socket at the end of the exchange.
class Socket {
public:
    // A failed connection leaves m_fd at -1 rather than throwing; Write and Read then return
    // false, so callers need no separate test.
    explicit Socket(const QString& path) : m_fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = path.toLocal8Bit();
        // The name must be shorter than sun_path, so that the zeroed address keeps a terminating
        // zero after it.
        if (m_fd < 0 || name.isEmpty() || size_t(name.size()) >= sizeof address.sun_path) {
            Close();
            return;
        }
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        if (connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            Close();
    }
    ~Socket() { Close(); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool Write(const std::string& bytes) const
    {
        size_t done = 0;
        while (m_fd >= 0 && done < bytes.size()) {
            // MSG_NOSIGNAL turns a peer that has hung up into an error here; without it SIGPIPE
            // could end the program.
            const ssize_t n = send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        return m_fd >= 0;
    }

    bool Read(char* into, size_t size) const
    {
        size_t done = 0;
        while (m_fd >= 0 && done < size) {
            // The time limit runs anew for each piece that arrives, not once for the whole answer.
            pollfd wait{m_fd, POLLIN, 0};
            if (poll(&wait, 1, kAnswerMs) != 1)
                return false;
            const ssize_t n = recv(m_fd, into + done, size - done, 0);
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        return m_fd >= 0;
    }

private:
    void Close()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }

    int m_fd;
};

std::string Message(uint32_t type, const QByteArray& payload)
{
    std::string bytes(kMagic, sizeof kMagic);
    // For the command "reload" this is length 6 and type 0, and the whole message is 14 + 6 = 20
    // bytes.
    const uint32_t header[2] = {uint32_t(payload.size()), type};
    bytes.append(reinterpret_cast<const char*>(header), sizeof header);
    return bytes.append(payload.constData(), size_t(payload.size()));
}

} // namespace

bool SwayRunCommand(const QString& socketPath, const QString& command)
{
    const Socket socket(socketPath);
    char header[kHeaderSize];
    if (!socket.Write(Message(kRunCommand, command.toUtf8())) || !socket.Read(header, sizeof header) ||
        std::memcmp(header, kMagic, sizeof kMagic) != 0)
        return false;
    uint32_t length = 0;
    std::memcpy(&length, header + sizeof kMagic, sizeof length);
    // Tested before the buffer is allocated, since the length comes from the other side.
    if (length > kLongestAnswer)
        return false;
    QByteArray answer(qsizetype(length), '\0');
    if (!socket.Read(answer.data(), length))
        return false;
    // One result per command of the line, each with its success.
    const QJsonArray results = QJsonDocument::fromJson(answer).array();
    // Text that is not a JSON array also ends up as an empty list, so it counts as failure.
    if (results.isEmpty())
        return false;
    for (const QJsonValue result : results)
        if (!result.toObject().value(QStringLiteral("success")).toBool())
            return false;
    return true;
}
