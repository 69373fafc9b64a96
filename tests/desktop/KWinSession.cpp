#include "KWinSession.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDeadlineTimer>
#include <QTemporaryFile>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

const QString kKWin = QStringLiteral("org.kde.KWin");
const QString kScreenShot = QStringLiteral("org.kde.KWin.ScreenShot2");

// A connection of its own, to the address given: the process's session bus
// connections (whose address libdbus reads once) stay for the tests that
// start a bus of their own later.
QDBusConnection Bus()
{
    return QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
                                         QStringLiteral("kwin-session"));
}

// All of the bytes the other end writes into the pipe, up to size; fewer
// when it stops or the time is up.
QByteArray ReadPipe(int fd, qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    qsizetype done = 0;
    const QDeadlineTimer deadline(10000);
    while (done < size) {
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(deadline.remainingTime())) <= 0)
            break;
        const ssize_t n = ::read(fd, data.data() + done, static_cast<size_t>(size - done));
        if (n <= 0)
            break;
        done += n;
    }
    data.truncate(done);
    return data;
}

} // namespace

bool InKWinSession()
{
    // Asked once: a test may change the session bus later (sway's tests
    // start one of their own), KWin's is there from the session's start.
    static const bool kwin = [] {
        if (!qEnvironmentVariableIsSet("WAYLAND_DISPLAY") || !qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
            return false;
        QDBusConnection bus = Bus();
        const bool found = bus.isConnected() && bus.interface()->isServiceRegistered(kScreenShot).value();
        if (!found)
            QDBusConnection::disconnectFromBus(bus.name());
        return found;
    }();
    return kwin;
}

QImage KWinScreenshot()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {};
    QDBusMessage call = QDBusMessage::createMethodCall(kScreenShot, QStringLiteral("/org/kde/KWin/ScreenShot2"),
                                                       kScreenShot, QStringLiteral("CaptureActiveScreen"));
    call << QVariantMap{{QStringLiteral("include-cursor"), false}, {QStringLiteral("native-resolution"), true}}
         << QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]));
    ::close(fds[1]);
    // KWin writes the pixels after its answer; the message's copy of the
    // pipe's end must be gone by then, so that the end of data is seen.
    const QDBusMessage reply = Bus().call(call, QDBus::Block, 30000);
    call = QDBusMessage();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        ::close(fds[0]);
        return {};
    }
    const QVariantMap info = qdbus_cast<QVariantMap>(reply.arguments().at(0));
    const int width = info.value(QStringLiteral("width")).toInt();
    const int height = info.value(QStringLiteral("height")).toInt();
    const int stride = info.value(QStringLiteral("stride")).toInt();
    const auto format = static_cast<QImage::Format>(info.value(QStringLiteral("format")).toInt());
    const QByteArray data = ReadPipe(fds[0], static_cast<qsizetype>(stride) * height);
    ::close(fds[0]);
    if (width <= 0 || data.size() != static_cast<qsizetype>(stride) * height)
        return {};
    const QImage image(reinterpret_cast<const uchar*>(data.constData()), width, height, stride, format);
    return image.convertToFormat(QImage::Format_RGB32);
}

bool RunKWinScript(const QString& source)
{
    // KWin reads the file after loadScript has answered; the files stay for
    // the test's run. Each script unloads itself when it has run.
    static std::vector<std::unique_ptr<QTemporaryFile>> files;
    static int count = 0;
    const QString name = QStringLiteral("calque-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(++count);
    const QString unload =
        QStringLiteral("\ncallDBus('org.kde.KWin', '/Scripting', 'org.kde.kwin.Scripting', 'unloadScript', '%1');\n")
            .arg(name);
    QTemporaryFile* file =
        files.emplace_back(std::make_unique<QTemporaryFile>(QStringLiteral("/tmp/calque-kwin-script-XXXXXX.js"))).get();
    if (!file->open() || file->write((source + unload).toUtf8()) < 0 || !file->flush())
        return false;
    QDBusMessage load = QDBusMessage::createMethodCall(
        kKWin, QStringLiteral("/Scripting"), QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("loadScript"));
    load << file->fileName() << name;
    const QDBusMessage loaded = Bus().call(load);
    if (loaded.type() != QDBusMessage::ReplyMessage || loaded.arguments().value(0).toInt() < 0)
        return false;
    const QDBusMessage run =
        QDBusMessage::createMethodCall(kKWin, QStringLiteral("/%1").arg(loaded.arguments().at(0).toInt()),
                                       QStringLiteral("org.kde.kwin.Script"), QStringLiteral("run"));
    return Bus().call(run).type() == QDBusMessage::ReplyMessage;
}

bool PlaceKWinWindow(const QString& resourceClass, const QRect& frame)
{
    return RunKWinScript(QStringLiteral("for (const w of workspace.clientList()) {"
                                        "  if (w.resourceClass != '%1') continue;"
                                        "  w.noBorder = true;"
                                        "  w.frameGeometry = {x: %2, y: %3, width: %4, height: %5};"
                                        "  workspace.activeClient = w;"
                                        "}")
                             .arg(resourceClass)
                             .arg(frame.x())
                             .arg(frame.y())
                             .arg(frame.width())
                             .arg(frame.height()));
}
