/*
 * Lets one copy of the program run per location and passes the requests of later starts to it. The
 * constructor first tries to own a session bus name, then to lock a file; only a copy that gets
 * past both is the first, and it then listens on a socket too. Requests from the bus and the
 * socket meet in the same On... methods, which call the installed handlers. A start that is not
 * first keeps in flags how the other copy was found, and ActivateFirst, HandOverLayout and
 * WaitForLock go by those flags.
 */
#include "desktop/SingleInstance.h"

#include "desktop/HotKeyIds.h"
#include "desktop/InstanceSocket.h"
#include "platform/QtBridge.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMetaObject>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const kObjectPath = "/CalqueMaker/Instance";
const char* const kInterface = "org.calquemaker.CalqueMaker.Instance";
const char* const kActivate = "Activate";
const char* const kOpenLayout = "OpenLayoutFile";
const char* const kTraceMenu = "ShowTraceMenu";
const char* const kTraceAction = "TraceAction";

// How long a start looks for a first copy that has taken the lock but is
// not listening yet.
constexpr int kStartingAttempts = 50;
constexpr std::chrono::milliseconds kAttemptPause{20};

uint64_t Digest(const std::string& text)
{
    // Separate processes must get the same number from the same text, as the bus name is made of
    // it; the product simply wraps at 64 bits. The bytes are taken as unsigned so that those above
    // 0x7f are not sign-extended.
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

bool SameFile(const struct stat& one, const struct stat& other)
{
    // An inode number is unique only within its device, so both are compared.
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

bool SameFile(const char* a, const char* b)
{
    struct stat one {};
    struct stat other {};
    // stat follows links, so two different links to one file match; a path that cannot be looked
    // up matches nothing.
    return ::stat(a, &one) == 0 && ::stat(b, &other) == 0 && SameFile(one, other);
}

// True while the path still names the open file.
bool StillNamed(int fd, const std::string& path)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && SameFile(held, named);
}

// The process that holds a flock on the open file, from the kernel's list
// of locks; 0 when none is listed.
long FlockHolder(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return 0;
    char device[64];
    // Written as the kernel's list writes it, major and minor in hexadecimal and the inode in
    // decimal: device 8, 1 with inode 1234 gives "08:01:1234".
    std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino));
    std::ifstream locks("/proc/locks");
    std::string line;
    // A line reads like "1: FLOCK ADVISORY WRITE 4321 08:01:1234 0 EOF", from which the process
    // and the file are taken.
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, file;
        fields >> number >> kind;
        // Waiting requests are listed with an arrow before their kind.
        if (kind != "FLOCK")
            continue;
        fields >> mode >> access >> pid >> file;
        if (file == device)
            return std::strtol(pid.c_str(), nullptr, 10);
    }
    return 0;
}

} // namespace

// Takes the calls that other copies make over the session bus. A call must match a method by name
// and by the number and type of its arguments; it is then answered at once, and its work is queued
// for a later turn of the event loop. Being queued on this object, work not yet run is dropped
// when the object is destroyed.
class CSingleInstance::BusObject : public QDBusVirtualObject {
public:
    explicit BusObject(CSingleInstance& owner) : m_owner(owner) {}
    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"%1\"><method name=\"%2\"/>"
                              "<method name=\"%3\"><arg name=\"path\" type=\"s\" direction=\"in\"/></method>"
                              "<method name=\"%4\"/>"
                              "<method name=\"%5\"><arg name=\"action\" type=\"s\" direction=\"in\"/></method>"
                              "</interface>")
            .arg(QString::fromLatin1(kInterface), QString::fromLatin1(kActivate), QString::fromLatin1(kOpenLayout),
                 QString::fromLatin1(kTraceMenu), QString::fromLatin1(kTraceAction));
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        const QList<QVariant> arguments = message.arguments();
        // The handlers run loops of their own (the save question): the caller
        // has its answer first.
        if (message.member() == QLatin1String(kActivate) && arguments.isEmpty()) {
            QMetaObject::invokeMethod(
                this, [this] { m_owner.OnActivate(); }, Qt::QueuedConnection);
        } else if (message.member() == QLatin1String(kTraceMenu) && arguments.isEmpty()) {
            QMetaObject::invokeMethod(
                this, [this] { m_owner.OnTraceMenu(); }, Qt::QueuedConnection);
        } else if (message.member() == QLatin1String(kTraceAction) && arguments.size() == 1 &&
                   arguments.constFirst().typeId() == QMetaType::QString) {
            // The reply says only that the call was well formed: whether the action's name is
            // known is found out later, in OnTraceAction.
            QMetaObject::invokeMethod(
                this,
                [this, action = arguments.constFirst().toString().toStdString()] { m_owner.OnTraceAction(action); },
                Qt::QueuedConnection);
        } else if (message.member() == QLatin1String(kOpenLayout) && arguments.size() == 1 &&
                   arguments.constFirst().typeId() == QMetaType::QString &&
                   !arguments.constFirst().toString().isEmpty()) {
            // The path is captured by value, since the message is gone by the time the work runs.
            QMetaObject::invokeMethod(
                this, [this, path = FromQString(arguments.constFirst().toString())] { m_owner.OnOpen(path); },
                Qt::QueuedConnection);
        } else {
            // Makes Qt answer the caller with an error, which the asking side tells from a proper
            // reply.
            return false;
        }
        connection.send(message.createReply());
        return true;
    }

