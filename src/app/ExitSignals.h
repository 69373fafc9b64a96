#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (logout, a closed terminal) into a call
// on the user-interface thread, so the program can end in order.
class CExitSignals {
public:
    explicit CExitSignals(std::function<void()> onSignal);
    ~CExitSignals();

private:
    std::function<void()> m_onSignal;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
