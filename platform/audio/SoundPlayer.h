#pragma once

#include "platform/PlatformError.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtGlobal>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {

// Plays sound the program holds in memory on the session's default output, one stream per playback.
// Each playback reaches the sound server on a thread of its own, so starting one never waits for the
// server on the caller's thread, and destroying one silences it at once and leaves nothing running:
// no connection outlives the playbacks (none is left for the program's exit to tear down).
class SoundPlayer {
public:
    // Interleaved signed 16-bit samples in the machine's byte order.
    struct Format {
        int sampleRate = 16000;
        int channels = 1;
        bool operator==(const Format&) const = default;
    };

    struct Handlers {
        // Where `ended` runs (the thread that started the playback); nothing is told once it is gone.
        QPointer<QObject> context;
        // Once: without an error when every sample was played, with one when the stream stopped by
        // itself (the server went away or refused it). Never after the playback was destroyed.
        std::function<void(const std::optional<PlatformError>& error)> ended;
    };

    // A stream that plays; destroying it stops the sound at once.
    class Playback {
    public:
        virtual ~Playback() = default;
        // How far into the sound the server has been handed samples, in bytes from its start (the
        // starting offset included); any thread.
        virtual qint64 position() const = 0;
    };

    virtual ~SoundPlayer() = default;

    // Starts `sound` from byte `from` (rounded down to a whole frame; past the end plays nothing and
    // ends at once) under the stream name `title`. Fails only when sound can't be played here at all
    // (no sound library, a format the server can't take); a server that doesn't answer is told
    // through `ended`.
    virtual std::expected<std::unique_ptr<Playback>, PlatformError> play(Format format, std::shared_ptr<const QByteArray> sound,
                                                                         qint64 from, const QString& title, Handlers handlers) = 0;
};

// The player of the desktop's sound server (PulseAudio, or PipeWire's PulseAudio service).
std::shared_ptr<SoundPlayer> makePulseSoundPlayer();

} // namespace talvorn::platform
