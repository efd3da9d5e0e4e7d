#pragma once

#include "TALVORN/vocabulary/ConfigurationTransferError.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <expected>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace talvorn {

// This computer's settings as the settings transfer lets a section read them: a key's stored data
// within the key's size limit, or its text of at most 128 bytes of UTF-8; nothing when the key holds
// nothing, and unreadable (an empty error) for anything else stored there.
class SettingsSectionSource {
public:
    struct Unreadable {};
    template <typename T>
    using Read = std::expected<std::optional<T>, Unreadable>;

    virtual ~SettingsSectionSource() = default;
    virtual Read<QByteArray> data(const QString& key) const = 0;
    virtual Read<QString> text(const QString& key) const = 0;
};

// One value a section writes back under one of its keys: data or text.
struct SettingsSectionChange {
    QString key;
    std::variant<QByteArray, QString> value;

    friend bool operator==(const SettingsSectionChange&, const SettingsSectionChange&) = default;
};

// A folder of this computer that the user chose for a record of a shared file: the path it was chosen
// at, and the durable reference the tool that keeps folders made for it, in that tool's own form.
struct SettingsFolderChoice {
    QString lastKnownPath;
    QByteArray reference;

    friend bool operator==(const SettingsFolderChoice&, const SettingsFolderChoice&) = default;
};

// This computer's folders as the settings transfer reaches them, lent by the tool that keeps folders.
// Both calls may block on the file system (a hung network mount among them): the transfer makes them on
// its worker thread. A failure is that tool's sentence for the user.
class SettingsFolderAccess {
public:
    virtual ~SettingsFolderAccess() = default;

    virtual std::expected<SettingsFolderChoice, QString> choose(const QString& path) = 0;
    // Whether the folder found now is still the one chosen.
    virtual std::expected<void, QString> confirm(const SettingsFolderChoice& choice) = 0;
};

// A record of a shared file that the user maps onto a folder of this computer: its identifier, and
// what the tool calls the record ("Project").
struct SettingsSectionFolder {
    QUuid id;
    QString title;

    friend bool operator==(const SettingsSectionFolder&, const SettingsSectionFolder&) = default;
};

// A window open on this computer now whose application is known, as the settings transfer offers it
// for a window a shared file names.
struct SettingsOpenWindow {
    // The application's desktop-file id; never empty.
    QString bundleID;
    quint32 windowID = 0;
    qint32 processID = 0;
    // May be empty.
    QString title;
    QString ownerName;
    // When the owning process started; none when it could not be told.
    std::optional<QDateTime> launchDate;

    friend bool operator==(const SettingsOpenWindow&, const SettingsOpenWindow&) = default;
};

// A display connected to this computer now: the identity windows remember it by, and the size of its
// visible frame in points.
struct SettingsDisplay {
    QString identity;
    QSizeF size;

    friend bool operator==(const SettingsDisplay&, const SettingsDisplay&) = default;
};

// A window of a shared file's record that the user maps onto an open window and a display of this
// computer: the key its choice is kept under, the places of its record and of the window in it (from
// 0), its application and the display it was on.
struct SettingsSectionWindow {
    QString key;
    qsizetype record = 0;
    qsizetype position = 0;
    QString bundleID;
    QString displayIdentity;

    friend bool operator==(const SettingsSectionWindow&, const SettingsSectionWindow&) = default;
};

// An application of this computer that the user chose for a record of a shared file: its desktop-file
// id, the location of its desktop entry and the name it is shown by.
struct SettingsApplicationChoice {
    QString bundleID;
    QUrl location;
    QString name;

    friend bool operator==(const SettingsApplicationChoice&, const SettingsApplicationChoice&) = default;
};

// A record of a shared file that waits for an application of this computer, which the user maps: its
// identifier, its place in the file (from 0) and the application's desktop-file id.
struct SettingsSectionApplication {
    QUuid id;
    qsizetype record = 0;
    QString bundleID;

    friend bool operator==(const SettingsSectionApplication&, const SettingsSectionApplication&) = default;
};

// A value of a shared file's record that names something of this computer the file could not carry,
// which the user types here: the key the value is kept under, the record's place (from 0), what the
// value is for ("Network Interface") and a sentence on the form it takes.
struct SettingsSectionValue {
    QString key;
    qsizetype record = 0;
    QString title;
    QString hint;

    friend bool operator==(const SettingsSectionValue&, const SettingsSectionValue&) = default;
};

// The route of an imported profile that a device of this computer takes: its output or its input.
enum class SettingsAudioRole { output, input };

// An audio device of this computer as the settings transfer offers it for an imported profile: the
// sound server's lasting name for it, the name it is shown by, and whether it can take each route now.
struct SettingsAudioDevice {
    QString uid;
    QString name;
    bool output = false;
    bool input = false;

