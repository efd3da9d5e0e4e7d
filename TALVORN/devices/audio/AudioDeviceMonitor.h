#pragma once

#include "TALVORN/vocabulary/AudioDeviceSnapshot.h"

#include <QFuture>
#include <QThreadPool>
#include <memory>

namespace talvorn {

// Tells the audio device controller of device changes: a device that came or went or a card change
// (`true`), or a default that moved (`false`); volume steps are not told. Starting blocks on the
// server, so it runs on a thread of its own; what the watch tells arrives on the handlers' context.
class AudioDeviceMonitor {
public:
    using Watch = std::shared_ptr<platform::AudioSystem::DeviceWatch>;

    explicit AudioDeviceMonitor(platform::AudioSystem& audio,
                                platform::AudioSystem::Timeout timeout = platform::AudioSystem::defaultTimeout);
    ~AudioDeviceMonitor();

    // The watch, kept for as long as changes should be told; a failure reads "watching device changes".
    QFuture<std::expected<Watch, AudioDeviceError>> start(platform::AudioSystem::DeviceWatchHandlers handlers);

private:
    platform::AudioSystem& m_audio;
    platform::AudioSystem::Timeout m_timeout;
    QThreadPool m_pool;
};

} // namespace talvorn
