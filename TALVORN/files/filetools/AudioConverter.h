#pragma once

#include "TALVORN/output/ArchiveCancellation.h"

#include <QString>
#include <QStringList>
#include <expected>
#include <optional>

namespace talvorn {

class ArchiveWorkingNames;

// The format of a converted sound file, in the order the File Tools page lists them.
enum class AudioFormat { m4a, alac, flac, wav, aiff, mp3 };

enum class AudioConvertError {
    unreadable,
    noSound,
    unwritable,
    diskFull,
    folderRefuses,
    unverified,
    noMP3Encoder,
    cancelled,
    temporaryFolder,
    tooManyChannels
};

struct AudioConvertFailure {
    AudioConvertError error = AudioConvertError::unwritable;
    // The system's own sentence, for a temporary folder that could not be made.
    QString detail = {};
    QString message() const;
};

struct Mp3Encoder {
    QString path;
    bool isLame = false;
};

namespace AudioConverter {

inline constexpr int copyBlockFrames = 16384;
inline constexpr qint64 readBackTolerance = 4096;
inline constexpr qint64 mp3ReadBackTolerance = 8192;
inline constexpr int encoderPollMilliseconds = 50;
// How many bytes of decoded sound may wait for the MP3 encoder to take them.
inline constexpr qint64 encoderFeedAhead = 1 << 20;

QString extension(AudioFormat format);
QString title(AudioFormat format);

// Where a user's LAME or FFmpeg is looked for: the distribution's folder first, then a local build's.
QStringList encoderFolders();

// The first executable "lame" in the folders, else the first "ffmpeg": LAME wins whichever folder holds it.
std::optional<Mp3Encoder> mp3Encoder(const QStringList& folders = encoderFolders());

// The encoder's arguments for 16-bit little-endian interleaved samples on its standard input.
QStringList mp3Arguments(int rate, int channels, const QString& mp3, bool isLame);

// Decodes the sound's frames and counts them; the rate and channels are those the decoder gives.
struct SoundShape {
    qint64 frames = 0;
    int sampleRate = 0;
    int channels = 0;
};
std::expected<SoundShape, AudioConvertFailure> readShape(const QString& path, const ArchiveCancellation& cancellation = {});

// Converts `source` into a new file beside it and returns the new file's path. The new file is made under
// a hidden name nobody else uses and published under a free name without ever replacing a file; a
// failure or a cancel removes that one file and nothing else. Blocking: call it off the main thread.
// With `notes`, the hidden name is written down first so the next start clears what a kill left.
std::expected<QString, AudioConvertFailure> convert(const QString& source, AudioFormat format,
                                                    const ArchiveCancellation& cancellation = {},
                                                    const QStringList& folders = encoderFolders(),
                                                    const ArchiveWorkingNames* notes = nullptr);

// Removes the private MP3 folders of this user that a killed conversion left in `temporary`. Called
// once at start, before any conversion can run.
void sweepScratchFolders(const QString& temporary);

} // namespace AudioConverter

} // namespace talvorn
