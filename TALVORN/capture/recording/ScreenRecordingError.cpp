/*
 * Turns a failure kind into the translated sentence the user sees, and answers two questions about
 * any failure that recording can return. The sentence is built once, when the error is made, and
 * stored with it, so a later language change does not alter an existing error.
 */
#include "TALVORN/capture/recording/ScreenRecordingError.h"

#include <QCoreApplication>

namespace talvorn {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("ScreenRecordingError", text); }

QString sentenceOf(ScreenRecordingError::Kind kind, const QString& detail)
{
    using Kind = ScreenRecordingError::Kind;
    // With no default case, compilers that check enum switches can warn when a new kind has no
    // sentence.
    switch (kind) {
    case Kind::capture:
        // The detail is appended as given, after the translated part: "disk error" ends the
        // sentence untranslated.
        return tr("Screen capture could not continue: ") + detail;
    case Kind::recordingFailed:
        return tr("The recording could not be finalized: ") + detail;
    case Kind::unsupported:
        return tr("Screen recording needs an X11 desktop session.");
    case Kind::permission:
        return tr("Allow screen recording access in the desktop's settings, then refresh the sources.");
    case Kind::microphonePermission:
        return tr("Allow microphone access before recording with the microphone, or turn Microphone off.");
    case Kind::sourceChanged:
        return tr("The selected display or window changed. Refresh the sources and review your selection again.");
    case Kind::invalidOptions:
        // These limits are plain text, so a changed limit must be edited here too.
        return tr("Choose a valid recording area, 15, 30 or 60 fps, and a duration from 1 to 60 minutes.");
    case Kind::busy:
        return tr("Finish or cancel the current recording first.");
    case Kind::storage:
        return tr("The private recording folder is unavailable, or the disk is almost full. Free up at least 2 GB "
                  "and try again.");
    case Kind::tooManyDrafts:
        return tr("Ten recording drafts need review. Open the recovery folder and move or remove unneeded drafts "
                  "before recording again.");
    case Kind::invalidMedia:
        return tr("The recording could not be verified as a complete MP4. Its draft has been kept for review.");
    case Kind::tooLarge:
        return tr("This recording is larger than TALVORN can check and save. Its draft has been kept for review.");
    case Kind::changed:
        return tr("The recording files changed. They were kept for review.");
    }
    // Reached only by a value outside the enumerators, which gets an empty message.
    return {};
}

} // namespace

ScreenRecordingError ScreenRecordingError::make(Kind kind, const QString& detail)
{
    return ScreenRecordingError{kind, detail, sentenceOf(kind, detail)};
}

QString messageOf(const ScreenRecordingFailure& failure)
{
    // Every alternative of the variant needs a `message` of the same type, or this does not
    // compile.
    return std::visit([](const auto& error) { return error.message; }, failure);
}

bool isCancellation(const ScreenRecordingFailure& failure)
{
    // Null for the other three alternatives, which therefore never count as a cancellation.
    const auto* archive = std::get_if<ArchiveError>(&failure);
    return archive && archive->isCancellation();
}

} // namespace talvorn
