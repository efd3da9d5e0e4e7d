/*
 * Flattens the hardware part of history points into CSV rows of one value each. exportRows walks
 * the points and hands each GPU, sensor and fan value to Rows, which drops repeats and holds the
 * lines until text joins them. Dropping repeats matters because successive points can carry the
 * same hardware reading.
 */
#include "TALVORN/statistics/core/HardwareSampleExport.h"

#include "TALVORN/kit/ExportFormatting.h"
#include "TALVORN/statistics/archive/StatisticsArchiveSample.h"

#include <QSet>
#include <QStringList>

namespace talvorn::HardwareSample {

namespace {

const QString lineEnd = QStringLiteral("\r\n");

// The apostrophe goes in before the quotes are doubled and the field is wrapped, so the formula
// check sees the original first character. Example: =A1" becomes "'=A1""".
QString quoted(QString text) {
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!text.isEmpty() && formulaStarts.contains(text.front()))
        text.prepend(QLatin1Char('\''));
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString timestamp(const QDateTime& time) {
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

QString status(bool available) {
    return available ? QStringLiteral("available") : QStringLiteral("unavailable");
}

// Collects the lines under the header and remembers the key of each row written.
class Rows {
public:
    Rows() { m_lines.append(QStringLiteral("timestamp_utc,source,metric,value,unit,status")); }

    void add(const QDateTime& time, const QString& source, const QString& metric, std::optional<double> value,
             const QString& unit, bool available) {
        // One instant is one key, whatever zone the time was taken in.
        const QString key = (time.isValid() ? QString::number(time.toMSecsSinceEpoch()) : QString()) +
                            QChar(0x1f) + source + QChar(0x1f) + metric;
        // The first row for an instant, source and metric wins, even if a later one has another
        // value. The key counts milliseconds while the printed time stops at seconds, so two
        // readings 300 ms apart can give two rows with the same timestamp. The separator character
        // keeps source and metric from running together in the key.
        if (m_seen.contains(key))
            return;
        m_seen.insert(key);
        m_lines.append(QStringList{timestamp(time), quoted(source), quoted(metric), formatExportNumber(value),
                                   unit, status(available)}
                           .join(QLatin1Char(',')));
    }

    QString text() const { return m_lines.join(lineEnd) + lineEnd; }

private:
    QStringList m_lines;
    QSet<QString> m_seen;
};

} // namespace

QString exportRows(const QList<StatisticsHistoryPoint>& history) {
    Rows rows;
    // The limit counts points, not rows, and includes points without hardware readings, which are
    // skipped in the loop.
    const qsizetype count = std::min(history.size(), maximumExportPoints);
    for (qsizetype index = 0; index < count; ++index) {
        const auto& hardware = history[index].hardware;
        if (!hardware)
            continue;
        // All GPU rows of a point share this time. A metric the GPU did not report still gets a
        // row, marked unavailable.
        const QDateTime gpuTime = hardware->gpu.capturedAt;
        for (const platform::GPUReading& gpu : hardware->gpu.devices) {
            const QString source = QStringLiteral("GPU:%1 %2").arg(gpu.id).arg(gpu.name);
            const QString percent = QStringLiteral("percent");
            rows.add(gpuTime, source, QStringLiteral("utilization"), gpu.utilization, percent,
                     gpu.utilization.has_value());
            rows.add(gpuTime, source, QStringLiteral("renderer"), gpu.renderer, percent,
                     gpu.renderer.has_value());
            rows.add(gpuTime, source, QStringLiteral("tiler"), gpu.tiler, percent, gpu.tiler.has_value());
            rows.add(gpuTime, source, QStringLiteral("memory_in_use"),
                     gpu.memoryUsed ? std::optional<double>(double(*gpu.memoryUsed)) : std::nullopt,
                     QStringLiteral("bytes"), gpu.memoryUsed.has_value());
        }
        // Each sensor row uses the reading's own capture time, whereas fans below share the time
        // of the sensor set. Listed sensors count as available; a fan without a speed does not.
        for (const platform::SensorReading& reading : hardware->sensors.values)
            rows.add(reading.capturedAt, StatisticsArchiveSample::sensorSource(reading), reading.name, reading.value,
                     platform::sensorUnitSymbol(reading.unit), true);
        for (const platform::FanReading& fan : hardware->sensors.fans)
            rows.add(hardware->sensors.capturedAt, StatisticsArchiveSample::fanSource(fan),
                     QStringLiteral("actual"), fan.rpm, QStringLiteral("rpm"), fan.rpm.has_value());
    }
    return rows.text();
}

} // namespace talvorn::HardwareSample
