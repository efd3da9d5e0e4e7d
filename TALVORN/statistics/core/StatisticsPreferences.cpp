/*
 * Converts the statistics settings to and from JSON and pulls odd values back to permitted ones.
 * Decoding is strict about types and stops at the first bad key, with a sentence that names it,
 * while numbers outside the offered choices pass and are left to the normalized methods. The
 * advanced options are a nested record with the same pair of steps, so an error inside them fails
 * the outer record too.
 */
#include "TALVORN/statistics/core/StatisticsPreferences.h"

#include "platform/sysstats/StatisticsParsers.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QSet>
#include <cmath>

namespace talvorn {

namespace {

// Serves both as the list of accepted names and as the order in which decoded sections are kept. A
// stored name that is not here fails the decoding, so removing one makes older records that use it
// unreadable.
const QStringList sectionNames{QStringLiteral("cpu"),     QStringLiteral("memory"), QStringLiteral("network"),
                               QStringLiteral("disk"),    QStringLiteral("storage"), QStringLiteral("power"),
                               QStringLiteral("hardware")};

// For example, the key "units" with the kind "a text" gives: The statistics setting “units” is
// missing or not a text. A missing key and a wrong type share this sentence, since the readers
// below see both as a failed type check.
QString missing(const char* key, const char* kind) {
    return QStringLiteral("The statistics setting “%1” is missing or not %2.").arg(QLatin1String(key), QLatin1String(kind));
}

// Nothing is converted: the number 1 or the text "true" fails just as a missing key does.
std::expected<bool, QString> flag(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isBool())
        return std::unexpected(missing(key, "a yes-or-no value"));
    return value.toBool();
}

std::expected<qint64, QString> integer(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    const double number = value.toDouble();
    if (!value.isDouble() || !std::isfinite(number) || number != std::trunc(number) || std::abs(number) > 1e15)
        return std::unexpected(missing(key, "a whole number"));
    return qint64(number);
}

// Only the type is checked; an empty text passes.
std::expected<QString, QString> text(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::unexpected(missing(key, "a text"));
    return value.toString();
}

// Assigns the value of a reader, or leaves the enclosing function with the reader's error. It
// therefore works only in functions that return an expected with a QString error. An optional
// target becomes set by the assignment. The loop that runs once makes the macro a single statement
// that takes a semicolon.
#define TAKE(target, reader)                                                                         \
    do {                                                                                             \
        auto taken = (reader);                                                                       \
        if (!taken)                                                                                  \
            return std::unexpected(taken.error());                                                   \
        target = *taken;                                                                             \
    } while (false)

} // namespace

// Works on a copy and leaves the sections and units as they are. Hardware settings that are absent
// stay absent, so normalising does not turn "never stored" into stored defaults.
StatisticsOptions StatisticsOptions::normalized() const {
    StatisticsOptions result = *this;
    result.alerts = alerts.normalized();
    if (hardware)
        result.hardware = hardware->normalized();
    // Only 1, 7 and 30 are kept; 14, 0 or a negative number becomes 7, the default, not the
    // nearest choice.
    if (archiveDays != 1 && archiveDays != 7 && archiveDays != 30)
        result.archiveDays = 7;
    return result;
}

platform::HardwarePreferences StatisticsOptions::effectiveHardware() const {
    return hardware ? hardware->normalized() : platform::HardwarePreferences{};
}

// Writes the values as they stand; a caller that wants permitted values normalises first.
QJsonObject StatisticsOptions::toJson() const {
    QJsonObject object{{QStringLiteral("sections"), QJsonArray::fromStringList(sections)},
                       {QStringLiteral("units"), units},
                       {QStringLiteral("networkBits"), networkBits},
                       {QStringLiteral("showNetworkInMenuBar"), showNetworkInMenuBar},
                       {QStringLiteral("showDiskInMenuBar"), showDiskInMenuBar},
                       {QStringLiteral("showStorageInMenuBar"), showStorageInMenuBar},
                       {QStringLiteral("showPowerInMenuBar"), showPowerInMenuBar},
                       {QStringLiteral("showThermalInMenuBar"), showThermalInMenuBar},
                       {QStringLiteral("alerts"), alerts.toJson()},
                       {QStringLiteral("archiveDays"), archiveDays},
                       {QStringLiteral("recordsHistory"), recordsHistory}};
    // An unset option is left out, not written as null or false, so a record read back still tells
    // unset from a chosen false.
    if (recentHistoryEnabled)
        object.insert(QStringLiteral("recentHistoryEnabled"), *recentHistoryEnabled);
    if (hardware)
        object.insert(QStringLiteral("hardware"), hardware->toJson());
    return object;
}

