#pragma once

#include "platform/audio/AudioSystem.h"

#include <memory>
#include <QHash>
#include <QList>
#include <QStringList>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace talvorn::platform {

// An in-memory sound server: a scriptable microphone and one output. Tests say whether a microphone
// exists, push sound into the open recordings (from any thread), end them as a lost server would, and
// read the output's mute and the log of what was asked. Thread-safe, like the real one.
class FakeAudioSystem final : public AudioSystem {
public:
    FakeAudioSystem();
    ~FakeAudioSystem() override;

    QString unsupportedReason() const override { return {}; }
    // The devices set by setServerDevices; a new default must name one of them.
    std::expected<ServerDevices, PlatformError> devices(Timeout timeout) override;
    std::expected<void, PlatformError> setDefaultDevice(bool output, const QString& name, Timeout timeout) override;
    void setServerDevices(const ServerDevices& devices);
    // While held, a read of the devices waits (up to 30 s) to be let go, so a test sees a read running.
    void holdDeviceReads(bool hold);
    // Inputs' mutes by name; every input of the devices set starts unmuted.
    std::expected<bool, PlatformError> sourceMuted(const QString& name, Timeout timeout) override;
    std::expected<void, PlatformError> setSourceMute(const QString& name, bool muted, Timeout timeout) override;
    void setSourceMuted(const QString& name, bool muted);
    // The server takes mute writes without changing anything (a control that doesn't stick).
    void ignoreSourceMutes(bool ignore);
    std::expected<std::unique_ptr<DeviceWatch>, PlatformError> watchDevices(DeviceWatchHandlers handlers,
                                                                           Timeout timeout) override;
    // Tells the open device watch of a change, or ends it as a lost server would.
    void announceDeviceChange(bool topology);
    // What the server tells when an input's mute or volume changed.
    void announceInputChange();
    void loseDeviceWatch();
    bool watchingDevices() const;
    // The server takes the next default change without answering for it (another program changed it back).
    void ignoreDefaultChanges(bool ignore);
    std::expected<bool, PlatformError> hasDefaultSource(Timeout timeout) override;
    std::expected<std::unique_ptr<Recording>, PlatformError> recordDefaultSource(RecordingFormat format,
                                                                                 RecordingHandlers handlers,
                                                                                 Timeout timeout) override;
    // What the output plays; it is there whenever the server answers.
    std::expected<std::unique_ptr<Recording>, PlatformError> recordDefaultOutput(RecordingFormat format,
                                                                                 RecordingHandlers handlers,
                                                                                 Timeout timeout) override;
    std::expected<SinkMute, PlatformError> defaultSinkMute(Timeout timeout) override;
    std::expected<void, PlatformError> setSinkMute(quint32 sink, bool muted, Timeout timeout) override;
    std::expected<bool, PlatformError> defaultSourceRunning(Timeout timeout) override;
    std::expected<QList<InputUse>, PlatformError> inputUses(Timeout timeout) override;

    std::expected<OutputLevel, PlatformError> defaultOutputLevel(Timeout timeout) override;
    // Writes change the output level set below (and are told to its watch), as a server would.
    std::expected<void, PlatformError> setOutputVolume(const QString& sink, double level, Timeout timeout) override;
    std::expected<void, PlatformError> setOutputMute(const QString& sink, bool muted, Timeout timeout) override;
    std::expected<std::unique_ptr<DeviceWatch>, PlatformError> watchOutputLevel(OutputLevelHandlers handlers,
                                                                               Timeout timeout) override;
    std::optional<OutputLevel> outputLevel() const;
    // The default output's loudness; an open level watch hears of it (and of every setting, equal or
    // not, as the server tells of any change of an output). None: no default output, nothing told.
    void setOutputLevel(const std::optional<OutputLevel>& level);
    bool watchingOutputLevel() const;

