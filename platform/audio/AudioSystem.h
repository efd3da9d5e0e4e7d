#pragma once

#include "platform/PlatformError.h"

#include <QObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtGlobal>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>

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

    // The default output device and whether it is muted now.
    struct SinkMute {
        quint32 sink = 0;
        bool muted = false;
        bool operator==(const SinkMute&) const = default;
    };

    // One program recording from the server now (a source output), as the program described itself.
    struct InputUse {
        quint32 index = 0;
        // The recording process; 0 when the program did not say.
        qint64 pid = 0;
        // The executable's file name ("parecord"), the name it gave the server, and its own application
        // id (a Flatpak's id, or what the program declared), each empty when not said.
        QString binary;
        QString applicationName;
        QString applicationId;
        // Paused by the program: it keeps the stream open without taking sound.
        bool corked = false;
        // It records what an output plays, not a microphone.
        bool fromMonitor = false;
        bool operator==(const InputUse&) const = default;
    };

    virtual ~AudioSystem() = default;

    // A sentence saying why this session has no sound server; empty when it may have one.
    virtual QString unsupportedReason() const = 0;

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
};

} // namespace talvorn::platform
