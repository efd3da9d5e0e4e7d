#pragma once

#include "platform/sensors/HardwareSnapshot.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace talvorn::platform {

// Power in watts of the processor, graphics, neural engine and memory, averaged between two samples of
// a set of energy counters. The counters are reached only through the bindings below. Nothing in the
// application fills them: Linux's energy counters (RAPL's `energy_uj`) are readable by root alone, so the
// reader stays unbound and yields nothing, and the sensor snapshot carries the monitors' readings only.
// A binding hands over opaque samples; their delta is a map holding the channel list under "IOReportChannels".
// Owned by the hardware sampler and used only on its executor.
class EnergyModelReader final {
public:
    static constexpr double minimumInterval = 0.5;
    static constexpr double maximumWatts = 500;

    struct Bindings {
        // A sample of the subscribed channels; nothing when it could not be taken.
        std::function<std::optional<QVariant>(const QVariant& subscription, const QVariantMap& channels)> samples;
        // The difference of two samples.
        std::function<std::optional<QVariantMap>(const QVariant& earlier, const QVariant& later)> delta;
        std::function<QString(const QVariantMap& channel)> group;
        std::function<QString(const QVariantMap& channel)> name;
        std::function<QString(const QVariantMap& channel)> unit;
        std::function<qint64(const QVariantMap& channel, qint32 index)> integer;
        std::optional<QVariant> subscription;
        std::optional<QVariantMap> channels;
    };

    // `uptime`: seconds since boot, on the monotonic clock.
    explicit EnergyModelReader(std::function<double()> uptime, Bindings bindings = {});

    // The readings since the previous sample, each in watts with `capturedAt`; none while any binding is
    // empty, on the first call and within half a second of the previous sample. Never fails.
    QList<SensorReading> sample(const QDateTime& capturedAt);

    bool bound() const;

private:
    struct Last {
        QVariant sample;
        double uptime = 0;
    };

    std::function<double()> m_uptime;
    Bindings m_bindings;
    std::optional<Last> m_last;
};

} // namespace talvorn::platform
