/*
 * Keeps the rules that pick a charge profile, and moves them between memory and the settings
 * store. load goes through decode and then isValid, while save goes through isValid and then
 * encode, so both directions apply the same validity and size limits. choose works on the rules in
 * memory and does not look at enabled, so a caller that honours the switch has to test it itself.
 */
#include "TALVORN/power/charge/ChargeAutomation.h"

#include "TALVORN/power/battery/BatterySettingsStore.h"
#include "TALVORN/power/charge/ChargeProfileLibrary.h"
#include "shared/JsonFields.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace talvorn {

// Accepts version 1 with up to 32 valid rules, no two sharing an id; an empty list is valid.
bool ChargeAutomation::isValid() const {
    if (version != 1 || rules.size() > maximumRules)
        return false;
    QSet<QUuid> ids;
    for (const ChargeProfileRule& rule : rules) {
        if (!rule.isValid() || ids.contains(rule.id))
            return false;
        ids.insert(rule.id);
    }
    return true;
}

std::optional<NamedChargeProfile> ChargeAutomation::choose(const ChargeProfileLibrary& library, const QDateTime& now,
                                                           const QTimeZone& zone, bool externalDisplay) const {
    for (const ChargeProfileRule& rule : rules) {
        const auto profile = std::find_if(library.profiles.begin(), library.profiles.end(),
                                          [&](const NamedChargeProfile& p) { return p.id == rule.profileID; });
        // A rule whose profile is no longer in the library is passed over, so it cannot block the
        // rules after it. If the first rule's profile is gone, the second does not match and the
        // third does, the third one's profile is returned.
        if (profile == library.profiles.end())
            continue;
        if (rule.matches(now, zone, externalDisplay))
            return *profile;
    }
    return library.selected();
}

// Nothing stored gives the default automation, switched off and without rules. Stored bytes that
// cannot be used give an error instead, so the caller can tell the two apart.
std::expected<ChargeAutomation, ChargeProfileStorageError> ChargeAutomation::load(const BatterySettingsStore& store) {
    const auto bytes = store.batteryData(storageSuffix);
    if (!bytes)
        return ChargeAutomation{};
    if (bytes->size() > byteLimit)
        return std::unexpected(ChargeProfileStorageError{});
    auto automation = decode(*bytes);
    // decode checks only the shape of the record and its rules; version, rule count and duplicate
    // ids are left to isValid, so both tests are needed.
    if (!automation || !automation->isValid())
        return std::unexpected(ChargeProfileStorageError{});
    return *automation;
}

// Both checks come before the write, so a refused save leaves the stored value as it was. Success
// means the bytes were handed to the store, whose write reports no result.
std::expected<void, ChargeProfileStorageError> ChargeAutomation::save(BatterySettingsStore& store) const {
    if (!isValid())
        return std::unexpected(ChargeProfileStorageError{});
    const QByteArray bytes = encode();
    if (bytes.size() > byteLimit)
        return std::unexpected(ChargeProfileStorageError{});
    store.setBatteryData(bytes, storageSuffix);
    return {};
}

QByteArray ChargeAutomation::encode() const {
    QJsonArray list;
    for (const ChargeProfileRule& rule : rules)
        list.append(rule.toJson());
    const QJsonObject object{{QStringLiteral("version"), version},
                             {QStringLiteral("enabled"), enabled},
                             {QStringLiteral("rules"), list}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::expected<ChargeAutomation, RecordError> ChargeAutomation::decode(const QByteArray& bytes) {
    auto object = json::objectFrom(bytes);
    if (!object)
        return std::unexpected(object.error());
    TALVORN_JSON_FIELD(version, json::requiredInteger(*object, QStringLiteral("version")));
    TALVORN_JSON_FIELD(enabled, json::requiredBool(*object, QStringLiteral("enabled")));
    const QJsonValue list = object->value(QStringLiteral("rules"));
    if (!list.isArray())
        return std::unexpected(RecordError{QStringLiteral("The profile rules are not a list.")});
    // The version is kept as it was read, so a record of version 2 decodes here and is refused
    // later by load.
    ChargeAutomation automation{version, enabled, {}};
    for (const QJsonValue& entry : list.toArray()) {
        if (!entry.isObject())
            return std::unexpected(RecordError{QStringLiteral("A profile rule is not an object.")});
        auto rule = ChargeProfileRule::fromJson(entry.toObject());
        // One unreadable rule refuses the whole record, so a caller does not get a shortened list
        // that a later save would store.
        if (!rule)
            return std::unexpected(rule.error());
        automation.rules.append(*rule);
    }
    return automation;
}

} // namespace talvorn
