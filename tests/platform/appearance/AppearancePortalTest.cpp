/*
 * Runs AppearancePortal against an imitation of the desktop portal's Settings object on the
 * session bus. The fixture exports that object under a unique service name and each fixture test
 * points the portal at it. Values reach the portal as replies to ReadOne or Read, and later as
 * SettingChanged signals. Both arrive through the event loop, so the tests wait up to 3 seconds
 * for a state instead of looking at once. Starting values are filled in before the portal is made,
 * since it reads them at its start.
 */
#include "platform/appearance/AppearancePortal.h"

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusVariant>
#include <QMap>
#include <QObject>
#include <QTest>

using talvorn::platform::AppearancePortal;
using talvorn::platform::AppearanceState;
using talvorn::platform::ColorScheme;

namespace {

// A desktop portal's Settings object, exported on the session bus under a name of the test's own.
class FakePortalSettings final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // A key missing from this map is answered with a NotFound error, not with 0, so a test can
    // tell an absent setting from one without a preference.
    QMap<QString, quint32> values;
    bool hasReadOne = true;

    void change(const QString& key, quint32 value) {
        // Stored before the signal goes out, so a read made in answer to the signal finds the new
        // value.
        values.insert(key, value);
        emit SettingChanged(QStringLiteral("org.freedesktop.appearance"), key, QDBusVariant(value));
    }

public Q_SLOTS:
    QDBusVariant ReadOne(const QString& settingNamespace, const QString& key) {
        if (!hasReadOne) {
            // Once an error reply is sent, Qt D-Bus ignores the slot's return value, so the empty
            // variant below never reaches the caller.
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method"));
            return {};
        }
        return lookUp(settingNamespace, key);
    }
    QDBusVariant Read(const QString& settingNamespace, const QString& key) {
        // The older method wraps the value in a second variant.
        const QDBusVariant inner = lookUp(settingNamespace, key);
        // A stored 1 is sent as a variant holding a variant holding 1. If the lookup failed, its
        // error has already been sent and this value is ignored.
        return QDBusVariant(QVariant::fromValue(inner));
    }

Q_SIGNALS:
    void SettingChanged(const QString& settingNamespace, const QString& key, const QDBusVariant& value);

private:
    QDBusVariant lookUp(const QString& settingNamespace, const QString& key) {
        if (settingNamespace != QStringLiteral("org.freedesktop.appearance") || !values.contains(key)) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Not found"));
            return {};
        }
        return QDBusVariant(values.value(key));
    }
};

class AppearancePortalTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected())
            TALVORN_SKIP_UNLESS_REQUIRED("No session bus (DBUS_SESSION_BUS_ADDRESS unset); `make test` starts one.");
        // The counter separates the tests of one process and the process id separates processes
        // sharing a bus: the second test of process 4242 gets the ending Portal4242_2.
        static int counter = 0;
        ++counter;
        m_service = QStringLiteral("org.talvorn.test.Portal%1_%2")
                        .arg(QCoreApplication::applicationPid())
                        .arg(counter);
        // The portal answers from a connection of its own, as the real one is another process.
        m_connectionName = QStringLiteral("fake-portal-%1").arg(counter);
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName);
        ASSERT_TRUE(bus.isConnected());
        // Exporting the signals is what carries SettingChanged onto the bus; with the slots alone,
        // change() would go unheard by the portal.
        ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &m_portal,
                                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        // The name is taken last, so whoever finds it also finds the object behind it.
        ASSERT_TRUE(bus.registerService(m_service));
    }
    void TearDown() override {
        // TearDown runs even when SetUp skipped the test, and then there is no connection to
        // close.
        if (m_connectionName.isEmpty())
            return;
        QDBusConnection bus(m_connectionName);
        bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        bus.unregisterService(m_service);
        QDBusConnection::disconnectFromBus(m_connectionName);
    }

    FakePortalSettings m_portal;
    QString m_service;
    QString m_connectionName;
};

} // namespace

TEST_F(AppearancePortalTest, ReadsTheSchemeContrastAndMotionAtStart) {
    m_portal.values = {{QStringLiteral("color-scheme"), 1},
                       {QStringLiteral("contrast"), 1},
                       {QStringLiteral("reduced-motion"), 1}};
    AppearancePortal portal(m_service);
    QObject context;
    int changes = 0;
    portal.onChanged(&context, [&](const AppearanceState&) { ++changes; });

    ASSERT_TRUE(QTest::qWaitFor([&] { return portal.current().reduceMotion; }, 3000));
    EXPECT_EQ(portal.current().colorScheme, ColorScheme::dark);
    EXPECT_TRUE(portal.current().increasedContrast);
    // The fake offers no value for transparency, so it stays at its default.
    EXPECT_FALSE(portal.current().reduceTransparency);
    EXPECT_TRUE(portal.hasAnswered());
    // Three values were read, but they may be reported together or one by one, so only a lower
    // bound holds.
    EXPECT_GE(changes, 1);
}

TEST_F(AppearancePortalTest, FallsBackToTheOlderReadAndItsDoubleVariant) {
    // ReadOne now fails with UnknownMethod, so dark can only come from Read with both variants
    // unwrapped.
    m_portal.hasReadOne = false;
    m_portal.values = {{QStringLiteral("color-scheme"), 1}};
    AppearancePortal portal(m_service);
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal.current().colorScheme == ColorScheme::dark; }, 3000));
    EXPECT_FALSE(portal.current().increasedContrast); // "contrast" absent: stays standard
}

TEST_F(AppearancePortalTest, FollowsChangesAndTreatsNoPreferenceAsLight) {
    m_portal.values = {{QStringLiteral("color-scheme"), 1}};
    AppearancePortal portal(m_service);
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal.current().colorScheme == ColorScheme::dark; }, 3000));

    QObject context;
    std::vector<AppearanceState> heard;
    // Added after the starting value has arrived, so that dark reading does not end up in the list
    // and satisfy the wait below.
    portal.onChanged(&context, [&](const AppearanceState& state) { heard.push_back(state); });
    m_portal.change(QStringLiteral("color-scheme"), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.empty(); }, 3000));
    EXPECT_EQ(heard.back().colorScheme, ColorScheme::light);

    m_portal.change(QStringLiteral("contrast"), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal.current().increasedContrast; }, 3000));
}

TEST(AppearancePortalWithoutPortalTest, KeepsTheFixedDefaultsWhenNoPortalAnswers) {
    AppearancePortal portal(QStringLiteral("org.talvorn.test.NobodyOwnsThisName"));
    // Gives an error reply time to arrive and be handled; such an error must not count as an
    // answer.
    QTest::qWait(300);
    EXPECT_FALSE(portal.hasAnswered());
    EXPECT_EQ(portal.current(), AppearanceState{});
}

#include "AppearancePortalTest.moc"
