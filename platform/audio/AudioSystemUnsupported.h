/*
 * Answers the AudioSystem calls in a session where sound can't be reached, from one reason text
 * given at construction. unsupportedReason() hands that text out as it is; the other overrides
 * ignore their arguments and return it as a PlatformError made by error(). No call reaches a
 * server or waits, so a timeout has no effect here, and handlers passed in are never run.
 */
#pragma once

#include "platform/audio/AudioSystem.h"

namespace talvorn::platform {

// A session without a sound server: nothing records, nothing is muted, every call says why.
class AudioSystemUnsupported final : public AudioSystem {
public:
    // Explicit, so a bare QString can't turn into an audio system by itself.
    explicit AudioSystemUnsupported(QString reason)
        : m_reason(std::move(reason)) {}

    QString unsupportedReason() const override { return m_reason; }
    std::expected<ServerDevices, PlatformError> devices(Timeout) override { return std::unexpected(error()); }
    std::expected<void, PlatformError> setDefaultDevice(bool, const QString&, Timeout) override {
        return std::unexpected(error());
    }
    // An error rather than false, since false would claim that the source was asked and is not
    // muted.
    std::expected<bool, PlatformError> sourceMuted(const QString&, Timeout) override { return std::unexpected(error()); }
    std::expected<void, PlatformError> setSourceMute(const QString&, bool, Timeout) override {
        return std::unexpected(error());
    }
    // No watch object is made, so the caller gets nothing to hold and must not expect a later call
    // to its handlers.
    std::expected<std::unique_ptr<DeviceWatch>, PlatformError> watchDevices(DeviceWatchHandlers, Timeout) override {
        return std::unexpected(error());
    }
    std::expected<bool, PlatformError> hasDefaultSource(Timeout) override { return std::unexpected(error()); }
    std::expected<std::unique_ptr<Recording>, PlatformError> recordDefaultSource(RecordingFormat, RecordingHandlers,
                                                                                 Timeout) override {
        return std::unexpected(error());
    }
    std::expected<std::unique_ptr<Recording>, PlatformError> recordDefaultOutput(RecordingFormat, RecordingHandlers,
                                                                                 Timeout) override {
        return std::unexpected(error());
    }
    std::expected<SinkMute, PlatformError> defaultSinkMute(Timeout) override { return std::unexpected(error()); }
    std::expected<void, PlatformError> setSinkMute(quint32, bool, Timeout) override { return std::unexpected(error()); }
    std::expected<bool, PlatformError> defaultSourceRunning(Timeout) override { return std::unexpected(error()); }
    // An empty list would read as a successful answer, so the failure goes in the expected
    // instead.
    std::expected<QList<InputUse>, PlatformError> inputUses(Timeout) override { return std::unexpected(error()); }
    std::expected<OutputLevel, PlatformError> defaultOutputLevel(Timeout) override { return std::unexpected(error()); }
    std::expected<void, PlatformError> setOutputVolume(const QString&, double, Timeout) override {
        return std::unexpected(error());
    }
    std::expected<void, PlatformError> setOutputMute(const QString&, bool, Timeout) override {
        return std::unexpected(error());
    }
    std::expected<std::unique_ptr<DeviceWatch>, PlatformError> watchOutputLevel(OutputLevelHandlers,
                                                                               Timeout) override {
        return std::unexpected(error());
    }

    std::expected<QList<PlaybackStream>, PlatformError> playbackStreams(Timeout) override {
        return std::unexpected(error());
    }
    std::expected<void, PlatformError> setPlaybackVolume(quint32, const QList<quint32>&, Timeout) override {
        return std::unexpected(error());
    }
    // The optional has an empty state of its own, which counts as success. Failure sits in the
    // outer expected, so a caller has to test that one first.
    std::expected<std::optional<QList<quint32>>, PlatformError> rememberedVolume(const QString&, Timeout) override {
        return std::unexpected(error());
    }
    std::expected<void, PlatformError> setRememberedVolume(const QString&, const QList<quint32>&, Timeout) override {
        return std::unexpected(error());
    }
    std::expected<std::unique_ptr<DeviceWatch>, PlatformError> watchStreams(StreamWatchHandlers, Timeout) override {
        return std::unexpected(error());
    }
    std::expected<std::unique_ptr<StreamMeter>, PlatformError> meterPlayback(quint32, Timeout) override {
        return std::unexpected(error());
    }

private:
    // Built anew for each call from a const method, so the reason stays whole for the next one.
    PlatformError error() const { return PlatformError{m_reason}; }
    // Set by the constructor and changed by no method, which keeps the answers the same for the
    // object's life.
    QString m_reason;
};

} // namespace talvorn::platform
