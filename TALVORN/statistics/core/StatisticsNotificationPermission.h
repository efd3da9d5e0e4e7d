#pragma once

namespace talvorn {

// The last known state of the permission to show desktop notifications. The desktop's notification
// service has no permission model: a service that answers counts as `allowed`.
enum class StatisticsNotificationPermission { unchecked, notDetermined, allowed, denied };

} // namespace talvorn
