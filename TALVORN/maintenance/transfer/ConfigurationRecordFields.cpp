#include "TALVORN/maintenance/transfer/ConfigurationRecordFields.h"

#include <array>
#include <cmath>
#include <limits>

namespace talvorn::configurationfields {

namespace {

constexpr qint64 referenceDateMilliseconds = 978'307'200'000LL;
constexpr qint64 earliestMilliseconds = -62'135'596'800'000LL;
constexpr qint64 latestMilliseconds = 253'402'300'799'000LL;
// Far beyond any date in range, yet safe to turn into milliseconds.
constexpr double largestSeconds = 1e13;

} // namespace

QJsonValue dateToJson(const QDateTime& date) {
    return double(date.toMSecsSinceEpoch() - referenceDateMilliseconds) / 1000.0;
}

std::optional<QDateTime> dateFromJson(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double seconds = value.toDouble();
    if (!std::isfinite(seconds) || std::abs(seconds) > largestSeconds)
        return QDateTime(); // a number, but no date: refused by the range check

    return QDateTime::fromMSecsSinceEpoch(referenceDateMilliseconds + qint64(std::llround(seconds * 1000.0)),
                                          Qt::UTC);
}

bool isDateInRange(const QDateTime& date) {
    if (!date.isValid())
        return false;
    const qint64 milliseconds = date.toMSecsSinceEpoch();
    return milliseconds >= earliestMilliseconds && milliseconds <= latestMilliseconds;
}

QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QJsonArray sectionsToJson(const QList<ConfigurationSection>& sections) {
    QJsonArray array;
    for (ConfigurationSection section : sections)
        array.append(configurationSectionName(section));
    return array;
}

std::expected<QList<ConfigurationSection>, ConfigurationTransferError>
sectionsFromJson(const QJsonValue& value) {
    if (!value.isArray())
        return std::unexpected(ConfigurationTransferError::undecodable());
    QList<ConfigurationSection> sections;
    for (const QJsonValue& element : value.toArray()) {
        const auto section = configurationSectionFromName(element.toString());
        if (!element.isString() || !section)
            return std::unexpected(ConfigurationTransferError::undecodable());
        sections.append(*section);
    }
    return sections;
}

bool sectionsAreValid(const QList<ConfigurationSection>& sections) {
    if (sections.isEmpty())
        return false;
    std::array<bool, 12> seen{};
    for (ConfigurationSection section : sections) {
        bool& already = seen.at(static_cast<size_t>(section));
        if (already)
            return false;
        already = true;
    }
    return true;
}

QSet<QString> keysOfSections(const QList<ConfigurationSection>& sections) {
    QSet<QString> keys;
    for (ConfigurationSection section : sections)
        for (const QString& key : configurationSectionKeys(section))
            keys.insert(key);
    return keys;
}

} // namespace talvorn::configurationfields
