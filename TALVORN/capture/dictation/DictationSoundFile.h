#pragma once

#include "TALVORN/output/ArchiveCancellation.h"

#include <QString>
#include <QtGlobal>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

// The shape of captured sound: interleaved signed 16-bit samples at a rate, with a channel count.
struct DictationSoundFormat {
    int sampleRate = 16000;
    int channels = 1;
    bool operator==(const DictationSoundFormat&) const = default;
};

// Writes one kept dictation to disk: AAC in an MPEG-4 (.m4a) file at 64,000 bits per second, or the
// captured samples as they are in a Core Audio Format (.caf) file. One writer belongs to one thread at
// a time; FFmpeg is opened on first use.
class DictationSoundWriter final {
public:
    enum class Kind { aac, caf };
    static constexpr int aacBitRate = 64000;

    // Creates the file (it must not exist) and writes its header. Failures are full sentences.
    static std::expected<std::unique_ptr<DictationSoundWriter>, QString> open(const QString& path, Kind kind,
                                                                              DictationSoundFormat format);
    ~DictationSoundWriter();
    DictationSoundWriter(const DictationSoundWriter&) = delete;
    DictationSoundWriter& operator=(const DictationSoundWriter&) = delete;

    // `frames` sample frames of interleaved samples in the writer's format.
    std::expected<void, QString> write(const qint16* interleaved, qsizetype frames);
    // Flushes the encoder and writes the index; the file is complete afterwards. Once only.
    std::expected<void, QString> finish();

private:
    struct State;
    explicit DictationSoundWriter(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

// Why the sound of a file could not be read.
struct DictationSoundReadFailure {
    enum class Kind { unreadable, noSound, cancelled } kind = Kind::unreadable;
    bool operator==(const DictationSoundReadFailure&) const = default;
};

// What reading a file's sound reports as it goes.
struct DictationSoundReadHandlers {
    // What the sound is converted to: the recogniser's 16 kHz mono unless a player asks for more.
    DictationSoundFormat format;
    // Interleaved signed 16-bit samples in `format`, in order, in blocks of any length (`count`
    // counts samples, not frames).
    std::function<void(const qint16* samples, qsizetype count)> samples;
    // The part of the file read so far, 0…1, when its length is known.
    std::function<void(double fraction)> progress;
};

// Decodes the first sound track of a sound or video file of any format FFmpeg reads, converted to the
// handlers' format. Only the file itself is read: FFmpeg's file protocol alone, so a playlist
// or a reference inside it can reach no network and no other program. Blocking; call off the main thread.
// Cancellation is asked between packets.
std::expected<void, DictationSoundReadFailure> readSoundFile(const QString& path, const DictationSoundReadHandlers& handlers,
                                                             const ArchiveCancellation& cancellation = {});

// The length of a sound or video file in seconds; nothing when it cannot be opened or states none.
std::optional<double> soundFileDuration(const QString& path);

} // namespace talvorn
