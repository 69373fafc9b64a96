/*
 * Hands out one shared service through a pointer that is never null, since g_none fills in.
 */
#include "platform/HotKeyService.h"

#include "platform/Translation.h"

namespace {

CNoHotKeyService g_none;
IHotKeyService* g_service = &g_none;

} // namespace

IHotKeyService& GetHotKeyService()
{
    return *g_service;
}

// Null brings g_none back; passing the returned pointer in later restores the previous service.
IHotKeyService* SetHotKeyService(IHotKeyService* service)
{
    IHotKeyService* previous = g_service;
    g_service = service ? service : &g_none;
    return previous;
}

// The same text for every key.
CString HotKeyDescription(int)
{
    return TrText("IHotKeyService", "メニューホットキー");
}
