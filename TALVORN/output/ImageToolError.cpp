/*
 * Pairs each kind of image tool failure with the sentence the user reads. Every factory returns a
 * fresh value and shares no state, so callers branch on the kind and show the message. Two take
 * text from the caller; the others have fixed wording.
 */
#include "TALVORN/output/ImageToolError.h"

#include "TALVORN/output/ArchiveError.h"

namespace talvorn {
namespace {

// Bounds the name alone: the reason after it is kept whole, so a 300-character name still leaves
// the failure readable.
constexpr int itemNameLength = 180;

} // namespace

ImageToolError ImageToolError::invalidOptions(const QString& validationMessage)
{
    return {Kind::invalidOptions, validationMessage};
}

// Takes only the failure's text, so the result has kind `item` whatever went wrong. Test for a
// cancellation before wrapping, since isCancellation() is false afterwards.
ImageToolError ImageToolError::item(const QString& name, const QString& failure)
{
    return {Kind::item, leadingGraphemes(name, itemNameLength) + QStringLiteral(": ") + failure};
}

ImageToolError ImageToolError::limit()
{
    // These figures are plain text: changing an enforced limit means changing this sentence too.
    // It names input and output limits together because inspection and encoding return the same
    // error.
    return {Kind::limit,
            QStringLiteral("Choose at most 40 local images: 32 MiB and 24 megapixels per input, 24,000 pixels per edge, "
                           "256 MiB per batch. Encoded output is limited to 128 MiB per image and 256 MiB per preview.")};
}

ImageToolError ImageToolError::unsupported()
{
    return {Kind::unsupported, QStringLiteral("This file isn't a picture TALVORN can open. JPEG, PNG, HEIC, WebP, AVIF, "
                                              "TIFF, GIF and BMP all work.")};
}

ImageToolError ImageToolError::decode()
{
    return {Kind::decode,
            QStringLiteral("This image could not be fully decoded. It may be damaged or still downloading.")};
}

ImageToolError ImageToolError::encode()
{
    return {Kind::encode, QStringLiteral("The image could not be encoded and verified. Try another format or a "
                                         "smaller resolution.")};
}

ImageToolError ImageToolError::alpha()
{
    // "Keep format" is the title of `original` in the format table; the two must stay alike.
    return {Kind::alpha, QStringLiteral("JPEG can't keep see-through parts. Choose PNG, HEIC or Keep format, or fill "
                                        "them with white or black.")};
}

ImageToolError ImageToolError::changed()
{
    return {Kind::changed, QStringLiteral("An input changed after it was selected. Choose the images again and "
                                          "prepare a new preview.")};
}

ImageToolError ImageToolError::targetNotMet()
{
    return {Kind::targetNotMet,
            QStringLiteral("The prepared images exceed the target. Increase it, reduce the resolution or turn the "
                           "target off, then prepare again. No files were exported.")};
}

ImageToolError ImageToolError::outputLimit()
{
    return {Kind::outputLimit, QStringLiteral("The prepared image batch exceeds its memory limit. Reduce the resolution or "
                                              "choose fewer images.")};
}

ImageToolError ImageToolError::cancelled()
{
    // isCancellation() looks at the kind, so this wording can change freely.
    return {Kind::cancelled, QStringLiteral("Cancelled.")};
}

} // namespace talvorn
