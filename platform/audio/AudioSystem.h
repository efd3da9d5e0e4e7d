#pragma once

#include "platform/PlatformError.h"

#include <QObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {

// The session's sound server: its microphone and its speakers. One connection for the whole program;
// every tool that records, plays or mutes goes through it.
//
// Threads: every call below may block on the server, so none is made on the main thread; each waits
// at most `timeout` and then fails with a sentence. Sound arrives on the server connection's own
// thread; what happens to a stream afterwards (it ended, the server went away) is posted to the
// caller's context object. A server that went away is a failure of the call, never a crash or a hang;
// the next call connects again.
class AudioSystem {
public:
    using Timeout = std::chrono::milliseconds;
    static constexpr Timeout defaultTimeout{3000};

    // The format a recording is delivered in: signed 16-bit samples in the machine's byte order,
    // interleaved; the server converts the source to it.
    struct RecordingFormat {
        int sampleRate = 16000;
        int channels = 1;
    };

    struct RecordingHandlers {
        // On the server connection's thread, for every piece of sound in order. Must be quick and must
        // not block or call back into this facility.
        std::function<void(const qint16* samples, qsizetype count)> samples;
        // Posted to `context` when the stream stops by itself (the source was removed, the server went
        // away); not called for a recording that its owner destroyed.
        QPointer<QObject> context;
        std::function<void(const PlatformError& error)> ended;
    };

    // An open record stream; destroying it stops the stream (never from within its samples handler).
    class Recording {
    public:
        virtual ~Recording() = default;
    };

    // One output (a sink) or one input (a source that is not an output's monitor) as the server lists it.
    // The transport facts are the server's own descriptions, empty when it did not give them.
    struct ServerDevice {
        bool output = false;
        // The server's index: 0 is a real device, and outputs and inputs count separately.
        quint32 index = 0;
        // The server's name for it, which stays the same when it is plugged in again.
        QString name;
        QString description;
        QString vendor;
        QString bus;
        QString formFactor;
        QString deviceClass;
        QString api;
        QString driver;
        QString activePort;
        // The active port says nothing is plugged into it (an empty headphone jack).
        bool portUnavailable = false;
        int channels = 0;
        quint32 sampleRate = 0;
        bool operator==(const ServerDevice&) const = default;
    };
    // Every output and input and the server's defaults by name, from one pass. At most
    // `maxListedDevices` devices are kept; `more` says the server had others.
    struct ServerDevices {
        static constexpr int maxListedDevices = 1024;
        QList<ServerDevice> devices;
        QString defaultSink;
        QString defaultSource;
        bool more = false;
    };
    // What a device watch tells, posted to `context`: `changed(true)` when an output or input came or
    // went or a card changed (a jack plugged in), `changed(false)` when a default moved; volume and
    // mute steps are not told. `ended` once when the connection was lost: the watch tells no more.
    struct DeviceWatchHandlers {
        QPointer<QObject> context;
        std::function<void(bool topology)> changed;
        std::function<void(const PlatformError& error)> ended;
        // An input's own state changed (its mute, a volume step): no device change, but a mute shown
        // or held is read again.
        std::function<void()> inputChanged;
    };
    // Destroying it stops the watch.
    class DeviceWatch {
    public:
        virtual ~DeviceWatch() = default;
    };

    // The default output device and whether it is muted now.
    struct SinkMute {
        quint32 sink = 0;
        bool muted = false;
        bool operator==(const SinkMute&) const = default;
    };

    // A stream of one program, recording or playing, as the program described itself.
    struct ProgramStream {
        quint32 index = 0;
        // The program's process (the server's own check of it where it makes one); 0 when not said.
        qint64 pid = 0;
        // The executable's file name ("parecord"), the name it gave the server, and its own application
        // id (a Flatpak's id, or what the program declared), each empty when not said.
        QString binary;
        QString applicationName;
        QString applicationId;
        // Paused by the program: it keeps the stream open without taking or playing sound.
        bool corked = false;
        bool operator==(const ProgramStream&) const = default;
    };

    // One program recording from the server now (a source output).
    struct InputUse : ProgramStream {
        // It records what an output plays, not a microphone.
        bool fromMonitor = false;
        bool operator==(const InputUse&) const = default;
    };

