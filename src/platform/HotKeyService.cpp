#include "platform/HotKeyService.h"

#include "platform/X11HotKeyService.h"

#include <QGuiApplication>

namespace {

// A desktop without global hotkeys.
class CNoHotKeyService : public IHotKeyService {
public:
    bool RegisterHotKey(int, unsigned, unsigned) override { return false; }
    void UnregisterHotKey(int) override {}
};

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
    g_service = service ? service : &g_none;
    return previous;
}

std::unique_ptr<IHotKeyService> CreateHotKeyService()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return std::make_unique<CX11HotKeyService>();
    return std::make_unique<CNoHotKeyService>();
}