private:
    CSingleInstance& m_owner;
};

std::string CSingleInstance::BusName(const std::string& location)
{
    char name[64];
    // The L is there because a part of a bus name may not begin with a digit, as a hexadecimal
    // number can. With its 16 padded digits the name has 54 characters and fits the array.
    std::snprintf(name, sizeof name, "org.calquemaker.CalqueMaker.Instance.L%016llx",
                  static_cast<unsigned long long>(Digest(location)));
    return name;
}

CSingleInstance::CSingleInstance(const std::string& location, const CString& lockPath)
    : m_strLocation(location), m_strBusName(BusName(location)), m_strLockPath(lockPath.ToUtf8()),
      m_strSocketPath(CInstanceSocket::PathFor(location, fs::path(m_strLockPath).parent_path().string()))
{
    // The lock is tried only when the bus showed no other copy, so a start turned away there never
    // touches the lock file.
    m_bFirst = TakeBusName() && TakeLock();
}

CSingleInstance::~CSingleInstance()
{
    if (m_pBusObject) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(QString::fromStdString(m_strBusName));
        bus.unregisterObject(QString::fromLatin1(kObjectPath));
    }
    // The socket goes before the lock, because the next holder of the lock listens at the same
    // path.
    m_pSocket.reset();
    if (m_nLockFd >= 0) {
        // Removed while still held: a start that opened it before finds it
        // gone once it holds it, and opens the new one (see LockFile).
        if (StillNamed(m_nLockFd, m_strLockPath))
            ::unlink(m_strLockPath.c_str());
        ::close(m_nLockFd);
    }
}

bool CSingleInstance::TakeBusName()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus the lock alone decides who is first.
    if (!bus.isConnected())
        return true;
    // The object first: whoever sees the name owned can call it at once.
    auto object = std::make_unique<BusObject>(*this);
    if (!bus.registerVirtualObject(QString::fromLatin1(kObjectPath), object.get()))
        return true;
    // Not queueing makes the answer immediate instead of leaving this start in line for the name;
    // not allowing replacement keeps a later start from taking it over.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
        QString::fromStdString(m_strBusName), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        // The registration does not own the object, so it is kept as long as the name is held.
        m_pBusObject = std::move(object);
        return true;
    }
    bus.unregisterObject(QString::fromLatin1(kObjectPath));
    // A valid reply without ownership means that another copy has the name. An invalid one is a
    // failure of the bus itself and proves nothing, so the lock gets to decide.
    m_bOtherOnBus = reply.isValid();
    return !m_bOtherOnBus;
}

// Tries the lock without waiting for it. Holding it counts only while the path still names this
// very file: otherwise one copy could hold the removed file and another its replacement, and both
// would think themselves first.
bool CSingleInstance::LockFile(int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return false;
    // The copy that held it may have removed it at its end.
    if (StillNamed(fd, m_strLockPath))
        return true;
    ::flock(fd, LOCK_UN);
    return false;
}

void CSingleInstance::FindHolder(int fd)
{
    m_nHolderPid = FlockHolder(fd);
    m_strHolderName.Empty();
    const std::string proc = "/proc/" + std::to_string(m_nHolderPid);
    // Running the same executable marks the holder as a copy of this program that may just be
    // starting. A holder that is not listed, or whose executable cannot be looked up, counts as
    // another.
    m_bHeldByOther = m_nHolderPid <= 0 || !SameFile((proc + "/exe").c_str(), "/proc/self/exe");
    if (!m_bHeldByOther || m_nHolderPid <= 0)
        return;
    // Only a stranger with a known process gets here; its short name is kept with its number.
    std::ifstream comm(proc + "/comm");
    std::string name;
    std::getline(comm, name);
    m_strHolderName = CString::FromUtf8(name);
}