    bool serves(SettingsAudioRole role) const { return role == SettingsAudioRole::input ? input : output; }

    friend bool operator==(const SettingsAudioDevice&, const SettingsAudioDevice&) = default;
};

// This computer's audio devices as the settings transfer reads them, lent by the tool that keeps them.
// The read may block on the sound server: the transfer makes it on its worker thread. A failure is
// that tool's sentence for the user.
class SettingsAudioAccess {
public:
    virtual ~SettingsAudioAccess() = default;

    // Every device the server lists now, in its order.
    virtual std::expected<QList<SettingsAudioDevice>, QString> devices() = 0;
};

// A profile saved on this computer, which an imported profile of the same identifier may replace.
struct SettingsSavedProfile {
    QUuid id;
    QString name;

    friend bool operator==(const SettingsSavedProfile&, const SettingsSavedProfile&) = default;
};

// A profile of a shared file as the user reviews it: its identifier, what it does in one line
// ("90 min · Output · Keep Awake"), and the routes it switches, each mapped onto a device here.
struct SettingsSectionProfile {
    QUuid id;
    QString summary;
    bool usesOutput = false;
    bool usesInput = false;

    friend bool operator==(const SettingsSectionProfile&, const SettingsSectionProfile&) = default;
};

// The device chosen for one route of one imported profile, or none: the route is left alone.
using SettingsDeviceChoice = std::optional<SettingsAudioDevice>;

// The user's decisions about the profiles of a shared file.
struct SettingsProfileChoices {
    QSet<QUuid> selected;
    // Imported profiles that replace the saved one of the same identifier; the others are added as new.
    QSet<QUuid> replacing;
    QHash<QUuid, SettingsDeviceChoice> outputs;
    QHash<QUuid, SettingsDeviceChoice> inputs;
    // The identifier an imported profile gets when it is added beside a saved one of the same
    // identifier; fixed when the file is read, so every evaluation names a copy alike.
    QHash<QUuid, QUuid> copyIDs;

    friend bool operator==(const SettingsProfileChoices&, const SettingsProfileChoices&) = default;

    // Everything selected, nothing replacing, no device chosen, a fresh copy identifier for each.
    static SettingsProfileChoices reset(const QList<SettingsSectionProfile>& imported);
    void setChoice(const SettingsDeviceChoice& choice, SettingsAudioRole role, const QUuid& profile);
};

// What an import merges a file's records into on this computer, as the review read it.
struct SettingsImportContext {
    // The data each key of a merging section held when the file was opened; a key that held nothing is
    // left out.
    QHash<QString, QByteArray> saved;
    // This computer's audio devices as last read; none when they could not be read.
    std::optional<QList<SettingsAudioDevice>> audioDevices;
};

// The user's answers for what a file's sections name on this computer.
struct SettingsSectionChoices {
    // The folder chosen for each record of namedFolders, by the record's identifier.
    QHash<QUuid, SettingsFolderChoice> folders;
    // This computer's display for each display identity of namedWindows.
    QHash<QString, QString> displays;
    // The open window chosen for each window of namedWindows, by its key.
    QHash<QString, SettingsOpenWindow> windows;
    // The application chosen for each record of namedApplicationChoices, by the record's identifier.
    QHash<QUuid, SettingsApplicationChoice> applications;
    // The value typed for each of namedValues, by its key.
    QHash<QString, QString> values;
    // Which of namedProfiles are taken, whether each replaces its saved namesake, and their devices.
    SettingsProfileChoices profiles;
    // What the file's records merge into here; none when it was not read, and a section that merges
    // into this computer's saved records then needs mapping.
    std::optional<SettingsImportContext> context;
};

// What a tool lends the settings transfer for its part of the shared settings file. The tool owns its
// records' codecs and the rule a record is accepted by; the transfer owns the file, the order and
// titles of its sections, their keys' limits, and the review and writing of the changes. A section
// keeps no state, so the transfer may use it from any thread.
class SettingsSection {
public:
    virtual ~SettingsSection() = default;

    // The member of the file the section is stored in ("windows").
    virtual QString key() const = 0;

    // The section as the file holds it, read from this computer's settings and stripped of what belongs
    // to this computer; unreadable when a stored record is of the wrong kind, over its limit,
    // undecodable or refused by the tool.
    virtual std::expected<QJsonValue, SettingsSectionSource::Unreadable>
    exported(const SettingsSectionSource& settings) const = 0;

    // The file's member read with the tool's own reader, in the form the section exports: the reader's
    // description when it does not read (a field that does not is named by its path).
    virtual std::expected<QJsonValue, ConfigurationTransferError> decoded(const QJsonValue& value) const = 0;

