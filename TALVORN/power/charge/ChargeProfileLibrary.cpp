/*
 * Holds charging profiles as a value that is changed by building a new one: saving and removing
 * copy the library, alter the copy and return it, so nothing reaches the store until the caller
 * passes the result to save. load and save put the same isValid check and byte limit around decode
 * and encode, so a library that load would refuse for either reason is not written either. Rules
 * that span profiles, such as unique ids and a selection that exists, are checked in isValid and
 * not while decoding.
 */
#include "TALVORN/power/charge/ChargeProfileLibrary.h"

#include "TALVORN/power/battery/BatterySettingsStore.h"
#include "shared/JsonFields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace talvorn {
namespace {

// Converts to a std::expected of any value type with this error, so functions with different
// results can share it. The RecordError from decode is dropped in its favour in load.
const auto invalid = std::unexpected(ChargeProfileStorageError{});

} // namespace

ChargeProfileLibrary ChargeProfileLibrary::makeDefault() {
    const QUuid id = QUuid::createUuid();
    // The same id goes into the profile and the selection, which isValid requires. It is new on
    // each call, so two defaults never compare equal.
    return {1, {NamedChargeProfile{id, QStringLiteral("Desk"), ChargeProfile{60, 55, 40}}}, id};
}

bool ChargeProfileLibrary::isValid() const {
    if (version != 1 || profiles.isEmpty() || profiles.size() > maximumProfiles)
        return false;
    QSet<QUuid> ids;
    for (const NamedChargeProfile& profile : profiles) {
        if (!profile.isValid() || ids.contains(profile.id))
            return false;
        ids.insert(profile.id);
    }
    // A selection that names no listed profile makes the whole library invalid.
    return ids.contains(selectedID);
}

std::optional<NamedChargeProfile> ChargeProfileLibrary::selected() const {
    for (const NamedChargeProfile& profile : profiles)
        if (profile.id == selectedID)
            return profile;
    return std::nullopt;
}

std::expected<ChargeProfileLibrary, ChargeProfileStorageError> ChargeProfileLibrary::load(const BatterySettingsStore& store) {
    const auto bytes = store.batteryData(storageSuffix);
    // Only a missing value yields the default, and it is not written back here. A value that is
    // present but unreadable is an error instead.
    if (!bytes)
        return makeDefault();
    // Checked before decoding, so an oversized record is never parsed.
    if (bytes->size() > byteLimit)
        return invalid;
    auto library = decode(*bytes);
    if (!library || !library->isValid())
        return invalid;
    return *library;
}

std::expected<void, ChargeProfileStorageError> ChargeProfileLibrary::save(BatterySettingsStore& store) const {
    if (!isValid())
        return invalid;
    const QByteArray bytes = encode();
    if (bytes.size() > byteLimit)
        return invalid;
    store.setBatteryData(bytes, storageSuffix);
    return {};
}

std::expected<ChargeProfileLibrary, ChargeProfileStorageError>
ChargeProfileLibrary::saving(const NamedChargeProfile& profile) const {
    if (!isValid() || !profile.isValid())
        return invalid;
    ChargeProfileLibrary copy = *this;
    auto existing = std::find_if(copy.profiles.begin(), copy.profiles.end(),
                                 [&](const NamedChargeProfile& p) { return p.id == profile.id; });
    if (existing != copy.profiles.end())
        *existing = profile;
    else
        copy.profiles.append(profile);
    copy.selectedID = profile.id;
    // The count may have changed: with 32 profiles stored, replacing one passes, while appending a
    // 33rd fails here.
    if (!copy.isValid())
        return invalid;
    return copy;
}

std::expected<ChargeProfileLibrary, ChargeProfileStorageError> ChargeProfileLibrary::removing(const QUuid& id) const {
    // At least two are required because an empty library is invalid.
    if (!isValid() || profiles.size() < 2)
        return invalid;
    ChargeProfileLibrary copy = *this;
    if (copy.profiles.removeIf([&](const NamedChargeProfile& p) { return p.id == id; }) == 0)
        return invalid;
    // Ids are unique and there were at least two profiles, so first() has an element to return.
    if (copy.selectedID == id)
        copy.selectedID = copy.profiles.first().id;
    return copy;
}

QByteArray ChargeProfileLibrary::encode() const {
    QJsonArray list;
    for (const NamedChargeProfile& profile : profiles)
        list.append(profile.toJson());
    const QJsonObject object{{QStringLiteral("version"), version},
                             {QStringLiteral("profiles"), list},
                             {QStringLiteral("selectedID"), json::uuidText(selectedID)}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::expected<ChargeProfileLibrary, RecordError> ChargeProfileLibrary::decode(const QByteArray& bytes) {
    auto object = json::objectFrom(bytes);
    if (!object)
        return std::unexpected(object.error());
    TALVORN_JSON_FIELD(version, json::requiredInteger(*object, QStringLiteral("version")));
    TALVORN_JSON_FIELD(selectedID, json::requiredUuid(*object, QStringLiteral("selectedID")));
    const QJsonValue list = object->value(QStringLiteral("profiles"));
    if (!list.isArray())
        return std::unexpected(RecordError{QStringLiteral("The charging profiles are not a list.")});
    ChargeProfileLibrary library{version, {}, selectedID};
    for (const QJsonValue& entry : list.toArray()) {
        if (!entry.isObject())
            return std::unexpected(RecordError{QStringLiteral("A charging profile is not an object.")});
        auto profile = NamedChargeProfile::fromJson(entry.toObject());
        if (!profile)
            return std::unexpected(profile.error());
        library.profiles.append(*profile);
    }
    return library;
}

} // namespace talvorn
