#pragma once

#include "TALVORN/vocabulary/AudioDevicePreferences.h"
#include "TALVORN/vocabulary/AudioDeviceSnapshot.h"
#include "shared/RecordError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>
#include <expected>
#include <optional>

namespace talvorn {

namespace platform {
class Defaults;
}

// The profiles' plain records: one profile with its rules and messages, the audio changes a profile
// would make, the failures with their texts, and the stored library with its JSON form and limits.
// Values and pure functions only; safe on any thread.

// One saved profile: default audio devices and an optional keep-awake session for a limited time.
struct TalvornProfile {
    static constexpr qint64 maxMinutes = 720;
    static constexpr qsizetype maxNameBytes = 160;
    static constexpr qsizetype maxDeviceUidBytes = 1024;
    static constexpr qsizetype maxDeviceNameBytes = 2048;

    QUuid id = QUuid::createUuid();
    QString name;
    qint64 maximumMinutes = 60;
    // Absent: the profile leaves that route alone.
    std::optional<AudioPreferredDevice> output;
    std::optional<AudioPreferredDevice> input;
    bool keepAwake = false;
    bool keepDisplayAwake = false;

    friend bool operator==(const TalvornProfile&, const TalvornProfile&) = default;

    // The first rule the profile breaks, as its message: name, duration, purpose, then the devices
    // (output first). None when it is valid.
    std::optional<QString> validationMessage() const;
    bool isValid() const { return !validationMessage(); }
    bool usesAudio() const { return output.has_value() || input.has_value(); }
    // The device the profile makes the default for `role`, if any.
    const std::optional<AudioPreferredDevice>& device(AudioDeviceRole role) const {
        return role == AudioDeviceRole::input ? input : output;
    }
};

// One default-route switch a profile would make; never stored.
struct ProfileAudioChange {
    AudioDeviceRole role = AudioDeviceRole::output;
    AudioDeviceRecord before;
    AudioDeviceRecord target;
    friend bool operator==(const ProfileAudioChange&, const ProfileAudioChange&) = default;
};

// What starting a profile would do: at most one change per role, the output first; never stored.
struct ProfileAudioPreview {
    TalvornProfile profile;
    QList<ProfileAudioChange> changes;
    friend bool operator==(const ProfileAudioPreview&, const ProfileAudioPreview&) = default;
};

// The profiles' failures; each case's text is shown word for word.
enum class TalvornProfileError { library, changed, unavailable, busy, unconfirmed };

QString errorDescription(TalvornProfileError error);

// The stored list of profiles, in the user's order, under "talvorn.profiles.v1".
struct TalvornProfileLibrary {
    static inline const QString key = QStringLiteral("talvorn.profiles.v1");
    static constexpr int currentVersion = 1;
    static constexpr qsizetype maxProfiles = 32;
    static constexpr qsizetype maxBytes = 131072;

    int version = currentVersion;
    QList<TalvornProfile> profiles;

    friend bool operator==(const TalvornProfileLibrary&, const TalvornProfileLibrary&) = default;

    // Version 1, at most 32 profiles, no id twice (names may repeat), every profile valid.
    bool isValid() const;
    // Compact JSON with its keys sorted, absent devices left out; refused (library) when the library is
    // not valid or its text would pass 131,072 bytes.
    std::expected<QByteArray, TalvornProfileError> encode() const;
    // The stored text read back: refused unparsed past 131,072 bytes, the JSON reader's own sentence for
    // text that is no library object (a wrong type, a missing key, a malformed id), and the library text
    // for a library that is not valid. Unknown keys are ignored; a null device is an absent one.
    static std::expected<TalvornProfileLibrary, RecordError> decode(const QByteArray& data);

    // The saved profiles: none stored gives the empty list; a stored value that is no data, or data
    // that does not decode, is the library failure and is left as it is.
    static std::expected<QList<TalvornProfile>, TalvornProfileError> load(const platform::Defaults& defaults);
    // Writes `profiles` as version 1 and reads the bytes back; nothing is written for a list that is not
    // a valid library, and a read-back that differs is the library failure. A write the store refused
    // but holds in effect (its unsavedChanges() says why) succeeds: the store writes it once it can.
    static std::expected<void, TalvornProfileError> persist(platform::Defaults& defaults,
                                                           const QList<TalvornProfile>& profiles);
};

} // namespace talvorn