    // Whether a decoded member may be imported by the tool's rule: `invalid` when it breaks the rule
    // or carries what is not portable (a tool whose reader refuses with a sentence of its own says it).
    virtual std::expected<void, ConfigurationTransferError> accepted(const QJsonValue& value) const = 0;

    // The values an accepted member writes under the section's keys, each key's value as a whole.
    virtual std::expected<QList<SettingsSectionChange>, ConfigurationTransferError>
    imported(const QJsonValue& value) const = 0;
    // The same with the user's answers for what the member names on this computer: `needsMapping` while
    // one it needs is missing or no longer acceptable. A section that names nothing of this computer
    // imports as above.
    virtual std::expected<QList<SettingsSectionChange>, ConfigurationTransferError>
    importedWith(const QJsonValue& value, const SettingsSectionChoices& choices) const;

    // The tool's own check of data about to be stored under one of its keys: `invalid` for a record that
    // breaks the tool's rule, the reader's description for bytes that do not decode. A key the section
    // keeps no record under is accepted.
    virtual std::expected<void, ConfigurationTransferError> checkStored(const QString& key,
                                                                        const QByteArray& data) const = 0;
    // Stored data of one of the section's keys as a restore of a recovery copy writes it back, already
    // checked by checkStored: unchanged unless the tool holds back what must not start on its own.
    virtual std::expected<QByteArray, ConfigurationTransferError> restored(const QString& key,
                                                                           const QByteArray& data) const;

    // The application identifiers a decoded member names, which an import looks for on this computer.
    virtual QSet<QString> namedApplications(const QJsonValue& value) const;
    // The records of a decoded member that the user maps onto folders of this computer, in the file's
    // order.
    virtual QList<SettingsSectionFolder> namedFolders(const QJsonValue& value) const;
    // The windows of a decoded member's records that the user maps onto open windows and displays of
    // this computer, record by record in the file's order.
    virtual QList<SettingsSectionWindow> namedWindows(const QJsonValue& value) const;
    // The records of a decoded member that the user maps onto applications of this computer, in the
    // file's order.
    virtual QList<SettingsSectionApplication> namedApplicationChoices(const QJsonValue& value) const;
    // The values of a decoded member's records that the user types for this computer, record by record
    // in the file's order.
    virtual QList<SettingsSectionValue> namedValues(const QJsonValue& value) const;
    // The profiles of a decoded member that the user takes or leaves, matches with the profiles saved
    // here and maps onto this computer's audio devices, in the file's order.
    virtual QList<SettingsSectionProfile> namedProfiles(const QJsonValue& value) const;
    // The profiles saved on this computer, read from the data the review holds of the section's keys:
    // none when nothing is saved; unreadable when the stored data does not decode.
    virtual std::expected<QList<SettingsSavedProfile>, SettingsSectionSource::Unreadable>
    savedProfiles(const SettingsImportContext& context) const;
};

// The sections the tools lend the settings transfer, keyed by their member's name. The shell registers
// every tool's section at launch, whether or not that tool's module is on, so a file is read and
// imported alike either way; the transfer only looks sections up. Safe to read from any thread.
namespace settingssections {

// Stored data as the one JSON value it holds, of any kind; nothing when it holds anything else.
std::optional<QJsonValue> storedJson(const QByteArray& data);

// The record stored under `key` as its own tool's reader takes it (`decode`: the stored data in, the
// record or a failure out); `fallback` when nothing is stored; unreadable when the reader refuses it.
template <typename T, typename Decode>
std::expected<T, SettingsSectionSource::Unreadable> storedRecord(const SettingsSectionSource& settings,
                                                                 const QString& key, T fallback, Decode decode) {
    const auto data = settings.data(key);
    if (!data)
        return std::unexpected(data.error());
    if (!*data)
        return fallback;
    auto decoded = decode(**data);
    if (!decoded)
        return std::unexpected(SettingsSectionSource::Unreadable{});
    return T(std::move(*decoded));
}

// The reader, for storedRecord, of a record stored as one JSON object that `read` decodes.
template <typename T, typename Read>
auto objectReader(Read read) {
    return [read](const QByteArray& data) -> std::optional<T> {
        const auto value = storedJson(data);
        if (!value || !value->isObject())
            return std::nullopt;
        auto decoded = read(value->toObject());
        if (!decoded)
            return std::nullopt;
        return T(std::move(*decoded));
    };
}

// Replaces a section registered under the same key.
void add(std::shared_ptr<const SettingsSection> section);
// Nothing when no tool registered a section under `key`.
std::shared_ptr<const SettingsSection> find(const QString& key);

} // namespace settingssections

} // namespace talvorn
