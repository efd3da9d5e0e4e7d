/*
 * Checks that the caret locator finds the accessibility bus without blocking its caller, and that
 * it stays quiet when no launcher answers. Each test starts a private bus and hands its address to
 * the locator. In the first, a fake launcher on that bus replies late with the same address, and
 * the event loop carries both the question and the reply. The second registers no launcher and
 * measures the locator's whole life.
 */
#include "platform/input/CaretLocatorAtspi.h"

#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

// The accessibility bus's launcher, answering where the bus is only after a while, as a busy session
// does. Its answer is the test's own bus, which the locator can join like the real one.
class SlowAccessibilityBus final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Bus")
public:
    // Takes the name of a Qt D-Bus connection, used later to find the connection for the reply,
    // and the address to answer with.
    SlowAccessibilityBus(QString connection, QString address)
        : m_connection(std::move(connection))
        , m_address(std::move(address)) {}
    int calls = 0;

public slots:
    QString GetAddress(const QDBusMessage& message) {
        ++calls;
        // With a delayed reply Qt does not send the slot's return value, so the empty string below
        // never reaches the caller.
        message.setDelayedReply(true);
        // The message is copied into the closure because the reply is made after this slot has
        // returned. Having this object as context cancels the timer if the launcher is destroyed
        // first.
        QTimer::singleShot(400, this, [this, message] {
            QDBusConnection(m_connection).send(message.createReply(m_address));
        });
        return {};
    }

private:
    QString m_connection;
    QString m_address;
};

TEST(CaretLocatorAtspiTest, ASlowAccessibilityBusIsJoinedWithoutHoldingUpTheMainThread) {
    testing::PrivateSessionBus bus;
    if (bus.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start; scripts/install-deps installs it.");
    const QString name = QStringLiteral("fake-a11y-launcher");
    SlowAccessibilityBus launcher(name, bus.address);
    {
        QDBusConnection connection = QDBusConnection::connectToBus(bus.address, name);
        // The object is registered before the service name, so nobody who sees the name finds the
        // path empty.
        ASSERT_TRUE(connection.registerObject(QStringLiteral("/org/a11y/bus"), &launcher, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(connection.registerService(QStringLiteral("org.a11y.Bus")));
    }
    {
        QElapsedTimer held;
        held.start();
        CaretLocatorAtspi locator(bus.address);
        QCoreApplication::processEvents();
        // The launcher lives on this same thread, so a constructor waiting for the answer would
        // keep it from being sent; 200 ms lies well below the 400 ms delay.
        EXPECT_LT(held.elapsed(), 200) << "the launcher takes 400 ms to answer";
        EXPECT_FALSE(locator.isListening());

        // Waiting here runs the event loop, which lets the launcher's timer fire and the locator
        // take the address.
        EXPECT_TRUE(QTest::qWaitFor([&] { return locator.isListening(); }, 5000));
        EXPECT_EQ(launcher.calls, 1);
        EXPECT_EQ(locator.focusedCaretBounds(), std::nullopt) << "nothing has the focus yet";
    }
    // Qt keeps connections by name for the whole process, so this one is removed once the locator
    // is gone.
    QDBusConnection::disconnectFromBus(name);
}

TEST(CaretLocatorAtspiTest, WithoutAnAccessibilityBusItNeverListensAndGoesAtOnce) {
    testing::PrivateSessionBus bus;
    if (bus.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start; scripts/install-deps installs it.");
    QElapsedTimer lived;
    lived.start();
    {
        CaretLocatorAtspi locator(bus.address);
        QTest::qWait(100);
        EXPECT_FALSE(locator.isListening());
        EXPECT_EQ(locator.focusedCaretBounds(), std::nullopt);
    }
    // Read after the inner scope closes, so the time includes the locator's destructor as well as
    // the 100 ms wait.
    EXPECT_LT(lived.elapsed(), 1500);
}

} // namespace
} // namespace talvorn::platform

#include "CaretLocatorAtspiTest.moc"
