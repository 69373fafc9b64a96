/*
 * Builds the monitor list afresh at each call from blocking questions to the X server. GetMonitors
 * takes the rectangles from RandR, or the whole root window as one monitor when RandR gives none.
 * It then collects the struts of the managed windows and lets SubtractReservedEdges cut them from
 * each monitor's work area; a lone monitor is narrowed further by the window manager's own work
 * area. Atoms and window properties are requested in batches before the replies are read, which
 * saves round trips.
 */
#include "desktop/X11MonitorSource.h"

#include "desktop/X11Struts.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// The enumerators index both kAtomNames and the array from InternAtoms, so the two lists must keep
// the same order.
enum Atom { clientList, strutPartial, strut, workArea, currentDesktop, atomCount };
const char* const kAtomNames[atomCount] = {"_NET_CLIENT_LIST", "_NET_WM_STRUT_PARTIAL", "_NET_WM_STRUT",
                                           "_NET_WORKAREA", "_NET_CURRENT_DESKTOP"};

// Counts down from the screen number in the display name while walking the server's screens: for
// ":0.1" the first pass sees 1 and moves on, the second sees 0 and returns the second screen. A
// number past the last screen gives null.
xcb_screen_t* ScreenOf(xcb_connection_t* connection)
{
    int number = 0;
    char* host = nullptr;
    int display = 0;
    if (xcb_parse_display(nullptr, &host, &display, &number))
        std::free(host);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (; it.rem; --number, xcb_screen_next(&it)) {
        if (number <= 0)
            return it.data;
    }
    return nullptr;
}

// The atoms that exist; a missing one is XCB_ATOM_NONE, as nobody set it.
std::array<xcb_atom_t, atomCount> InternAtoms(xcb_connection_t* connection)
{
    xcb_intern_atom_cookie_t cookies[atomCount];
    // The requests all go out before the first reply is awaited, so the names together cost one
    // round trip.
    for (int i = 0; i < atomCount; ++i)
        cookies[i] = xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(kAtomNames[i])), kAtomNames[i]);
    std::array<xcb_atom_t, atomCount> atoms{};
    for (int i = 0; i < atomCount; ++i) {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[i], nullptr));
        atoms[static_cast<size_t>(i)] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    return atoms;
}

// The count is in 32-bit units and is only an upper bound; a shorter property comes back at its
// own length.
xcb_get_property_cookie_t AskProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                      xcb_atom_t type, uint32_t count)
{
    return xcb_get_property(connection, 0, window, property, type, 0, count);
}

// The property's 32-bit values; nothing when it is missing or of another kind.
std::optional<std::vector<uint32_t>> Values(xcb_connection_t* connection, xcb_get_property_cookie_t cookie)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    // A window that has gone meanwhile yields an error and thus a null reply, which counts as a
    // missing property.
    if (!reply || reply->format != 32 || reply->type == XCB_ATOM_NONE)
        return std::nullopt;
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<uint32_t>(data, data + count);
}

// An empty result makes GetMonitors fall back to the root window. The work area starts out equal
// to the monitor's area, since the struts are not known yet.
std::vector<CMonitorGeometry> RandrMonitors(xcb_connection_t* connection, xcb_window_t root)
{
    std::vector<CMonitorGeometry> monitors;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_randr_id);
    if (!extension || !extension->present)
        return monitors;
    const Reply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(connection, xcb_randr_query_version(connection, 1, 5), nullptr));
    // The request for monitors came with RandR 1.5; an older server would answer it with an error.
    if (!version || (version->major_version == 1 && version->minor_version < 5))
        return monitors;
    const Reply<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(connection, xcb_randr_get_monitors(connection, root, 1), nullptr));
    if (!reply)
        return monitors;
    for (xcb_randr_monitor_info_iterator_t it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t& info = *it.data;
        const Rect rc{info.x, info.y, info.x + info.width, info.y + info.height};
        monitors.push_back({rc, rc, info.primary != 0});
    }
    return monitors;
}

