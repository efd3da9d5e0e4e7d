/*
 * Builds the video tools' errors together with their translated sentences. Kinds without details
 * get their whole sentence from `make`; the three that carry details call `make` for the kind,
 * then fill in their fields and write the message themselves. Equality compares the kind and the
 * details but not the message, so two errors may read alike and still differ.
 */
#include "TALVORN/output/VideoToolError.h"

#include <QCoreApplication>

namespace talvorn {

namespace {

// VideoToolError is a plain struct without a `tr` of its own, so this supplies the translation
// context. Changing the context string would detach the existing translations.
QString tr(const char* text) { return QCoreApplication::translate("VideoToolError", text); }

} // namespace

// Only the message shortens the name: a name of 200 UTF-16 units shows its first 180, while `name`
// keeps all 200 for comparison.
VideoToolError VideoToolError::item(const QString& name, const QString& reason)
{
    VideoToolError error = make(Kind::item);
    error.name = name;
    error.reason = reason;
    error.message = name.left(180) + QStringLiteral(": ") + reason;
    return error;
}

VideoToolError VideoToolError::verification(const QString& reason)
{
    VideoToolError error = make(Kind::verification);
    error.reason = reason;
    // The cause is put in after translation, so a translated sentence has to keep its %1.
    error.message = tr("The converted video did not pass verification: %1. Try another preset.").arg(reason);
    return error;
}

VideoToolError VideoToolError::unreadableSample(const QString& track, qint64 index, bool video)
{
    VideoToolError error = make(Kind::unreadableSample);
    error.name = track;
    error.index = index;
    error.video = video;
    // Which sample failed stays in the value for whoever looks into it; the sentence is the same.
    error.message = tr("A video or audio sample could not be read completely. Try another preset or an intact source.");
    return error;
}

// For `item`, `verification` and `unreadableSample` the message comes back empty, and the calling
// constructor must set it.
VideoToolError VideoToolError::make(Kind kind)
{
    VideoToolError error;
    error.kind = kind;
    switch (kind) {
    case Kind::limit:
        error.message = tr("Choose at most 8 local videos, 128 MiB each and 512 MiB in total. Clips may be up to 10 minutes, "
                           "4,096 pixels per edge and 8.8 megapixels. Prepared output is limited to 128 MiB for the entire "
                           "batch.");
        break;
    case Kind::unsupported:
        error.message = tr("Choose a self-contained SDR H.264 or HEVC MOV/MP4 with one opaque video track and optional mono or "
                           "stereo audio. HDR, transparency, subtitles, alternate tracks, protected media and external media "
                           "references are not supported.");
        break;
    case Kind::unavailable:
        error.message = tr("This video cannot be exported with the selected format and preset on this system. Try another "
                           "supported combination.");
        break;
    case Kind::changed:
        error.message = tr("A source or prepared video changed. Choose the videos again and prepare a new preview.");
        break;
    case Kind::encode:
        error.message = tr("The complete video and its audio could not be converted and verified. Try another preset or an intact "
                           "source.");
        break;
    case Kind::targetNotMet:
        error.message = tr("The prepared videos exceed the target. Increase it, permit a smaller preset or turn the target off, "
                           "then prepare again. No files were exported.");
        break;
    case Kind::busy:
        error.message = tr("Wait for the current video operation to finish or cancel it.");
        break;
    case Kind::item:
    case Kind::verification:
    case Kind::unreadableSample:
        break; // their sentences carry a payload and are made by their own constructors
    }
    return error;
}

} // namespace talvorn
