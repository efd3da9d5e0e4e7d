#pragma once

#include "TALVORN/vocabulary/AudioDeviceSnapshot.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace talvorn {

// One preferred device, named by its server name so that it is found again after a replug; `name` is
// what the lists show while the device is away.
struct AudioPreferredDevice {
    QString uid;
    QString name;
    friend bool operator==(const AudioPreferredDevice&, const AudioPreferredDevice&) = default;
};

// The user's preferred outputs and inputs, highest priority first, and whether a newly connected one
// becomes the default by itself. A record is used whole or not at all: nothing trims or repairs it.
struct AudioDevicePreferences {
    static constexpr int currentVersion = 1;
    static constexpr qsizetype maxDevices = 32;
    static constexpr qsizetype maxStoredBytes = 65536;
    static constexpr qsizetype maxNameBytes = 2048;
    static inline const QString key = QStringLiteral("talvorn.audio.preferences.v1");

    int version = currentVersion;
    QList<AudioPreferredDevice> outputs;
    QList<AudioPreferredDevice> inputs;
    bool automaticallyUseOutput = false;
    bool automaticallyUseInput = false;

    static AudioDevicePreferences standard() { return {}; }

    const QList<AudioPreferredDevice>& list(AudioDeviceRole role) const {
        return role == AudioDeviceRole::input ? inputs : outputs;
    }
    QList<AudioPreferredDevice>& list(AudioDeviceRole role) { return role == AudioDeviceRole::input ? inputs : outputs; }
    bool automatic(AudioDeviceRole role) const {
        return role == AudioDeviceRole::input ? automaticallyUseInput : automaticallyUseOutput;
    }
    void setAutomatic(AudioDeviceRole role, bool on) {
        (role == AudioDeviceRole::input ? automaticallyUseInput : automaticallyUseOutput) = on;
    }

    bool isValid() const;
    // The best usable preferred device of `role` in `snapshot` now (it may be the default already).
    std::optional<AudioDeviceRecord> preferredDevice(AudioDeviceRole role, const AudioDeviceSnapshot& snapshot) const;
    // The default changes that the devices connected between `previous` and `current` call for: at most
    // one per role, the output first.
    QList<std::pair<AudioDeviceRole, AudioDeviceRecord>>
    switchesForConnected(const std::optional<AudioDeviceSnapshot>& previous, const AudioDeviceSnapshot& current) const;

    // The stored form: compact JSON with every field.
    QByteArray toJson() const;
    // A stored value, or nothing when it is not JSON of the stored form, larger than the loader reads,
    // or not valid.
    static std::optional<AudioDevicePreferences> fromJson(const QByteArray& data);

    friend bool operator==(const AudioDevicePreferences&, const AudioDevicePreferences&) = default;
};

} // namespace talvorn
