#include "TALVORN/maintenance/transfer/ConfigurationMutation.h"

#include "TALVORN/maintenance/transfer/ConfigurationRecordChecks.h"
#include "TALVORN/maintenance/transfer/ConfigurationSection.h"
#include "TALVORN/vocabulary/SettingsSection.h"
#include "platform/defaults/Defaults.h"
#include "platform/libraries/CryptoLibrary.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>
#include <functional>

namespace talvorn {

namespace {

const QString keyKey = QStringLiteral("key");
const QString valueKey = QStringLiteral("value");

// Text keys and the exact texts each accepts.
const QHash<QString, QStringList>& textChoices() {
    static const QHash<QString, QStringList> choices{
        {QStringLiteral("talvorn.textActions.transform.v1"),
         {QStringLiteral("plain"), QStringLiteral("uppercase"), QStringLiteral("lowercase"),
          QStringLiteral("cleanWhitespace"), QStringLiteral("joinLines"), QStringLiteral("sortLines"),
          QStringLiteral("uniqueLines")}},
        {QStringLiteral("talvorn.diskSpace.metric"),
         {QStringLiteral("Logical Size"), QStringLiteral("Allocated Size")}},
    };
    return choices;
}

// Data that holds JSON (a bare scalar too) re-encoded with sorted keys; other bytes unchanged.
QByteArray normalizedJson(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + bytes + ']', &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return bytes;
    const QJsonValue value = document.array().first();
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(
        platform::sha256Digest(bytes, QT_TRANSLATE_NOOP("CryptoLibrary", "the fingerprints of transferred settings"))
            .toHex());
}

QJsonObject ConfigurationMutation::toJson() const {
    QJsonObject object{{keyKey, key}};
    if (value)
        object.insert(valueKey, value->toJson());
    return object;
}

std::expected<ConfigurationMutation, ConfigurationTransferError>
ConfigurationMutation::fromJson(const QJsonValue& json) {
    if (!json.isObject())
        return std::unexpected(Error::undecodable());
    const QJsonObject object = json.toObject();
    if (!object.value(keyKey).isString())
        return std::unexpected(Error::undecodable());
    ConfigurationMutation mutation{object.value(keyKey).toString(), std::nullopt};
    const QJsonValue value = object.value(valueKey);
    if (!value.isUndefined() && !value.isNull()) {
        auto decoded = ConfigurationValue::fromJson(value);
        if (!decoded)
            return std::unexpected(decoded.error());
        mutation.value = *decoded;
    }
    return mutation;
}

std::expected<ConfigurationMutation::List, ConfigurationTransferError>
ConfigurationMutation::currentValues(const QStringList& keys, const platform::Defaults& defaults) {
    QStringList sorted = keys;
    sorted.sort();
    sorted.removeDuplicates();
    List current;
    for (const QString& key : sorted) {
        if (!transferableKeys().contains(key))
            return std::unexpected(Error::invalid());
        ConfigurationMutation mutation{key, std::nullopt};
        if (const auto stored = defaults.value(key)) {
            auto value = ConfigurationValue::fromDefaults(*stored);
            if (!value)
                return std::unexpected(value.error());
            mutation.value = *value;
        }
        current.append(mutation);
    }
    return current;
}

std::expected<QByteArray, ConfigurationTransferError>
ConfigurationMutation::canonicalData(const List& mutations) {
    List sorted = mutations;
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const ConfigurationMutation& a, const ConfigurationMutation& b) { return a.key < b.key; });
    const QByteArray bytes =
        QJsonDocument(configurationMutationsToJson(sorted)).toJson(QJsonDocument::Compact);
    if (bytes.size() > canonicalByteLimit)
        return std::unexpected(Error::tooLarge(canonicalByteLimit));
    return bytes;
}

std::expected<QString, ConfigurationTransferError> ConfigurationMutation::fingerprint(const List& mutations) {
    List normalized = mutations;
    for (ConfigurationMutation& mutation : normalized) {
        if (!mutation.value)
            continue;
        if (const auto* data = std::get_if<QByteArray>(&mutation.value->payload))
            mutation.value = ConfigurationValue{normalizedJson(*data)};
    }
    const auto canonical = canonicalData(normalized);
    if (!canonical)
        return std::unexpected(canonical.error());
    return sha256Hex(*canonical);
}

std::expected<void, ConfigurationTransferError> ConfigurationMutation::validateKeys(const List& mutations) {
    if (mutations.isEmpty() || mutations.size() > transferableKeys().size())
        return std::unexpected(Error::invalid());
    QSet<QString> seen;
    for (const ConfigurationMutation& mutation : mutations) {
        if (seen.contains(mutation.key))
            return std::unexpected(Error::invalid());
        seen.insert(mutation.key);
    }
    for (const ConfigurationMutation& mutation : mutations)
        if (!transferableKeys().contains(mutation.key))
            return std::unexpected(Error::invalid());
    const auto canonical = canonicalData(mutations);
    if (!canonical)
        return std::unexpected(canonical.error());
    return {};
}

std::expected<void, ConfigurationTransferError>
ConfigurationMutation::validateChanges(const List& mutations) {
    if (auto keys = validateKeys(mutations); !keys)
        return keys;
    for (const ConfigurationMutation& mutation : mutations) {
        if (!mutation.value)
            continue;
        const auto& payload = mutation.value->payload;
        if (const auto choices = textChoices().constFind(mutation.key); choices != textChoices().cend()) {
            const auto* text = std::get_if<QString>(&payload);
            if (!text || !choices->contains(*text))
                return std::unexpected(Error::invalid());
            continue;
        }
        const auto* data = std::get_if<QByteArray>(&payload);
        if (!data || data->size() > storedByteLimit(mutation.key))
            return std::unexpected(Error::invalid());
        if (auto accepted = checkStoredRecord(mutation.key, *data); !accepted)
            return accepted;
    }
    return {};
}

std::expected<ConfigurationMutation::List, ConfigurationTransferError>
ConfigurationMutation::preparedForRestore(const List& mutations) {
    if (auto valid = validateChanges(mutations); !valid)
        return std::unexpected(valid.error());
    List prepared = mutations;
    for (ConfigurationMutation& mutation : prepared) {
        if (!mutation.value)
            continue;
        const auto* data = std::get_if<QByteArray>(&mutation.value->payload);
        if (!data)
            continue;
        // The tool that keeps the key holds back what it would not let start on its own.
        const auto section = lentSectionOfKey(mutation.key);
        if (!section)
            continue;
        const auto lender = settingssections::find(configurationSectionName(*section));
        if (!lender)
            return std::unexpected(Error::invalid());
        auto restored = lender->restored(mutation.key, *data);
        if (!restored)
            return std::unexpected(restored.error());
        mutation.value = ConfigurationValue{*std::move(restored)};
    }
    return prepared;
}

QJsonArray configurationMutationsToJson(const ConfigurationMutation::List& mutations) {
    QJsonArray array;
    for (const ConfigurationMutation& mutation : mutations)
        array.append(mutation.toJson());
    return array;
}

std::expected<ConfigurationMutation::List, ConfigurationTransferError>
configurationMutationsFromJson(const QJsonValue& json) {
    if (!json.isArray())
        return std::unexpected(ConfigurationTransferError::undecodable());
    ConfigurationMutation::List mutations;
    for (const QJsonValue& element : json.toArray()) {
        auto mutation = ConfigurationMutation::fromJson(element);
        if (!mutation)
            return std::unexpected(mutation.error());
        mutations.append(*mutation);
    }
    return mutations;
}

} // namespace talvorn
