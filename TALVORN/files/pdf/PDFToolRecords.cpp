/*
 * Holds the rules for what the user chooses and types in the PDF tools: qualities, size targets,
 * page lists, page ranges and file names. Qualities are turned into stored text, titles and an
 * order of attempts, and the options yield a target that a preview is measured against. The
 * parsers turn typed text into checked values or return an error from PDFToolError, and they
 * change nothing themselves. Typed page numbers count from 1, while the positions handed on count
 * from 0.
 */
#include "TALVORN/files/pdf/PDFToolRecords.h"

#include "TALVORN/output/ArchiveEntryPaths.h"
#include "TALVORN/output/StoredChoice.h"

#include <limits>

namespace talvorn {

// This text is a key, not a label: the quality menu stores it with each entry and reads the choice
// back through it. Titles can change freely, these strings cannot.
QString rawValue(PDFToolQuality quality)
{
    switch (quality) {
    case PDFToolQuality::original:
        return QStringLiteral("original");
    case PDFToolQuality::jpeg:
        return QStringLiteral("jpeg");
    case PDFToolQuality::screen:
        return QStringLiteral("screen");
    }
    return {};
}

std::optional<PDFToolQuality> pdfToolQualityFromRawValue(const QString& text)
{
    // A new quality has to be added to this list as well as to rawValue, or its text cannot be
    // read back.
    return choiceStoredAs({PDFToolQuality::original, PDFToolQuality::jpeg, PDFToolQuality::screen}, rawValue, text);
}

QString qualityTitle(PDFToolQuality quality)
{
    switch (quality) {
    case PDFToolQuality::original:
        return QStringLiteral("Original images");
    case PDFToolQuality::jpeg:
        return QStringLiteral("JPEG images");
    case PDFToolQuality::screen:
        return QStringLiteral("Screen quality");
    }
    return {};
}

QList<PDFToolQuality> attemptOrder(PDFToolQuality quality)
{
    switch (quality) {
    case PDFToolQuality::original:
        return {PDFToolQuality::original};
    case PDFToolQuality::jpeg:
        return {PDFToolQuality::original, PDFToolQuality::jpeg};
    case PDFToolQuality::screen:
        return {PDFToolQuality::original, PDFToolQuality::jpeg, PDFToolQuality::screen};
    }
    return {PDFToolQuality::original};
}

namespace {

constexpr qint64 smallestTargetBytes = 1'000;
// Equals 128 megabytes of 1,000,000 bytes, so both ways of giving a target end at the same size,
// just under documentBytes at 134,217,728.
constexpr qint64 largestTargetBytes = 128'000'000;

bool megabytesInRange(qint64 megabytes)
{
    return megabytes >= 1 && megabytes <= 128;
}

} // namespace

bool PDFToolOptions::isValid() const
{
    if (targetEnabled && targetDecimalBytes)
        return *targetDecimalBytes >= smallestTargetBytes && *targetDecimalBytes <= largestTargetBytes;
    return megabytesInRange(targetMegabytes);
}

// None stands for a target that is off and also for one out of range; isValid is what tells the
// two apart.
std::optional<qint64> PDFToolOptions::targetBytes() const
{
    if (!targetEnabled)
        return std::nullopt;
    if (targetDecimalBytes) {
        if (*targetDecimalBytes >= smallestTargetBytes && *targetDecimalBytes <= largestTargetBytes)
            return *targetDecimalBytes;
        return std::nullopt;
    }
    if (megabytesInRange(targetMegabytes))
        return targetMegabytes * 1'000'000;
    return std::nullopt;
}

bool PDFToolPreview::meetsTarget() const
{
    const std::optional<qint64> target = options.targetBytes();
    // The target is inclusive: an output of exactly 10,000,000 bytes meets a target of 10 MB. With
    // no target the answer is true.
    return !target || data.size() <= *target;
}

// Going from 8,000,000 to 6,000,000 bytes gives 25, and growing to 10,000,000 gives -25. Without
// an unoptimized size the output is compared with itself and gives 0 when it has data. The lower
// bound of 1 prevents a division by zero.
double PDFToolPreview::savedPercent() const
{
    const qint64 base = unoptimizedBytes.value_or(data.size());
    return (1.0 - double(data.size()) / double(std::max<qint64>(base, 1))) * 100.0;
}

std::expected<void, PDFToolError> validatePDFPages(const QList<PDFToolPage>& pages)
{
    if (pages.isEmpty() || pages.size() > PDFToolLimits::maximumPages)
        return std::unexpected(PDFToolError::limit());
    QSet<QUuid> ids;
    qint64 bytes = 0;
    for (const PDFToolPage& page : pages) {
        if (ids.contains(page.id))
            return std::unexpected(PDFToolError::limit());
        ids.insert(page.id);
        if (page.turn != 0 && page.turn != 90 && page.turn != 180 && page.turn != 270)
            return std::unexpected(PDFToolError::limit());
        if (page.data.isEmpty())
            return std::unexpected(PDFToolError::limit());
        bytes += page.data.size();
        // The running total is tested after each page, so the check stops at the first page that
        // passes the limit.
        if (bytes > PDFToolLimits::pageDataBytes)
            return std::unexpected(PDFToolError::limit());
    }
    return {};
}

// Accepts only ASCII digits, so signs, inner spaces and digits of other scripts are refused. Empty
// text gives false, which is why the parser tests for it separately.
bool containsNonDigit(const QString& text)
{
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return true;
    }
    return false;
}

