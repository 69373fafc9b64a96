/*
 * Runs a dbus-daemon as a child process and takes its address from the first line it prints.
 */
#include "support/PrivateSessionBus.h"

CPrivateSessionBus::CPrivateSessionBus()
{
    // With --nofork the started process stays the daemon itself, so terminate() reaches it.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (m_daemon.waitForStarted() && m_daemon.waitForReadyRead(10000))
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

CPrivateSessionBus::~CPrivateSessionBus()
{
    m_daemon.terminate();
    m_daemon.waitForFinished();
}
