#pragma once

#include <QProcess>
#include <QString>

// A session bus of the test's own (dbus-daemon), ended with the object.
// The address is empty when the daemon could not start.
class CPrivateSessionBus {
public:
    CPrivateSessionBus();
    ~CPrivateSessionBus();
    CPrivateSessionBus(const CPrivateSessionBus&) = delete;
    CPrivateSessionBus& operator=(const CPrivateSessionBus&) = delete;

    const QString& Address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};