std::expected<qint64, PDFToolError> parsePDFPagePosition(const QString& token, int pageCount)
{
    const QString trimmed = token.trimmed();
    if (trimmed.isEmpty() || containsNonDigit(trimmed))
        return std::unexpected(PDFToolError::range());
    bool ok = false;
    const qlonglong value = trimmed.toLongLong(&ok, 10);
    // ok turns false when the digits overflow 64 bits, so a very long number is a range error like
    // any other.
    if (!ok || value < 1 || value > pageCount)
        return std::unexpected(PDFToolError::range());
    return value;
}

// For "1–3, 5" with 6 pages the parts are "1-3" and " 5", the bounds are 1 to 3 and 5 alone, and
// the result is 0, 1, 2, 4.
std::expected<QList<int>, PDFToolError> parsePDFPageRange(const QString& text, int pageCount)
{
    if (pageCount < 1 || pageCount > PDFToolLimits::maximumPages || text.toUtf8().size() > PDFToolLimits::rangeTextBytes)
        return std::unexpected(PDFToolError::range());
    QString dashed = text;
    // Makes a typed en dash equal to a hyphen, so only one separator has to be split on.
    dashed.replace(QChar(0x2013), QLatin1Char('-'));
    // Empty parts are kept so that "1,,2" or a trailing comma reaches the position parser as an
    // empty token and is refused.
    const QStringList parts = dashed.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (parts.isEmpty() || parts.size() > PDFToolLimits::rangeParts)
        return std::unexpected(PDFToolError::range());
    QList<int> positions;
    for (const QString& part : parts) {
        const QStringList bounds = part.trimmed().split(QLatin1Char('-'), Qt::KeepEmptyParts);
        if (bounds.size() > 2)
            return std::unexpected(PDFToolError::range());
        const auto a = parsePDFPagePosition(bounds.at(0), pageCount);
        if (!a)
            return std::unexpected(a.error());
        qint64 b = *a;
        if (bounds.size() == 2) {
            const auto second = parsePDFPagePosition(bounds.at(1), pageCount);
            if (!second)
                return std::unexpected(second.error());
            // A descending range such as "5-3" is an error and is not read backwards.
            if (*second < *a)
                return std::unexpected(PDFToolError::range());
            b = *second;
        }
        // Tested before the pages are added: with 199 positions collected, "1-2" would make 201
        // and is refused.
        if (positions.size() + (b - *a + 1) > PDFToolLimits::maximumPages)
            return std::unexpected(PDFToolError::range());
        for (qint64 p = *a; p <= b; ++p)
            positions.append(int(p - 1));
    }
    if (positions.isEmpty())
        return std::unexpected(PDFToolError::range());
    return positions;
}

std::expected<QString, PDFToolError> validatedPDFFileName(const QString& typed)
{
    // Spaces at either end and a final period are refused, not trimmed, so the user sees exactly
    // the name that will be used.
    if (typed.isEmpty() || typed.trimmed() != typed || typed.endsWith(QLatin1Char('.')))
        return std::unexpected(PDFToolError::name());
    QString name = typed;
    // The test ignores case, so "Report" becomes "Report.pdf" while "Report.PDF" stays as typed.
    if (!name.toLower().endsWith(QLatin1String(".pdf")))
        name += QStringLiteral(".pdf");
    const auto components = sanitizedArchiveEntryPath(name, false);
    // The name must come back as a single component; one that splits into a folder and a file is
    // refused.
    if (!components || components->size() != 1)
        return std::unexpected(PDFToolError::name());
    return name;
}

} // namespace talvorn
