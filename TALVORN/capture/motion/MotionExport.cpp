/*
 * Renders an edit to an MP4 in one pass on the calling thread: each output frame is decoded,
 * composed and encoded, followed by the sound that belongs to its span. Everything goes into a
 * partial file, which gets its visible name after the encoder has finished and let go of it. Once
 * the encoder exists, each failing exit releases it before the partial file is removed.
 */
#include "TALVORN/capture/motion/MotionExport.h"

#include "TALVORN/capture/library/CaptureFolderFiles.h"
#include "TALVORN/capture/library/CaptureLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

ScreenshotError motionCancelled() {
    return ScreenshotError::fromPlatform(QStringLiteral("The export was cancelled."));
}

QStringList motionOutputCandidates(const QString& folder, const QString& base, const QString& extension) {
    // The base is fitted against the longest suffix, so one stem serves every number.
    const QString safe =
        CaptureLibrary::fittedBaseName(CaptureLibrary::sanitizedCaptureFileName(base), QStringLiteral(" 9999.") + extension);
    QStringList names;
    const QDir dir(folder);
    for (int number = 1; number <= CaptureLibrary::highestNameNumber; ++number) {
        const QString name =
            (number == 1 ? safe : safe + QLatin1Char(' ') + QString::number(number)) + QLatin1Char('.') + extension;
        struct stat status {};
        // lstat looks at the entry itself, so a link whose target is gone still counts as a taken
        // name.
        if (::lstat(QFile::encodeName(dir.filePath(name)).constData(), &status) != 0)
            names.append(name);
        // Eight free names give moveToFreeName spares to fall back on when other writers take the
        // first ones.
        if (names.size() == 8)
            break;
    }
    return names;
}

std::expected<QString, ScreenshotError> moveToFreeName(const QString& folder, const QString& partialName,
                                                       const QStringList& candidates) {
    // Both names are resolved against this one open directory, so the move stays inside it even if
    // the folder's path changes meanwhile.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(ScreenshotError::fromPlatform(CaptureFolderFiles::describe(errno)));
    // With no candidates the loop does not run, and the answer is that the name exists.
    int last = EEXIST;
    for (const QString& name : candidates) {
        const auto moved = CaptureFolderFiles::moveNoReplace(fd, QFile::encodeName(partialName), fd, QFile::encodeName(name));
        if (moved) {
            ::close(fd);
            return QDir(folder).filePath(name);
        }
        last = moved.error();
        // Another writer took the name between the look and the move: try the next free one.
        if (last != EEXIST)
            break;
    }
    ::close(fd);
    return std::unexpected(ScreenshotError::fromPlatform(CaptureFolderFiles::describe(last)));
}

