/*
 * Holds the one installed hotkey service and names hotkeys for display.
 */
#include "desktop/HotKeyService.h"

#include "base/Translation.h"

#include <QtGlobal>

namespace {

CNoHotKeyService g_none;
IHotKeyService* g_service = &g_none;

} // namespace

IHotKeyService& GetHotKeyService()
{
    return *g_service;
}

IHotKeyService* SetHotKeyService(IHotKeyService* service)
{
    IHotKeyService* previous = g_service;
    // Null brings back the service that registers nothing. Only the pointer is kept, so the caller
    // must keep the service alive while it is installed.
    g_service = service ? service : &g_none;
    return previous;
}

CString HotKeyDescription(int id)
{
    static const char* const menu = QT_TRANSLATE_NOOP("IHotKeyService", "メニューホットキー");
    const STraceShortcut* shortcut = FindTraceShortcut(id);
    return TrText("IHotKeyService", shortcut ? shortcut->description : menu);
}
