#pragma once

#include <functional>

// Turns the loss of the X display into an ordinary end. When the connection
// breaks, Qt's X11 platform (and Xlib's default input/output error handler)
// end the process with exit(1) at once; while a guard lives, that exit
// first runs the guard's handler on the thread that called exit (the
// user-interface thread), then the process ends with status 0. An exit for
// any other reason passes unchanged. On other platforms the guard does
// nothing.
class CX11DisplayLossGuard {
public:
    explicit CX11DisplayLossGuard(std::function<void()> onLoss);
    ~CX11DisplayLossGuard();
    CX11DisplayLossGuard(const CX11DisplayLossGuard&) = delete;
    CX11DisplayLossGuard& operator=(const CX11DisplayLossGuard&) = delete;
};
