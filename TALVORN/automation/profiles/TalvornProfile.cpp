/*
 * Decides which profiles and libraries are valid, and converts a library to JSON bytes and back.
 * Both directions meet in TalvornProfileLibrary::isValid: encode asks it before writing any text,
 * decode after reading all entries, so the same rules hold for saved and loaded data. persist and
 * load put the settings store around these two and reduce their failures to the library error.
 * Parsing checks only shapes and types, while ranges and lengths are left to validation.
 */
#include "TALVORN/automation/profiles/TalvornProfile.h"

#include "platform/defaults/Defaults.h"
#include "shared/ControlCharacters.h"
#include "shared/JsonFields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace talvorn {
namespace {

// The limits are written out in these texts, so a change to maxNameBytes or maxMinutes needs the
// same change here.
const QString nameMessage = QStringLiteral("Enter a profile name of up to 160 UTF-8 bytes.");
const QString durationMessage = QStringLiteral("Choose a duration from 1 to 720 minutes.");
const QString purposeMessage = QStringLiteral("Choose an audio device or enable Keep Awake.");
const QString deviceMessage = QStringLiteral("Choose a valid audio device.");

// Lengths count UTF-8 bytes, not characters: a uid of 600 two-byte letters takes 1200 bytes and
// fails the limit of 1024.
bool validDevice(const AudioPreferredDevice& device) {
    const qsizetype uidBytes = device.uid.toUtf8().size();
    const qsizetype nameBytes = device.name.toUtf8().size();
    // A device's name is the server's description, which may hold anything; its uid names it in every
    // request and must stay plain.
    return uidBytes > 0 && uidBytes <= TalvornProfile::maxDeviceUidBytes && !containsControlCharacters(device.uid) &&
           nameBytes > 0 && nameBytes <= TalvornProfile::maxDeviceNameBytes;
}

QJsonObject deviceJson(const AudioPreferredDevice& device) {
    return {{QStringLiteral("name"), device.name}, {QStringLiteral("uid"), device.uid}};
}

// Success has two forms, a device or an empty optional for a route the profile leaves alone. A
// value of another type is an error, because ignoring it would silently drop the route from the
// profile.
std::expected<std::optional<AudioPreferredDevice>, RecordError> optionalDevice(const QJsonObject& object,
                                                                             const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isObject())
        return std::unexpected(RecordError{QStringLiteral("The profile's \u201c%1\u201d is not a device.").arg(key)});
    const QJsonObject device = value.toObject();
    TALVORN_JSON_FIELD(name, json::requiredString(device, QStringLiteral("name")));
    TALVORN_JSON_FIELD(uid, json::requiredString(device, QStringLiteral("uid")));
    // Both members are strings and the uid comes first, so swapping them would still compile.
    return AudioPreferredDevice{uid, name};
}

// Values out of range pass through here: 900 minutes is read without complaint and refused later,
// when decode validates the whole library.
std::expected<TalvornProfile, RecordError> profileFromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::unexpected(RecordError{QStringLiteral("A stored profile is not a record.")});
    const QJsonObject object = value.toObject();
    TALVORN_JSON_FIELD(idText, json::requiredString(object, QStringLiteral("id")));
    const std::optional<QUuid> id = json::uuidFrom(idText);
    if (!id)
        return std::unexpected(RecordError{QStringLiteral("A stored profile's \u201cid\u201d is not an identifier.")});
    TALVORN_JSON_FIELD(name, json::requiredString(object, QStringLiteral("name")));
    TALVORN_JSON_FIELD(minutes, json::requiredInteger(object, QStringLiteral("maximumMinutes")));
    TALVORN_JSON_FIELD(keepAwake, json::requiredBool(object, QStringLiteral("keepAwake")));
    TALVORN_JSON_FIELD(keepDisplayAwake, json::requiredBool(object, QStringLiteral("keepDisplayAwake")));
    TALVORN_JSON_FIELD(output, optionalDevice(object, QStringLiteral("output")));
    TALVORN_JSON_FIELD(input, optionalDevice(object, QStringLiteral("input")));
    // The values are matched by position to the struct's fields. Output and input share a type, as
    // do the two flags, so reordering either pair there would swap them here without a compiler
    // error.
    return TalvornProfile{*id, name, minutes, output, input, keepAwake, keepDisplayAwake};
}

} // namespace

std::optional<QString> TalvornProfile::validationMessage() const {
    // Trimming serves only the test for a blank name; the size is that of the name as it stands.
    // 81 two-byte letters make 162 bytes and are refused.
    if (name.trimmed().isEmpty() || name.toUtf8().size() > maxNameBytes || containsControlCharacters(name))
        return nameMessage;
    if (maximumMinutes < 1 || maximumMinutes > maxMinutes)
        return durationMessage;
    // keepDisplayAwake does not count as a purpose: with no device and keepAwake off, the profile
    // is refused even if that flag is set.
    if (!usesAudio() && !keepAwake)
        return purposeMessage;
    for (const std::optional<AudioPreferredDevice>* device : {&output, &input}) {
        if (*device && !validDevice(**device))
            return deviceMessage;
    }
    return std::nullopt;
}

