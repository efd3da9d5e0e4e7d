/*
 * Writes a prepared import to JSON, reads it back and checks that its parts agree. Decoding
 * settles that the fields are present and have the right types; validate then tests the version,
 * the date and the match between mutations, sections and fingerprint. A decoded record can
 * therefore still be inconsistent, and code that relies on it needs both steps, decoding first.
 */
#include "TALVORN/maintenance/transfer/PendingConfiguration.h"

#include "TALVORN/maintenance/transfer/ConfigurationRecordFields.h"

#include <QSet>

namespace talvorn {

using namespace configurationfields;

namespace {

// The result is a set, so neither the order nor the repetition of keys counts in the comparison
// that validate makes.
QSet<QString> keysOf(const ConfigurationMutation::List& mutations) {
    QSet<QString> keys;
    for (const ConfigurationMutation& mutation : mutations)
        keys.insert(mutation.key);
    return keys;
}

} // namespace

QString PendingConfiguration::sourceName(Source source) {
    switch (source) {
    case Source::shared:
        return QStringLiteral("shared");
    case Source::recovery:
        return QStringLiteral("recovery");
    case Source::rectangle:
        return QStringLiteral("rectangle");
    }
    return {};
}

std::optional<PendingConfiguration::Source> PendingConfiguration::sourceFromName(const QString& name) {
    // A new source must be added to this list as well as to sourceName, or records that carry it
    // can be written but not read.
    for (Source source : {Source::shared, Source::recovery, Source::rectangle})
        if (sourceName(source) == name)
            return source;
    return std::nullopt;
}

QJsonObject PendingConfiguration::toJson() const {
    return QJsonObject{
        {QStringLiteral("baselineFingerprint"), baselineFingerprint},
        {QStringLiteral("createdAt"), dateToJson(createdAt)},
        {QStringLiteral("desiredFingerprint"), desiredFingerprint},
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("mutations"), configurationMutationsToJson(mutations)},
        {QStringLiteral("sections"), sectionsToJson(sections)},
        {QStringLiteral("source"), sourceName(source)},
        {QStringLiteral("version"), double(version)},
    };
}

std::expected<PendingConfiguration, ConfigurationTransferError>
PendingConfiguration::fromJson(const QJsonObject& object) {
    const auto version = integerFromJson(object.value(QStringLiteral("version")));
    const auto id = uuidFromText(object.value(QStringLiteral("id")).toString());
    const auto createdAt = dateFromJson(object.value(QStringLiteral("createdAt")));
    const auto source = sourceFromName(object.value(QStringLiteral("source")).toString());
    const QJsonValue baseline = object.value(QStringLiteral("baselineFingerprint"));
    const QJsonValue desired = object.value(QStringLiteral("desiredFingerprint"));
    // The isString() tests on "source" and "id" stand beside the parsed results because toString()
    // turns a number or an absent key into empty text before parsing.
    if (!version || !id || !createdAt || !source || !baseline.isString() || !desired.isString() ||
        !object.value(QStringLiteral("source")).isString() || !object.value(QStringLiteral("id")).isString())
        return std::unexpected(ConfigurationTransferError::undecodable());
    // Sections and mutations are read after the simple fields, and their readers' errors are
    // passed on unchanged. A record with both a bad id and bad sections thus reports undecodable.
    auto sections = sectionsFromJson(object.value(QStringLiteral("sections")));
    if (!sections)
        return std::unexpected(sections.error());
    auto mutations = configurationMutationsFromJson(object.value(QStringLiteral("mutations")));
    if (!mutations)
        return std::unexpected(mutations.error());

    PendingConfiguration pending;
    // The version is taken as read: 2 decodes here and is refused in validate.
    pending.version = *version;
    pending.id = *id;
    pending.createdAt = *createdAt;
    pending.source = *source;
    pending.sections = std::move(*sections);
    pending.mutations = std::move(*mutations);
    pending.baselineFingerprint = baseline.toString();
    pending.desiredFingerprint = desired.toString();
    return pending;
}

std::expected<void, ConfigurationTransferError> PendingConfiguration::validate() const {
    if (version != 1 || !isDateInRange(createdAt) || !sectionsAreValid(sections) ||
        baselineFingerprint.size() != 64)
        return std::unexpected(ConfigurationTransferError::invalid());
    // The fingerprint is computed afresh from the mutations, which can itself fail; that error is
    // returned before any comparison.
    const auto fingerprint = ConfigurationMutation::fingerprint(mutations);
    if (!fingerprint)
        return std::unexpected(fingerprint.error());
    // The key sets must be equal in both directions. If the sections cover keys a and b, mutations
    // for a alone fail, and so do mutations for a, b and c.
    if (*fingerprint != desiredFingerprint || keysOf(mutations) != keysOfSections(sections))
        return std::unexpected(ConfigurationTransferError::invalid());
    return ConfigurationMutation::validateKeys(mutations);
}

} // namespace talvorn
