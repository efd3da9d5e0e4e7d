/*
 * Turns cumulative disk byte counters into rates, and the rates into CSV rows. capture takes a
 * sample, reduce compares it with the one kept from its previous call, and csvText writes the
 * resulting snapshots. Rates rest on the difference in uptime between two calls, so samples must
 * arrive in order; the wall-clock time just labels the rows.
 */
#include "TALVORN/statistics/core/DiskActivity.h"

#include "platform/sysstats/StatisticsReads.h"

#include <QLocale>
#include <cmath>
#include <QStringList>

namespace talvorn {

namespace {

QString timestamp(const QDateTime& time) {
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

// In double quotes, inner quotes doubled, and an apostrophe before what a spreadsheet takes for a formula:
// also after leading white space, and before a leading line feed. A disk's model is whatever its
// firmware reports, so a USB stick can name itself " =HYPERLINK(…)".
QString field(const QString& text) {
    QString value = text;
    const QString trimmed = value.trimmed();
    if ((!value.isEmpty() && QStringLiteral("\t\r\n").contains(value.front())) ||
        (!trimmed.isEmpty() && QStringLiteral("=+-@").contains(trimmed.front())))
        value.prepend(QLatin1Char('\''));
    value.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + value + QLatin1Char('"');
}

// Absent, infinite and NaN values become an empty field, so a missing rate is not mistaken for 0.
// The C locale keeps the decimal point whatever the user's settings: 1234.5 gives 1234.500.
QString number(std::optional<double> value) {
    if (!value || !std::isfinite(*value))
        return {};
    return QLocale::c().toString(*value, 'f', 3);
}

QString count(std::optional<quint64> value) {
    return value ? QString::number(*value) : QString();
}

} // namespace

std::optional<DiskActivitySample> DiskActivitySample::capture(platform::StatisticsReads& reads, double uptime) {
    const std::optional<platform::DiskCounters> counters = reads.readDiskCounters();
    if (!counters)
        return std::nullopt;
    return DiskActivitySample{QDateTime::currentDateTimeUtc(), uptime, counters->devices, counters->unclassifiedDevices,
                              counters->isTruncated};
}

std::optional<DiskActivitySnapshot> DiskActivityReducer::reduce(const std::optional<DiskActivitySample>& sample,
                                                                double maximumGap) {
    // Without a sample the comparison base is dropped, so the next sample yields no rates.
    // m_nextSegment is kept, or later curves could reuse an earlier number and be joined to old
    // ones.
    if (!sample) {
        m_previous.clear();
        m_previousUptime.reset();
        m_segments.clear();
        return std::nullopt;
    }
    const std::optional<double> elapsed =
        m_previousUptime ? std::optional<double>(sample->uptime - *m_previousUptime) : std::nullopt;
    // The first sample, an uptime that did not advance and a gap above the maximum all rule out
    // rates for every disk in this sample. The check for a positive value also protects the
    // division below.
    const bool continuous = elapsed && *elapsed > 0 && *elapsed <= maximumGap;
    DiskActivitySnapshot snapshot{sample->capturedAt, {}, sample->unclassifiedDevices, sample->isTruncated};
    QHash<QString, std::pair<quint64, quint64>> segments;
    for (const DiskActivityCounter& counter : sample->devices) {
        DiskActivityMetric metric{counter, std::nullopt, std::nullopt, 0, 0};
        const auto previous = m_previous.constFind(counter.id);
        const auto rate = [&](std::optional<quint64> now, std::optional<quint64> before) -> std::optional<double> {
            // A counter that went down was restarted, and the unsigned subtraction would give a
            // huge number. Otherwise 6000 more bytes over 2 seconds give 3000 per second.
            if (!continuous || previous == m_previous.cend() || !now || !before || *now < *before)
                return std::nullopt;
            return double(*now - *before) / *elapsed;
        };
        if (previous != m_previous.cend()) {
            metric.read = rate(counter.bytesRead, previous->bytesRead);
            metric.write = rate(counter.bytesWritten, previous->bytesWritten);
        }
        // A curve keeps its number while its rate can be measured, and takes a new one where it broke.
        std::pair<quint64, quint64> numbers = m_segments.value(counter.id, {m_nextSegment, m_nextSegment});
        // For an unknown disk both numbers are replaced, so the default above is not used.
        // Example: the first disk starts with 0 for reads and 1 for writes and keeps them while
        // both rates exist; if the read rate then fails, reads move to 2 and writes stay at 1.
        const bool known = m_segments.contains(counter.id);
        if (!known || !metric.read)
            numbers.first = m_nextSegment++;
        if (!known || !metric.write)
            numbers.second = m_nextSegment++;
        metric.readSegment = numbers.first;
        metric.writeSegment = numbers.second;
        segments.insert(counter.id, numbers);
        snapshot.devices.append(metric);
    }
    // Replaced as a whole after the loop, because the rates above still needed the old counters. A
    // disk missing from this sample is thereby forgotten and comes back with new segments and no
    // rates.
    m_segments = segments;
    m_previous.clear();
    for (const DiskActivityCounter& counter : sample->devices)
        m_previous.insert(counter.id, counter);
    // Stored even after too long a gap, so the next interval is measured from this sample.
    m_previousUptime = sample->uptime;
    return snapshot;
}

void DiskActivityReducer::reset() {
    m_previous.clear();
    m_previousUptime.reset();
    m_segments.clear();
}

QString DiskActivitySnapshot::csvText(const QList<DiskActivitySnapshot>& snapshots) {
    QStringList lines{QStringLiteral("timestamp_utc,registry_identity,disk,device,location,read_bytes_per_second,"
                                     "write_bytes_per_second,driver_bytes_read,driver_bytes_written,read_segment,"
                                     "write_segment,inventory_status")};
    for (const DiskActivitySnapshot& snapshot : snapshots) {
        // The status is repeated on each row of its snapshot; a snapshot without disks adds no
        // row.
        const QString status = snapshot.isTruncated ? QStringLiteral("truncated") : QStringLiteral("complete");
        for (const DiskActivityMetric& metric : snapshot.devices)
            lines.append(QStringList{timestamp(snapshot.capturedAt), field(metric.counter.id), field(metric.counter.name),
                                     field(metric.counter.bsdName),
                                     metric.counter.isExternal ? QStringLiteral("external") : QStringLiteral("internal"),
                                     number(metric.read), number(metric.write), count(metric.counter.bytesRead),
                                     count(metric.counter.bytesWritten), QString::number(metric.readSegment),
                                     QString::number(metric.writeSegment), status}
                             .join(QLatin1Char(',')));
    }
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace talvorn
