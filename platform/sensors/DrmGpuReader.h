#pragma once

#include "platform/sensors/HardwareSnapshot.h"

#include <QList>
#include <QString>
#include <atomic>

namespace talvorn::platform {

// The graphics processors under `<root>/sys/class/drm/card<N>`. A PCI card's id packs its slot as
// domain<<32 | bus<<16 | device<<8 | function, stable across boots unlike the card number; a card without
// a PCI slot gets a 64-bit hash of its device path. A card whose device is runtime-suspended is reported
// powered off and nothing else of it is opened, so reading never wakes a sleeping discrete card. Fields
// come from amdgpu (busy percent, VRAM, its hwmon temperature and clock) and i915/xe (actual frequency);
// other drivers give the name alone. At most 32 cards, sorted by id. One thread at a time.
class DrmGpuReader final {
public:
    struct KnownName {
        quint64 id = 0;
        QString name;
    };
    static constexpr int maximumCards = 32;

    explicit DrmGpuReader(QString root = QStringLiteral("/"));

    // `names`: the system information's names for the processors it knows, by id.
    GPUSnapshot read(const QList<KnownName>& names, const std::atomic_bool* cancelled = nullptr) const;

    // The id of the card whose device folder is `devicePath`.
    static quint64 identifier(const QString& devicePath);

private:
    QString m_root;
};

} // namespace talvorn::platform