    // Whether the default input records for someone, and who records, as the server would say.
    void setDefaultSourceRunning(bool running);
    void setInputUses(const QList<InputUse>& uses);
    // The playing streams; a volume write changes the stream's volume here, as the server would.
    std::expected<QList<PlaybackStream>, PlatformError> playbackStreams(Timeout timeout) override;
    std::expected<void, PlatformError> setPlaybackVolume(quint32 stream, const QList<quint32>& volume,
                                                         Timeout timeout) override;
    void setPlaybackStreams(const QList<PlaybackStream>& streams);
    QList<PlaybackStream> playbackStreamsNow() const;
    // Another program sets a stream's volume; nothing when the stream is gone.
    void setStreamVolume(quint32 stream, const QList<quint32>& volume);
    // With setRemembersVolumes(true), a server's stream-restore memory: every volume written to a
    // stream with a restoreKey is remembered under it, and a stream that setPlaybackStreams adds starts
    // at what is remembered under its key. Off, both calls fail as a server without one does.
    std::expected<std::optional<QList<quint32>>, PlatformError> rememberedVolume(const QString& key,
                                                                              Timeout timeout) override;
    std::expected<void, PlatformError> setRememberedVolume(const QString& key, const QList<quint32>& volume,
                                                           Timeout timeout) override;
    void setRemembersVolumes(bool remembers);
    std::optional<QList<quint32>> rememberedVolumeNow(const QString& key) const;
    std::expected<std::unique_ptr<DeviceWatch>, PlatformError> watchStreams(StreamWatchHandlers handlers,
                                                                           Timeout timeout) override;
    // Tells the open stream watch that a stream came or went.
    void announceStreamChange();
    // The server went away: the stream watch is told it ended and hears nothing more.
    void loseStreamWatch();
    bool watchingStreams() const;
    // A meter on any stream set above; it ends when the stream is taken away or by endMeter.
    std::expected<std::unique_ptr<StreamMeter>, PlatformError> meterPlayback(quint32 stream, Timeout timeout) override;
    // A reading of `level` for every open meter of `stream`, taken now.
    void hearStream(quint32 stream, float level);
    void endMeter(quint32 stream);
    // The streams metered now, in the order their meters opened.
    QList<quint32> meteredStreams() const;
    void setHasMicrophone(bool has);
    // Every call fails with this sentence (a server that went away); empty to answer again.
    void setServerError(const QString& sentence);
    void setMuted(bool muted);
    bool muted() const;
    // Delivers `samples` to every open recording, on the calling thread.
    void play(const std::vector<qint16>& samples);
    // Ends every open recording as the server would, posting their `ended`.
    void endRecordings();
    int openRecordings() const;
    // "hasDefaultSource", "record", "recordOutput", "getMute", "setMute 1", "sourceRunning", "inputUses" … in call order.
    QStringList calls() const;

private:
    class FakeRecording;
    friend class FakeRecording;

    mutable std::mutex m_mutex;
    std::condition_variable m_readsLetGo;
    bool m_holdReads = false;
    bool m_hasMicrophone = true;
    bool m_muted = false;
    bool m_sourceRunning = false;
    QList<InputUse> m_inputUses;
    QList<PlaybackStream> m_playbackStreams;
    bool m_remembersVolumes = false;
    QHash<QString, QList<quint32>> m_rememberedVolumes;
    QString m_serverError;
    std::vector<FakeRecording*> m_recordings;
    QStringList m_calls;
    ServerDevices m_devices;
    bool m_ignoreDefaultChanges = false;
    QHash<QString, bool> m_sourceMutes;
    bool m_ignoreSourceMutes = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    class FakeDeviceWatch;
    FakeDeviceWatch* m_watch = nullptr;
    class FakeLevelWatch;
    FakeLevelWatch* m_levelWatch = nullptr;
    class FakeStreamMeter;
    std::vector<FakeStreamMeter*> m_meters;
    class FakeStreamWatch;
    FakeStreamWatch* m_streamWatch = nullptr;
    std::optional<OutputLevel> m_outputLevel;
    void tellOutputLevel();
};

} // namespace talvorn::platform
