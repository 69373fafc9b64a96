/*
 * Tells whether a compositing manager runs by asking the X server who owns the selection named
 * after the default screen, in two round trips: one for the atom, one for the owner.
 */
#include "desktop/X11Compositor.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

int DefaultScreenNumber()
{
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    // Zero means that the display name could not be parsed and that host was not allocated, so
    // there is nothing to free.
    if (!xcb_parse_display(nullptr, &host, &display, &screen))
        return 0;
    std::free(host);
    return screen;
}

} // namespace

bool HasX11CompositingManager(xcb_connection_t* connection)
{
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreenNumber());
    // An atom nobody interned has no owner either.
    const Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.c_str()), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr));
    return owner && owner->owner != XCB_NONE;
}
