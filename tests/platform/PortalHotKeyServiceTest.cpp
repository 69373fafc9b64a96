// The menu hotkey through the desktop portal's GlobalShortcuts interface,
// against a stand-in portal on a private session bus: what is asked for,
// a rebinding after a change, presses reaching the program, and the
// fallback for what the portal does not bind.
#include "desktop/CombinedHotKeyService.h"
#include "desktop/HotKeyService.h"
#include "desktop/PortalHotKeyService.h"
#include "desktop/VirtualKeys.h"
#include "support/GuiApplication.h"
#include "support/PrivateSessionBus.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTest>

#include <set>
#include <utility>
#include <vector>

namespace {

// Request and session paths are built below this one, so one registration covers them all.
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// One shortcut of BindShortcuts' answer, a(sa{sv}).
struct AnsweredShortcut {
    QString id;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const AnsweredShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, AnsweredShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(AnsweredShortcut)

namespace {

// The request object the portal answers on, named after the caller.
QString RequestPath(const QDBusMessage& message, const QVariantMap& options)
{
    const QString sender = message.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    return kPortalPath +
           QStringLiteral("/request/%1/%2").arg(sender, options.value(QStringLiteral("handle_token")).toString());
}

// The portal as the desktop runs it: sessions and requests named as the
// portal documentation says, each request answered by a Response signal.
class StandInPortal : public QDBusVirtualObject {
public:
    // One shortcut as it arrived in a BindShortcuts call, together with the session it was bound
    // in.
    struct Binding {
        QString session;
        QString id;
        QString description;
        QString trigger;
    };

    explicit StandInPortal(QDBusConnection bus) : m_bus(std::move(bus))
    {
        qDBusRegisterMetaType<AnsweredShortcut>();
        qDBusRegisterMetaType<QList<AnsweredShortcut>>();
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString member = message.member();
        if (member == QLatin1String("Get")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(1u))));
        } else if (member == QLatin1String("CreateSession")) {
            const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().at(0));
            const QString sender = message.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
            const QString request = RequestPath(message, options);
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
            QList<AnsweredShortcut> answered;
            for (const AnsweredShortcut& shortcut :
                 qdbus_cast<QList<AnsweredShortcut>>(message.arguments().at(1).value<QDBusArgument>())) {
                bindings.push_back({session, shortcut.id,
                                    shortcut.properties.value(QStringLiteral("description")).toString(),
                                    shortcut.properties.value(QStringLiteral("preferred_trigger")).toString()});
                if (!bindsNothing)
                    answered.push_back({shortcut.id, {}});
            }
            const QString request = RequestPath(message, qdbus_cast<QVariantMap>(message.arguments().at(3)));
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            // Plasma's portal answers success with no shortcuts for a
            // program it does not know.
            QDBusMessage response = QDBusMessage::createSignal(
                request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            response << 0u << QVariantMap{{QStringLiteral("shortcuts"), QVariant::fromValue(answered)}};
            connection.send(response);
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
        // The signal names no receiver and comes from the portal's main path, whatever the
        // session. Telling sessions apart is therefore up to the listener, by the first argument.
        QDBusMessage signal = QDBusMessage::createSignal(
            kPortalPath, QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), QStringLiteral("Activated"));
        // The arguments are session, id, timestamp and options, and their D-Bus types must match
        // the signal's signature: hence the object path and the 64-bit zero.
        signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(0) << QVariantMap();
        m_bus.send(signal);
    }

    std::vector<Binding> bindings;
    std::vector<QString> closed;
    bool bindsNothing = false;

private:
    QDBusConnection m_bus;
};

class PortalHotKeyServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGuiApplication();
        if (bus.Address().isEmpty())
            GTEST_SKIP() << "dbus-daemon could not start";
    }

    // Qt keeps connections by name, so each side needs a name of its own, and TearDown must close
    // the same names.
    QDBusConnection Connect(const QString& name) { return QDBusConnection::connectToBus(bus.Address(), name); }

    // The portal's side of the bus; without it the program finds no portal.
    void StartPortal()
    {
        QDBusConnection side = Connect(QStringLiteral("portal"));
        portal = std::make_unique<StandInPortal>(side);
        // SubPath hands over calls to every path below as well, which Close on a session needs.
        // The object is registered before the service name, so whoever sees the name finds the
        // portal answering.
        ASSERT_TRUE(side.registerVirtualObject(kPortalPath, portal.get(), QDBusConnection::SubPath));
        ASSERT_TRUE(side.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }

    void TearDown() override
    {
        // The portal goes while its connection is still there: deleting it
        // drops the calls the bus posted to it, which refer to that
        // connection (deleted after the disconnection, it crashed now and
        // then).
        QDBusConnection(QStringLiteral("portal")).unregisterObject(kPortalPath, QDBusConnection::UnregisterTree);
        QCoreApplication::processEvents();
        portal.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
    }

    CPrivateSessionBus bus;
    std::unique_ptr<StandInPortal> portal;
};

} // namespace