    // The default output's loudness: its loudest channel as a fraction of the server's normal
    // volume (1 at most, though the server allows more), and its mute.
    struct OutputLevel {
        // The server's name of the default output, so a watcher tells a switch from a step.
        QString sink;
        double level = 0;
        bool muted = false;
        // Whether it has a mute switch of its own; a sound server's outputs always do, so a mute
        // emulated by volume 0 is for outputs that say otherwise.
        bool canMute = true;
        bool operator==(const OutputLevel&) const = default;
    };
    // What an output level watch tells, posted to `context`: `changed` with a fresh reading once the
    // watch stands and after every change of any output or of the defaults (the server tells no more
    // than that, so a caller compares with its last reading); nothing while there is no default
    // output. `ended` once when the connection was lost.
    struct OutputLevelHandlers {
        QPointer<QObject> context;
        std::function<void(const OutputLevel& level)> changed;
        std::function<void(const PlatformError& error)> ended;
    };

    virtual ~AudioSystem() = default;

    // A sentence saying why this session has no sound server; empty when it may have one.
    virtual QString unsupportedReason() const = 0;

    // The outputs and inputs and which of each is the default now.
    virtual std::expected<ServerDevices, PlatformError> devices(Timeout timeout) = 0;
    // Makes the output (or input) the server calls `name` the default; the caller reads again to see it.
    virtual std::expected<void, PlatformError> setDefaultDevice(bool output, const QString& name,
                                                                Timeout timeout) = 0;
    // Whether the input the server calls `name` is muted, and muting or unmuting it.
    virtual std::expected<bool, PlatformError> sourceMuted(const QString& name, Timeout timeout) = 0;
    virtual std::expected<void, PlatformError> setSourceMute(const QString& name, bool muted, Timeout timeout) = 0;
    // Watches the outputs, inputs, cards and defaults until the watch is destroyed; one at a time.
    virtual std::expected<std::unique_ptr<DeviceWatch>, PlatformError> watchDevices(DeviceWatchHandlers handlers,
                                                                                   Timeout timeout) = 0;

    // Whether the server has a default input that is a microphone (not the monitor of an output).
    virtual std::expected<bool, PlatformError> hasDefaultSource(Timeout timeout) = 0;
    // Records the default input in `format` until the recording is destroyed.
    virtual std::expected<std::unique_ptr<Recording>, PlatformError>
    recordDefaultSource(RecordingFormat format, RecordingHandlers handlers, Timeout timeout) = 0;
    // Records what the default output plays (its monitor) in `format` until the recording is destroyed.
    virtual std::expected<std::unique_ptr<Recording>, PlatformError>
    recordDefaultOutput(RecordingFormat format, RecordingHandlers handlers, Timeout timeout) = 0;
    virtual std::expected<SinkMute, PlatformError> defaultSinkMute(Timeout timeout) = 0;
    // Mutes or unmutes one output by the id defaultSinkMute gave.
    virtual std::expected<void, PlatformError> setSinkMute(quint32 sink, bool muted, Timeout timeout) = 0;
    // Whether the default input is recording for some program now. A default input whose state the
    // server does not tell counts as running, so a caller looks at the programs instead.
    virtual std::expected<bool, PlatformError> defaultSourceRunning(Timeout timeout) = 0;
    // The programs recording now, the server's own streams (which belong to no program) left out.
    virtual std::expected<QList<InputUse>, PlatformError> inputUses(Timeout timeout) = 0;
    // The default output's loudness now; fails when there is no default output.
    virtual std::expected<OutputLevel, PlatformError> defaultOutputLevel(Timeout timeout) = 0;
    // Sets one output's volume (every channel scaled together, so its balance stays) or its mute, by
    // the name a reading gave.
    virtual std::expected<void, PlatformError> setOutputVolume(const QString& sink, double level,
                                                               Timeout timeout) = 0;
    virtual std::expected<void, PlatformError> setOutputMute(const QString& sink, bool muted, Timeout timeout) = 0;
    // Watches the default output's volume and mute until the watch is destroyed; it may run beside a
    // device watch.
    virtual std::expected<std::unique_ptr<DeviceWatch>, PlatformError> watchOutputLevel(OutputLevelHandlers handlers,
                                                                                       Timeout timeout) = 0;