// The areas that the window manager's clients reserve with their struts.
std::vector<CReservedEdge> ReservedEdges(xcb_connection_t* connection, xcb_window_t root,
                                         const std::array<xcb_atom_t, atomCount>& atoms, int32_t width, int32_t height)
{
    std::vector<CReservedEdge> edges;
    if (atoms[clientList] == XCB_ATOM_NONE)
        return edges;
    const std::optional<std::vector<uint32_t>> clients =
        Values(connection, AskProperty(connection, root, atoms[clientList], XCB_ATOM_WINDOW, UINT32_MAX / 4));
    if (!clients)
        return edges;
    // Both strut properties of each client are requested first and the replies read afterwards in
    // the same order, so the wait does not grow by a round trip per window.
    std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> cookies;
    for (const uint32_t window : *clients)
        cookies.emplace_back(AskProperty(connection, window, atoms[strutPartial], XCB_ATOM_CARDINAL, 12),
                             AskProperty(connection, window, atoms[strut], XCB_ATOM_CARDINAL, 4));
    for (const auto& [partialCookie, plainCookie] : cookies) {
        const std::optional<std::vector<uint32_t>> partial = Values(connection, partialCookie);
        const std::optional<std::vector<uint32_t>> plain = Values(connection, plainCookie);
        std::array<uint32_t, 12> values{};
        if (partial && partial->size() == 12) {
            std::copy(partial->begin(), partial->end(), values.begin());
        } else if (plain && plain->size() == 4) {
            // The older property reserves the whole length of each edge.
            const uint32_t w = static_cast<uint32_t>(width) - 1;
            const uint32_t h = static_cast<uint32_t>(height) - 1;
            // The ends are inclusive, hence the minus one above: a top strut of 30 on a 1920 by
            // 1080 root becomes 0, 0, 30, 0, then 0 to 1079 twice and 0 to 1919 twice.
            values = {(*plain)[0], (*plain)[1], (*plain)[2], (*plain)[3], 0, h, 0, h, 0, w, 0, w};
        } else {
            continue;
        }
        const std::vector<CReservedEdge> reserved = ReservedEdgesOfStrut(values, width, height);
        edges.insert(edges.end(), reserved.begin(), reserved.end());
    }
    return edges;
}

// The window manager's work area of the current desktop.
std::optional<Rect> NetWorkArea(xcb_connection_t* connection, xcb_window_t root,
                                const std::array<xcb_atom_t, atomCount>& atoms)
{
    if (atoms[workArea] == XCB_ATOM_NONE)
        return std::nullopt;
    const xcb_get_property_cookie_t desktopCookie =
        AskProperty(connection, root, atoms[currentDesktop], XCB_ATOM_CARDINAL, 1);
    const xcb_get_property_cookie_t areaCookie =
        AskProperty(connection, root, atoms[workArea], XCB_ATOM_CARDINAL, UINT32_MAX / 4);
    const std::optional<std::vector<uint32_t>> desktop = Values(connection, desktopCookie);
    const std::optional<std::vector<uint32_t>> areas = Values(connection, areaCookie);
    // The property holds four numbers per desktop: desktop 2 starts at index 8 and needs at least
    // 12 values. When the current desktop is unknown, the first one's area is used.
    const size_t first = desktop && !desktop->empty() ? size_t{(*desktop)[0]} * 4 : 0;
    if (!areas || areas->size() < first + 4)
        return std::nullopt;
    const auto at = [&](size_t i) { return static_cast<int32_t>((*areas)[first + i]); };
    // Position and size become edges: 0, 30, 1920, 1050 gives a bottom of 1080.
    return Rect{at(0), at(1), at(0) + at(2), at(1) + at(3)};
}

// Rectangles that do not meet give crossed edges, which the caller must test for.
Rect Intersection(const Rect& a, const Rect& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

} // namespace

std::vector<CMonitorGeometry> CX11MonitorSource::GetMonitors() const
{
    xcb_connection_t* connection = m_pConnection;
    const xcb_screen_t* screen = ScreenOf(connection);
    if (!screen)
        return {};
    const xcb_window_t root = screen->root;
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, root), nullptr));
    // The screen record dates from the opening of the connection, so the root's present geometry
    // is preferred: it follows later changes of resolution.
    const int32_t width = geometry ? geometry->width : screen->width_in_pixels;
    const int32_t height = geometry ? geometry->height : screen->height_in_pixels;

    std::vector<CMonitorGeometry> monitors = RandrMonitors(connection, root);
    if (monitors.empty())
        monitors.push_back({{0, 0, width, height}, {0, 0, width, height}, true});

    const std::array<xcb_atom_t, atomCount> atoms = InternAtoms(connection);
    const std::vector<CReservedEdge> edges = ReservedEdges(connection, root, atoms, width, height);
    for (CMonitorGeometry& monitor : monitors)
        monitor.m_rcWork = SubtractReservedEdges(monitor.m_rcMonitor, edges);

    // With one monitor the window manager's own work area is exact; it also
    // knows about reservations that are no client's strut.
    if (monitors.size() == 1) {
        if (const std::optional<Rect> area = NetWorkArea(connection, root, atoms)) {
            const Rect both = Intersection(monitors[0].m_rcWork, *area);
            // An empty overlap would leave no work area at all, so the one from the struts stays.
            if (both.left < both.right && both.top < both.bottom)
                monitors[0].m_rcWork = both;
        }
    }
    return monitors;
}
