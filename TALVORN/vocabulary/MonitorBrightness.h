#pragma once

#include <QString>
#include <optional>

namespace talvorn {

// An external monitor's brightness as a tool other than the displays steps it: which monitor it is,
// and its brightness read and written. The displays' monitors over DDC/CI implement it and the shell
// hands them to the tools that step brightness, so they need nothing else of the displays. A read or a
// write blocks on the monitor's bus for its whole exchange: never on the main thread; any thread.
class MonitorBrightness {
public:
    // The monitor's own value and the most it takes.
    struct Level {
        int value = 0;
        int maximum = 0;
        friend bool operator==(const Level&, const Level&) = default;
    };

    virtual ~MonitorBrightness() = default;

    // The monitor's connector on its card ("card0-DP-1").
    virtual const QString& id() const = 0;
    // Its name from its EDID, else by its position ("External display 2").
    virtual const QString& name() const = 0;
    // None when the monitor did not answer well. Nothing is retried.
    virtual std::optional<Level> brightness() = 0;
    // True when the monitor took the value.
    virtual bool setBrightness(int value) = 0;
};

} // namespace talvorn
