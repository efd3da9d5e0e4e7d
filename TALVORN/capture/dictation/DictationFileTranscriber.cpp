/*
 * Runs one file through a recogniser decoder in a single blocking call: start the decoder, feed it
 * samples as the file is read, finish it, shape the text. The result is either non-empty text or a
 * Failure whose kind tells the caller what to show. The speech checks come before the file is
 * opened, so an unavailable recogniser is reported even for an unreadable file.
 */
#include "TALVORN/capture/dictation/DictationFileTranscriber.h"

#include "TALVORN/capture/dictation/DictatedTextShaping.h"
#include "TALVORN/capture/dictation/DictationController.h"
#include "TALVORN/capture/dictation/DictationSoundFile.h"
#include "platform/speech/SpeechRecognizer.h"

namespace talvorn {

QString DictationFileTranscriber::Failure::description() const {
    switch (kind) {
    case Kind::unavailable:
        return text;
    case Kind::noSound:
        return QStringLiteral("This file has no sound to transcribe.");
    case Kind::unreadable:
        return QStringLiteral("TALVORN couldn't read the sound in this file.");
    case Kind::nothingHeard:
        return QStringLiteral("No words were recognized in this file.");
    case Kind::cancelled:
        return QStringLiteral("The transcription was cancelled.");
    }
    return {};
}

std::expected<QString, DictationFileTranscriber::Failure>
DictationFileTranscriber::transcribe(const QString& path, const DictationPreferences& preferences, const QString& locale,
                                     platform::SpeechRecognizer& speech, const ArchiveCancellation& cancellation,
                                     const std::function<void(double)>& progress) {
    using Kind = Failure::Kind;
    // The model takes a moment to load: a file that holds no sound is told so before.
    const auto unavailable = [&locale] {
        // The language name goes into the sentence here, as description() later has no locale to
        // build it from.
        return std::unexpected(Failure{Kind::unavailable, DictationController::displayName(locale) +
                                                              QStringLiteral(" can't be transcribed on this computer right now.")});
    };
    if (!speech.unsupportedReason().isEmpty())
        return unavailable();
    auto decoder = speech.decoder(locale);
    if (!decoder)
        return unavailable();
    if (!(*decoder)->start())
        return unavailable();
    platform::SpeechDecoder& heard = **decoder;
    DictationSoundReadHandlers handlers;
    handlers.samples = [&heard](const qint16* samples, qsizetype count) { heard.feed(samples, count); };
    handlers.progress = progress;
    if (auto read = readSoundFile(path, handlers, cancellation); !read) {
        // A started decoder is finished after a failed read too; its text is dropped, since part
        // of a file is not a result.
        static_cast<void>(heard.finish());
        switch (read.error().kind) {
        case DictationSoundReadFailure::Kind::noSound:
            return std::unexpected(Failure{Kind::noSound, {}});
        case DictationSoundReadFailure::Kind::cancelled:
            return std::unexpected(Failure{Kind::cancelled, {}});
        case DictationSoundReadFailure::Kind::unreadable:
            return std::unexpected(Failure{Kind::unreadable, {}});
        }
    }
    const QString raw = heard.finish();
    // Cancelling can also happen after the last sample was read, while finish() works, so it is
    // checked once more before the text is used.
    if (isCancelled(cancellation))
        return std::unexpected(Failure{Kind::cancelled, {}});
    const QString text = shapeTranscribedText(raw, preferences);
    // Tested after shaping: sound that gave only words which shaping removes counts as nothing
    // heard.
    if (text.isEmpty())
        return std::unexpected(Failure{Kind::nothingHeard, {}});
    return text;
}

} // namespace talvorn
