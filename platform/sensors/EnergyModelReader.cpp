/*
 * Turns two successive samples of energy counters into average watts per key. A call to sample()
 * takes a new sample, has the bindings subtract the stored one, sums the accepted channels in
 * joules and divides by the seconds between the two. The new sample then becomes the baseline for
 * the next call, so each result depends on the call before it.
 */
#include "platform/sensors/EnergyModelReader.h"

#include <cmath>
#include <map>

namespace talvorn::platform {

namespace {

// Several channels can share a key: all names ending in "CPU Energy" add up under "CPU", while
// "GPU Energy" must match exactly. Other names give nothing and their channels are skipped.
std::optional<QString> keyOf(const QString& name) {
    if (name == QLatin1String("GPU Energy"))
        return QStringLiteral("GPU");
    if (name.endsWith(QLatin1String("CPU Energy")))
        return QStringLiteral("CPU");
    if (name.startsWith(QLatin1String("ANE")))
        return QStringLiteral("ANE");
    if (name.startsWith(QLatin1String("DRAM")))
        return QStringLiteral("DRAM");
    return std::nullopt;
}

std::optional<double> joulesPerUnit(const QString& unit) {
    if (unit == QLatin1String("mJ"))
        return 0.001;
    if (unit == QLatin1String("uJ") || unit == QStringLiteral("\u00b5J"))
        return 0.000001;
    if (unit == QLatin1String("nJ"))
        return 0.000000001;
    return std::nullopt;
}

QString displayName(const QString& key) {
    if (key == QLatin1String("ANE"))
        return QStringLiteral("Neural Engine");
    if (key == QLatin1String("DRAM"))
        return QStringLiteral("Memory");
    return key;
}

} // namespace

EnergyModelReader::EnergyModelReader(std::function<double()> uptime, Bindings bindings)
    : m_uptime(std::move(uptime)), m_bindings(std::move(bindings)) {}

// Must hold before sample() goes on, since that calls the bindings and dereferences both optionals
// unchecked.
bool EnergyModelReader::bound() const {
    return m_bindings.samples && m_bindings.delta && m_bindings.group && m_bindings.name && m_bindings.unit && m_bindings.integer &&
           m_bindings.subscription && m_bindings.channels;
}

QList<SensorReading> EnergyModelReader::sample(const QDateTime& capturedAt) {
    if (!bound())
        return {};
    std::optional<QVariant> current = m_bindings.samples(*m_bindings.subscription, *m_bindings.channels);
    // A failed sample leaves the old baseline, so the next good one averages over the longer gap.
    if (!current)
        return {};
    const double now = m_uptime();
    // Also true when the uptime went backwards. The baseline restarts here, and past this point
    // the elapsed time is at least 0.5 s, so the division below is never by zero.
    if (!m_last || now - m_last->uptime < minimumInterval) {
        m_last = Last{std::move(*current), now};
        return {};
    }

    const std::optional<QVariantMap> delta = m_bindings.delta(m_last->sample, *current);
    const double elapsed = now - m_last->uptime;
    // Must follow the delta, which still needs the old sample and the current one before it is
    // moved away. Replacing it even when the delta failed confines the loss to this interval.
    m_last = Last{std::move(*current), now};
    if (!delta)
        return {};
    const auto list = delta->constFind(QStringLiteral("IOReportChannels"));
    if (list == delta->constEnd() || list->typeId() != QMetaType::QVariantList)
        return {};

    // Keyed by code point, which is the order the readings are listed in.
    std::map<QString, double> joules;
    for (const QVariant& item : list->toList()) {
        if (item.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap channel = item.toMap();
        if (m_bindings.group(channel) != QLatin1String("Energy Model"))
            continue;
        const std::optional<QString> key = keyOf(m_bindings.name(channel));
        if (!key)
            continue;
        const std::optional<double> scale = joulesPerUnit(m_bindings.unit(channel));
        if (!scale)
            continue;
        const qint64 value = m_bindings.integer(channel, 0);
        // Negative differences count as zero. For example, 2500 mJ adds 2.5 J, which over 5 s
        // gives 0.5 W.
        joules[*key] += *scale * double(value < 1 ? 0 : value);
    }

    QList<SensorReading> readings;
    for (const auto& [key, total] : joules) {
        const double watts = total / elapsed;
        if (!std::isfinite(watts) || watts < 0 || watts >= maximumWatts)
            continue;
        readings.append({QStringLiteral("EM.") + key, displayName(key) + QStringLiteral(" power (energy model)"),
                         SensorUnit::watts, watts, capturedAt});
    }
    return readings;
}

} // namespace talvorn::platform
