// The least the X path costs, for the end-to-end benchmark: a window of the
// screen's size that answers every key press at once.
//   x_path_floor put   an undecorated window at the editor's opacity (80 %):
//                      each key fills it with the next colour and puts it
//                      through shared memory, as the editor shows a sheet;
//   x_path_floor map   beside such a window, one of 32 bits that the window
//                      manager leaves alone, as the trace overlay: each key
//                      maps it filled with a translucent colour, or unmaps it.
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct CWindow {
    xcb_window_t id = 0;
    xcb_gcontext_t gc = 0;
    uint8_t depth = 0;
};

xcb_connection_t* g_connection = nullptr;
const xcb_screen_t* g_screen = nullptr;

xcb_atom_t Atom(const char* name)
{
    auto* reply = xcb_intern_atom_reply(
        g_connection, xcb_intern_atom(g_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : 0;
    free(reply);
    return atom;
}

xcb_visualid_t VisualOfDepth(uint8_t depth)
{
    for (auto d = xcb_screen_allowed_depths_iterator(g_screen); d.rem; xcb_depth_next(&d)) {
        if (d.data->depth != depth)
            continue;
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR)
                return v.data->visual_id;
        }
    }
    return 0;
}

// A window over the whole screen: managed but undecorated, at the editor's
// opacity, taking the keys; or, with depth 32, left alone by the manager.
CWindow MakeWindow(uint8_t depth)
{
    CWindow window;
    window.depth = depth;
    window.id = xcb_generate_id(g_connection);
    const xcb_colormap_t colormap = xcb_generate_id(g_connection);
    const xcb_visualid_t visual = VisualOfDepth(depth);
    xcb_create_colormap(g_connection, XCB_COLORMAP_ALLOC_NONE, colormap, g_screen->root, visual);
    const uint32_t values[] = {0, 0, depth == 32 ? 1u : 0u, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                               colormap};
    xcb_create_window(g_connection, depth, window.id, g_screen->root, 0, 0, g_screen->width_in_pixels,
                      g_screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK |
                          XCB_CW_COLORMAP,
                      values);
    if (depth != 32) {
        const uint32_t motif[] = {2, 0, 0, 0, 0}; // decorations: none
        xcb_change_property(g_connection, XCB_PROP_MODE_REPLACE, window.id, Atom("_MOTIF_WM_HINTS"),
                            Atom("_MOTIF_WM_HINTS"), 32, 5, motif);
        const uint32_t opacity = 0xCCCCCCCCu;
        xcb_change_property(g_connection, XCB_PROP_MODE_REPLACE, window.id, Atom("_NET_WM_WINDOW_OPACITY"),
                            XCB_ATOM_CARDINAL, 32, 1, &opacity);
    }
    window.gc = xcb_generate_id(g_connection);
    xcb_create_gc(g_connection, window.gc, window.id, 0, nullptr);
    return window;
}

class CPixels {
public:
    explicit CPixels(size_t count)
    {
        m_id = shmget(IPC_PRIVATE, count * 4, IPC_CREAT | 0600);
        m_pixels = static_cast<uint32_t*>(shmat(m_id, nullptr, 0));
        m_count = count;
        m_segment = xcb_generate_id(g_connection);
        xcb_shm_attach(g_connection, m_segment, static_cast<uint32_t>(m_id), 0);
        free(xcb_get_input_focus_reply(g_connection, xcb_get_input_focus(g_connection), nullptr));
        shmctl(m_id, IPC_RMID, nullptr);
    }
    // Fills the window with the colour and puts it on the screen.
    void Show(const CWindow& window, uint32_t colour)
    {
        std::fill(m_pixels, m_pixels + m_count, colour);
        const uint16_t w = g_screen->width_in_pixels;
        const uint16_t h = g_screen->height_in_pixels;
        xcb_shm_put_image(g_connection, window.id, window.gc, w, h, 0, 0, w, h, 0, 0, window.depth,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, 0, m_segment, 0);
    }

private:
    int m_id = -1;
    uint32_t* m_pixels = nullptr;
    size_t m_count = 0;
    uint32_t m_segment = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const bool map = argc > 1 && std::string(argv[1]) == "map";
    g_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(g_connection))
        return 1;
    g_screen = xcb_setup_roots_iterator(xcb_get_setup(g_connection)).data;
    CPixels pixels(static_cast<size_t>(g_screen->width_in_pixels) * g_screen->height_in_pixels);
    const CWindow base = MakeWindow(24);
    const CWindow overlay = map ? MakeWindow(32) : CWindow{};
    xcb_map_window(g_connection, base.id);
    xcb_flush(g_connection);
    bool shown = false;
    uint32_t colour = 0xFF606060u;
    while (xcb_generic_event_t* event = xcb_wait_for_event(g_connection)) {
        const uint8_t type = event->response_type & 0x7F;
        free(event);
        if (type == XCB_MAP_NOTIFY && !shown) {
            xcb_set_input_focus(g_connection, XCB_INPUT_FOCUS_POINTER_ROOT, base.id, XCB_CURRENT_TIME);
            pixels.Show(base, colour);
        } else if (type == XCB_KEY_PRESS && map) {
            shown = !shown;
            if (shown) {
                xcb_map_window(g_connection, overlay.id);
                pixels.Show(overlay, 0x80400000u);
            } else {
                xcb_unmap_window(g_connection, overlay.id);
            }
        } else if (type == XCB_KEY_PRESS) {
            colour = colour == 0xFF606060u ? 0xFFA0A0A0u : 0xFF606060u;
            pixels.Show(base, colour);
        }
        xcb_flush(g_connection);
    }
    return 0;
}
