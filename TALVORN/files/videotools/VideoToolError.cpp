/*
 * Builds the error values of the video tool: a kind, a translated sentence and, for three of the
 * kinds, the data behind that sentence. Kinds with fixed wording come complete from make; item,
 * verification and unreadableSample start from make and then add their payload and their own
 * sentence.
 */
#include "TALVORN/files/videotools/VideoToolError.h"

#include <QCoreApplication>

namespace talvorn {

namespace {

// The lookup uses the context "VideoToolError" and the English text as its key, so rewording a
// sentence here also needs its translations updated.
QString tr(const char* text) { return QCoreApplication::translate("VideoToolError", text); }

} // namespace

VideoToolError VideoToolError::item(const QString& name, const QString& reason)
{
    VideoToolError error = make(Kind::item);
    error.name = name;
    error.reason = reason;
    // Both values go in with one arg call, so a file name that contains "%2" is kept as it is and
    // not replaced by the reason.
    error.message = tr("“%1” could not be used: %2").arg(name, reason);
    return error;
}

VideoToolError VideoToolError::verification(const QString& reason)
{
    VideoToolError error = make(Kind::verification);
    error.reason = reason;
    error.message = tr("The new video could not be verified: %1").arg(reason);
    return error;
}

VideoToolError VideoToolError::unreadableSample(const QString& track, qint64 index, bool video)
{
    VideoToolError error = make(Kind::unreadableSample);
    error.name = track;
    error.index = index;
    error.video = video;
    // The number is filled in first: it cannot bring in a new place marker, whereas a track name
    // could.
    error.message = video ? tr("Picture %1 of the video track “%2” could not be read.").arg(index).arg(track)
                          : tr("Sample %1 of the sound track “%2” could not be read.").arg(index).arg(track);
    return error;
}

VideoToolError VideoToolError::make(Kind kind)
{
    VideoToolError error;
    error.kind = kind;
    // Without a default branch, a compiler that warns about unhandled enum values can point out a
    // newly added kind.
    switch (kind) {
    case Kind::limit:
        error.message = tr("The video is larger or longer than TALVORN can process.");
        break;
    case Kind::unsupported:
        error.message = tr("This video format is not supported.");
        break;
    case Kind::unavailable:
        error.message = tr("Video processing is not available on this system.");
        break;
    case Kind::changed:
        error.message = tr("The video files changed while they were being processed. Nothing was saved.");
        break;
    case Kind::encode:
        error.message = tr("The video could not be encoded.");
        break;
    case Kind::targetNotMet:
        error.message = tr("The video could not be made as small as requested.");
        break;
    case Kind::busy:
        error.message = tr("Another video job is running. Wait for it to finish, then try again.");
        break;
    case Kind::item:
    case Kind::verification:
    case Kind::unreadableSample:
        break; // their sentences carry a payload and are made by their own constructors
    }
    return error;
}

} // namespace talvorn
