#pragma once

#include "desktop/ScreenCapture.h"

#include <xcb/xcb.h>

// The root window's pixels: what the X server shows, the compositor's
// picture included.
class CX11ScreenCapture : public IScreenCapture {
public:
    explicit CX11ScreenCapture(xcb_connection_t* connection) : m_connection(connection) {}

    void Capture(const Rect& area, Done done) override;

private:
    xcb_connection_t* m_connection;
};

// The area of the root window as a picture; null when the server keeps its
// pixels in a form other than 32-bit true colour, or the area is not wholly
// on the root window.
QImage ReadRootPixels(xcb_connection_t* connection, const Rect& area);
