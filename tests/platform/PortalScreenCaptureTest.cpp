// The screen's still picture through the desktop portal's Screenshot
// interface, against a stand-in portal on a private session bus: what is
// asked for, the work area cut out of the whole screen's file, and the
// answers that give no picture (cancelled quietly, the rest told).
#include "desktop/PortalScreenCapture.h"
#include "support/GuiApplication.h"
#include "support/PrivateSessionBus.h"
#include "support/RecordingUserInterface.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QTest>
#include <QUrl>

#include <optional>

namespace {

const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const std::string kFailed = "画面を取り込めませんでした。";

// The offscreen screen, 800 x 800: the pattern's pixel at the point.
QRgb PatternAt(int x, int y)
{
    return qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF);
}

// Answers Screenshot with the request's path and then, on that request, the
// response it is given.
class StandInScreenshotPortal : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QLatin1String("Screenshot"))
            return false;
        options = qdbus_cast<QVariantMap>(message.arguments().at(1));
        const QString sender = message.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString request =
            kPortalPath +
            QStringLiteral("/request/%1/%2").arg(sender, options.value(QStringLiteral("handle_token")).toString());
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QDBusMessage response = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                           QStringLiteral("Response"));
        response << code << QVariantMap{{QStringLiteral("uri"), uri}};
        connection.send(response);
        return true;
    }

    uint code = 0;
    QString uri;
    QVariantMap options;
};

class PortalScreenCaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGuiApplication();
        if (bus.Address().isEmpty())
            GTEST_SKIP() << "dbus-daemon could not start";
        QDBusConnection side = QDBusConnection::connectToBus(bus.Address(), QStringLiteral("portal"));
        ASSERT_TRUE(side.registerVirtualObject(kPortalPath, &portal, QDBusConnection::SubPath));
        ASSERT_TRUE(side.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }

    void TearDown() override
    {
        QDBusConnection(QStringLiteral("portal")).unregisterObject(kPortalPath, QDBusConnection::UnregisterTree);
        QCoreApplication::processEvents();
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
    }

    // A picture file of the pattern, w x h.
    QString PatternFile(const char* name, int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y, PatternAt(x, y));
        const QString path = QString::fromStdString((dir / name).string());
        EXPECT_TRUE(image.save(path));
        return QUrl::fromLocalFile(path).toString();
    }

    // Asks for the area and waits for the answer.
    QImage Capture(const Rect& area)
    {
        CPortalScreenCapture capture(QDBusConnection::connectToBus(bus.Address(), QStringLiteral("program")));
        std::optional<QImage> still;
        capture.Capture(area, [&](const QImage& picture) { still = picture; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return still.has_value(); }, 10000));
        return still.value_or(QImage());
    }

    CPrivateSessionBus bus;
    StandInScreenshotPortal portal;
    CRecordingUserInterface ui;
    TempDir dir;
};

} // namespace

TEST_F(PortalScreenCaptureTest, TheAreaIsCutFromTheScreenshotOfTheWholeScreen)
{
    portal.uri = PatternFile("whole.png", 800, 800);
    const QImage still = Capture({100, 50, 300, 200});
    EXPECT_EQ(portal.options.value(QStringLiteral("interactive")).toBool(), true);
    ASSERT_EQ(still.size(), QSize(200, 150));
    for (const QPoint p : {QPoint(0, 0), QPoint(199, 149), QPoint(17, 101)})
        EXPECT_EQ(still.pixel(p), PatternAt(100 + p.x(), 50 + p.y()));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(PortalScreenCaptureTest, AnswersWithoutAPictureOfTheScreenGiveNone)
{
    struct Case {
        uint code;
        QString uri;
        bool told;
    };
    const Case cases[] = {
        {1, {}, false},                                         // the user cancelled
        {2, PatternFile("other.png", 800, 800), true},          // the portal failed
        {0, PatternFile("part.png", 300, 200), true},           // a part or a window only
        {0, QStringLiteral("https://example.org/a.png"), true}, // not a local file
        {0, QUrl::fromLocalFile(QStringLiteral("/nonexistent/shot.png")).toString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri.toStdString());
        ui.messages.clear();
        portal.code = c.code;
        portal.uri = c.uri;
        EXPECT_TRUE(Capture({100, 50, 300, 200}).isNull());
        EXPECT_EQ(ui.Texts(), c.told ? std::vector<std::string>{kFailed} : std::vector<std::string>{});
    }
}
