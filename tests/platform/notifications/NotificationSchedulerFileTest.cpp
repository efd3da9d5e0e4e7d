#include "platform/notifications/NotificationSchedulerFile.h"

#include "platform/testing/FakeNotifications.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

using talvorn::testing::waitUntil;

const QDateTime start = QDateTime(QDate(2026, 5, 4), QTime(10, 0), QTimeZone::utc());

QStringList postedTitles(const FakeNotifications& notifications) {
    QStringList titles;
    for (const NotificationRequest& request : notifications.posted())
        titles.append(request.title);
    return titles;
}

TEST(NotificationSchedulerFileTest, RequestsAreReplacedByIdentifierAndOutliveTheProcess) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("state/reminders.json"));
    FakeNotifications notifications;
    QDateTime clock = start;
    {
        NotificationSchedulerFile scheduler(path, notifications, [&] { return clock; });
        scheduler.add({"a", "first", "body", start.addSecs(3600)});
        scheduler.add({"b", "second", "", start.addSecs(60)});
        scheduler.add({"a", "first again", "body", start.addSecs(7200)});
        ASSERT_EQ(scheduler.pending().size(), 2);
        EXPECT_EQ(scheduler.pending()[0].identifier, "b");
        EXPECT_EQ(scheduler.pending()[1].title, "first again");
        scheduler.add({"c", "third", "", start.addSecs(90)});
        scheduler.remove({"c", "nothing"});
        EXPECT_EQ(scheduler.pending().size(), 2) << "removal is done when it returns";
    }
    NotificationSchedulerFile reopened(path, notifications, [&] { return clock; });
    ASSERT_EQ(reopened.pending().size(), 2);
    EXPECT_EQ(reopened.pending()[0], (ScheduledNotification{"b", "second", "", start.addSecs(60)}));
    EXPECT_TRUE(notifications.posted().isEmpty());
}

TEST(NotificationSchedulerFileTest, OneDueWhileNothingRanShowsOnceAtTheNextStart) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("reminders.json"));
    FakeNotifications notifications;
    QDateTime clock = start;
    {
        NotificationSchedulerFile scheduler(path, notifications, [&] { return clock; });
        scheduler.add({"due", "Missed", "Due now", start.addSecs(600)});
        scheduler.add({"later", "Later", "", start.addSecs(86400)});
    }
    clock = start.addSecs(3600);
    {
        NotificationSchedulerFile scheduler(path, notifications, [&] { return clock; });
        EXPECT_EQ(postedTitles(notifications), QStringList{"Missed"});
        EXPECT_EQ(notifications.posted().first().identifier, "due");
        EXPECT_EQ(notifications.posted().first().body, "Due now");
        EXPECT_EQ(scheduler.pending().size(), 1);
    }
    NotificationSchedulerFile third(path, notifications, [&] { return clock; });
    EXPECT_EQ(postedTitles(notifications), QStringList{"Missed"}) << "shown once, not at every start";
}

TEST(NotificationSchedulerFileTest, TheTimerShowsARequestWhenItsMomentComes) {
    QTemporaryDir folder;
    FakeNotifications notifications;
    NotificationSchedulerFile scheduler(folder.filePath(QStringLiteral("r.json")), notifications);
    scheduler.add({"soon", "Soon", "", QDateTime::currentDateTimeUtc().addMSecs(300)});
    scheduler.add({"never", "Next year", "", QDateTime::currentDateTimeUtc().addDays(365)});
    EXPECT_TRUE(notifications.posted().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !notifications.posted().isEmpty(); }, 5000))
        << "waited for the timerfd to show the request due in 0.3 s";
    EXPECT_EQ(postedTitles(notifications), QStringList{"Soon"});
    EXPECT_EQ(scheduler.pending().size(), 1);
}

TEST(NotificationSchedulerFileTest, WakingFromSleepPastAMomentShowsItAtOnce) {
    testing::PrivateSessionBus bus;
    if (bus.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start; scripts/install-deps installs it.");
    QTemporaryDir folder;
    FakeNotifications notifications;
    QDateTime clock = start;
    NotificationSchedulerFile scheduler(folder.filePath(QStringLiteral("r.json")), notifications, [&] { return clock; },
                                        bus.address);
    scheduler.add({"morning", "Morning", "", start.addSecs(3600)});
    clock = start.addSecs(7200); // the machine slept through the moment

    QDBusConnection login = QDBusConnection::connectToBus(bus.address, QStringLiteral("fake-logind"));
    ASSERT_TRUE(login.isConnected());
    QDBusMessage sleeping = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
        QStringLiteral("PrepareForSleep"));
    sleeping << false;
    // The scheduler's match rule may reach the daemon a moment after it was asked for: send until heard.
    const bool heard = waitUntil([&] {
        login.send(sleeping);
        return !notifications.posted().isEmpty();
    }, 5000);
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
    ASSERT_TRUE(heard) << "waited for the wake-up to show the request";
    EXPECT_EQ(postedTitles(notifications), QStringList{"Morning"});
    EXPECT_TRUE(scheduler.pending().isEmpty());
}

} // namespace
} // namespace talvorn::platform
