#pragma once

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

#include <expected>
#include <memory>

namespace talvorn {

// The sound of one track of a recording (the system's output, or the microphone) as 48 kHz
// interleaved stereo floats. The recording takes what arrived and fills the rest with silence, so a
// quiet or stalled source still gives a track that runs from the start to the stop.
class RecordingSoundSource {
public:
    virtual ~RecordingSoundSource() = default;
    // Moves up to `maxFrames` sample frames that arrived since the last call into `interleaved`;
    // never waits. Called from the recording's encoder thread.
    virtual qint64 take(float* interleaved, qint64 maxFrames) = 0;
    // Why no more sound will come (the input could not be opened, or the server ended it); empty while
    // it records. The recording stops with it rather than going on silent.
    virtual QString failure() const { return {}; }
};

// Where a recording's sound comes from, one row per input: whether it exists now, and a source of
// it for one recording.
class RecordingSoundInputs {
public:
    enum class Input { systemAudio, microphone };

    virtual ~RecordingSoundInputs() = default;
    // The system's output (the default sink's monitor) or the microphone (the default source) is there.
    virtual bool available(Input input) const = 0;
    // A source for one recording; the failure is the sentence shown.
    virtual std::expected<std::unique_ptr<RecordingSoundSource>, QString> open(Input input) = 0;
};

// The sound inputs of a session without a sound service to record from: none, and it says so rather
// than recording a silent track as if it were the system's sound.
class NoRecordingSoundInputs final : public RecordingSoundInputs {
public:
    static QString unavailable()
    {
        return QCoreApplication::translate("RecordingSoundInputs",
                                           "No sound source is available to record. Turn System Audio and Microphone off.");
    }
    bool available(Input) const override { return false; }
    std::expected<std::unique_ptr<RecordingSoundSource>, QString> open(Input) override { return std::unexpected(unavailable()); }
};

} // namespace talvorn