    // One program playing through the server now (a sink input).
    struct PlaybackStream : ProgramStream {
        // The stream's own volume per channel in the server's units (normalVolume is its normal level).
        QList<quint32> volume;
        // The server lets its volume be changed (a passthrough stream does not).
        bool volumeWritable = true;
        // The name under which the server remembers this kind of stream's volume for the next one
        // ("sink-input-by-application-id:org.example.Player"); empty when it keeps no such memory.
        QString restoreKey;
        bool operator==(const PlaybackStream&) const = default;
    };
    static constexpr quint32 normalVolume = 0x10000;
    static constexpr qsizetype maxListedStreams = 512;
    // The programs playing now (at most maxListedStreams), the server's own streams left out.
    virtual std::expected<QList<PlaybackStream>, PlatformError> playbackStreams(Timeout timeout) = 0;
    // Sets one playing stream's volume, one value per channel as playbackStreams gave them.
    virtual std::expected<void, PlatformError> setPlaybackVolume(quint32 stream, const QList<quint32>& volume,
                                                                 Timeout timeout) = 0;
    // The volume the server remembers under a stream's `restoreKey` and gives the next stream of that
    // kind; none when it remembers nothing under the key. Fails when the server keeps no such memory.
    virtual std::expected<std::optional<QList<quint32>>, PlatformError> rememberedVolume(const QString& key,
                                                                                      Timeout timeout) = 0;
    // Rewrites that remembered volume (one value per channel as rememberedVolume gave them), keeping
    // the rest of what is remembered (the device, the mute).
    virtual std::expected<void, PlatformError> setRememberedVolume(const QString& key, const QList<quint32>& volume,
                                                                   Timeout timeout) = 0;
    // What a stream watch tells, posted to `context`: `changed` when a program started or ended a
    // playing or recording stream; `ended` once when the connection was lost.
    struct StreamWatchHandlers {
        QPointer<QObject> context;
        std::function<void()> changed;
        std::function<void(const PlatformError& error)> ended;
    };
    // Watches the programs' streams until the watch is destroyed; it may run beside the other watches.
    virtual std::expected<std::unique_ptr<DeviceWatch>, PlatformError> watchStreams(StreamWatchHandlers handlers,
                                                                                   Timeout timeout) = 0;

    // How loud a playing stream is as it is heard: the loudest sample of each short reading, falling
    // by 15 % every `step` while nothing louder comes, so a meter that stops hearing (a paused
    // stream) sinks to silence by itself. One word with one writer; read from any thread.
    class PeakLevel {
    public:
        static constexpr std::chrono::milliseconds step{40};
        static constexpr double decay = 0.85;
        // Below about -60 dB a level reads as silence.
        static constexpr float silence = 0.001f;

        // A reading taken at `ms` on the steady clock (nowMs); not finite counts as 0, above 1 as 1.
        void add(float level, qint64 ms);
        // The level at `ms`; none until the first reading.
        std::optional<float> level(qint64 ms) const;
        // Readings so far.
        quint64 readings() const { return m_readings.load(std::memory_order_acquire); }
        static qint64 nowMs();

    private:
        static float decayed(quint64 word, qint64 ms);
        // The level's bits above the low 32 bits of the reading's time.
        std::atomic<quint64> m_word{0};
        std::atomic<quint64> m_readings{0};
    };
    // A level meter on one playing stream; destroying it stops it. It ends by itself when the stream
    // ends or moves to another output (a new meter then hears it there).
    class StreamMeter {
    public:
        virtual ~StreamMeter() = default;
        virtual std::shared_ptr<const PeakLevel> level() const = 0;
        virtual bool ended() const = 0;
    };
    // Hears the playing stream `stream` (an index playbackStreams gave) through its output's monitor
    // with the server's own peak detection, about 25 readings a second. It keeps no output awake.
    virtual std::expected<std::unique_ptr<StreamMeter>, PlatformError> meterPlayback(quint32 stream,
                                                                                    Timeout timeout) = 0;
};

} // namespace talvorn::platform
