#pragma once

#include "TALVORN/vocabulary/StatisticsAlertEvent.h"
#include "TALVORN/vocabulary/StatisticsNotificationError.h"
#include "TALVORN/vocabulary/StatisticsNotificationPermission.h"

#include <QFuture>
#include <expected>

namespace talvorn {

// Posts alert events as desktop notifications. Main thread; both operations finish later, on the main
// thread, and never wait on the bus.
class StatisticsNotificationDelivering {
public:
    virtual ~StatisticsNotificationDelivering() = default;

    // Reads the permission; `request` would first ask for it where the desktop has such a step.
    virtual QFuture<std::expected<StatisticsNotificationPermission, StatisticsNotificationError>>
    requestPermission(bool request) = 0;
    // Posts the event; succeeds without posting when notifications are not allowed.
    virtual QFuture<std::expected<void, StatisticsNotificationError>> deliver(const StatisticsAlertEvent& event) = 0;
};

} // namespace talvorn
