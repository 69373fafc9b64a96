// Global hotkeys through KDE's kglobalaccel, against a stand-in kglobalaccel
// on a private session bus: the action registered under the program's
// component, a key another program holds, presses, the action's end, and
// the keys given back at the program's end.
#include "desktop/KGlobalAccelHotKeyService.h"
#include "desktop/VirtualKeys.h"
#include "support/GuiApplication.h"
#include "support/PrivateSessionBus.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTest>
#include <QThread>

#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace {

// kglobalaccel as KDE runs it: actions by their id lists, each with the keys
// it has; a key held by another action is not given.
class StandInKGlobalAccel : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // QtDBus calls from its own thread; the tests read on theirs.
        const std::lock_guard guard(lock);
        const QList<QVariant> arguments = message.arguments();
        const QString member = message.member();
        if (member == QLatin1String("doRegister")) {
            registered.push_back(arguments.at(0).toStringList());
            connection.send(message.createReply());
        } else if (member == QLatin1String("setShortcut")) {
            const QStringList action = arguments.at(0).toStringList();
            QList<int> keys;
            for (const int key : qdbus_cast<QList<int>>(arguments.at(1)))
                if (taken.count(key) == 0)
                    keys.push_back(key);
            flags.push_back(arguments.at(2).toUInt());
            shortcuts[action.at(1)] = keys;
            connection.send(message.createReply(QVariant::fromValue(keys)));
        } else if (member == QLatin1String("unRegister")) {
            shortcuts.erase(arguments.at(0).toStringList().at(1));
            connection.send(message.createReply(true));
        } else if (member == QLatin1String("setInactive")) {
            inactive.push_back(arguments.at(0).toStringList().at(1));
            connection.send(message.createReply());
        } else {
            return false;
        }
        return true;
    }

    std::vector<QStringList> registered;
    std::map<QString, QList<int>> shortcuts; // action -> keys
    std::vector<uint> flags;
    std::set<int> taken; // keys of other programs
    std::vector<QString> inactive;
    std::mutex lock;
};

class KGlobalAccelHotKeyServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGuiApplication();
        if (bus.Address().isEmpty())
            GTEST_SKIP() << "dbus-daemon could not start";
        QDBusConnection side = Side();
        ASSERT_TRUE(side.registerVirtualObject(QStringLiteral("/kglobalaccel"), &kglobalaccel));
        ASSERT_TRUE(side.registerService(QStringLiteral("org.kde.kglobalaccel")));
    }

    void TearDown() override
    {
        // The calls the bus posted to the stand-in are delivered while its
        // connection is there: dropped when the stand-in goes, after the
        // disconnection, they crashed now and then.
        Side().unregisterObject(QStringLiteral("/kglobalaccel"));
        QCoreApplication::processEvents();
        QDBusConnection::disconnectFromBus(QStringLiteral("kglobalaccel"));
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
    }

    QDBusConnection Side() { return QDBusConnection::connectToBus(bus.Address(), QStringLiteral("kglobalaccel")); }
    QDBusConnection Program() { return QDBusConnection::connectToBus(bus.Address(), QStringLiteral("program")); }

    // The user presses the action's keys.
    void Press(const QString& component, const QString& action)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/component/calquemaker"),
                                                         QStringLiteral("org.kde.kglobalaccel.Component"),
                                                         QStringLiteral("globalShortcutPressed"));
        signal << component << action << qlonglong(0);
        Side().send(signal);
    }

    CPrivateSessionBus bus;
    StandInKGlobalAccel kglobalaccel;
};

} // namespace

