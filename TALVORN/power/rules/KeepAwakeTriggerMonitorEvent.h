#pragma once

namespace talvorn {

// What the rule trigger monitor reports.
enum class KeepAwakeTriggerMonitorEvent {
    // Something a trigger reads may have changed: an application launched, quit or came forward, the
    // displays changed, a volume was mounted or unmounted, or a new system sample arrived.
    changed,
    // The system time zone changed.
    timeZoneChanged,
};

} // namespace talvorn