// Returns true when the lock was taken and also when no lock file can be opened; m_nLockFd tells
// the two apart. On false, m_bOtherOnSocket tells whether a copy for this location answered at the
// socket.
bool CSingleInstance::TakeLock()
{
    // On a first run the folder may not be there yet, and two starts at once
    // must still meet at the same lock.
    std::error_code ignored;
    fs::create_directories(fs::path(m_strLockPath).parent_path(), ignored);
    // At 20 ms a pause, the 50 attempts last about a second.
    for (int attempt = 0; attempt < kStartingAttempts; ++attempt) {
        // Closing on exec matters for the lock: a started program that inherited the descriptor
        // would keep the file locked after this copy had ended.
        int fd = ::open(m_strLockPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0 && errno == ENOENT)
            fd = ::open(m_strLockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        // Without a lock file (a folder we may not write) nothing can be
        // told apart, and the program runs as it always did.
        if (fd < 0)
            return true;
        if (LockFile(fd)) {
            m_nLockFd = fd;
            m_bHeldByOther = false;
            const std::string pid = std::to_string(::getpid()) + "\n";
            // Emptied first, or a shorter number would leave the end of a longer one: "678"
            // written over "12345" would be followed by a stray 5. Finding the holder does not
            // depend on this text, so a failed write is ignored.
            if (::ftruncate(fd, 0) == 0) [[maybe_unused]]
                const ssize_t n = ::pwrite(fd, pid.data(), pid.size(), 0);
            // Listening starts only with the lock held, so two starts do not compete for the
            // socket's path.
            m_pSocket = CInstanceSocket::Listen(
                m_strSocketPath, m_strLocation,
                [this](char request, const std::string& argument) { OnSocketRequest(request, argument); });
            return true;
        }
        // Asking at the socket comes before looking for the holder, since a copy that answers
        // needs no further identification.
        m_bOtherOnSocket = CInstanceSocket::Answers(m_strSocketPath, m_strLocation);
        if (!m_bOtherOnSocket)
            FindHolder(fd);
        ::close(fd);
        // A first copy takes the lock a moment before it listens; a
        // stranger is reported at once, a holder not listed (just gone) is
        // tried again.
        if (m_bOtherOnSocket || (m_bHeldByOther && m_nHolderPid > 0))
            return false;
        // Reached when the file was replaced meanwhile, the holder is not listed, or it runs this
        // same program but does not answer yet.
        std::this_thread::sleep_for(kAttemptPause);
    }
    // Out of attempts: this start is not first, although nothing answered at the socket.
    return false;
}

// Goes on only while a stranger holds the lock. It ends with true once this copy has the lock, and
// with false when keepWaiting declines or when the holder turns out to be a copy of this program,
// to which the caller can hand its request if that copy answered at the socket.
bool CSingleInstance::WaitForLock(const std::function<bool()>& keepWaiting)
{
    // keepWaiting is asked before each try, and a single try can itself take about a second when
    // the holder is not listed.
    while (m_bHeldByOther && !m_bOtherOnSocket && keepWaiting()) {
        m_bFirst = TakeLock();
        if (m_bFirst)
            return true;
        std::this_thread::sleep_for(kAttemptPause);
    }
    return false;
}

void CSingleInstance::OnSocketRequest(char request, const std::string& argument)
{
    // The same conditions as on the bus: an empty path opens nothing, and an unknown request is
    // ignored.
    if (request == CInstanceSocket::activate)
        OnActivate();
    else if (request == CInstanceSocket::openLayout && !argument.empty())
        OnOpen(CString::FromUtf8(argument));
    else if (request == CInstanceSocket::traceMenu)
        OnTraceMenu();
    else if (request == CInstanceSocket::traceAction)
        OnTraceAction(argument);
}

// A request that comes before its handler is set is dropped, not kept for later.
void CSingleInstance::SetActivateHandler(std::function<void()> handler)
{
    m_onActivate = std::move(handler);
}

void CSingleInstance::SetOpenHandler(std::function<void(const CString&)> handler)
{
    m_onOpen = std::move(handler);
}

void CSingleInstance::SetTraceMenuHandler(std::function<void()> handler)
{
    m_onTraceMenu = std::move(handler);
}

void CSingleInstance::SetTraceActionHandler(std::function<void(int)> handler)
{
    m_onTraceAction = std::move(handler);
}

void CSingleInstance::OnTraceMenu()
{
    if (m_onTraceMenu)
        m_onTraceMenu();
}

void CSingleInstance::OnTraceAction(const std::string& action)
{
    // A name no shortcut has is nobody's request.
    const int id = TraceActionId(QString::fromStdString(action));
    // Zero stands for no shortcut, so an unknown name ends here without reaching the handler.
    if (id != 0 && m_onTraceAction)
        m_onTraceAction(id);
}

void CSingleInstance::OnActivate()
{
    if (m_onActivate)
        m_onActivate();
}

void CSingleInstance::OnOpen(const CString& path)
{
    if (m_onOpen)
        m_onOpen(path);
}

void CSingleInstance::ActivateFirst()
{
    // The bus is preferred when the name was found owned there; with neither flag set nothing is
    // sent.
    if (m_bOtherOnBus) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(QString::fromStdString(m_strBusName), QString::fromLatin1(kObjectPath),
                                           QString::fromLatin1(kInterface), QString::fromLatin1(kActivate));
        // The other copy answers before it does the work, so the wait is normally short; the five
        // seconds limit it when that copy hangs.
        QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    } else if (m_bOtherOnSocket) {
        CInstanceSocket::Send(m_strSocketPath, m_strLocation, CInstanceSocket::activate);
    }
}

