#pragma once

#include "platform/sensors/HardwareSnapshot.h"

#include <QSet>
#include <QString>
#include <atomic>
#include <limits>
#include <vector>

namespace talvorn::platform {

// The temperature, power, voltage and current sensors and the fans of the kernel's hardware monitors
// under `<root>/sys/class/hwmon`. A chip is known by the real path of its device (hwmonN numbers change
// between boots); each sensor gets the shared four-character id of its chip and label. What the chips
// offer (the metadata) is found again every 300 seconds of uptime, on a forced read, or when the uptime
// went back; an attribute whose read failed is skipped until then. Values beyond fixed ranges per unit
// are left out, never clamped. "drivetemp" is never read here: asking it can spin up a sleeping disk, so
// the drive health reader reads it, only as often as it reads the drive's health and only when asked to.
// Used on one thread at a time (the statistics sampler's executor).
class HwmonSensorReader final {
public:
    static constexpr double metadataLifetime = 300;
    static constexpr int maximumReadings = 160;
    static constexpr int maximumFans = 16;

    explicit HwmonSensorReader(QString root = QStringLiteral("/"));

    SensorSnapshot read(bool refreshMetadata, double uptime, const std::atomic_bool* cancelled = nullptr);

    // Whether the metadata was found afresh by the last read (for tests and benchmarks).
    int metadataBuilds() const { return m_metadataBuilds; }

    // Whether a value in `unit` is plausible.
    static bool plausible(SensorUnit unit, double value);

private:
    struct Sensor {
        QString id;
        QString name;
        SensorUnit unit;
        QString path;
        double scale;
    };
    struct Fan {
        QString input, minimum, maximum, target, enable;
    };

    void rebuild();

    QString m_root;
    bool m_hasClass = false;
    std::vector<Sensor> m_sensors;
    std::vector<Fan> m_fans;
    QSet<QString> m_missing;
    double m_metadataUptime = -std::numeric_limits<double>::infinity();
    int m_metadataBuilds = 0;
};

} // namespace talvorn::platform