TEST_F(KGlobalAccelHotKeyServiceTest, TheActionIsTheProgramsAndItsPressesReachIt)
{
    CKGlobalAccelHotKeyService service(Program());
    std::vector<int> pressed;
    service.SetHandler([&](int id) { pressed.push_back(id); });
    EXPECT_TRUE(service.RegisterHotKey(1, MOD_CONTROL | MOD_SHIFT, 'T'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.Path(1) == EHotKeyPath::kglobalaccel; }, 10000));
    EXPECT_TRUE(service.ReachesNativeWaylandWindows());

    // System Settings lists it under the program's name.
    ASSERT_EQ(kglobalaccel.registered.size(), 1u);
    EXPECT_EQ(kglobalaccel.registered[0],
              (QStringList{QStringLiteral("calquemaker"), QStringLiteral("hotkey-1"), QStringLiteral("CalqueMaker"),
                           QString::fromUtf16(u"メニューホットキー")}));
    EXPECT_EQ(kglobalaccel.shortcuts[QStringLiteral("hotkey-1")],
              QList<int>{(Qt::CTRL | Qt::SHIFT | Qt::Key_T).toCombined()});
    // The key given, not one remembered from an earlier run.
    EXPECT_EQ(kglobalaccel.flags, std::vector<uint>{6u});

    Press(QStringLiteral("other"), QStringLiteral("hotkey-1"));
    Press(QStringLiteral("calquemaker"), QStringLiteral("hotkey-9"));
    Press(QStringLiteral("calquemaker"), QStringLiteral("hotkey-1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pressed.empty(); }, 10000));
    EXPECT_EQ(pressed, std::vector<int>{1});

    // Gone from kglobalaccel; its presses are no longer the program's, a
    // later hotkey's are.
    service.UnregisterHotKey(1);
    EXPECT_EQ(service.Path(1), EHotKeyPath::none);
    EXPECT_TRUE(QTest::qWaitFor([&] { return kglobalaccel.shortcuts.empty(); }, 10000));
    service.RegisterHotKey(2, MOD_ALT, 'K');
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.Path(2) == EHotKeyPath::kglobalaccel; }, 10000));
    Press(QStringLiteral("calquemaker"), QStringLiteral("hotkey-1"));
    Press(QStringLiteral("calquemaker"), QStringLiteral("hotkey-2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pressed.size() == 2; }, 10000));
    EXPECT_EQ(pressed, (std::vector<int>{1, 2}));
}

TEST_F(KGlobalAccelHotKeyServiceTest, AKeyAnotherProgramHoldsIsNotBound)
{
    kglobalaccel.taken.insert((Qt::ALT | Qt::Key_F5).toCombined());
    CKGlobalAccelHotKeyService service(Program());
    EXPECT_TRUE(service.RegisterHotKey(1, MOD_ALT, VK_F1 + 4));
    // kglobalaccel answers in turn: once a later free key is bound, the
    // first answer has come.
    EXPECT_TRUE(service.RegisterHotKey(2, MOD_ALT, VK_F1 + 5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.Path(2) == EHotKeyPath::kglobalaccel; }, 10000));
    EXPECT_EQ(service.Path(1), EHotKeyPath::none);
    EXPECT_FALSE(service.RegisterHotKey(2, MOD_ALT, 0xFF));
}

TEST_F(KGlobalAccelHotKeyServiceTest, TheProgramsEndGivesItsKeysBack)
{
    // The end waits for kglobalaccel's answers: the stand-in answers from a
    // thread of its own meanwhile.
    QThread answering;
    kglobalaccel.moveToThread(&answering);
    answering.start();
    {
        CKGlobalAccelHotKeyService service(Program());
        service.RegisterHotKey(1, MOD_CONTROL | MOD_SHIFT, 'T');
        service.RegisterHotKey(2, MOD_ALT, 'K');
        service.UnregisterHotKey(2);
        ASSERT_TRUE(QTest::qWaitFor([&] { return service.Path(1) == EHotKeyPath::kglobalaccel; }, 10000));
    }
    answering.quit();
    answering.wait();
    const std::lock_guard guard(kglobalaccel.lock);
    // Only the action that has a key; it stays registered.
    EXPECT_EQ(kglobalaccel.inactive, std::vector<QString>{QStringLiteral("hotkey-1")});
    EXPECT_EQ(kglobalaccel.shortcuts.count(QStringLiteral("hotkey-1")), 1u);
}

// Each trace shortcut is an action of its own beside the menu hotkey's,
// named as the shortcuts' dialog names it, and its presses are its own.
TEST_F(KGlobalAccelHotKeyServiceTest, EachTraceShortcutIsAnActionOfItsOwn)
{
    CKGlobalAccelHotKeyService service(Program());
    std::vector<int> pressed;
    service.SetHandler([&](int id) { pressed.push_back(id); });
    for (int id = kMenuHotKeyId; id < kFirstTraceShortcutId + kTraceShortcutCount; ++id)
        EXPECT_TRUE(service.RegisterHotKey(id, MOD_CONTROL | MOD_ALT, VK_F1 + unsigned(id)));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return service.Path(kFirstTraceShortcutId + kTraceShortcutCount - 1) == EHotKeyPath::kglobalaccel; },
        10000));
    ASSERT_EQ(kglobalaccel.registered.size(), size_t(1 + kTraceShortcutCount));
    EXPECT_EQ(kglobalaccel.registered.at(5),
              (QStringList{QStringLiteral("calquemaker"), QStringLiteral("hotkey-6"), QStringLiteral("CalqueMaker"),
                           QString::fromUtf16(u"位置合わせ")}));
    EXPECT_EQ(kglobalaccel.registered.back(),
              (QStringList{QStringLiteral("calquemaker"), QStringLiteral("hotkey-7"), QStringLiteral("CalqueMaker"),
                           QString::fromUtf16(u"画面から取り込む")}));
    EXPECT_EQ(kglobalaccel.registered.at(3).at(3), QString::fromUtf16(u"トレースの不透明度 +10%"));
    Press(QStringLiteral("calquemaker"), QStringLiteral("hotkey-4"));
    Press(QStringLiteral("calquemaker"), QStringLiteral("hotkey-6"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pressed.size() == 2; }, 10000));
    EXPECT_EQ(pressed, (std::vector<int>{kOpacityUpHotKeyId, kAdjustHotKeyId}));
}
