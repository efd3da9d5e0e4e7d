#pragma once

#include "TALVORN/automation/profiles/ProfileImport.h"
#include "TALVORN/automation/profiles/TalvornProfile.h"
#include "TALVORN/vocabulary/AudioDeviceSnapshot.h"
#include "TALVORN/devices/audio/AudioSettingsAccess.h"
#include "TALVORN/maintenance/transfer/PortableConfiguration.h"
#include "tests/maintenance/transfer/LentSections.h"

#include <QMutex>

// Saved profiles, portable profiles and a sound server that answers what the test sets, for the
// profile side of a settings transfer.
namespace talvorn::testing {

inline AudioDeviceRecord audioDevice(quint32 id, const QString& uid, const QString& name, bool output, bool input,
                                     bool alive = true) {
    AudioDeviceRecord device;
    device.objectID = id;
    device.uid = uid;
    device.name = name;
    device.outputEligible = output;
    device.inputEligible = input;
    device.outputChannels = output ? 2 : 0;
    device.inputChannels = input ? 1 : 0;
    device.alive = alive;
    return device;
}

inline TalvornProfile savedProfile(const QString& name, std::optional<AudioPreferredDevice> output = std::nullopt) {
    TalvornProfile profile;
    profile.name = name;
    profile.maximumMinutes = 30;
    profile.output = std::move(output);
    profile.keepAwake = !profile.output;
    return profile;
}

// The saved profile as the transfer's review matches an imported one with it.
inline SettingsSavedProfile reviewedSaved(const TalvornProfile& profile) {
    return {profile.id, profile.name};
}

// The library as the profiles feature stores it.
inline QByteArray storedLibrary(const QList<TalvornProfile>& profiles) {
    return *TalvornProfileLibrary{TalvornProfileLibrary::currentVersion, profiles}.encode();
}

// Devices read from a scripted server; a read fails while `failing` is set. Read on the worker; the
// transfer reads it through `settingsAudioAccess`.
class ScriptedAudio final : public AudioHardwareAccess {
public:
    void set(QList<AudioDeviceRecord> devices, bool failing = false) {
        QMutexLocker lock(&m_mutex);
        m_devices = std::move(devices);
        m_failing = failing;
    }
    std::expected<AudioDeviceSnapshot, AudioDeviceError> snapshot() override {
        QMutexLocker lock(&m_mutex);
        if (m_failing)
            return std::unexpected(AudioDeviceError::of(AudioDeviceError::Kind::system));
        AudioDeviceSnapshot reading;
        reading.devices = m_devices;
        return reading;
    }
    std::expected<AudioRouteIdentity, AudioDeviceError> defaultDevice(Route) override {
        return std::unexpected(AudioDeviceError::of(AudioDeviceError::Kind::unsupported));
    }
    std::expected<void, AudioDeviceError> setDefault(AudioDeviceRole, quint32) override {
        return std::unexpected(AudioDeviceError::of(AudioDeviceError::Kind::unsupported));
    }

private:
    QMutex m_mutex;
    QList<AudioDeviceRecord> m_devices;
    bool m_failing = false;
};

} // namespace talvorn::testing