bool CSingleInstance::HandOverLayout(const CString& path)
{
    // The socket is used only if a copy answered there earlier; otherwise the result is false and
    // the layout stays with this start.
    if (!m_bOtherOnBus)
        return m_bOtherOnSocket &&
               CInstanceSocket::Send(m_strSocketPath, m_strLocation, CInstanceSocket::openLayout, path.ToUtf8());
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromStdString(m_strBusName), QString::fromLatin1(kObjectPath),
                                       QString::fromLatin1(kInterface), QString::fromLatin1(kOpenLayout));
    // The call is meant for a copy already running, so the bus must not start a service on its
    // behalf.
    call.setAutoStartService(false);
    call << ToQString(path);
    // True means that the other copy accepted the path, not that the layout has been opened: the
    // reply is sent before the opening begins. An error or ten seconds without an answer gives
    // false.
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
}

namespace {

// Asks the first copy of the location over the session bus (the method with
// the arguments) or, where that does not answer, its socket (the request
// with the argument).
bool AskFirst(const std::string& location, const CString& lockPath, const char* method,
              const QList<QVariant>& arguments, CInstanceSocket::Request request, const std::string& argument)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Neither the name nor the lock is taken on this way, so a start that only delivers a request
    // does not become the first copy.
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromStdString(CSingleInstance::BusName(location)), QString::fromLatin1(kObjectPath),
            QString::fromLatin1(kInterface), QString::fromLatin1(method));
        call.setAutoStartService(false);
        call.setArguments(arguments);
        // When no copy owns the name the bus answers with an error, and the socket is tried next.
        if (bus.call(call, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage)
            return true;
    }
    // The folder is derived from the lock path just as in the constructor, so both sides arrive at
    // the same socket.
    const std::string folder = fs::path(lockPath.ToUtf8()).parent_path().string();
    return CInstanceSocket::Send(CInstanceSocket::PathFor(location, folder), location, request, argument);
}

} // namespace

bool CSingleInstance::RequestTraceMenu(const std::string& location, const CString& lockPath)
{
    // The result tells whether a first copy took the request; no object of this class is needed to
    // ask.
    return AskFirst(location, lockPath, kTraceMenu, {}, CInstanceSocket::traceMenu, {});
}

bool CSingleInstance::RequestTraceAction(const std::string& location, const CString& lockPath, int id)
{
    // The name travels instead of the id and is turned back into an id by the receiver, so the two
    // copies must agree on the names only. An id without a shortcut fails before anything is sent.
    const STraceShortcut* shortcut = FindTraceShortcut(id);
    if (!shortcut)
        return false;
    return AskFirst(location, lockPath, kTraceAction, {QString::fromLatin1(shortcut->action)},
                    CInstanceSocket::traceAction, shortcut->action);
}
