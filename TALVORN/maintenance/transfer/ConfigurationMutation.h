#pragma once

#include "TALVORN/vocabulary/ConfigurationTransferError.h"
#include "TALVORN/maintenance/transfer/ConfigurationValue.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <expected>
#include <optional>

namespace talvorn::platform {
class Defaults;
}

namespace talvorn {

struct ConfigurationMappings;
struct PortableConfiguration;
struct SettingsImportContext;

// One settings change: the object `key` holds afterwards, or no value when the key is removed.
// JSON form: {"key": k, "value": ConfigurationValue}, "value" left out when there is none.
struct ConfigurationMutation {
    using List = QList<ConfigurationMutation>;
    using Error = ConfigurationTransferError;

    // Canonical forms are bounded: above this a list is `tooLarge`.
    static constexpr qsizetype canonicalByteLimit = 16'777'216;

    QString key;
    std::optional<ConfigurationValue> value;

    QJsonObject toJson() const;
    static std::expected<ConfigurationMutation, Error> fromJson(const QJsonValue& json);

    // The current values of `keys` in ascending key order: no value for an absent key. A key that
    // is not transferable, or a stored object that is not data, text or Boolean, is `invalid`
    // (also known as capture).
    static std::expected<List, Error> currentValues(const QStringList& keys, const platform::Defaults& defaults);

    // The list sorted by key, as compact JSON with every object's keys sorted.
    static std::expected<QByteArray, Error> canonicalData(const List& mutations);
    // 64 lower-case hexadecimal digits of the SHA-256 of the canonical bytes, after every data value
    // that holds JSON is re-encoded with sorted keys: equal settings give equal fingerprints whatever
    // the order of the list or of the keys inside their JSON.
    static std::expected<QString, Error> fingerprint(const List& mutations);

    // The list checks: not empty, no more changes than transferable keys, no key twice, every key
    // transferable, canonical form within its bound.
    static std::expected<void, Error> validateKeys(const List& mutations);
    // Whether a list of changes may be written at all: the list checks, then each value's kind and
    // size for its key, then the record it must decode as and that record's own rule.
    static std::expected<void, Error> validateChanges(const List& mutations);
    // The values of a recovery copy as a restore writes them: checked like any change list, in the
    // same order, with a keep-awake rule set paused so that restored rules never start on their own.
    static std::expected<List, Error> preparedForRestore(const List& mutations);
    // The changes an import of `record` (already filtered to the chosen sections) makes with the
    // user's mappings, each section's keys replaced as a whole, checked and sorted by key. Imported
    // rules arrive off in a paused rule set; saved folders, workspace windows and condition values come
    // from the mappings or fail with `needsMapping`. Imported profiles are merged into the saved ones
    // of `context` by the mappings' profile choices; a file with profiles and no context needs mapping.
    static std::expected<List, Error> importChanges(const PortableConfiguration& record,
                                                    const ConfigurationMappings& mappings,
                                                    const SettingsImportContext* context = nullptr);

    friend bool operator==(const ConfigurationMutation&, const ConfigurationMutation&) = default;
};

// 64 lower-case hexadecimal digits of the SHA-256 of `bytes`.
QString sha256Hex(const QByteArray& bytes);

// Encodes and decodes a JSON array of changes.
QJsonArray configurationMutationsToJson(const ConfigurationMutation::List& mutations);
std::expected<ConfigurationMutation::List, ConfigurationTransferError>
configurationMutationsFromJson(const QJsonValue& json);

} // namespace talvorn
