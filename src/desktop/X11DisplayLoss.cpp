/*
 * Hooks process exit through a handler that acts on the guard's callback and connection, both kept
 * in globals.
 */
#include "desktop/X11DisplayLoss.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <mutex>

namespace {

std::function<void()>* g_onLoss = nullptr;
xcb_connection_t* g_connection = nullptr;

void OnExit()
{
    if (!g_onLoss || !g_connection || xcb_connection_has_error(g_connection) == 0)
        return;
    std::function<void()> onLoss = std::move(*g_onLoss);
    g_onLoss = nullptr;
    onLoss();
    // _Exit skips the remaining exit handlers and static destructors and replaces the status that
    // exit was given.
    std::_Exit(0);
}

} // namespace

CX11DisplayLossGuard::CX11DisplayLossGuard(std::function<void()> onLoss)
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    static std::once_flag registered;
    // An atexit registration cannot be undone, so one serves every guard and OnExit returns early
    // when none is set.
    std::call_once(registered, [] { std::atexit(OnExit); });
    g_connection = x11->connection();
    g_onLoss = new std::function<void()>(std::move(onLoss));
}

CX11DisplayLossGuard::~CX11DisplayLossGuard()
{
    delete g_onLoss;
    g_onLoss = nullptr;
    g_connection = nullptr;
}
