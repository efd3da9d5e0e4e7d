#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace talvorn {

namespace platform {
class PointerDevices;
} // namespace platform

class PeerChangeJournal;

// Turns pointer acceleration off (the flat profile) on every mouse and touchpad, and later puts back
// what each device had. The value each device had is noted in the journal of changes made in peers,
// by device name, before the first change, and never overwritten while it is kept; restoring writes
// back only noted values, so a device that had none is left as it is. The journal outlives a restart,
// so the next launch can still restore (PointerSettingChange does the writing back).
//
// Main thread.
class MouseAcceleration final {
public:
    MouseAcceleration() = delete;

    // Makes every device that has an acceleration profile flat, noting first the profile of each one
    // that is not flat and has none noted; what an earlier run noted becomes this run's. When no
    // device can be read, or every one is flat already and nothing was noted before, nothing changes.
    static void apply(platform::PointerDevices& devices, PeerChangeJournal& journal);
    // Writes each noted profile back to the devices of that name now present. A note is forgotten
    // once its device took it, so a refused or unplugged device is tried again on the next call.
    static void restoreOriginal(platform::PointerDevices& devices, PeerChangeJournal& journal);

    // The flat choice among `count` profile flags.
    static QList<quint8> flatProfile(qsizetype count);
};

} // namespace talvorn
