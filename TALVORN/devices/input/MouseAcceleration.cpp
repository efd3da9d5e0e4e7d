#include "TALVORN/devices/input/MouseAcceleration.h"

#include "TALVORN/devices/input/PointerSettingChange.h"
#include "TALVORN/vocabulary/peerchanges/PeerChangeJournal.h"
#include "platform/input/PointerDevices.h"

#include <QLoggingCategory>

namespace talvorn {

namespace {

Q_LOGGING_CATEGORY(accelerationLog, "talvorn.input.acceleration")

// The profile flag that stands for flat: {adaptive, flat, custom…}.
constexpr qsizetype flatIndex = 1;

} // namespace

QList<quint8> MouseAcceleration::flatProfile(qsizetype count) {
    QList<quint8> flags(count, 0);
    if (count > flatIndex)
        flags[flatIndex] = 1;
    return flags;
}

void MouseAcceleration::apply(platform::PointerDevices& devices, PeerChangeJournal& journal) {
    const auto list = devices.devices();
    if (!list) {
        qCInfo(accelerationLog) << "No devices to change:" << list.error().message;
        return;
    }
    const QString kind = PointerSettingChange::accelerationKind;
    for (const platform::PointerDevice& device : *list) {
        const auto profile = devices.accelerationProfile(device.id);
        if (!profile || !*profile || (*profile)->size() <= flatIndex)
            continue;
        const QList<quint8> flat = flatProfile((*profile)->size());
        const std::optional<PeerChange> noted = journal.entry(kind, device.name);
        // What an earlier run noted is this run's now (the value before it stays); a value noted
        // earlier in this run is the user's and stays; a flat device with no note needs none.
        std::optional<PeerChange> note;
        if (noted && journal.isLeftover(kind, device.name))
            note = noted;
        else if (!noted && **profile != flat)
            note = PointerSettingChange::change(PointerSettingChange::Setting::acceleration, device.name, **profile, flat);
        if (note) {
            if (const auto kept = journal.record(*note); !kept) {
                qCInfo(accelerationLog) << "Acceleration not turned off:" << kept.error().message;
                continue;
            }
        }
        if (**profile == flat)
            continue;
        if (const auto written = devices.setAccelerationProfile(device.id, flat); !written)
            qCInfo(accelerationLog) << "Acceleration not turned off:" << written.error().message;
        else
            journal.setState(kind, device.name, PeerChange::State::applied);
    }
}

void MouseAcceleration::restoreOriginal(platform::PointerDevices& devices, PeerChangeJournal& journal) {
    PointerSettingChange change(PointerSettingChange::Setting::acceleration, devices);
    putBackPointerSetting(journal, change);
}

} // namespace talvorn
