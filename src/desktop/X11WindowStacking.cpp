/*
 * Reads the window manager's stacking list on demand and reports its changes. The constructor
 * finds the root window and the atom and installs an event filter; the filter spots property
 * notices for that pair and queues the handler, which can then call Order for the present list.
 * Nothing is cached between calls.
 */
#include "desktop/X11WindowStacking.h"

#include <QGuiApplication>
#include <QMetaObject>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

constexpr std::string_view kStackingAtom = "_NET_CLIENT_LIST_STACKING";

} // namespace

CX11WindowStacking::CX11WindowStacking(xcb_connection_t* connection) : m_connection(connection)
{
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    // The atom is created if absent, so changes are recognised even when a window manager starts
    // to publish the list later.
    const Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        m_connection,
        xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(kStackingAtom.size()), kStackingAtom.data()), nullptr));
    if (atom)
        m_atom = atom->atom;
    qGuiApp->installNativeEventFilter(this);
}

CX11WindowStacking::~CX11WindowStacking()
{
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

std::vector<uintptr_t> CX11WindowStacking::Order() const
{
    if (m_atom == XCB_ATOM_NONE)
        return {};
    // The list holds a window for every managed window; 4096 of them are
    // more than any desktop shows.
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, m_root, m_atom, XCB_ATOM_WINDOW, 0, 4096), nullptr));
    // A property that is not set comes back with format 0.
    if (!reply || reply->format != 32)
        return {};
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<uintptr_t>(windows, windows + count);
}

// Each matching notice queues one call of the handler with m_receiver as its context. Destroying
// the object destroys m_receiver and with it the calls still queued, so none of them reaches a
// dead this.
bool CX11WindowStacking::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !m_handler)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
    if (property->window != m_root || property->atom != m_atom)
        return false;
    // Qt goes on with the event; the handler may restack windows.
    QMetaObject::invokeMethod(
        &m_receiver, [this] { m_handler(); }, Qt::QueuedConnection);
    return false;
}
