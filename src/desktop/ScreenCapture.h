#pragma once

#include "base/PointsAndRects.h"

#include <QImage>

#include <functional>
#include <memory>

// A still picture of what the screen shows, for taking a part of it in as a
// picture of the layout.
class IScreenCapture {
public:
    // Called once, from the event loop, with the still picture: its pixel
    // (0, 0) is the area's top-left corner and it is exactly the area's size.
    // A null picture when there is none; a failure has been told to the
    // user by then, a cancel by the user is not.
    using Done = std::function<void(const QImage& still)>;

    virtual ~IScreenCapture() = default;
    // Takes the still picture of the area (physical pixels of the virtual
    // screen). The program's own windows have just been hidden: what they
    // covered is shown before the picture is taken.
    virtual void Capture(const Rect& area, Done done) = 0;
};

// Tells the user that the screen gave no picture.
void ReportScreenCaptureFailure();

// The installed service (never null: until one is set, one that takes no
// picture). Returns the previous one.
IScreenCapture& GetScreenCapture();
IScreenCapture* SetScreenCapture(IScreenCapture* service);

// The service of the desktop the program runs on, from the desktop backend:
// the root window's pixels on X11, the desktop portal's screenshot in a
// Wayland session, null elsewhere. Needs the application object.
std::unique_ptr<IScreenCapture> CreateScreenCapture();
