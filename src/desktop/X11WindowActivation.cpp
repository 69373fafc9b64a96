/*
 * Sends one activation request to the window manager over a short-lived X connection.
 * ActivateX11Window connects, gets a timestamp from ServerTime, sends a client message to the root
 * window and waits for a last round trip before it disconnects. The calls block on the server, and
 * success means only that the request was sent, not that the window manager obeyed.
 */
#include "desktop/X11WindowActivation.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// The X server's time now: an empty append to a property of a window of
// the connection's own changes nothing, and its notice tells when it
// happened.
xcb_timestamp_t ServerTime(xcb_connection_t* connection, const xcb_screen_t& screen)
{
    const xcb_window_t stamp = xcb_generate_id(connection);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // The event mask is set as the window is created, so the property change that follows is sure
    // to be reported.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, stamp, screen.root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, stamp, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    // Waiting for events does not send buffered requests, so without the flush the wait could last
    // forever.
    xcb_flush(connection);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    // A null event means that the connection broke; the time then stays XCB_CURRENT_TIME.
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const bool notice = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
        if (notice)
            time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
        free(event);
        if (notice)
            break;
    }
    xcb_destroy_window(connection, stamp);
    return time;
}

} // namespace

bool ActivateX11Window(uint32_t window)
{
    // xcb_connect returns an object even when it fails, and that too must be disconnected, so
    // ownership is taken before the error check.
    const Connection connection(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get()))
        return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom(connection.get(), "_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 1; // from an application
    message.data.data32[1] = ServerTime(connection.get(), *screen);
    // Window managers listen on the root window with these substructure masks, so the message goes
    // there and only names the target window.
    xcb_send_event(connection.get(), 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // The request is on its way before the connection goes.
    free(xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()), nullptr));
    return true;
}
