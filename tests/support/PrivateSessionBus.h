#pragma once

#include <QString>

#include <sys/types.h>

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
    pid_t m_pid = -1;
    // The daemon's standard output, kept open for its life.
    int m_output = -1;
    QString m_address;
};
