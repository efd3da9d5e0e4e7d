#pragma once

namespace talvorn {

// The last known state of the permission to show desktop notifications. The desktop's notification
// service has no permission model: a service that answers counts as `allowed`. The statistics and
// battery alerts and the task notifications all show it in these terms, so it lives below the tools.
enum class StatisticsNotificationPermission { unchecked, notDetermined, allowed, denied };

} // namespace talvorn
