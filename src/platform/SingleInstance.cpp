/*
 * Decides at construction whether this process is the first copy for a settings location, and
 * carries requests from later copies to it. The session bus is tried first and the lock file
 * second; what they find, m_bOtherOnBus or m_nOtherPid, selects the way ActivateFirst reaches the
 * other copy. In the first copy, bus calls arrive at BusObject and signals at a socket pair, and
 * both end in the handlers set by the program. Only the bus can carry a layout path or a trace
 * menu request.
 */
#include "platform/SingleInstance.h"

#include "platform/QtBridge.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMetaObject>
#include <QSocketNotifier>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Caller and receiver both build on these names, so a running copy and a later start must agree on
// them.
const char* const kObjectPath = "/CalqueMaker/Instance";
const char* const kInterface = "org.calquemaker.CalqueMaker.Instance";
const char* const kActivate = "Activate";
const char* const kOpenLayout = "OpenLayoutFile";
const char* const kTraceMenu = "ShowTraceMenu";

// SIGUSR1 from a later start where no session bus runs; the handler only
// wakes the user-interface thread.
int g_wake[2] = {-1, -1};

// A signal handler may call only async-signal-safe functions such as write, so it sends one byte
// and leaves the work to the notifier at the other end. The sockets are global because a handler
// gets no object passed to it.
void OnWakeSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_wake[0], &byte, 1);
}

// FNV-1a in 64 bits: separate processes must get the same number for the same location, which
// std::hash does not promise.
uint64_t Digest(const std::string& text)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

} // namespace

// Receives the later copies' calls and passes them to the owner. The queued calls use this object
// as their context, so Qt drops those still waiting when it is destroyed.
class CSingleInstance::BusObject : public QDBusVirtualObject {
public:
    explicit BusObject(CSingleInstance& owner) : m_owner(owner) {}
    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"%1\"><method name=\"%2\"/>"
                              "<method name=\"%3\"><arg name=\"path\" type=\"s\" direction=\"in\"/></method>"
                              "<method name=\"%4\"/></interface>")
            .arg(QString::fromLatin1(kInterface), QString::fromLatin1(kActivate), QString::fromLatin1(kOpenLayout),
                 QString::fromLatin1(kTraceMenu));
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
        } else if (message.member() == QLatin1String(kOpenLayout) && arguments.size() == 1 &&
                   arguments.constFirst().typeId() == QMetaType::QString &&
                   !arguments.constFirst().toString().isEmpty()) {
            QMetaObject::invokeMethod(
                this, [this, path = FromQString(arguments.constFirst().toString())] { m_owner.OnOpen(path); },
                Qt::QueuedConnection);
        } else {
            // A wrong member, argument count or type, or an empty path lands here; Qt then answers
            // with an error, which HandOverLayout returns as false.
            return false;
        }
        // The reply says that the request was accepted, not that the handler has run or succeeded.
        connection.send(message.createReply());
        return true;
    }

private:
    CSingleInstance& m_owner;
};

std::string CSingleInstance::BusName(const std::string& location)
{
    char name[64];
    // The letter before the digest is needed because a part of a bus name may not begin with a
    // digit. The whole name takes 54 characters, within the buffer's 64.
    std::snprintf(name, sizeof name, "org.calquemaker.CalqueMaker.Instance.L%016llx",
                  static_cast<unsigned long long>(Digest(location)));
    return name;
}

CSingleInstance::CSingleInstance(const std::string& location, const CString& lockPath) : m_strBusName(BusName(location))
{
    // When another copy owns the bus name, the lock is not tried and m_nOtherPid stays 0. Without
    // a usable bus TakeBusName returns true, and the lock alone decides.
    m_bFirst = TakeBusName() && TakeLock(lockPath);
}

CSingleInstance::~CSingleInstance()
{
    // The reverse of TakeBusName: the name goes before the object, so nobody finds the name owned
    // with nothing behind it.
    if (m_pBusObject) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(QString::fromStdString(m_strBusName));
        bus.unregisterObject(QString::fromLatin1(kObjectPath));
    }
    // The signal is ignored before the sockets close, so the handler cannot write to a closed
    // descriptor. The default action would end the process if a late signal came.
    if (m_pNotifier) {
        ::signal(SIGUSR1, SIG_IGN);
        m_pNotifier.reset();
        for (int& fd : g_wake) {
            ::close(fd);
            fd = -1;
        }
    }
    // Closing the descriptor releases the lock; the file itself stays for the next start.
    if (m_nLockFd >= 0)
        ::close(m_nLockFd);
}

