#pragma once

#include "TALVORN/maintenance/transfer/ConfigurationSection.h"
#include "TALVORN/vocabulary/ConfigurationTransferError.h"
#include "TALVORN/vocabulary/PortableValueChecks.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QUuid>
#include <expected>
#include <optional>

// The field forms shared by the files of the configuration store: dates as seconds since
// 2001-01-01 00:00:00 UTC, identifiers as upper-case hyphenated UUID text, sections as case names.
namespace talvorn::configurationfields {

QJsonValue dateToJson(const QDateTime& date);
// Nothing when the value is not a number; an invalid date for a number far outside every date.
std::optional<QDateTime> dateFromJson(const QJsonValue& value);
// From 0001-01-01 00:00:00 UTC to 9999-12-31 23:59:59 UTC inclusive.
bool isDateInRange(const QDateTime& date);

QString uuidText(const QUuid& id);
using portable::uuidFromText;

using portable::integerFromJson;

QJsonArray sectionsToJson(const QList<ConfigurationSection>& sections);
std::expected<QList<ConfigurationSection>, ConfigurationTransferError>
sectionsFromJson(const QJsonValue& value);
// Not empty, no section twice.
bool sectionsAreValid(const QList<ConfigurationSection>& sections);
QSet<QString> keysOfSections(const QList<ConfigurationSection>& sections);

} // namespace talvorn::configurationfields
