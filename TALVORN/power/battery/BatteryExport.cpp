/*
 * Turns a list of history points into the bytes of a CSV or JSON export, without writing a file
 * itself. For CSV each point becomes one line whose cells follow the header's order, with derived
 * figures computed on the way; for JSON the point's own record is reused and its dates rewritten.
 * Values missing from a reading stay empty in the CSV, so they cannot be mistaken for zero.
 */
#include "TALVORN/power/battery/BatteryExport.h"

#include "TALVORN/kit/ExportFormatting.h"
#include "shared/JsonFields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace talvorn {

namespace {

// The column names are the export format's own and stay as other tools read them.
const QByteArray csvHeader =
    "timestamp_utc,segment,macos_percent,capacity_ratio_percent,charging,external_power,voltage_mV,current_mA,"
    "battery_W,temperature_C,cycles,design_mAh,full_charge_mAh,remaining_mAh,adapter_rating_W,macos_health,"
    "capacity_source";

// Converted to UTC before formatting, because the Z is literal text and would be false for a local
// time. Fractions of a second are dropped: 14:30:05.750 at UTC+2 becomes 12:30:05Z.
QString isoText(const QDateTime& date) { return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'")); }

QString whole(const std::optional<int>& value) { return value ? QString::number(*value) : QString(); }
// Three outcomes: true, false, or an empty cell when the state is unknown.
QString truth(const std::optional<bool>& value) {
    return value ? (*value ? QStringLiteral("true") : QStringLiteral("false")) : QString();
}

// The cells must match the columns of csvHeader in number and order; nothing checks this, so
// change both together.
QString csvLine(const BatteryHistoryPoint& point) {
    const BatterySnapshot& s = point.sample;
    std::optional<double> ratio;
    // A full capacity below 1 would make the ratio meaningless or divide by zero, so the cell then
    // stays empty. 3000 of 4000 gives 75.
    if (s.remainingCapacity && s.fullChargeCapacity && *s.fullChargeCapacity >= 1) {
        const double value = double(*s.remainingCapacity) / double(*s.fullChargeCapacity) * 100.0;
        if (value >= 0 && value <= 100)
            ratio = value;
    }
    std::optional<double> watts;
    // Computed in double, since the product can exceed an int; the sign of the current carries
    // over to the watts.
    if (s.currentMilliamps && s.voltageMillivolts)
        watts = double(*s.currentMilliamps) * double(*s.voltageMillivolts) / 1'000'000.0;
    const QStringList cells{
        isoText(s.capturedAt),
        json::uuidText(point.segment),
        whole(s.percentage),
        formatExportNumber(ratio),
        truth(s.isCharging),
        truth(s.isExternalPower),
        whole(s.voltageMillivolts),
        whole(s.currentMilliamps),
        formatExportNumber(watts),
        whole(s.temperatureCelsius),
        whole(s.cycles),
        whole(s.designCapacity),
        whole(s.fullChargeCapacity),
        whole(s.remainingCapacity),
        whole(s.adapterRatedWatts),
        batteryExportTextCell(s.health.value_or(QString())),
        batteryExportTextCell(s.capacitySource.value_or(QString())),
    };
    return cells.join(QLatin1Char(','));
}

// The history file's point, with its dates as ISO text instead of reference seconds.
QJsonObject exportPoint(const BatteryHistoryPoint& point) {
    // Starts from the stored form, so fields added to toJson() reach the export as well. insert()
    // replaces the value under an existing key.
    QJsonObject sample = point.sample.toJson();
    sample.insert(QStringLiteral("capturedAt"), isoText(point.sample.capturedAt));
    if (point.sample.hardwareUpdatedAt)
        sample.insert(QStringLiteral("hardwareUpdatedAt"), isoText(*point.sample.hardwareUpdatedAt));
    return QJsonObject{{QStringLiteral("sample"), sample}, {QStringLiteral("segment"), json::uuidText(point.segment)}};
}

} // namespace

QString batteryExportTextCell(const QString& text) {
    QString cell = text;
    if (!cell.isEmpty()) {
        const QChar first = cell.front();
        if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-') ||
            first == QLatin1Char('@') || first == QLatin1Char('\t') || first == QLatin1Char('\r'))
            cell.prepend(QLatin1Char('\''));
    }
    // Doubling comes before the enclosing quotes are added, or those would be doubled too. The
    // text 5" becomes "5""" and an empty text becomes a pair of quotes.
    cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + cell + QLatin1Char('"');
}

// No points is not an error: CSV is then the header line alone, and JSON has an empty list.
std::expected<QByteArray, BatteryExportError> batteryExportData(const QList<BatteryHistoryPoint>& points, bool json) {
    if (json) {
        QJsonArray array;
        for (const BatteryHistoryPoint& point : points)
            array.append(exportPoint(point));
        // QJsonObject keeps its keys sorted, so every level comes out in key order.
        const QJsonObject record{{QStringLiteral("points"), array}, {QStringLiteral("version"), 1}};
        const QByteArray bytes = QJsonDocument(record).toJson(QJsonDocument::Indented);
        if (bytes.isEmpty())
            return std::unexpected(BatteryExportError{QStringLiteral("The export could not be prepared.")});
        return bytes;
    }
    QByteArray bytes = csvHeader + "\r\n";
    for (const BatteryHistoryPoint& point : points)
        bytes += csvLine(point).toUtf8() + "\r\n";
    return bytes;
}

} // namespace talvorn
