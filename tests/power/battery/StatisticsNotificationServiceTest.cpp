/*
 * Checks how the statistics notification service turns alert events into platform notifications
 * and how it reports refusals and permission, using a fake platform side. The service answers with
 * futures, so the tests turn the event loop until one is finished before they read its result.
 */
#include "TALVORN/statistics/core/StatisticsNotificationService.h"
#include "platform/testing/FakeNotifications.h"
#include "tests/power/battery/BatteryTestSupport.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(StatisticsNotificationServiceTest, PostsPassiveNotificationsUnderTheNamespacedIdentifier) {
    platform::FakeNotifications notifications;
    StatisticsNotificationService service(QStringLiteral("battery"), notifications);
    // The UUID is fixed so that the identifier can be compared as literal text further down.
    const StatisticsAlertEvent event{QUuid(QStringLiteral("{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}")),
                                     QStringLiteral("battery.low"), QDateTime::currentDateTimeUtc(),
                                     QStringLiteral("Battery Running Low"), QStringLiteral("Battery charge is at or below 20%.")};
    auto delivered = service.deliver(event);
    ASSERT_TRUE(testing::turnUntil([&] { return delivered.isFinished(); }));
    EXPECT_TRUE(delivered.result().has_value());
    // Has to stop the test on failure, because `first()` needs a list that is not empty.
    ASSERT_EQ(notifications.posted().size(), 1);
    const platform::NotificationRequest& posted = notifications.posted().first();
    // The parts are a fixed prefix, the name given to the constructor, and the event's UUID in
    // upper case without braces.
    EXPECT_EQ(posted.identifier, QStringLiteral("talvorn.battery.0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"));
    EXPECT_EQ(posted.title, event.title);
    EXPECT_EQ(posted.body, event.message);
    EXPECT_TRUE(posted.passive);

    // From here on the platform refuses. The future must still finish, with the refusal as an
    // error value.
    notifications.failWith(platform::PlatformError{QStringLiteral("The service refused it.")});
    auto refused = service.deliver(event);
    ASSERT_TRUE(testing::turnUntil([&] { return refused.isFinished(); }));
    EXPECT_FALSE(refused.result().has_value());
}

TEST(StatisticsNotificationServiceTest, PermissionIsAllowedWhenAServiceAnswersElseUnchecked) {
    platform::FakeNotifications notifications;
    StatisticsNotificationService service(QStringLiteral("battery"), notifications);
    // One service object goes through both rounds, so an answer remembered from the first round
    // would fail the second.
    for (const bool answers : {true, false}) {
        notifications.setServiceAnswers(answers);
        auto permission = service.requestPermission(false);
        ASSERT_TRUE(testing::turnUntil([&] { return permission.isFinished(); }));
        // The result is dereferenced in both rounds: a service that does not answer still gives a
        // value, `unchecked`, and not an error.
        EXPECT_EQ(*permission.result(), answers ? StatisticsNotificationPermission::allowed
                                                : StatisticsNotificationPermission::unchecked);
    }
}

} // namespace
} // namespace talvorn
