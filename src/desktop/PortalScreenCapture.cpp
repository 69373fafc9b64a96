/*
 * Asks the desktop portal over D-Bus for a screenshot and cuts the wanted area out of it. Capture
 * subscribes to the answer and sends the call without blocking; the answer arrives later in
 * OnResponse, or in the call's watcher when the call itself fails. Both end in Finish, which stops
 * listening and hands the picture to the callback. A set m_done is the mark of a pending request,
 * so an answer that finds it empty is ignored.
 */
#include "desktop/PortalScreenCapture.h"

#include "desktop/PortalRequest.h"
#include "desktop/ScreenPixels.h"
#include "platform/PictureDecoding.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

namespace {

// The portal's answers: the picture was taken, the user dismissed its
// dialog (any other: it failed).
constexpr uint kTaken = 0;
constexpr uint kCancelled = 1;

// The bounds of all screens in physical pixels.
Rect DesktopBounds()
{
    QRect bounds;
    for (const QScreen* screen : QGuiApplication::screens())
        bounds = bounds.united(NativeScreenRect(*screen));
    // The far edges come from the width and height, since QRect::right() is one less: a screen at
    // 0 that is 1920 wide ends at 1920, not 1919.
    return {bounds.left(), bounds.top(), bounds.left() + bounds.width(), bounds.top() + bounds.height()};
}

// The picture of the file the portal named, which must be a local file.
QImage ReadScreenshot(const QVariantMap& results)
{
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    if (!uri.isLocalFile() || !QFileInfo(uri.toLocalFile()).isFile())
        return {};
    QFile file(uri.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return DecodePictureData(file.readAll());
}

} // namespace

QImage CutDesktopArea(const QImage& screenshot, const Rect& desktop, const Rect& area)
{
    if (screenshot.width() != desktop.Width() || screenshot.height() != desktop.Height())
        return {};
    // The screenshot's pixel (0, 0) is the desktop's corner, which may be negative: with the
    // desktop at -1920, an area at -1900 starts at column 20.
    const QRect part(area.left - desktop.left, area.top - desktop.top, area.Width(), area.Height());
    if (!screenshot.rect().contains(part))
        return {};
    return screenshot.copy(part).convertToFormat(QImage::Format_RGB32);
}

CPortalScreenCapture::~CPortalScreenCapture()
{
    StopListening();
}

void CPortalScreenCapture::Capture(const Rect& area, Done done)
{
    if (m_done) {
        // One request at a time; the one waiting keeps its turn.
        done({});
        return;
    }
    m_area = area;
    m_done = std::move(done);
    // The counter gives each request a token and so a path of its own; a late answer to an earlier
    // one is not taken for this one's.
    const QString token = QStringLiteral("calquemaker_capture%1").arg(++m_nRequests);
    m_request = PortalRequestPath(m_bus, token);
    // Subscribed before the call goes out, or a quick answer could be missed.
    m_bus.connect(kPortalService, m_request, kPortalRequest, kPortalResponse, this,
                  SLOT(OnResponse(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(
        kPortalService, kPortalPath, QStringLiteral("org.freedesktop.portal.Screenshot"), QStringLiteral("Screenshot"));
    call << QString() << QVariantMap{{QStringLiteral("handle_token"), token}, {QStringLiteral("interactive"), true}};
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (watcher->isError() && m_done) {
            ReportScreenCaptureFailure();
            Finish({});
        }
    });
}

void CPortalScreenCapture::OnResponse(uint response, const QVariantMap& results)
{
    if (!m_done)
        return;
    if (response == kCancelled) {
        Finish({});
        return;
    }
    // A failed request, an unreadable file and a screenshot of another size all come out as a null
    // picture and are reported alike; only the cancel above stays silent.
    const QImage still =
        response == kTaken ? CutDesktopArea(ReadScreenshot(results), DesktopBounds(), m_area) : QImage();
    if (still.isNull())
        ReportScreenCaptureFailure();
    Finish(still);
}

void CPortalScreenCapture::Finish(const QImage& still)
{
    StopListening();
    // The callback is moved out and m_done emptied before it runs, so that it may start the next
    // Capture itself.
    const Done done = std::move(m_done);
    m_done = {};
    done(still);
}

void CPortalScreenCapture::StopListening()
{
    if (m_request.isEmpty())
        return;
    m_bus.disconnect(kPortalService, m_request, kPortalRequest, kPortalResponse, this,
                     SLOT(OnResponse(uint, QVariantMap)));
    m_request.clear();
}
