// The menu hotkey through the desktop portal's GlobalShortcuts interface,
// against a stand-in portal on a private session bus: what is asked for,
// a rebinding after a change, and presses reaching the program.
#include "desktop/CombinedHotKeyService.h"
#include "desktop/PortalHotKeyService.h"
#include "desktop/VirtualKeys.h"
#include "support/PrivateSessionBus.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTest>

#include <utility>
#include <vector>

namespace {

const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The portal as the desktop runs it: sessions and requests named as the
// portal documentation says, each request answered by a Response signal.
class StandInPortal : public QDBusVirtualObject {
public:
    struct Binding {
        QString session;
        QString id;
        QString description;
        QString trigger;
    };

    explicit StandInPortal(QDBusConnection bus) : m_bus(std::move(bus)) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString member = message.member();
        if (member == QLatin1String("Get")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(1u))));
        } else if (member == QLatin1String("CreateSession")) {
            const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().at(0));
            const QString sender = message.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
            const QString request =
                kPortalPath +
                QStringLiteral("/request/%1/%2").arg(sender, options.value(QStringLiteral("handle_token")).toString());
            const QString session =
                kPortalPath + QStringLiteral("/session/%1/%2")
                                  .arg(sender, options.value(QStringLiteral("session_handle_token")).toString());
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            QDBusMessage response = QDBusMessage::createSignal(
                request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            response << 0u << QVariantMap{{QStringLiteral("session_handle"), session}};
            connection.send(response);
        } else if (member == QLatin1String("BindShortcuts")) {
            const QString session = qdbus_cast<QDBusObjectPath>(message.arguments().at(0)).path();
            const QDBusArgument shortcuts = message.arguments().at(1).value<QDBusArgument>();
            shortcuts.beginArray();
            while (!shortcuts.atEnd()) {
                QString id;
                QVariantMap properties;
                shortcuts.beginStructure();
                shortcuts >> id >> properties;
                shortcuts.endStructure();
                bindings.push_back({session, id, properties.value(QStringLiteral("description")).toString(),
                                    properties.value(QStringLiteral("preferred_trigger")).toString()});
            }
            shortcuts.endArray();
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(kPortalPath + "/request/bind"))));
        } else if (member == QLatin1String("Close")) {
            closed.push_back(message.path());
            connection.send(message.createReply());
        } else {
            return false;
        }
        return true;
    }

    // The user presses the shortcut bound under the id in the session.
    void Press(const QString& session, const QString& id)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            kPortalPath, QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(0) << QVariantMap();
        m_bus.send(signal);
    }

    std::vector<Binding> bindings;
    std::vector<QString> closed;

private:
    QDBusConnection m_bus;
};

class PortalHotKeyServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "platform_keys_tests";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        if (bus.Address().isEmpty())
            GTEST_SKIP() << "dbus-daemon could not start";
    }

    QDBusConnection Connect(const QString& name) { return QDBusConnection::connectToBus(bus.Address(), name); }

    // The portal's side of the bus; without it the program finds no portal.
    void StartPortal()
    {
        QDBusConnection side = Connect(QStringLiteral("portal"));
        portal = std::make_unique<StandInPortal>(side);
        ASSERT_TRUE(side.registerVirtualObject(kPortalPath, portal.get(), QDBusConnection::SubPath));
        ASSERT_TRUE(side.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }

    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
    }

    CPrivateSessionBus bus;
    std::unique_ptr<StandInPortal> portal;
};

} // namespace

TEST(PortalHotKeyTriggerTest, NamesTheKeysInTheDesktopsShortcutForm)
{
    const std::vector<std::tuple<unsigned, unsigned, const char*>> cases = {
        {MOD_CONTROL | MOD_SHIFT, 'T', "CTRL+SHIFT+t"},
        {MOD_ALT, VK_F1 + 4, "ALT+F5"},
        {MOD_CONTROL | MOD_ALT | MOD_SHIFT, '7', "CTRL+ALT+SHIFT+7"},
        {MOD_CONTROL, VK_SPACE, "CTRL+space"},
        {MOD_CONTROL, 0, ""},
    };
    for (const auto& [modifiers, vk, trigger] : cases)
        EXPECT_EQ(CPortalHotKeyService::Trigger(modifiers, vk), QString::fromLatin1(trigger)) << vk;
}

