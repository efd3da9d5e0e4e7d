/*
 * Builds matching sample data for the transfer tests: the settings before an import, the changes
 * it asks for, and the records that describe both. The two value lists feed the fingerprints in
 * the pending record, and the baseline list also fills the recovery copy. Plain file helpers then
 * write these records without going through the store, so a test can plant valid or damaged ones.
 * The lists and the two domain maps describe the same change and have to be kept in step.
 */
#pragma once

#include "TALVORN/maintenance/transfer/ConfigurationFileStore.h"
#include "TALVORN/maintenance/transfer/ConfigurationMutation.h"
#include "TALVORN/maintenance/transfer/ConfigurationRecovery.h"
#include "TALVORN/maintenance/transfer/PendingConfiguration.h"
#include "TALVORN/files/rename/RenamePlanning.h"
#include "TALVORN/windows/switcher/SwitcherPreferences.h"
#include "tests/maintenance/transfer/LentSections.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QVariantMap>

// A prepared import as the transfer page leaves it: "pending.json" beside its recovery copy, for
// the sections switcher and utilities, written straight into a store folder.
namespace talvorn::testing {

// An empty value means that the key is not stored, which is different from storing an empty text
// or empty data.
inline ConfigurationMutation change(const QString& key, std::optional<ConfigurationValue> value) {
    return ConfigurationMutation{key, std::move(value)};
}

// Stores the text as bytes, the form used for keys that hold encoded JSON. textValue() below makes
// a string instead, and the two are different payload types even when the characters agree.
inline ConfigurationValue dataValue(const char* json) {
    return ConfigurationValue{QByteArray(json)};
}

inline ConfigurationValue textValue(const char* text) {
    return ConfigurationValue{QString::fromUtf8(text)};
}

// The window switcher's stored record, which the import changes.
inline QByteArray switcherRecord(bool includeMinimized) {
    // Everything but this one preference keeps its default, so the records for true and false
    // differ in a single setting.
    SwitcherPreferences preferences;
    preferences.includeMinimized = includeMinimized;
    return QJsonDocument(preferences.toJson()).toJson(QJsonDocument::Compact);
}

// The rename options the import adds where none were stored.
inline QByteArray renameRecord() {
    files::RenameOptions options;
    // A fixed time makes each call return the same bytes. With the current time, two lists built
    // in one test would differ and their fingerprints would not match.
    options.date = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL, Qt::UTC);
    return options.encoded();
}

// The import's domain once applied.
inline QVariantMap desiredDomain() {
    // The disk space metric is absent because the import removes it. The enabled modules belong to
    // no change and so look the same before and after.
    QVariantMap domain = {
        {QStringLiteral("talvorn.windowSwitcher.v1"), switcherRecord(true)},
        {QStringLiteral("talvorn.rename.options.v1"), renameRecord()},
        {QStringLiteral("talvorn.textActions.transform.v1"), QStringLiteral("uppercase")},
        {QStringLiteral("talvorn.enabledModules"), QVariantList{QStringLiteral("CLIP")}},
    };
    return domain;
}

// The settings before the import, as the defaults hold them.
inline QVariantMap baselineDomain() {
    // The rename options are missing here, which baselineValues() expresses as a key with no
    // value.
    return {
        {QStringLiteral("talvorn.windowSwitcher.v1"), switcherRecord(false)},
        {QStringLiteral("talvorn.textActions.transform.v1"), QStringLiteral("plain")},
        {QStringLiteral("talvorn.diskSpace.metric"), QStringLiteral("Logical Size")},
        {QStringLiteral("talvorn.enabledModules"), QVariantList{QStringLiteral("CLIP")}},
    };
}

// Covers each key of the two sections, including the one that is not stored. Leaving that key out
// would make the record incomplete and a restore could not know to remove it.
inline ConfigurationMutation::List baselineValues() {
    return {
        change(QStringLiteral("talvorn.windowSwitcher.v1"), ConfigurationValue{switcherRecord(false)}),
        change(QStringLiteral("talvorn.rename.options.v1"), std::nullopt),
        change(QStringLiteral("talvorn.textActions.transform.v1"), textValue("plain")),
        change(QStringLiteral("talvorn.diskSpace.metric"), textValue("Logical Size")),
    };
}

// Holds the same four keys in the same order as the baseline: two are changed, one is added and
// one is removed.
inline ConfigurationMutation::List desiredValues() {
    return {
        change(QStringLiteral("talvorn.windowSwitcher.v1"), ConfigurationValue{switcherRecord(true)}),
        change(QStringLiteral("talvorn.rename.options.v1"), ConfigurationValue{renameRecord()}),
        change(QStringLiteral("talvorn.textActions.transform.v1"), textValue("uppercase")),
        change(QStringLiteral("talvorn.diskSpace.metric"), std::nullopt),
    };
}

// The default lists are built anew on each call, and each import gets its own id. Passing
// shortened lists gives a record whose fingerprints still match its content.
inline PendingConfiguration
makePending(const ConfigurationMutation::List& desired = desiredValues(),
            const ConfigurationMutation::List& baseline = baselineValues(),
            PendingConfiguration::Source source = PendingConfiguration::Source::shared) {
    PendingConfiguration pending;
    pending.id = QUuid::createUuid();
    pending.createdAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL, Qt::UTC);
    pending.source = source;
    pending.sections = {ConfigurationSection::switcher, ConfigurationSection::utilities};
    pending.mutations = desired;
    // Unwrapped without a check, so the lists passed in must be ones that can be fingerprinted.
    pending.baselineFingerprint = *ConfigurationMutation::fingerprint(baseline);
    pending.desiredFingerprint = *ConfigurationMutation::fingerprint(desired);
    return pending;
}

// Takes id, time and sections from the import, because the store looks a copy up by the import's
// id. With the default baseline its fingerprint equals the import's.
inline ConfigurationRecovery makeRecovery(const PendingConfiguration& pending,
                                          const ConfigurationMutation::List& baseline = baselineValues()) {
    ConfigurationRecovery recovery;
    recovery.id = pending.id;
    recovery.createdAt = pending.createdAt;
    recovery.sections = pending.sections;
    recovery.values = baseline;
    recovery.fingerprint = *ConfigurationMutation::fingerprint(baseline);
    return recovery;
}

// Replaces whatever the file held before. The folder has to exist already; the data is flushed
// when the file object goes out of scope.
inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

// Creates the folder when needed, with the default permissions and not the private mode that the
// store gives it.
inline void writeRecord(const QString& folder, const QString& name, const QJsonObject& record) {
    QDir().mkpath(folder);
    writeFile(folder + QLatin1Char('/') + name, QJsonDocument(record).toJson(QJsonDocument::Compact));
}

// Writes the import and its recovery copy; answers the import.
inline PendingConfiguration prepareImport(const QString& folder,
                                          PendingConfiguration pending = makePending()) {
    // The copy is always made from the default baseline, so an import built on another baseline
    // would not match it.
    writeRecord(folder, ConfigurationFileStore::pendingFileName, pending.toJson());
    writeRecord(folder, ConfigurationFileStore::recoveryFileName(pending.id), makeRecovery(pending).toJson());
    return pending;
}

} // namespace talvorn::testing
