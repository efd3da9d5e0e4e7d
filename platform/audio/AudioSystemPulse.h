/*
 * Offers sound calls over libpulse, with the state kept in one Connection that the calls share
 * with the watches they hand out. A device call starts the main loop if needed, takes its lock,
 * makes the context ready and blocks the calling thread until the server answers. The timeout
 * bounds each wait on the server separately, so a call that makes several requests can take a
 * multiple of it.
 */
#pragma once

#include "platform/audio/AudioSystem.h"

#include <memory>

namespace talvorn::platform {

// The sound server through libpulse (PulseAudio, or PipeWire's PulseAudio service): one threaded main
// loop and one context for the program, connected on first use and again after the server went away.
// libpulse is opened on first use (platform/libraries/SystemLibrary.h).
class AudioSystemPulse final : public AudioSystem {
public:
    // `applicationName` is what the server's mixers show for our streams. `server` is the server's
    // address ("unix:/path"); empty, libpulse's own choice (PULSE_SERVER, the session's server).
    explicit AudioSystemPulse(QString applicationName = QStringLiteral("TALVORN"), QString server = {});
    ~AudioSystemPulse() override;

    QString unsupportedReason() const override;
    // Outputs come before inputs and share one cap. Monitors are left out, yet the default source
    // may still name one, so it need not be found among the devices.
    std::expected<ServerDevices, PlatformError> devices(Timeout timeout) override;
    // `name` is the server's own name for the device, as devices() reports it, not its
    // description.
    std::expected<void, PlatformError> setDefaultDevice(bool output, const QString& name, Timeout timeout) override;
    std::expected<bool, PlatformError> sourceMuted(const QString& name, Timeout timeout) override;
    std::expected<void, PlatformError> setSourceMute(const QString& name, bool muted, Timeout timeout) override;
    // A second device watch fails until the first is destroyed or loses its server. A handler call
    // already queued can still arrive after the watch is gone.
    std::expected<std::unique_ptr<DeviceWatch>, PlatformError> watchDevices(DeviceWatchHandlers handlers,
                                                                           Timeout timeout) override;
    // False, not an error, when the server names no default source, does not know the one it
    // names, or names an output's monitor.
    std::expected<bool, PlatformError> hasDefaultSource(Timeout timeout) override;
    std::expected<std::unique_ptr<Recording>, PlatformError> recordDefaultSource(RecordingFormat format,
                                                                                 RecordingHandlers handlers,
                                                                                 Timeout timeout) override;
    std::expected<std::unique_ptr<Recording>, PlatformError> recordDefaultOutput(RecordingFormat format,
                                                                                 RecordingHandlers handlers,
                                                                                 Timeout timeout) override;
    std::expected<SinkMute, PlatformError> defaultSinkMute(Timeout timeout) override;
    std::expected<void, PlatformError> setSinkMute(quint32 sink, bool muted, Timeout timeout) override;
    std::expected<bool, PlatformError> defaultSourceRunning(Timeout timeout) override;
    std::expected<QList<InputUse>, PlatformError> inputUses(Timeout timeout) override;
    std::expected<OutputLevel, PlatformError> defaultOutputLevel(Timeout timeout) override;
    std::expected<void, PlatformError> setOutputVolume(const QString& sink, double level, Timeout timeout) override;
    std::expected<void, PlatformError> setOutputMute(const QString& sink, bool muted, Timeout timeout) override;
    std::expected<std::unique_ptr<DeviceWatch>, PlatformError> watchOutputLevel(OutputLevelHandlers handlers,
                                                                               Timeout timeout) override;
    std::expected<QList<PlaybackStream>, PlatformError> playbackStreams(Timeout timeout) override;
    std::expected<void, PlatformError> setPlaybackVolume(quint32 stream, const QList<quint32>& volume,
                                                         Timeout timeout) override;
    std::expected<std::optional<QList<quint32>>, PlatformError> rememberedVolume(const QString& key,
                                                                              Timeout timeout) override;
    std::expected<void, PlatformError> setRememberedVolume(const QString& key, const QList<quint32>& volume,
                                                           Timeout timeout) override;
    std::expected<std::unique_ptr<DeviceWatch>, PlatformError> watchStreams(StreamWatchHandlers handlers,
                                                                           Timeout timeout) override;
    std::expected<std::unique_ptr<StreamMeter>, PlatformError> meterPlayback(quint32 stream, Timeout timeout) override;

    // Only declared here, which keeps libpulse's headers out of this one; public so that the free
    // helpers in `pulse` can name it.
    struct Connection;

private:
    // Device watches hold a share too, so the main loop and the context can outlive this object.
    std::shared_ptr<Connection> m_connection;
};

} // namespace talvorn::platform