TEST_F(PortalHotKeyServiceTest, TheHotKeyIsBoundAndItsPressesReachTheProgram)
{
    StartPortal();
    CPortalHotKeyService service(Connect(QStringLiteral("program")));
    std::vector<int> pressed;
    service.SetHandler([&](int id) { pressed.push_back(id); });
    EXPECT_TRUE(service.RegisterHotKey(1, MOD_CONTROL | MOD_SHIFT, 'T'));

    ASSERT_TRUE(QTest::qWaitFor([&] { return portal->bindings.size() == 1; }, 10000));
    EXPECT_TRUE(service.ReachesNativeWaylandWindows());
    const StandInPortal::Binding first = portal->bindings[0];
    EXPECT_EQ(first.id, QStringLiteral("hotkey-1"));
    EXPECT_EQ(first.description, QString::fromUtf16(u"メニューホットキー"));
    EXPECT_EQ(first.trigger, QStringLiteral("CTRL+SHIFT+t"));

    portal->Press(first.session, first.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pressed.empty(); }, 10000));
    EXPECT_EQ(pressed, std::vector<int>{1});

    // Another combination: the old session ends, a new one binds it, and
    // presses of the old one are no longer the program's.
    service.RegisterHotKey(1, MOD_ALT, VK_F1 + 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal->bindings.size() == 2; }, 10000));
    EXPECT_EQ(portal->bindings[1].trigger, QStringLiteral("ALT+F5"));
    EXPECT_NE(portal->bindings[1].session, first.session);
    EXPECT_TRUE(QTest::qWaitFor([&] { return portal->closed == std::vector<QString>{first.session}; }, 10000));
    portal->Press(first.session, first.id);
    portal->Press(portal->bindings[1].session, first.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pressed.size() == 2; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(pressed, (std::vector<int>{1, 1}));

    // No hotkey: the session ends and nothing new is bound.
    service.UnregisterHotKey(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return portal->closed.size() == 2; }, 10000));
    EXPECT_EQ(portal->bindings.size(), 2u);
}

namespace {

// A service whose presses the test makes.
class PressedByTest : public IHotKeyService {
public:
    explicit PressedByTest(bool reaches) : m_bReaches(reaches) {}
    bool RegisterHotKey(int id, unsigned, unsigned) override
    {
        registered.push_back(id);
        return m_bReaches;
    }
    void UnregisterHotKey(int) override {}
    bool ReachesNativeWaylandWindows() const override { return m_bReaches; }
    void Press(int id) const { Notify(id); }
    std::vector<int> registered;

private:
    bool m_bReaches;
};

} // namespace

TEST(CombinedHotKeyServiceTest, BothServicesHoldTheHotKeyAndOnePressIsDeliveredOnce)
{
    auto x11 = std::make_unique<PressedByTest>(false);
    auto portal = std::make_unique<PressedByTest>(true);
    PressedByTest& first = *x11;
    PressedByTest& second = *portal;
    CCombinedHotKeyService combined(std::move(x11), std::move(portal));
    std::vector<int> pressed;
    combined.SetHandler([&](int id) { pressed.push_back(id); });

    EXPECT_TRUE(combined.RegisterHotKey(3, MOD_CONTROL, 'T'));
    EXPECT_EQ(first.registered, std::vector<int>{3});
    EXPECT_EQ(second.registered, std::vector<int>{3});
    EXPECT_TRUE(combined.ReachesNativeWaylandWindows());

    // Both heard the same press.
    first.Press(3);
    second.Press(3);
    EXPECT_EQ(pressed, std::vector<int>{3});
}
