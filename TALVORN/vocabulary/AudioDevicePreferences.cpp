/*
 * Keeps the user's priority lists of output and input devices, checks them, converts them to and
 * from JSON and picks devices from them. The position in a list is the priority, and both ways of
 * choosing a device go through usablePreferred(). isValid() guards every use: an invalid record
 * chooses no device, and fromJson() never returns one. Nothing here switches a device; the methods
 * return what should be used and leave the change to the caller.
 */
#include "TALVORN/vocabulary/AudioDevicePreferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>

namespace talvorn {

namespace {

// An empty list is valid. A UID listed twice is not, since its priority would be ambiguous.
bool entriesValid(const QList<AudioPreferredDevice>& entries) {
    QSet<QString> seen;
    for (const AudioPreferredDevice& entry : entries) {
        if (seen.contains(entry.uid))
            return false;
        seen.insert(entry.uid);
    }
    // A name may hold any character: it is only shown, through the display-text rule.
    return std::all_of(entries.cbegin(), entries.cend(), [](const AudioPreferredDevice& entry) {
        // The name's limit counts UTF-8 bytes, not characters: "é" takes two of them.
        return audioIdentityUsable(entry.uid) && !entry.name.isEmpty() &&
               entry.name.toUtf8().size() <= AudioDevicePreferences::maxNameBytes;
    });
}

// The first record of each listed UID that is present, in priority order; the first of them alive and
// able to serve the role.
std::optional<AudioDeviceRecord> usablePreferred(const QList<AudioPreferredDevice>& entries, AudioDeviceRole role,
                                                 const AudioDeviceSnapshot& snapshot) {
    // An entry that is absent or can't serve the role is passed over, not treated as the end: with
    // A, B listed and A unplugged, B is returned.
    for (const AudioPreferredDevice& entry : entries) {
        const std::optional<AudioDeviceRecord> record = snapshot.device(entry.uid);
        if (record && record->canServe(role))
            return record;
    }
    return std::nullopt;
}

// The array keeps the list's order, which is the priority, so it must not be sorted.
QJsonArray encode(const QList<AudioPreferredDevice>& entries) {
    QJsonArray array;
    for (const AudioPreferredDevice& entry : entries)
        array.append(QJsonObject{{QStringLiteral("uid"), entry.uid}, {QStringLiteral("name"), entry.name}});
    return array;
}

// All or nothing: one malformed element rejects the list, so a damaged entry can't silently shift
// the priorities of the others. An empty array gives an empty list, which differs from no value.
std::optional<QList<AudioPreferredDevice>> decode(const QJsonValue& value) {
    if (!value.isArray())
        return std::nullopt;
    QList<AudioPreferredDevice> entries;
    for (const QJsonValue& element : value.toArray()) {
        // For an element that is not an object this gives an empty one, so the lookups below are
        // harmless and the check after them rejects it.
        const QJsonObject object = element.toObject();
        const QJsonValue uid = object.value(QStringLiteral("uid"));
        const QJsonValue name = object.value(QStringLiteral("name"));
        if (!element.isObject() || !uid.isString() || !name.isString())
            return std::nullopt;
        entries.push_back({uid.toString(), name.toString()});
    }
    return entries;
}

} // namespace

// The sizes are compared before the entries are walked, so an overlong list is refused without
// examining it.
bool AudioDevicePreferences::isValid() const {
    return version == currentVersion && outputs.size() <= maxDevices && inputs.size() <= maxDevices &&
           entriesValid(outputs) && entriesValid(inputs);
}

// The best usable device for the role, even when it is already the default. There is none when the
// role can't be changed or has no current default.
std::optional<AudioDeviceRecord> AudioDevicePreferences::preferredDevice(AudioDeviceRole role,
                                                                         const AudioDeviceSnapshot& snapshot) const {
    if (!isValid() || !snapshot.canChange(role) || !snapshot.defaultOf(role))
        return std::nullopt;
    return usablePreferred(list(role), role, snapshot);
}

// The switches to make after devices were connected, at most one for each role, output before
// input. With A, B listed and B the default, connecting A gives a switch to A; with A staying
// connected, connecting B gives none.
QList<std::pair<AudioDeviceRole, AudioDeviceRecord>>
AudioDevicePreferences::switchesForConnected(const std::optional<AudioDeviceSnapshot>& previous,
                                             const AudioDeviceSnapshot& current) const {
    QList<std::pair<AudioDeviceRole, AudioDeviceRecord>> switches;
    // Without an earlier snapshot every present device would look newly connected, and the first
    // read would override the user's current choice.
    if (!previous || !isValid())
        return switches;
    // Holds the UIDs alive now, from which those alive before are then removed. A device that was
    // listed but not alive earlier therefore counts as connected once it comes alive.
    QSet<QString> connected;
    for (const AudioDeviceRecord& record : current.devices) {
        if (record.alive)
            connected.insert(record.uid);
    }
    for (const AudioDeviceRecord& record : previous->devices) {
        if (record.alive)
            connected.remove(record.uid);
    }
    for (const AudioDeviceRole role : {AudioDeviceRole::output, AudioDeviceRole::input}) {
        const std::optional<AudioRouteIdentity> currentDefault = current.defaultOf(role);
        if (!automatic(role) || !current.canChange(role) || !currentDefault)
            continue;
        // The best usable device decides alone: one that stayed connected keeps a lower newcomer out.
        const std::optional<AudioDeviceRecord> best = usablePreferred(list(role), role, current);
        // Acts only on a newcomer, so a default the user picked by hand is not undone by an
        // unrelated change, and a device that is already the default needs no switch.
        if (!best || !connected.contains(best->uid) || best->uid == currentDefault->uid)
            continue;
        switches.push_back({role, *best});
    }
    return switches;
}

// fromJson() requires each of these keys, so a key renamed or dropped here makes the stored value
// unreadable.
QByteArray AudioDevicePreferences::toJson() const {
    const QJsonObject object{{QStringLiteral("version"), version},
                             {QStringLiteral("outputs"), encode(outputs)},
                             {QStringLiteral("inputs"), encode(inputs)},
                             {QStringLiteral("automaticallyUseOutput"), automaticallyUseOutput},
                             {QStringLiteral("automaticallyUseInput"), automaticallyUseInput}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<AudioDevicePreferences> AudioDevicePreferences::fromJson(const QByteArray& data) {
    // Bounded before it is parsed: a larger value is never decoded.
    if (data.size() > maxStoredBytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QStringLiteral("version"));
    const QJsonValue useOutput = object.value(QStringLiteral("automaticallyUseOutput"));
    const QJsonValue useInput = object.value(QStringLiteral("automaticallyUseInput"));
    const std::optional<QList<AudioPreferredDevice>> outputs = decode(object.value(QStringLiteral("outputs")));
    const std::optional<QList<AudioPreferredDevice>> inputs = decode(object.value(QStringLiteral("inputs")));
    // A missing key gives an undefined value and fails its type check. The version must be a whole
    // number: for 1.5 toInt() gives 0, the two differ and the record is refused.
    if (!version.isDouble() || version.toDouble() != double(version.toInt()) || !useOutput.isBool() ||
        !useInput.isBool() || !outputs || !inputs)
        return std::nullopt;
    AudioDevicePreferences preferences;
    preferences.version = version.toInt();
    preferences.outputs = *outputs;
    preferences.inputs = *inputs;
    preferences.automaticallyUseOutput = useOutput.toBool();
    preferences.automaticallyUseInput = useInput.toBool();
    // The types are right by now, but the version, list lengths, duplicates and names are not yet
    // checked. The caller gets a complete valid record or nothing.
    if (!preferences.isValid())
        return std::nullopt;
    return preferences;
}

} // namespace talvorn
