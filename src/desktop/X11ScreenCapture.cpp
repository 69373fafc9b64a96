/*
 * Takes a still of the screen by reading the root window back from the X server. Capture waits on
 * a timer and then calls ReadRootPixels, which checks the area and the pixel layout before it asks
 * for the image and copies the reply row by row into a QImage. Failure travels as a null image,
 * and the callback runs either way.
 */
#include "desktop/X11ScreenCapture.h"

#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Long enough for the compositor (or, without one, the windows below) to
// paint what the program's hidden windows covered.
constexpr int kSettleMs = 250;

struct FreeReply {
    void operator()(void* reply) const { free(reply); }
};

const xcb_visualtype_t* FindVisual(const xcb_screen_t& screen, xcb_visualid_t id)
{
    for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(&screen); depth.rem; xcb_depth_next(&depth))
        for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
             xcb_visualtype_next(&visual))
            if (visual.data->visual_id == id)
                return visual.data;
    return nullptr;
}

// Whether pixels of the depth come as 32-bit little-endian words of
// 0x00RRGGBB, the layout of QImage::Format_RGB32.
bool IsRgb32(const xcb_setup_t& setup, const xcb_visualtype_t& visual, uint8_t depth)
{
    if (setup.image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || visual.red_mask != 0xFF0000u ||
        visual.green_mask != 0xFF00u || visual.blue_mask != 0xFFu)
        return false;
    // The depth alone does not tell how pixels are stored; the server's format list gives the bits
    // each one takes and the padding of rows.
    for (xcb_format_iterator_t format = xcb_setup_pixmap_formats_iterator(&setup); format.rem; xcb_format_next(&format))
        if (format.data->depth == depth)
            return format.data->bits_per_pixel == 32 && format.data->scanline_pad == 32;
    return false;
}

} // namespace

QImage ReadRootPixels(xcb_connection_t* connection, const Rect& area)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    // The bounds are checked first because the server refuses an area that leaves the root window,
    // and because the coordinates are narrowed to 16 bits below.
    if (area.Width() <= 0 || area.Height() <= 0 || area.left < 0 || area.top < 0 ||
        area.right > screen->width_in_pixels || area.bottom > screen->height_in_pixels)
        return {};
    const xcb_visualtype_t* visual = FindVisual(*screen, screen->root_visual);
    if (!visual || !IsRgb32(*setup, *visual, screen->root_depth))
        return {};
    const xcb_get_image_cookie_t cookie = xcb_get_image(
        connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, static_cast<int16_t>(area.left),
        static_cast<int16_t>(area.top), static_cast<uint16_t>(area.Width()), static_cast<uint16_t>(area.Height()), ~0u);
    const std::unique_ptr<xcb_get_image_reply_t, FreeReply> reply(xcb_get_image_reply(connection, cookie, nullptr));
    if (!reply)
        return {};
    QImage image(area.Width(), area.Height(), QImage::Format_RGB32);
    // Pixels of 32 bits leave no padding at the row ends, so a row 100 pixels wide is 400 bytes
    // and the reply can be cut at multiples of that.
    const auto rowBytes = static_cast<size_t>(area.Width()) * 4;
    if (image.isNull() || static_cast<size_t>(xcb_get_image_data_length(reply.get())) < rowBytes * area.Height())
        return {};
    const uint8_t* data = xcb_get_image_data(reply.get());
    for (int y = 0; y < area.Height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        std::memcpy(row, data + rowBytes * static_cast<size_t>(y), rowBytes);
        // The server leaves the pad byte as it likes; the format wants it opaque.
        for (int x = 0; x < area.Width(); ++x)
            row[x] |= 0xFF000000u;
    }
    return image;
}

void CX11ScreenCapture::Capture(const Rect& area, Done done)
{
    xcb_connection_t* connection = m_connection;
    // The lambda copies the connection pointer instead of this, so the capture object may go
    // before the timer fires; the connection must not.
    QTimer::singleShot(kSettleMs, [connection, area, done = std::move(done)] {
        const QImage still = ReadRootPixels(connection, area);
        if (still.isNull())
            ReportScreenCaptureFailure();
        done(still);
    });
}
