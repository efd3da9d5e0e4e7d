/*
 * Reduces the hardware's device records to what the settings transfer needs: each devices() call
 * takes a new reading and converts its records in the order they were listed.
 */
#include "TALVORN/devices/audio/AudioSettingsAccess.h"

namespace talvorn {

namespace {

class HardwareSettingsAudio final : public SettingsAudioAccess {
public:
    explicit HardwareSettingsAudio(std::shared_ptr<AudioHardwareAccess> hardware) : m_hardware(std::move(hardware)) {}

    std::expected<QList<SettingsAudioDevice>, QString> devices() override {
        auto reading = m_hardware->snapshot();
        // A failed read stays distinct from a good read with no devices, which gives an empty
        // list.
        if (!reading)
            return std::unexpected(reading.error().errorDescription());
        QList<SettingsAudioDevice> devices;
        for (const AudioDeviceRecord& device : reading->devices)
            devices.append(settingsAudioDevice(device));
        return devices;
    }

private:
    std::shared_ptr<AudioHardwareAccess> m_hardware;
};

} // namespace

SettingsAudioDevice settingsAudioDevice(const AudioDeviceRecord& device) {
    return {device.uid, device.name, device.canServe(AudioDeviceRole::output), device.canServe(AudioDeviceRole::input)};
}

std::shared_ptr<SettingsAudioAccess> settingsAudioAccess(std::shared_ptr<AudioHardwareAccess> hardware) {
    // The adapter uses its pointer unchecked, so null is turned away here and callers must expect
    // a null access.
    if (!hardware)
        return nullptr;
    return std::make_shared<HardwareSettingsAudio>(std::move(hardware));
}

} // namespace talvorn
