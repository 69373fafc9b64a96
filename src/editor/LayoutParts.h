#pragma once

#include <functional>
#include <memory>

class IControllerHost;
class IControllerWindow;
class ITraceHost;
class ITraceWindow;

// The windows the layout window owns but that live in other libraries, and
// what it asks of the desktop; each sees the window through its own host.
struct CLayoutParts {
    using ControllerFactory = std::function<std::unique_ptr<IControllerWindow>(IControllerHost&)>;
    using TraceFactory = std::function<std::unique_ptr<ITraceWindow>(ITraceHost&)>;

    ControllerFactory makeController;
    TraceFactory makeTrace;
    // Whether the desktop shows translucent windows; unset, the desktop
    // is asked (see Compositor.h).
    std::function<bool()> hasCompositor;
    // Work that can wait until the editor has drawn and then rested a
    // while, outside trace mode and drags (the overlay's image is made
    // ready), done a part at a time: true while some is left, which
    // comes after the events waiting by then.
    std::function<bool(ITraceHost&)> rest;
};
