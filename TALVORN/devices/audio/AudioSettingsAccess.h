#pragma once

#include "TALVORN/vocabulary/AudioDeviceSnapshot.h"
#include "TALVORN/vocabulary/SettingsSection.h"

#include <memory>

namespace talvorn {

// A device as the settings transfer offers it for an imported profile: the routes it can take now.
SettingsAudioDevice settingsAudioDevice(const AudioDeviceRecord& device);

// The sound server's devices as the settings transfer reads them for imported profiles, through
// `hardware`; a failed read is the devices' own sentence.
std::shared_ptr<SettingsAudioAccess> settingsAudioAccess(std::shared_ptr<AudioHardwareAccess> hardware);

} // namespace talvorn
