#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The order in which the window manager stacks the managed top-level
// windows of the desktop, all programs' windows, as it publishes it.
class IWindowStacking {
public:
    virtual ~IWindowStacking() = default;
    // Native window ids, the lowest first; empty where the desktop does not
    // tell.
    virtual std::vector<uintptr_t> Order() const = 0;
    // The handler runs from the event loop after each restacking.
    virtual void SetChangeHandler(std::function<void()> handler) = 0;
};

// A desktop that tells nothing of its stacking.
class CNoWindowStacking : public IWindowStacking {
public:
    std::vector<uintptr_t> Order() const override { return {}; }
    void SetChangeHandler(std::function<void()>) override {}
};

// The stacking of the desktop the program runs on, from the desktop backend:
// the window manager's _NET_CLIENT_LIST_STACKING on the xcb platform, none
// elsewhere. Needs the application object.
std::unique_ptr<IWindowStacking> CreateWindowStacking();