std::expected<StatisticsOptions, QString> StatisticsOptions::fromJson(const QJsonObject& object) {
    StatisticsOptions result;
    const QJsonValue sections = object.value(QStringLiteral("sections"));
    if (!sections.isArray())
        return std::unexpected(missing("sections", "a list"));
    // The set drops repeats: "disk", "cpu", "disk" ends as "cpu", "disk". An empty list is
    // accepted and leaves no sections. A fresh result already lists all seven names, which is why
    // its list is cleared before the chosen ones are appended.
    QSet<QString> chosen;
    for (const QJsonValue& section : sections.toArray()) {
        if (!section.isString() || !sectionNames.contains(section.toString()))
            return std::unexpected(QStringLiteral("The statistics setting “sections” names an unknown section."));
        chosen.insert(section.toString());
    }
    // Kept in the dashboard's order, so two stored orders of one set are equal.
    result.sections.clear();
    for (const QString& name : sectionNames)
        if (chosen.contains(name))
            result.sections.append(name);
    TAKE(result.units, text(object, "units"));
    // Checked here because normalized does not repair the units: an unknown one fails the whole
    // record instead of falling back to "binary".
    if (result.units != QLatin1String("binary") && result.units != QLatin1String("decimal"))
        return std::unexpected(QStringLiteral("The statistics setting “units” is not binary or decimal."));
    TAKE(result.networkBits, flag(object, "networkBits"));
    TAKE(result.showNetworkInMenuBar, flag(object, "showNetworkInMenuBar"));
    TAKE(result.showDiskInMenuBar, flag(object, "showDiskInMenuBar"));
    TAKE(result.showStorageInMenuBar, flag(object, "showStorageInMenuBar"));
    TAKE(result.showPowerInMenuBar, flag(object, "showPowerInMenuBar"));
    TAKE(result.showThermalInMenuBar, flag(object, "showThermalInMenuBar"));
    const QJsonValue alerts = object.value(QStringLiteral("alerts"));
    if (!alerts.isObject())
        return std::unexpected(missing("alerts", "a record"));
    // A failure inside the alert settings comes back with its own message and fails these options
    // as a whole.
    TAKE(result.alerts, StatisticsAlertPreferences::fromJson(alerts.toObject()));
    TAKE(result.archiveDays, integer(object, "archiveDays"));
    TAKE(result.recordsHistory, flag(object, "recordsHistory"));
    const QJsonValue recent = object.value(QStringLiteral("recentHistoryEnabled"));
    // A missing key and a null both leave the option unset; a value of another type is still an
    // error. The hardware record below follows the same rule.
    if (!recent.isUndefined() && !recent.isNull()) {
        if (!recent.isBool())
            return std::unexpected(missing("recentHistoryEnabled", "a yes-or-no value"));
        result.recentHistoryEnabled = recent.toBool();
    }
    const QJsonValue hardware = object.value(QStringLiteral("hardware"));
    if (!hardware.isUndefined() && !hardware.isNull()) {
        if (!hardware.isObject())
            return std::unexpected(missing("hardware", "a record"));
        TAKE(result.hardware, platform::HardwarePreferences::fromJson(hardware.toObject()));
    }
    return result;
}

// Each number outside its choices goes to its default: an interval of 3 seconds becomes 2, and a
// history of 10 minutes becomes 5.
StatisticsPreferences StatisticsPreferences::normalized() const {
    StatisticsPreferences result = *this;
    if (intervalSeconds != 1 && intervalSeconds != 2 && intervalSeconds != 5)
        result.intervalSeconds = 2;
    if (historyMinutes != 1 && historyMinutes != 5 && historyMinutes != 15)
        result.historyMinutes = 5;
    // A text the parser does not take for an interface name is cleared. StatisticsReducer reads an
    // empty preferred name as the sample's primary interface.
    if (!platform::StatisticsParsers::isInterfaceName(networkInterface))
        result.networkInterface.clear();
    if (advanced)
        result.advanced = advanced->normalized();
    return result;
}

// Gives a complete set of options without filling `advanced`, so asking for them does not change
// what is stored later.
StatisticsOptions StatisticsPreferences::effectiveOptions() const {
    return advanced ? advanced->normalized() : StatisticsOptions{};
}

QJsonObject StatisticsPreferences::toJson() const {
    QJsonObject object{{QStringLiteral("intervalSeconds"), intervalSeconds},
                       {QStringLiteral("historyMinutes"), historyMinutes},
                       {QStringLiteral("slowOnBattery"), slowOnBattery},
                       {QStringLiteral("showCPUInMenuBar"), showCPUInMenuBar},
                       {QStringLiteral("showMemoryInMenuBar"), showMemoryInMenuBar},
                       {QStringLiteral("networkInterface"), networkInterface}};
    // As with the optional keys inside it, the whole record is left out when unset.
    if (advanced)
        object.insert(QStringLiteral("advanced"), advanced->toJson());
    return object;
}

// The six plain keys are required, even where the struct has a default: a record without
// "slowOnBattery" fails and does not read as true. The result is not normalised here.
std::expected<StatisticsPreferences, QString> StatisticsPreferences::fromJson(const QJsonObject& object) {
    StatisticsPreferences result;
    TAKE(result.intervalSeconds, integer(object, "intervalSeconds"));
    TAKE(result.historyMinutes, integer(object, "historyMinutes"));
    TAKE(result.slowOnBattery, flag(object, "slowOnBattery"));
    TAKE(result.showCPUInMenuBar, flag(object, "showCPUInMenuBar"));
    TAKE(result.showMemoryInMenuBar, flag(object, "showMemoryInMenuBar"));
    TAKE(result.networkInterface, text(object, "networkInterface"));
    const QJsonValue advanced = object.value(QStringLiteral("advanced"));
    // Absent or null leaves `advanced` unset, and effectiveOptions then supplies the defaults.
    if (!advanced.isUndefined() && !advanced.isNull()) {
        if (!advanced.isObject())
            return std::unexpected(missing("advanced", "a record"));
        TAKE(result.advanced, StatisticsOptions::fromJson(advanced.toObject()));
    }
    return result;
}

} // namespace talvorn
