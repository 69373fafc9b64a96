/*
 * Holds the one screen capture service of the process, at first a built-in one that answers every
 * request with a null picture.
 */
#include "desktop/ScreenCapture.h"

#include "base/Translation.h"
#include "base/UserInterface.h"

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
    // Only the pointer is kept: an installed service must outlive its use here.
    g_service = service ? service : &g_none;
    return previous;
}

void ReportScreenCaptureFailure()
{
    AfxMessageBox(TrText("IScreenCapture", "画面を取り込めませんでした。"), MB_OK);
}
