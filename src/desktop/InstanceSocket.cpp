/*
 * Lets a second start of the program hand its request to the copy already running, over a Unix
 * stream socket. The caller's side is blocking: Send and Answers connect, greet the listener and
 * close. The listening side works from Qt's event loop: Accept makes one Connection per caller,
 * which gathers bytes until a stage is complete, replies, and queues the handler on the owner.
 * Both sides build the socket's name and the greeting's answer from the same location through
 * Digest, so they must pass an identical location string.
 */
#include "desktop/InstanceSocket.h"

#include "base/RuntimeFolder.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The exchange: the caller says hello with a random challenge, the listener
// answers with the digest of the location and the challenge, the caller
// sends one request (a kind, a length and its bytes), the listener confirms.
const char kHello[] = "CQMK-HELLO-1";
constexpr size_t kHelloSize = sizeof kHello - 1;
constexpr size_t kChallengeSize = 16;
constexpr size_t kAnswerSize = 16;
constexpr size_t kHeaderSize = 5;
constexpr uint32_t kLongestArgument = 1 << 16;
const char kTaken[] = "OK";
constexpr size_t kTakenSize = sizeof kTaken - 1;
// A caller that stalls is dropped; so are callers beyond this many at once.
constexpr int kStallMs = 5000;
constexpr size_t kMostConnections = 16;

// FNV-1a in 64 bits: each byte is xored in before the multiplication, which wraps modulo 2^64. Two
// separate processes must get the same value, which std::hash does not promise, so a change here
// stops different builds from finding each other.
uint64_t Digest(const std::string& text)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

std::string Answer(const std::string& location, const std::string& challenge)
{
    char answer[kAnswerSize + 1];
    // The NUL between the two parts keeps their border in the digest: "ab" with "c" and "a" with
    // "bc" give different input. The zero padding makes each answer exactly 16 digits, which the
    // caller counts on when it reads.
    std::snprintf(answer, sizeof answer, "%016llx",
                  static_cast<unsigned long long>(Digest(location + '\0' + challenge)));
    return std::string(answer, kAnswerSize);
}

bool PeerIsThisUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    // The kernel supplies these credentials, not the peer. A failed query counts as another user.
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

