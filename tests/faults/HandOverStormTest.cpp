// A storm of hand-overs over the session bus (here 10,000 calls of
// OpenLayoutFile naming a missing file, with ShowTraceMenu among them)
// never nests boxes: the calls are answered at once, wait while a box is
// open, and run one at a time; a repeat of the call that runs or waits is
// that call.
// Served inside each other's boxes they used to overflow the stack.
#include "app/CalqueMakerDlg.h"
#include "editor/LayoutDlg.h"
#include "layoutfile/ChunkFile.h"
#include "settings/SettingsPaths.h"
#include "support/PrivateSessionBus.h"
#include "support/RecordingUserInterface.h"
#include "support/TestFiles.h"
#include "support/WidgetApplication.h"
#include "trace/TraceDBusService.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kCalls = 10000;

QDBusMessage Call(const QString& member)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(CTraceDBusService::kServiceName),
                                          QString::fromLatin1(CTraceDBusService::kObjectPath),
                                          QString::fromLatin1(CTraceDBusService::kInterface), member);
}

// A restored layout with a picture: an open that asked first would ask
// about it.
void WriteRestoredLayout()
{
    const fs::path defaultPath = GetDefaultLayoutPath().ToUtf8();
    fs::remove_all(defaultPath);
    WriteBytes(defaultPath, LayoutBytes::Layout({LayoutBytes::Picture(1, 2, 30, 40, 0, u"/no/such.png")}).bytes());
}

// Ends the host once no outside request waits or runs; the number of
// pictures the layout then held.
int RunUntilRequestsAreDone(CCalqueMakerDlg& host, const std::function<bool()>& alsoDone)
{
    int objects = -1;
    QTimer done;
    QObject::connect(&done, &QTimer::timeout, [&] {
        if (alsoDone() && host.m_pLayoutDlg && !host.m_pLayoutDlg->HasOutsideRequests()) {
            objects = host.m_pLayoutDlg->Project().m_objects.GetSize();
            host.RequestExit();
        }
    });
    done.start(20);
    host.DoModal();
    return objects;
}

} // namespace

TEST(HandOverStormTest, TenThousandOpensOfAMissingFileShowTheirBoxesOneAtATime)
{
    CPrivateSessionBus bus;
    if (bus.Address().isEmpty())
        GTEST_SKIP() << "dbus-daemon could not start";
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().toUtf8());
    EnsureWidgetApplication();
    TempDir dir;
    const fs::path missing = dir / "missing.clq";
    WriteRestoredLayout();

    CRecordingUserInterface ui;
    int answered = 0;
    int open = 0;
    int deepest = 0;
    // The first box stays open until every call has had its answer, so that
    // all of them arrive while it is open, as in a storm.
    ui.whileShown = [&](const CRecordingUserInterface::Message&) {
        deepest = std::max(deepest, ++open);
        if (open == 1 && ui.messages.size() == 1) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return answered == kCalls; }, 90000));
        }
        --open;
    };
    QDBusConnection client = QDBusConnection::connectToBus(bus.Address(), QStringLiteral("storm"));
    ASSERT_TRUE(client.isConnected());
    std::vector<std::unique_ptr<QDBusPendingCallWatcher>> calls;
    CCalqueMakerDlg host;
    QTimer::singleShot(0, [&] {
        for (int i = 0; i < kCalls; ++i) {
            QDBusMessage message =
                Call(i % 100 == 99 ? QStringLiteral("ShowTraceMenu") : QStringLiteral("OpenLayoutFile"));
            if (i % 100 != 99)
                message << QString::fromStdString(missing.string());
            calls.push_back(std::make_unique<QDBusPendingCallWatcher>(client.asyncCall(message, 120000)));
            QObject::connect(calls.back().get(), &QDBusPendingCallWatcher::finished, [&](QDBusPendingCallWatcher* w) {
                EXPECT_FALSE(w->isError()) << w->error().message().toStdString();
                ++answered;
            });
        }
    });
    const int objectsAtTheEnd = RunUntilRequestsAreDone(host, [&] { return answered == kCalls; });

    EXPECT_EQ(answered, kCalls);
    EXPECT_EQ(deepest, 1);
    // One box: every call came while the first one's box was open.
    EXPECT_EQ(ui.messages.size(), 1u);
    for (const std::string& text : ui.Texts())
        EXPECT_EQ(text, "ファイルのオープンに失敗しました。\n\n" + missing.string());
    // Nothing else happened to the restored layout.
    EXPECT_EQ(objectsAtTheEnd, 1);
    QDBusConnection::disconnectFromBus(QStringLiteral("storm"));
}

// `calquemaker missing.clq` over a restored layout: only the open-failure
// message, no save question, and the restored layout stays.
TEST(HandOverStormTest, AMissingCommandLineLayoutIsToldAlone)
{
    EnsureWidgetApplication();
    TempDir dir;
    WriteRestoredLayout();
    CRecordingUserInterface ui;
    CCalqueMakerDlg host;
    host.m_strLayoutFile = PathString(dir / "missing.clq");
    EXPECT_EQ(RunUntilRequestsAreDone(host, [] { return true; }), 1);
    EXPECT_EQ(ui.Texts(),
              std::vector<std::string>{"ファイルのオープンに失敗しました。\n\n" + (dir / "missing.clq").string()});
}
