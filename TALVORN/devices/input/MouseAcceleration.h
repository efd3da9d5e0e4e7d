#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace talvorn {

namespace platform {
class Defaults;
class PointerDevices;
} // namespace platform

// Turns pointer acceleration off (the flat profile) on every mouse and touchpad, and later puts back
// what each device had. The value each device had is saved, by device name, before the first change,
// and never overwritten while it is kept; restoring writes back only saved values, so a device that
// had none is left as it is. The saved state survives a restart, so the next launch can still restore.
//
// Main thread.
class MouseAcceleration final {
public:
    static constexpr auto appliedKey = "talvorn.input.acceleration.applied";
    // A dictionary: device name → that device's profile flags (integers) before the first change.
    static constexpr auto originalKey = "talvorn.input.acceleration.original";

    MouseAcceleration() = delete;

    // Makes every device that has an acceleration profile flat, saving first the profile of each one
    // that is not flat and has none saved. When no device can be read, or every one is flat already
    // and nothing was applied before, nothing is stored or changed.
    static void apply(platform::PointerDevices& devices, platform::Defaults& defaults);
    // Writes each saved profile back to the devices of that name now present. A saved profile is
    // forgotten once its device took it; the keys go once none is left, so a refused or unplugged
    // device is tried again on the next call.
    static void restoreOriginal(platform::PointerDevices& devices, platform::Defaults& defaults);

    // The flat choice among `count` profile flags.
    static QList<quint8> flatProfile(qsizetype count);
};

} // namespace talvorn
