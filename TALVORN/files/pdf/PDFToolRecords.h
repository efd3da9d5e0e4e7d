#pragma once

#include "TALVORN/output/ArchiveCreatePlan.h"
#include "TALVORN/files/pdf/PDFToolError.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>

namespace talvorn {

// The fixed limits every PDF step enforces.
namespace PDFToolLimits {
inline constexpr qsizetype maximumFiles = 20;
inline constexpr qint64 sourceBytes = 16'777'216;
inline constexpr qint64 totalSourceBytes = 67'108'864;
inline constexpr qsizetype maximumPages = 200;
inline constexpr qint64 pageDataBytes = 134'217'728;
inline constexpr qint64 documentBytes = 134'217'728;
inline constexpr double pageEdge = 14'400.0;
inline constexpr qint64 thumbnailBytes = 33'554'432;
inline constexpr int thumbnailEdge = 320;
inline constexpr qsizetype rangeTextBytes = 2048;
inline constexpr qsizetype rangeParts = 200;
inline constexpr double sizeTolerance = 0.01;
} // namespace PDFToolLimits

// The image qualities, from keeping images as they are to reducing them for screens.
enum class PDFToolQuality { original, jpeg, screen };
QString rawValue(PDFToolQuality quality);
std::optional<PDFToolQuality> pdfToolQualityFromRawValue(const QString& text);
// "Original images", "JPEG images", "Screen quality".
QString qualityTitle(PDFToolQuality quality);
// The qualities tried toward a size target: original images first, down to the permitted one.
QList<PDFToolQuality> attemptOrder(PDFToolQuality quality);

// One chosen PDF, captured for reading and proved again before every later use.
struct PDFToolSource {
    ArchiveSourceRoot root;
    ArchiveSourceEntry entry;
    QByteArray digest; // SHA-256 of the bytes its pages were taken from
};

// One page taken from a source: the unit the user arranges.
struct PDFToolPage {
    QUuid id;
    QUuid sourceID;
    QString sourceName;
    int sourcePage = 0; // zero-based
    double width = 0;   // crop box, before rotation
    double height = 0;
    int originalRotation = 0;
    QByteArray data; // the page alone as a one-page PDF
    QByteArray thumbnail; // PNG, at most 320 by 320
    int turn = 0;

    int outputRotation() const { return (originalRotation + turn) % 360; }
};

struct PDFToolPagePreview {
    QUuid id;
    QByteArray thumbnail;
    double width = 0;
    double height = 0;
    int rotation = 0;
};

struct PDFToolOptions {
    PDFToolQuality quality = PDFToolQuality::original;
    bool targetEnabled = false;
    qint64 targetMegabytes = 10;
    std::optional<qint64> targetDecimalBytes;

    bool isValid() const;
    std::optional<qint64> targetBytes() const;

    friend bool operator==(const PDFToolOptions&, const PDFToolOptions&) = default;
};

// A prepared and checked result; an export writes exactly its `data`.
struct PDFToolPreview {
    QUuid id;
    QByteArray data;
    QSet<QUuid> sourceIDs;
    QList<QUuid> pageIDs;
    QList<int> turns;
    QList<PDFToolPagePreview> pages;
    qint64 inputBytes = 0;
    std::optional<QByteArray> quarantine;
    QDateTime createdAt;
    PDFToolOptions options;
    PDFToolQuality appliedQuality = PDFToolQuality::original;
    std::optional<qint64> unoptimizedBytes;
    std::optional<QString> optimizationNote;

    bool meetsTarget() const;
    double savedPercent() const;
};

struct PDFToolWorkspace {
    QList<PDFToolSource> sources;
    QList<PDFToolPage> pages;
};

// 1 to 200 pages, unique ids, quarter turns, non-empty data within 128 MiB in all; else `limit`.
std::expected<void, PDFToolError> validatePDFPages(const QList<PDFToolPage>& pages);
// Typed positions such as "1–3, 5" against `pageCount` pages: zero-based, in the order written, repeats
// kept; else `range`.
std::expected<QList<int>, PDFToolError> parsePDFPageRange(const QString& text, int pageCount);
std::expected<qint64, PDFToolError> parsePDFPagePosition(const QString& token, int pageCount);
bool containsNonDigit(const QString& text);
// The name to write, ending in ".pdf"; else `name`.
std::expected<QString, PDFToolError> validatedPDFFileName(const QString& typed);

} // namespace talvorn
