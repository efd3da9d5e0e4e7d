/*
 * Turns each kind of PDF tool failure into a value that holds the kind and the finished sentence
 * the user reads. The item factory differs from the rest: it takes a name and an already worded
 * failure and joins them. Code that holds only a kind, such as the optimizer passing on an error
 * from the document's structure, goes through ofKind and gets the same value as from the matching
 * factory. No state is kept, so these calls can be made in any order.
 */
#include "TALVORN/files/pdf/PDFToolError.h"

namespace talvorn {
namespace {

// Counts graphemes of the name alone; the failure text after it is appended whole, so a long file
// name cannot push the reason out of the message.
constexpr int itemNameLength = 180;

} // namespace

PDFToolError PDFToolError::item(const QString& name, const QString& failure)
{
    return {Kind::item, leadingGraphemes(name, itemNameLength) + QStringLiteral(": ") + failure};
}

PDFToolError PDFToolError::limit()
{
    // The numbers are typed into the sentence and do not follow PDFToolLimits. A changed constant,
    // for example sourceBytes at 16,777,216 for 16 MiB, needs this text changed with it.
    return {Kind::limit, QStringLiteral("Choose a smaller PDF batch: at most 20 files, 16 MiB per source, 64 MiB of "
                                        "sources, 200 pages, and 128 MiB of copied page data or output. Page edges "
                                        "are limited to 14,400 points.")};
}

PDFToolError PDFToolError::unsupported()
{
    return {Kind::unsupported, QStringLiteral("This operation supports static, unencrypted PDFs without annotations, "
                                              "forms, signatures, attachments, layers, or document actions. Choose a "
                                              "supported document.")};
}

PDFToolError PDFToolError::invalid()
{
    return {Kind::invalid,
            QStringLiteral("This PDF could not be read completely. Choose an intact document with at least one page.")};
}

PDFToolError PDFToolError::sourceChanged()
{
    return {Kind::sourceChanged,
            QStringLiteral("A source changed after it was selected. Choose the PDFs again and prepare a new preview.")};
}

PDFToolError PDFToolError::output()
{
    return {Kind::output, QStringLiteral("The PDF could not be created and verified. Try a smaller set of pages or "
                                         "another source.")};
}

PDFToolError PDFToolError::range()
{
    return {Kind::range, QStringLiteral("Enter page positions from the current order, such as 1–3, 5. Use numbers "
                                        "within the current page count; at most 200 output pages are allowed.")};
}

PDFToolError PDFToolError::name()
{
    return {Kind::name,
            QStringLiteral("Use one new PDF filename without slashes, reserved names, or a trailing space or period.")};
}

PDFToolError PDFToolError::targetNotMet()
{
    return {Kind::targetNotMet,
            QStringLiteral("This PDF exceeds the requested size. Increase the target, allow a lower image quality, use "
                           "fewer pages, or turn the target off, then prepare a new preview. No file was exported.")};
}

PDFToolError PDFToolError::invalidOptions()
{
    // MB here means 1,000,000 bytes, unlike the MiB of the limit sentence, so 128 MB is
    // 128,000,000 bytes.
    return {Kind::invalidOptions, QStringLiteral("Choose a target from 1 to 128 MB for the combined PDF.")};
}

PDFToolError PDFToolError::optimizationUnavailable()
{
    return {Kind::optimizationUnavailable,
            QStringLiteral("Image optimization is unavailable on this computer. Choose Original images to prepare the "
                           "PDF without recompressing its images.")};
}

PDFToolError PDFToolError::cancelled()
{
    return {Kind::cancelled, QStringLiteral("Cancelled.")};
}

PDFToolError PDFToolError::ofKind(Kind kind)
{
    // There is no default label, so a compiler can warn when a new Kind is missing here.
    switch (kind) {
    case Kind::limit: return limit();
    case Kind::unsupported: return unsupported();
    case Kind::invalid: return invalid();
    case Kind::sourceChanged: return sourceChanged();
    case Kind::range: return range();
    case Kind::name: return name();
    case Kind::targetNotMet: return targetNotMet();
    case Kind::invalidOptions: return invalidOptions();
    case Kind::optimizationUnavailable: return optimizationUnavailable();
    case Kind::cancelled: return cancelled();
    // An item message cannot be built without a name, so this kind leaves the switch and becomes
    // the general output failure.
    case Kind::item:
    case Kind::output: break;
    }
    return output();
}

} // namespace talvorn
