#pragma once

#include "TALVORN/vocabulary/AudioDeviceSnapshot.h"

#include <QFuture>
#include <QThreadPool>
#include <memory>
#include <stop_token>

namespace talvorn {

// The outcome of making a device a default.
struct AudioRouteResult {
    AudioDeviceRole role = AudioDeviceRole::output;
    // The device made the default, as the engine's read listed it.
    AudioRouteIdentity requested;
    QString name;
    // The read that shows the outcome (after the write, or before when nothing was written); absent
    // when the read after writing failed.
    std::optional<AudioDeviceSnapshot> snapshot;

    // The read shows the requested device as the role's default.
    bool confirmed() const;
};

// What the audio device controller asks of the hardware.
class AudioDeviceOperating {
public:
    virtual ~AudioDeviceOperating() = default;
    virtual QFuture<std::expected<AudioDeviceSnapshot, AudioDeviceError>> snapshot(std::stop_token stop) = 0;
    // Makes `device` (its objectID and uid) the default for `role`, provided the default is still
    // `expected`, as the user saw it.
    virtual QFuture<std::expected<AudioRouteResult, AudioDeviceError>>
    setDefault(AudioDeviceRecord device, AudioDeviceRole role, AudioRouteIdentity expected, std::stop_token stop) = 0;
};

// The controller's one road to the hardware: its operations run one at a time on a thread of their
// own, so a read and a default change never overlap and the main thread never waits on the server.
class AudioDeviceEngine final : public AudioDeviceOperating {
public:
    explicit AudioDeviceEngine(std::shared_ptr<AudioHardwareAccess> hardware);
    ~AudioDeviceEngine() override;

    QFuture<std::expected<AudioDeviceSnapshot, AudioDeviceError>> snapshot(std::stop_token stop) override;
    QFuture<std::expected<AudioRouteResult, AudioDeviceError>>
    setDefault(AudioDeviceRecord device, AudioDeviceRole role, AudioRouteIdentity expected, std::stop_token stop) override;

    // The same work on the calling thread (the engine's thread runs these).
    static std::expected<AudioDeviceSnapshot, AudioDeviceError> readSnapshot(AudioHardwareAccess& hardware,
                                                                             const std::stop_token& stop);
    static std::expected<AudioRouteResult, AudioDeviceError> changeDefault(AudioHardwareAccess& hardware,
                                                                           const AudioDeviceRecord& device,
                                                                           AudioDeviceRole role,
                                                                           const AudioRouteIdentity& expected,
                                                                           const std::stop_token& stop);

private:
    std::shared_ptr<AudioHardwareAccess> m_hardware;
    QThreadPool m_pool;
};

} // namespace talvorn