bool CSingleInstance::TakeBusName()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return true;
    // The object first: whoever sees the name owned can call it at once.
    auto object = std::make_unique<BusObject>(*this);
    if (!bus.registerVirtualObject(QString::fromLatin1(kObjectPath), object.get()))
        return true;
    // DontQueueService makes the bus answer at once instead of lining this copy up as the next
    // owner.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
        QString::fromStdString(m_strBusName), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_pBusObject = std::move(object);
        return true;
    }
    bus.unregisterObject(QString::fromLatin1(kObjectPath));
    // A valid answer other than ServiceRegistered means another copy has the name. A failed call
    // says nothing about other copies, so the lock decides.
    m_bOtherOnBus = reply.isValid();
    return !m_bOtherOnBus;
}

bool CSingleInstance::TakeLock(const CString& lockPath)
{
    // Ready for a later start's signal before that start can learn the pid.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_wake) == 0) {
        m_pNotifier = std::make_unique<QSocketNotifier>(g_wake[1], QSocketNotifier::Read);
        QObject::connect(m_pNotifier.get(), &QSocketNotifier::activated, [this] {
            char buffer[16];
            // Reading empties the socket, or the notifier would fire again. Several signals close
            // together may be read at once and then give a single activation.
            [[maybe_unused]] const ssize_t n = ::read(g_wake[1], buffer, sizeof buffer);
            OnActivate();
        });
        struct sigaction action {};
        action.sa_handler = OnWakeSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGUSR1, &action, nullptr);
    }
    const std::string path = lockPath.ToUtf8();
    // On a first run the folder may not be there yet, and two starts at once
    // must still meet at the same lock.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    // There is no O_EXCL, so when two starts both find the file missing, both open the same one
    // and the lock separates them.
    if (fd < 0 && errno == ENOENT)
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // Without a lock file (a folder we may not write) nothing can be told
    // apart, and the program runs as it always did.
    if (fd < 0)
        return true;
    // The kernel drops this lock when the process ends, even by a crash, so a lock file left
    // behind does not block a later start.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_nLockFd = fd;
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(fd, 0) == 0) [[maybe_unused]]
            const ssize_t n = ::pwrite(fd, pid.data(), pid.size(), 0);
        return true;
    }
    // The first copy writes its pid right after taking the lock.
    for (int attempt = 0; attempt < 50 && m_nOtherPid <= 0; ++attempt) {
        char buffer[32] = {};
        if (::pread(fd, buffer, sizeof buffer - 1, 0) > 0)
            m_nOtherPid = std::strtol(buffer, nullptr, 10);
        if (m_nOtherPid <= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::close(fd);
    return false;
}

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

// A request that arrives while no handler is set is dropped, not kept for later; the same holds
// for the two methods below.
void CSingleInstance::OnTraceMenu()
{
    if (m_onTraceMenu)
        m_onTraceMenu();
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
    // The constructor never sets both marks, so one way at most applies. The bus call waits up to
    // five seconds, and its answer is not used.
    if (m_bOtherOnBus) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(QString::fromStdString(m_strBusName), QString::fromLatin1(kObjectPath),
                                           QString::fromLatin1(kInterface), QString::fromLatin1(kActivate));
        QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    } else if (m_nOtherPid > 0) {
        ::kill(static_cast<pid_t>(m_nOtherPid), SIGUSR1);
    }
}

bool CSingleInstance::HandOverLayout(const CString& path)
{
    // A copy found only through the lock can be sent a signal, which has no room for a path.
    if (!m_bOtherOnBus)
        return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromStdString(m_strBusName), QString::fromLatin1(kObjectPath),
                                       QString::fromLatin1(kInterface), QString::fromLatin1(kOpenLayout));
    // The bus must not start a program for this name; only a copy already running should answer.
    call.setAutoStartService(false);
    call << ToQString(path);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
}

// Static, so that a process can ask without taking the bus name or the lock itself.
bool CSingleInstance::RequestTraceMenu(const std::string& location)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromStdString(BusName(location)), QString::fromLatin1(kObjectPath),
                                       QString::fromLatin1(kInterface), QString::fromLatin1(kTraceMenu));
    call.setAutoStartService(false);
    return bus.call(call, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
}