QString errorDescription(TalvornProfileError error) {
    // There is no default case, so a compiler can warn when a new error has no text. The empty
    // string at the end is reached only by a value outside the enumeration.
    switch (error) {
    case TalvornProfileError::library:
        return QStringLiteral("The profile library could not be read or saved. Up to 32 valid profiles are supported. "
                              "Existing saved data has been kept.");
    case TalvornProfileError::changed:
        return QStringLiteral("The profile, device or default route changed. Preview the profile again.");
    case TalvornProfileError::unavailable:
        return QStringLiteral("A selected audio device or its current default is unavailable or cannot be changed. "
                              "Connect the devices and preview again.");
    case TalvornProfileError::busy:
        return QStringLiteral("End the current profile and finish any pending restoration first.");
    case TalvornProfileError::unconfirmed:
        return QStringLiteral(
            "The system did not confirm the requested audio route. Review the current routes before continuing.");
    }
    return {};
}

bool TalvornProfileLibrary::isValid() const {
    if (version != currentVersion || profiles.size() > maxProfiles)
        return false;
    QSet<QUuid> ids;
    for (const TalvornProfile& profile : profiles) {
        // An id seen earlier in the list makes the whole library invalid, since an id could then
        // no longer pick out one profile.
        if (ids.contains(profile.id) || !profile.isValid())
            return false;
        ids.insert(profile.id);
    }
    return true;
}

std::expected<QByteArray, TalvornProfileError> TalvornProfileLibrary::encode() const {
    // Checking first keeps encode from producing text that decode would refuse for its version,
    // count, ids or profiles.
    if (!isValid())
        return std::unexpected(TalvornProfileError::library);
    QJsonArray list;
    for (const TalvornProfile& profile : profiles) {
        // A QJsonObject keeps its keys sorted, so the text is written in key order.
        QJsonObject object{
            {QStringLiteral("id"), json::uuidText(profile.id)},
            {QStringLiteral("keepAwake"), profile.keepAwake},
            {QStringLiteral("keepDisplayAwake"), profile.keepDisplayAwake},
            {QStringLiteral("maximumMinutes"), profile.maximumMinutes},
            {QStringLiteral("name"), profile.name},
        };
        // A missing device gets no key at all, which optionalDevice reads back as an empty
        // optional.
        if (profile.input)
            object.insert(QStringLiteral("input"), deviceJson(*profile.input));
        if (profile.output)
            object.insert(QStringLiteral("output"), deviceJson(*profile.output));
        list.append(object);
    }
    const QByteArray data =
        QJsonDocument(QJsonObject{{QStringLiteral("profiles"), list}, {QStringLiteral("version"), version}})
            .toJson(QJsonDocument::Compact);
    // A valid library can still be too large: 32 profiles with two devices each, at up to 1024
    // bytes of uid and 2048 of name, come to 196,608 bytes for the devices alone.
    if (data.size() > maxBytes)
        return std::unexpected(TalvornProfileError::library);
    return data;
}

std::expected<TalvornProfileLibrary, RecordError> TalvornProfileLibrary::decode(const QByteArray& data) {
    const RecordError refused{errorDescription(TalvornProfileError::library)};
    // The size is tested before parsing, so oversized data costs no parsing work.
    if (data.size() > maxBytes)
        return std::unexpected(refused);
    TALVORN_JSON_FIELD(object, json::objectFrom(data));
    TALVORN_JSON_FIELD(version, json::requiredInteger(object, QStringLiteral("version")));
    const QJsonValue list = object.value(QStringLiteral("profiles"));
    if (!list.isArray())
        return std::unexpected(RecordError{QStringLiteral("The profile library's \u201cprofiles\u201d is not a list.")});
    TalvornProfileLibrary library;
    // A version no int holds is as unknown as any other but 1.
    library.version = version == currentVersion ? currentVersion : currentVersion + 1;
    for (const QJsonValue& entry : list.toArray()) {
        // One bad entry refuses the whole library. Skipping it would return a shorter list, and
        // the next save would then erase the skipped profile for good.
        TALVORN_JSON_FIELD(profile, profileFromJson(entry));
        library.profiles.push_back(profile);
    }
    // An unknown version is refused only here, after the entries: a stored 7 is held as 2 and
    // fails isValid, but a malformed entry is reported first, with its own sentence.
    if (!library.isValid())
        return std::unexpected(refused);
    return library;
}

std::expected<QList<TalvornProfile>, TalvornProfileError> TalvornProfileLibrary::load(const platform::Defaults& defaults) {
    // The first read asks whether anything is stored, the second whether it is bytes. With the
    // second alone, a value of the wrong type would look like an empty library and could be
    // overwritten.
    const std::optional<QVariant> stored = defaults.value(key);
    if (!stored)
        return QList<TalvornProfile>{};
    const std::optional<QByteArray> data = defaults.data(key);
    if (!data)
        return std::unexpected(TalvornProfileError::library);
    auto library = decode(*data);
    if (!library)
        return std::unexpected(TalvornProfileError::library);
    return library->profiles;
}

std::expected<void, TalvornProfileError> TalvornProfileLibrary::persist(platform::Defaults& defaults,
                                                                       const QList<TalvornProfile>& profiles) {
    // Encoding comes before the store is touched, so a refused list leaves the saved value as it
    // was.
    const auto data = TalvornProfileLibrary{currentVersion, profiles}.encode();
    if (!data)
        return std::unexpected(data.error());
    // A store that keeps a refused write in effect writes it once it can (unsavedChanges() says so);
    // only one that dropped it, or holds something else, failed.
    (void)defaults.setValue(key, *data);
    // An empty optional differs from any bytes, so a value that is missing after the write fails
    // here too.
    if (defaults.data(key) != *data)
        return std::unexpected(TalvornProfileError::library);
    return {};
}

} // namespace talvorn
