#pragma once

#include "desktop/WindowStacking.h"

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

struct xcb_connection_t;

// The stacking on X11: the window manager's list _NET_CLIENT_LIST_STACKING
// on the root window, read through the application's own connection, whose
// property changes Qt already receives. The application object (xcb
// platform) must outlive it.
class CX11WindowStacking : public IWindowStacking, private QAbstractNativeEventFilter {
public:
    explicit CX11WindowStacking(xcb_connection_t* connection);
    ~CX11WindowStacking() override;
    CX11WindowStacking(const CX11WindowStacking&) = delete;
    CX11WindowStacking& operator=(const CX11WindowStacking&) = delete;

    std::vector<uintptr_t> Order() const override;
    void SetChangeHandler(std::function<void()> handler) override { m_handler = std::move(handler); }

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    xcb_connection_t* m_connection;
    uint32_t m_root = 0;
    uint32_t m_atom = 0;
    std::function<void()> m_handler;
    QObject m_receiver; // context of the queued calls of the handler
};
