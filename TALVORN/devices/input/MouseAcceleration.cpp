#include "TALVORN/devices/input/MouseAcceleration.h"

#include "platform/defaults/Defaults.h"
#include "platform/input/PointerDevices.h"

#include <QLoggingCategory>
#include <QVariantMap>

namespace talvorn {

namespace {

Q_LOGGING_CATEGORY(accelerationLog, "talvorn.input.acceleration")

// The profile flag that stands for flat: {adaptive, flat, custom…}.
constexpr qsizetype flatIndex = 1;

std::optional<QList<quint8>> flagsOf(const QVariant& value) {
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QList<quint8> flags;
    for (const QVariant& item : value.toList()) {
        if (item.typeId() != QMetaType::LongLong || item.toLongLong() < 0 || item.toLongLong() > 1)
            return std::nullopt;
        flags.append(quint8(item.toLongLong()));
    }
    if (flags.size() <= flatIndex)
        return std::nullopt;
    return flags;
}

QVariant valueOf(const QList<quint8>& flags) {
    QVariantList list;
    for (quint8 flag : flags)
        list.append(qint64(flag));
    return list;
}

QVariantMap savedOriginals(const platform::Defaults& defaults) {
    const std::optional<QVariant> stored = defaults.value(QString::fromLatin1(MouseAcceleration::originalKey));
    if (!stored || stored->typeId() != QMetaType::QVariantMap)
        return {};
    return stored->toMap();
}

} // namespace

QList<quint8> MouseAcceleration::flatProfile(qsizetype count) {
    QList<quint8> flags(count, 0);
    if (count > flatIndex)
        flags[flatIndex] = 1;
    return flags;
}

void MouseAcceleration::apply(platform::PointerDevices& devices, platform::Defaults& defaults) {
    const auto list = devices.devices();
    if (!list) {
        qCInfo(accelerationLog) << "No devices to change:" << list.error().message;
        return;
    }
    const QString applied = QString::fromLatin1(appliedKey);
    const QString original = QString::fromLatin1(originalKey);
    const bool wasApplied = defaults.boolean(applied).value_or(false);
    QVariantMap originals = wasApplied ? savedOriginals(defaults) : QVariantMap();

    struct Change {
        qint32 device;
        QList<quint8> flat;
    };
    QList<Change> changes;
    for (const platform::PointerDevice& device : *list) {
        const auto profile = devices.accelerationProfile(device.id);
        if (!profile || !*profile || (*profile)->size() <= flatIndex)
            continue;
        const QList<quint8> flat = flatProfile((*profile)->size());
        if (**profile == flat)
            continue;
        // A device that came later (or was missed) gets its own value saved before it changes; a value
        // saved earlier is the user's and stays.
        if (!originals.contains(device.name))
            originals.insert(device.name, valueOf(**profile));
        changes.append({device.id, flat});
    }
    if (changes.isEmpty())
        return;
    defaults.setValue(original, originals);
    defaults.setValue(applied, true);
    for (const Change& change : changes) {
        if (const auto written = devices.setAccelerationProfile(change.device, change.flat); !written)
            qCInfo(accelerationLog) << "Acceleration not turned off:" << written.error().message;
    }
}

void MouseAcceleration::restoreOriginal(platform::PointerDevices& devices, platform::Defaults& defaults) {
    const QString applied = QString::fromLatin1(appliedKey);
    const QString original = QString::fromLatin1(originalKey);
    if (!defaults.boolean(applied).value_or(false))
        return;
    QVariantMap originals = savedOriginals(defaults);
    if (!originals.isEmpty()) {
        const auto list = devices.devices();
        if (!list) {
            qCInfo(accelerationLog) << "Acceleration not restored:" << list.error().message;
            return;
        }
        for (auto it = originals.begin(); it != originals.end();) {
            const std::optional<QList<quint8>> flags = flagsOf(it.value());
            if (!flags) {
                // Not a value this program wrote: nothing sound to put back, and nothing to retry.
                it = originals.erase(it);
                continue;
            }
            bool present = false;
            bool restored = true;
            for (const platform::PointerDevice& device : *list) {
                if (device.name != it.key())
                    continue;
                present = true;
                if (const auto written = devices.setAccelerationProfile(device.id, *flags); !written) {
                    restored = false;
                    qCInfo(accelerationLog) << "Acceleration not restored:" << written.error().message;
                }
            }
            if (present && restored)
                it = originals.erase(it);
            else
                ++it;
        }
    }
    if (originals.isEmpty()) {
        defaults.remove(original);
        defaults.remove(applied);
    } else {
        defaults.setValue(original, originals);
    }
}

} // namespace talvorn