std::expected<QString, ScreenshotError> exportMotion(const MotionComposition& c, const QString& folder,
                                                     std::stop_token stop, std::atomic<double>* progress) {
    // mkpath answers true or false without a reason, so any failure is reported as missing
    // permission.
    if (!QDir().mkpath(folder))
        return std::unexpected(ScreenshotError::fromPlatform(CaptureFolderFiles::describe(EACCES)));
    const QString partialName = QString::fromUtf8(CaptureFolderFiles::partialName(QStringLiteral(".mp4")));
    const QString partial = QDir(folder).filePath(partialName);
    // Only this file is ever removed on failure: it has a name no one else can hold.
    const auto fail = [&partial](ScreenshotError error) -> std::expected<QString, ScreenshotError> {
        QFile::remove(partial);
        return std::unexpected(std::move(error));
    };

    // Opened before the encoder, so a recording that cannot be read leaves no partial file to
    // remove.
    auto reader = MotionFrameReader::open(c.path);
    if (!reader)
        return std::unexpected(reader.error());
    const bool sound = !c.settings.muted && c.recording.soundTracks > 0;
    MotionEncoder::Options options;
    options.width = c.renderWidth;
    options.height = c.renderHeight;
    options.framesPerSecond = c.framesPerSecond;
    options.crf = 18;
    options.sound = sound;
    auto encoder = MotionEncoder::create(partial, options);
    if (!encoder)
        return fail(encoder.error());
    // Comes after the encoder because the block size is known once its sound codec is open.
    std::unique_ptr<MotionSoundReader> soundReader;
    if (sound) {
        auto opened = MotionSoundReader::open(c.path, c.keptStart, c.keptEnd, c.settings.speed,
                                              (*encoder)->soundBlockSize());
        if (!opened) {
            encoder->reset();
            return fail(opened.error());
        }
        soundReader = std::move(*opened);
    }

    const qint64 frames = c.frameCount();
    qint64 samplesWritten = 0;
    bool soundEnded = !sound;
    std::vector<float> left, right;
    // Rounded down, so the sound does not outlast the pictures.
    const qint64 outputSamples = static_cast<qint64>(c.outputSeconds * MotionEncoder::soundSampleRate);
    // Works in whole blocks and may run past the limit: with blocks of 1024 and a limit of 1600
    // samples it stops at 2048. samplesWritten is both the running total and the timestamp of the
    // next block.
    const auto pumpSound = [&](double untilSeconds) -> std::expected<void, ScreenshotError> {
        while (!soundEnded && samplesWritten < untilSeconds * MotionEncoder::soundSampleRate) {
            auto block = soundReader->next(left, right);
            if (!block)
                return std::unexpected(block.error());
            if (!*block || samplesWritten >= outputSamples) {
                soundEnded = true;
                break;
            }
            // The last block is trimmed: with 5000 samples wanted and 4096 written, 904 of 1024 go
            // out.
            const int count = static_cast<int>(std::min<qint64>(left.size(), outputSamples - samplesWritten));
            if (auto written = (*encoder)->writeSound(left.data(), right.data(), count, samplesWritten); !written)
                return written;
            samplesWritten += count;
        }
        return {};
    };

    for (qint64 i = 0; i < frames; ++i) {
        if (stop.stop_requested()) {
            encoder->reset();
            return fail(motionCancelled());
        }
        // Computed from the index rather than summed up, so rounding errors do not build up over a
        // long export.
        const double output = static_cast<double>(i) / c.framesPerSecond;
        auto picture = (*reader)->frameAt(c.sourceTime(output));
        if (!picture) {
            encoder->reset();
            return fail(picture.error());
        }
        if (auto written = (*encoder)->writeFrame(composeMotionFrame(c, *picture, output), i); !written) {
            encoder->reset();
            return fail(written.error());
        }
        // Sound is written up to the end of this picture's span. Keeping both streams close
        // together spares the muxer from holding back many packets to interleave them.
        if (auto pumped = pumpSound(output + 1.0 / c.framesPerSecond); !pumped) {
            encoder->reset();
            return fail(pumped.error());
        }
        // Stops at 0.99 because finishing and moving the file are still to come.
        if (progress)
            progress->store(static_cast<double>(i + 1) / static_cast<double>(frames) * 0.99);
    }
    // The extra second lifts the time limit so the rest of the sound gets out; outputSamples still
    // sets where it ends.
    if (auto pumped = pumpSound(c.outputSeconds + 1); !pumped) {
        encoder->reset();
        return fail(pumped.error());
    }
    // Last look at the stop request: from here on the export runs to its end.
    if (stop.stop_requested()) {
        encoder->reset();
        return fail(motionCancelled());
    }
    if (auto finished = (*encoder)->finish(); !finished) {
        encoder->reset();
        return fail(finished.error());
    }
    // Releases the encoder before the file gets its visible name.
    encoder->reset();
    const QFileInfo recording(c.path);
    const auto candidates = motionOutputCandidates(
        folder, recording.completeBaseName() + QStringLiteral(" \u2014 Edited"), QStringLiteral("mp4"));
    auto moved = moveToFreeName(folder, partialName, candidates);
    if (!moved)
        return fail(moved.error());
    return moved;
}

} // namespace talvorn
