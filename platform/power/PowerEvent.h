#pragma once

namespace talvorn::platform {

// What the power events facility reports.
enum class PowerEvent {
    // The power source (adapter, battery level) or the thermal state changed.
    conditionsChanged,
    // The wall clock was set.
    clockChanged,
    // The system is about to sleep; handled before the facility lets it go on.
    sleep,
    // The system has woken.
    wake,
    // The application is about to quit.
    quit,
};

} // namespace talvorn::platform
