/*
 * Shrinks an assembled PDF by re-encoding its images, and checks that its pages are otherwise
 * unchanged. optimize first settles the cases that need no work: original quality, a target
 * already met, or transparency in the document. It then runs one attempt for a plain quality
 * choice, or several from best to lowest quality when there is a size target, and keeps the
 * smallest result if none fits. Each re-encoding attempt reads the settings, rewrites the images,
 * reopens the output and compares it with what was recorded from the input. Cancellation is tested
 * between the steps and travels back as an error.
 */
#include "TALVORN/files/pdf/PDFToolOptimizer.h"

#include "TALVORN/output/ArchiveRecords.h"
#include "TALVORN/files/pdf/PDFDocument.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cmath>
#include <vector>

namespace talvorn {

// readSettings accepts only the exact values screenResolution and screenSizeMax, so 144 and 2400
// must change here and in those constants together; otherwise image optimization reports itself
// unavailable.
std::optional<QByteArray> BuiltInReencoderSettings::read() const
{
    // The shape of the "Reduce File Size" filter's settings, as this program applies them.
    return QByteArrayLiteral(R"({"FilterData":{"ColorSettings":{"ImageSettings":{"ImageCompression":"ImageJPEGCompress",)"
                             R"("ImageScaleSettings":{"ImageResolution":144,"ImageSizeMax":2400}}}}})");
}

namespace PDFToolOptimizer {

QString transparencyNote()
{
    return QStringLiteral(
        "Image optimization was skipped to preserve transparency. The original images are unchanged.");
}

namespace {

using Failure = std::unexpected<PDFToolError>;

// What one page looked like before re-encoding, kept by value so the loaded input can be released
// before the output is compared.
struct PageContent {
    std::optional<QString> text;
    int rotation = 0;
    std::array<PDFBox, 5> boxes;
};

std::array<PDFBox, 5> boxesOf(const PDFPageGeometry& geometry)
{
    return {geometry.media, geometry.crop, geometry.bleed, geometry.trim, geometry.art};
}

// Compares with a tolerance because a rewritten file may round its numbers: widths of 612 and
// 612.005 match, while 612 and 612.02 do not. The comparisons also fail for a NaN, so such a box
// counts as changed.
bool sameBox(const PDFBox& a, const PDFBox& b)
{
    return std::fabs(a.x - b.x) < PDFToolLimits::sizeTolerance && std::fabs(a.y - b.y) < PDFToolLimits::sizeTolerance
        && std::fabs(a.width - b.width) < PDFToolLimits::sizeTolerance
        && std::fabs(a.height - b.height) < PDFToolLimits::sizeTolerance;
}

struct ReencoderSettings {
    double resolution = 0;
    int sizeMax = 0;
};

std::expected<ReencoderSettings, PDFToolError> readSettings(const PDFReencoderSettingsSource& source)
{
    const std::optional<QByteArray> bytes = source.read();
    // The size is tested before parsing, so an oversized record is never handed to the JSON
    // parser.
    if (!bytes || bytes->isEmpty() || bytes->size() > settingsBytes)
        return Failure(PDFToolError::optimizationUnavailable());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Failure(PDFToolError::optimizationUnavailable());
    // Steps one level down and treats a missing key, a value of another type and an empty object
    // alike. The chain below then stays empty from the first level that fails.
    const auto child = [](const QJsonObject& parent, const char* key) -> std::optional<QJsonObject> {
        const QJsonValue value = parent.value(QLatin1String(key));
        if (!value.isObject() || value.toObject().isEmpty())
            return std::nullopt;
        return value.toObject();
    };
    const auto filter = child(document.object(), "FilterData");
    const auto color = filter ? child(*filter, "ColorSettings") : std::nullopt;
    const auto image = color ? child(*color, "ImageSettings") : std::nullopt;
    const auto scale = image ? child(*image, "ImageScaleSettings") : std::nullopt;
    // scale can only be set when image is set, so testing it first is what makes reading through
    // image valid here.
    if (!scale || image->value(QLatin1String("ImageCompression")).toString() != QLatin1String("ImageJPEGCompress"))
        return Failure(PDFToolError::optimizationUnavailable());
    const QJsonValue resolution = scale->value(QLatin1String("ImageResolution"));
    const QJsonValue sizeMax = scale->value(QLatin1String("ImageSizeMax"));
    // Exact comparison of doubles works because both expected values are whole numbers. A record
    // with 150 or with the text "144" is refused, not adapted.
    if (!resolution.isDouble() || resolution.toDouble() != screenResolution || !sizeMax.isDouble()
        || sizeMax.toDouble() != screenSizeMax)
        return Failure(PDFToolError::optimizationUnavailable());
    return ReencoderSettings{resolution.toDouble(), sizeMax.toInt()};
}

std::expected<QByteArray, PDFToolError> reencodeImages(const PDFDocument& document, PDFToolQuality quality,
                                                       const PDFReencoderSettingsSource& source,
                                                       const ArchiveCancellation& cancellation)
{
    const auto settings = readSettings(source);
    if (!settings)
        return Failure(settings.error());
    const bool reduce = quality == PDFToolQuality::screen;
    // Screen quality passes 70 and asks for reduction; JPEG quality passes 85 with reduction off,
    // although the resolution and size limits are handed over in both cases.
    const PDFImageReencoding reencoding{reduce ? screenQuality : jpegQuality, reduce, settings->resolution,
                                        settings->sizeMax};
    auto bytes = document.structure().reencodeImages(reencoding, cancellation);
    if (!bytes)
        return Failure(PDFToolError::ofKind(bytes.error()));
    return std::move(*bytes);
}

// Produces the bytes for one quality. Original returns the input as it is, with no progress report
// and no checks; the other qualities return bytes only after the page comparison has passed.
std::expected<QByteArray, PDFToolError> attempt(PDFToolQuality quality, const QByteArray& input,
                                                const PDFReencoderSettingsSource& settings,
                                                const PDFToolProgress& progress, const ArchiveCancellation& cancellation)
{
    if (quality == PDFToolQuality::original)
        return input;
    // The callback may be empty, and calling an empty std::function would throw.
    if (progress)
        progress(ArchiveProgress{QStringLiteral("Optimizing PDF Images"), qualityTitle(quality), 0, 0, 0});
    if (isCancelled(cancellation))
        return Failure(PDFToolError::cancelled());
    auto document = openCheckedPDF(input, PDFToolLimits::documentBytes, cancellation);
    if (!document)
        return Failure(document.error());
    auto before = PDFPageRenderer::load(input);
    if (!before)
        return Failure(before.error());
    // Geometry comes from one reader and text from the other, so both must agree on the page count
    // before index i can mean the same page in each.
    if ((*before)->pageCount() != document->pageCount())
        return Failure(PDFToolError::output());
    std::vector<PageContent> contents;
    for (int i = 0; i < document->pageCount(); ++i) {
        if (isCancelled(cancellation))
            return Failure(PDFToolError::cancelled());
        const PDFPageGeometry geometry = document->geometry(i);
        contents.push_back(PageContent{(*before)->text(i), geometry.rotation, boxesOf(geometry)});
    }
    // Releases the loaded input before the images are rewritten; contents already holds all that
    // the later comparison needs.
    before->reset();
    auto bytes = reencodeImages(*document, quality, settings, cancellation);
    if (!bytes)
        return Failure(bytes.error());
    if (isCancelled(cancellation))
        return Failure(PDFToolError::cancelled());
    auto reopened = openCheckedPDF(*bytes, PDFToolLimits::documentBytes, cancellation);
    if (!reopened)
        return Failure(reopened.error());
    // Proof that only images changed: the same pages with the same text, rotation and five boxes.
    auto after = PDFPageRenderer::load(*bytes);
    if (!after)
        return Failure(after.error());
    // Matching counts also keep the index into contents within range in the loop below.
    if (reopened->pageCount() != int(contents.size()) || (*after)->pageCount() != int(contents.size()))
        return Failure(PDFToolError::output());
    for (int i = 0; i < reopened->pageCount(); ++i) {
        if (isCancelled(cancellation))
            return Failure(PDFToolError::cancelled());
        const PDFPageGeometry geometry = reopened->geometry(i);
        const PageContent& recorded = contents.at(size_t(i));
        // The text is optional, so a page whose text could not be obtained must give none again;
        // text on one side only counts as a change.
        if (geometry.rotation != recorded.rotation || (*after)->text(i) != recorded.text)
            return Failure(PDFToolError::output());
        const auto boxes = boxesOf(geometry);
        for (size_t b = 0; b < boxes.size(); ++b) {
            if (!sameBox(boxes[b], recorded.boxes[b]))
                return Failure(PDFToolError::output());
        }
    }
    return bytes;
}

} // namespace

std::expected<bool, PDFToolError> containsTransparency(const PDFDocument& document,
                                                       const ArchiveCancellation& cancellation)
{
    auto transparent = document.structure().containsTransparency(scanBudget, cancellation);
    if (!transparent)
        return Failure(PDFToolError::ofKind(transparent.error()));
    return *transparent;
}

std::expected<Result, PDFToolError> optimize(const QByteArray& data, const PDFToolOptions& options,
                                             const PDFReencoderSettingsSource& settings,
                                             const PDFToolProgress& progress, const ArchiveCancellation& cancellation)
{
    // Comes before the shortcut for original quality, so invalid options are refused even when no
    // image would be touched.
    if (!options.isValid())
        return Failure(PDFToolError::invalidOptions());
    if (isCancelled(cancellation))
        return Failure(PDFToolError::cancelled());
    // A target may still be exceeded on this path. The result is returned without an error, and
    // PDFToolPreview::meetsTarget is what tells the caller.
    if (options.quality == PDFToolQuality::original)
        return Result{data, PDFToolQuality::original, std::nullopt};
    std::optional<qint64> target;
    if (options.targetEnabled) {
        // An exact byte target takes precedence over megabytes; otherwise 10 megabytes becomes
        // 10,000,000 bytes.
        target = options.targetDecimalBytes ? *options.targetDecimalBytes : options.targetMegabytes * 1'000'000;
        if (data.size() <= *target)
            return Result{data, PDFToolQuality::original, std::nullopt};
    }
    {
        // The block limits the lifetime of the opened document, so it is gone before the attempts
        // open their own copies.
        auto document = openCheckedPDF(data, PDFToolLimits::documentBytes, cancellation);
        if (!document)
            return Failure(document.error());
        auto transparent = containsTransparency(*document, cancellation);
        if (!transparent)
            return Failure(transparent.error());
        // The input is handed back with a note even when it is over the target, because
        // transparency takes priority over size.
        if (*transparent)
            return Result{data, PDFToolQuality::original, transparencyNote()};
    }
    // With a target the list starts with original, whose attempt simply returns the input. That
    // input is already known to be too large here, so it serves as the first entry in best.
    const QList<PDFToolQuality> qualities = target ? attemptOrder(options.quality) : QList<PDFToolQuality>{options.quality};
    if (target && (*target < 1 || *target > PDFToolLimits::documentBytes))
        return Failure(PDFToolError::invalidOptions());
    std::optional<Result> best;
    for (PDFToolQuality quality : qualities) {
        if (isCancelled(cancellation))
            return Failure(PDFToolError::cancelled());
        auto bytes = attempt(quality, data, settings, progress, cancellation);
        // One failed attempt ends the whole run; a smaller result from an earlier quality is not
        // returned in its place.
        if (!bytes)
            return Failure(bytes.error());
        if (bytes->isEmpty() || bytes->size() > PDFToolLimits::documentBytes)
            return Failure(PDFToolError::output());
        // Without a target the one requested quality is final, even if its output is larger than
        // the input.
        if (!target)
            return Result{std::move(*bytes), quality, std::nullopt};
        if (bytes->size() <= *target)
            return Result{std::move(*bytes), quality, std::nullopt};
        // Only a strictly smaller result replaces the best one, so a tie keeps the higher quality.
        // For an input of 12 MB, a JPEG result of 13 MB is dropped and a screen result of 11 MB is
        // kept.
        if (!best || bytes->size() < best->data.size())
            best = Result{std::move(*bytes), quality, std::nullopt};
    }
    // best is set here: the list is not empty, and each pass either returns or leaves a value in
    // it.
    return *best;
}

} // namespace PDFToolOptimizer

} // namespace talvorn
