#include "desktop/ScreenCapture.h"

namespace {

// A desktop without a way to read its screen.
class CNoScreenCapture : public IScreenCapture {
public:
    void Capture(const Rect&, Done done) override { done({}); }
};

CNoScreenCapture g_none;
IScreenCapture* g_service = &g_none;

} // namespace

IScreenCapture& GetScreenCapture()
{
    return *g_service;
}

IScreenCapture* SetScreenCapture(IScreenCapture* service)
{
    IScreenCapture* previous = g_service;
    g_service = service ? service : &g_none;
    return previous;
}