bool Address(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    // The path must leave room for a closing NUL: with Linux's 108 bytes of sun_path, 107
    // characters fit and 108 are refused. The zeroed structure supplies that NUL.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// The caller's side is short and waits a bounded time for each answer.
bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part of the bytes, so the loop goes on from done. MSG_NOSIGNAL turns
        // a closed peer into an error return instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, char* buffer, size_t size, int timeoutMs)
{
    size_t done = 0;
    while (done < size) {
        pollfd wait{fd, POLLIN, 0};
        // The timeout counts anew for each wait, not for the whole read. Zero means it ran out.
        const int ready = ::poll(&wait, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t n = ::recv(fd, buffer + done, size - done, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means that the peer closed before all the bytes came; a partial answer is a
        // failure.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string Challenge()
{
    std::random_device seed;
    std::string challenge(kChallengeSize, '0');
    for (char& c : challenge)
        c = "0123456789abcdef"[seed() & 15];
    return challenge;
}

// Connected to whoever listens at the path, when that is this user; -1 else.
int ConnectTo(const std::string& path)
{
    sockaddr_un address;
    if (!Address(path, address))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // The listener's user is checked before a single byte is written. On success the caller owns
    // the descriptor and must close it.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || !PeerIsThisUser(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Says hello and checks the answer; true when this program listens.
bool Greet(int fd, const std::string& location)
{
    // A new challenge for each connection, so an answer seen earlier does not fit this one.
    const std::string challenge = Challenge();
    if (!WriteAll(fd, std::string(kHello, kHelloSize) + challenge))
        return false;
    char answer[kAnswerSize];
    return ReadAll(fd, answer, sizeof answer, kStallMs) &&
           std::string(answer, sizeof answer) == Answer(location, challenge);
}

} // namespace

// One caller on the listening side, read as its bytes arrive.
class CInstanceSocket::Connection {
public:
    Connection(CInstanceSocket& owner, int fd) : m_owner(owner), m_fd(fd), m_notifier(fd, QSocketNotifier::Read)
    {
        QObject::connect(&m_notifier, &QSocketNotifier::activated, [this] { OnReadable(); });
        m_stall.setSingleShot(true);
        QObject::connect(&m_stall, &QTimer::timeout, [this] { End(); });
        // Started once and not restarted by arriving bytes: the whole exchange has these five
        // seconds, however steadily the caller sends.
        m_stall.start(kStallMs);
    }
    ~Connection() { ::close(m_fd); }

private:
    void OnReadable()
    {
        char buffer[4096];
        // Never reads past the current stage, so a request sent early stays in the kernel's buffer
        // until the greeting is done, and the subtraction cannot go below zero. With 10 of the
        // greeting's 28 bytes received, at most 18 are asked for.
        const size_t wanted = std::min(sizeof buffer, Needed() - m_received.size());
        const ssize_t n = ::recv(m_fd, buffer, wanted, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        // Zero is the caller hanging up, as Answers does right after the greeting; no request is
        // run then.
        if (n <= 0)
            return End();
        m_received.append(buffer, static_cast<size_t>(n));
        // A request's header is looked at before its argument is read.
        if (m_received.size() == Needed() || (m_bGreeted && m_received.size() == kHeaderSize))
            Step();
    }
    size_t Needed() const
    {
        if (!m_bGreeted)
            return kHelloSize + kChallengeSize;
        if (m_received.size() < kHeaderSize)
            return kHeaderSize;
        uint32_t length = 0;
        // The length follows the kind byte and is unaligned there, hence the copy. It is in the
        // machine's own byte order, as both ends run on the same machine.
        std::memcpy(&length, m_received.data() + 1, sizeof length);
        return kHeaderSize + length;
    }
    void Step()
    {
        if (!m_bGreeted) {
            if (m_received.compare(0, kHelloSize, kHello) != 0 ||
                !Reply(Answer(m_owner.m_strLocation, m_received.substr(kHelloSize))))
                return End();
            m_bGreeted = true;
            // The request is counted from an empty buffer; leftover greeting bytes would be read
            // as its header.
            m_received.clear();
            return;
        }
        uint32_t length = 0;
        std::memcpy(&length, m_received.data() + 1, sizeof length);
        const auto kind = static_cast<Request>(m_received[0]);
        // Reached with the header alone, so an overlong length or an unknown kind ends the
        // connection before any of the argument is stored.
        if (length > kLongestArgument ||
            (kind != activate && kind != openLayout && kind != traceMenu && kind != traceAction))
            return End();
        // The first call for a request with an argument stops here; OnReadable calls again when
        // the rest is in. With length 0 the five header bytes are the whole request.
        if (m_received.size() < kHeaderSize + length)
            return;
        if (Reply(std::string(kTaken, kTakenSize))) {
            // The handler may run loops of its own (the save question): the
            // caller has its answer first.
            QMetaObject::invokeMethod(
                &m_owner,
                [owner = &m_owner, kind, argument = m_received.substr(kHeaderSize)] {
                    // The owner is the context object, so Qt drops this call if the owner is
                    // destroyed first. The argument is a copy, because the connection may be gone
                    // by now.
                    owner->m_handler(kind, argument);
                },
                Qt::QueuedConnection);
        }
        End();
    }
    // The answers are a few bytes into an empty socket buffer.
    bool Reply(const std::string& bytes)
    {
        // A partial send counts as a failure too, and the request is then not run.
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
               static_cast<ssize_t>(bytes.size());
    }
    void End()
    {
        // The object lives on until the queued removal, so its notifier and timer are silenced to
        // keep End from running twice.
        m_notifier.setEnabled(false);
        m_stall.stop();
        m_owner.Finished(this);
    }

    CInstanceSocket& m_owner;
    int m_fd;
    QSocketNotifier m_notifier;
    QTimer m_stall;
    std::string m_received;
    bool m_bGreeted = false;
};

std::string CInstanceSocket::PathFor(const std::string& location, const std::string& lockFolder)
{
    fs::path folder = GetRuntimeFolder();
    if (folder.empty())
        folder = lockFolder;
    char name[40];
    // The digest gives a name of fixed length, 9 + 16 + 5 = 30 characters, whatever the length or
    // the characters of the location.
    std::snprintf(name, sizeof name, "instance-%016llx.sock", static_cast<unsigned long long>(Digest(location)));
    const std::string path = (folder / name).string();
    sockaddr_un address;
    return Address(path, address) ? path : std::string();
}

std::unique_ptr<CInstanceSocket> CInstanceSocket::Listen(const std::string& path, const std::string& location,
                                                         Handler handler)
{
    sockaddr_un address;
    if (!Address(path, address))
        return nullptr;
    // Non-blocking, so that accept cannot hold up the event loop when a waiting caller has
    // vanished.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return nullptr;
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<CInstanceSocket>(new CInstanceSocket(fd, path, location, std::move(handler)));
}

CInstanceSocket::CInstanceSocket(int fd, std::string path, std::string location, Handler handler)
    : m_fd(fd), m_strPath(std::move(path)), m_strLocation(std::move(location)), m_handler(std::move(handler)),
      m_pNotifier(std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read))
{
    QObject::connect(m_pNotifier.get(), &QSocketNotifier::activated, this, [this] { Accept(); });
}

CInstanceSocket::~CInstanceSocket()
{
    // No new callers first, then the connections, which refer to this object, and the listening
    // descriptor last.
    m_pNotifier.reset();
    m_connections.clear();
    ::unlink(m_strPath.c_str());
    ::close(m_fd);
}

void CInstanceSocket::Accept()
{
    const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
        return;
    // Ended connections count towards the limit until their queued removal has run. A refused
    // caller sees its socket close and its greeting fail.
    if (!PeerIsThisUser(fd) || m_connections.size() >= kMostConnections) {
        ::close(fd);
        return;
    }
    m_connections.push_back(std::make_unique<Connection>(*this, fd));
}

void CInstanceSocket::Finished(Connection* connection)
{
    // Not from inside the connection's own notifier.
    QMetaObject::invokeMethod(
        this,
        [this, connection] {
            // Erasing the entry destroys the connection, which closes its descriptor.
            std::erase_if(m_connections, [connection](const auto& c) { return c.get() == connection; });
        },
        Qt::QueuedConnection);
}

bool CInstanceSocket::Send(const std::string& path, const std::string& location, Request request,
                           const std::string& argument)
{
    // The listener would refuse it anyway; exactly 65536 bytes still pass on both sides.
    if (argument.size() > kLongestArgument)
        return false;
    const int fd = ConnectTo(path);
    if (fd < 0)
        return false;
    bool taken = false;
    if (Greet(fd, location)) {
        // One byte of kind and four of length make the five header bytes that the listener waits
        // for. Nothing of the request is sent before the greeting has succeeded.
        std::string message(1, static_cast<char>(request));
        const uint32_t length = static_cast<uint32_t>(argument.size());
        message.append(reinterpret_cast<const char*>(&length), sizeof length);
        message += argument;
        char reply[kTakenSize];
        taken = WriteAll(fd, message) && ReadAll(fd, reply, sizeof reply, kStallMs) &&
                std::memcmp(reply, kTaken, kTakenSize) == 0;
    }
    ::close(fd);
    return taken;
}

bool CInstanceSocket::Answers(const std::string& path, const std::string& location)
{
    const int fd = ConnectTo(path);
    if (fd < 0)
        return false;
    const bool answers = Greet(fd, location);
    ::close(fd);
    return answers;
}