TEST_F(PortalHotKeyServiceTest, TheHotKeyIsBoundAndItsPressesReachTheProgram)
{
    StartPortal();
    CPortalHotKeyService service(Connect(QStringLiteral("program")));
    std::vector<int> pressed;
    service.SetHandler([&](int id) { pressed.push_back(id); });
    EXPECT_TRUE(service.RegisterHotKey(1, MOD_CONTROL | MOD_SHIFT, 'T'));

    ASSERT_TRUE(QTest::qWaitFor([&] { return service.Path(1) == EHotKeyPath::portal; }, 10000));
    EXPECT_TRUE(service.ReachesNativeWaylandWindows());
    ASSERT_EQ(portal->bindings.size(), 1u);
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
    explicit PressedByTest(bool reaches, EHotKeyPath path = EHotKeyPath::none) : m_bReaches(reaches), m_path(path) {}
    bool RegisterHotKey(int id, unsigned, unsigned) override
    {
        registered.push_back(id);
        held.insert(id);
        return m_bReaches;
    }
    void UnregisterHotKey(int id) override { held.erase(id); }
    bool ReachesNativeWaylandWindows() const override { return m_bReaches; }
    EHotKeyPath Path(int id) const override { return held.count(id) != 0 ? m_path : EHotKeyPath::none; }
    void Press(int id) const { Notify(id); }
    std::vector<int> registered;
    std::set<int> held;

private:
    bool m_bReaches;
    EHotKeyPath m_path;
};

} // namespace

TEST_F(PortalHotKeyServiceTest, WhatThePortalLeavesOutOfItsAnswerGoesToTheFallback)
{
    StartPortal();
    portal->bindsNothing = true;
    auto kde = std::make_unique<PressedByTest>(true, EHotKeyPath::kglobalaccel);
    PressedByTest& fallback = *kde;
    CPortalHotKeyService service(Connect(QStringLiteral("program")), std::move(kde));
    std::vector<int> pressed;
    service.SetHandler([&](int id) { pressed.push_back(id); });
    EXPECT_EQ(service.Path(1), EHotKeyPath::none);
    EXPECT_TRUE(service.RegisterHotKey(1, MOD_CONTROL | MOD_SHIFT, 'T'));

    // The portal said yes to nothing: the shortcut is not the portal's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fallback.held.count(1) != 0; }, 10000));
    EXPECT_EQ(portal->bindings.size(), 1u);
    EXPECT_EQ(service.Path(1), EHotKeyPath::kglobalaccel);
    EXPECT_TRUE(service.ReachesNativeWaylandWindows());
    portal->Press(portal->bindings[0].session, portal->bindings[0].id);
    fallback.Press(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pressed.empty(); }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(pressed, std::vector<int>{1});

    service.UnregisterHotKey(1);
    EXPECT_EQ(fallback.held.count(1), 0u);
    EXPECT_EQ(service.Path(1), EHotKeyPath::none);
}

TEST_F(PortalHotKeyServiceTest, WithoutAPortalTheFallbackTakesTheHotKeys)
{
    auto kde = std::make_unique<PressedByTest>(true, EHotKeyPath::kglobalaccel);
    PressedByTest& fallback = *kde;
    CPortalHotKeyService service(Connect(QStringLiteral("program")), std::move(kde));
    service.RegisterHotKey(1, MOD_CONTROL | MOD_SHIFT, 'T');
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.Path(1) == EHotKeyPath::kglobalaccel; }, 10000));
    // Once the portal is known to be missing, a change goes there at once.
    EXPECT_TRUE(service.RegisterHotKey(2, MOD_ALT, VK_F1));
    EXPECT_EQ(service.Path(2), EHotKeyPath::kglobalaccel);
    EXPECT_EQ(fallback.registered, (std::vector<int>{1, 2}));
}

TEST(CombinedHotKeyServiceTest, BothServicesHoldTheHotKeyAndOnePressIsDeliveredOnce)
{
    auto x11 = std::make_unique<PressedByTest>(false, EHotKeyPath::x11Grab);
    auto portal = std::make_unique<PressedByTest>(true, EHotKeyPath::portal);
    PressedByTest& first = *x11;
    PressedByTest& second = *portal;
    CCombinedHotKeyService combined(std::move(x11), std::move(portal));
    std::vector<int> pressed;
    combined.SetHandler([&](int id) { pressed.push_back(id); });

    EXPECT_TRUE(combined.RegisterHotKey(3, MOD_CONTROL, 'T'));
    EXPECT_EQ(first.registered, std::vector<int>{3});
    EXPECT_EQ(second.registered, std::vector<int>{3});
    EXPECT_TRUE(combined.ReachesNativeWaylandWindows());
    // The path that reaches more windows is told.
    EXPECT_EQ(combined.Path(3), EHotKeyPath::portal);
    second.UnregisterHotKey(3);
    EXPECT_EQ(combined.Path(3), EHotKeyPath::x11Grab);

    // Both heard the same press.
    first.Press(3);
    second.Press(3);
    EXPECT_EQ(pressed, std::vector<int>{3});
}
