/*
 * Runs the blocking request for device changes on a one-thread pool, so starts queue one behind
 * another, and hands back a future with either the shared watch or an error carrying the server's
 * own message.
 */
#include "TALVORN/devices/audio/AudioDeviceMonitor.h"

#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

AudioDeviceMonitor::AudioDeviceMonitor(platform::AudioSystem& audio, platform::AudioSystem::Timeout timeout)
    : m_audio(audio)
    , m_timeout(timeout) {
    m_pool.setMaxThreadCount(1);
    m_pool.setObjectName(QStringLiteral("audio device watch"));
}

AudioDeviceMonitor::~AudioDeviceMonitor() {
    // The queued work uses `this` for the audio system and the timeout, so it must end before the
    // members go.
    m_pool.waitForDone();
}

QFuture<std::expected<AudioDeviceMonitor::Watch, AudioDeviceError>>
AudioDeviceMonitor::start(platform::AudioSystem::DeviceWatchHandlers handlers) {
    return QtConcurrent::run(&m_pool, [this, handlers = std::move(handlers)]() -> std::expected<Watch, AudioDeviceError> {
        auto watch = m_audio.watchDevices(handlers, m_timeout);
        if (!watch) {
            AudioDeviceError error = AudioDeviceError::system(QStringLiteral("watching device changes"), -1);
            error.serverMessage = watch.error().message;
            return std::unexpected(error);
        }
        return Watch(std::move(*watch));
    });
}

} // namespace talvorn
