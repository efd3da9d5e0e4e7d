#pragma once

#include "TALVORN/capture/recording/ScreenRecordingCapturing.h"

#include <memory>

namespace talvorn {

namespace platform {
class ApplicationIdentity;
class AudioSystem;
class ScreenCapture;
} // namespace platform

// The recording engine of this session: the X server's recorder on an X11 desktop, otherwise one that
// declines everything. Its sound comes from `audio` (none when null). `screen` and `identity` (may be
// null) must outlive it.
std::shared_ptr<ScreenRecordingCapturing> makeScreenRecordingCapture(platform::ScreenCapture& screen,
                                                                     const platform::ApplicationIdentity* identity,
                                                                     std::shared_ptr<platform::AudioSystem> audio);

} // namespace talvorn
