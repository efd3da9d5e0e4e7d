#pragma once

#include "TALVORN/output/ArchiveCancellation.h"
#include "TALVORN/files/pdf/PDFToolError.h"
#include "TALVORN/files/pdf/PDFToolRecords.h"

#include <QByteArray>
#include <QList>

#include <cmath>
#include <expected>
#include <functional>
#include <memory>

namespace talvorn {

// A page box as origin and size in points, normalised so width and height are never negative.
struct PDFBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// What the checks and the assembly read of one page. The media box is read as stored; the crop box
// falls back to it and is clipped to it, the other three fall back to the crop box and are clipped to
// it, so the same page always reads the same way before and after it is copied.
struct PDFPageGeometry {
    PDFBox media;
    PDFBox crop;
    PDFBox bleed;
    PDFBox trim;
    PDFBox art;
    // The crop box as stored (before clipping), which the edge limits are held against.
    PDFBox storedCrop;
    bool boxesReadable = true;
    int rotation = 0; // 0, 90, 180 or 270 when `rotationValid`
    bool rotationValid = true;
};

// The PDF tools' structural work (parsing, the document check, copying pages, re-encoding images) is
// done by qpdf, which with the libraries it brings (GnuTLS, libjpeg and more) lives in a module of its
// own (PDFStructureQPDF.cpp), opened the first time a PDF is read (platform/libraries/ProgramModule.h).
// These interfaces are all the program knows of it. The module makes no error sentences: it answers a
// failure's kind, and the caller gives the kind its sentence.
using PDFStructureFailure = std::unexpected<PDFToolError::Kind>;

// The page check of both sides: the module's document check and the thumbnails hold pages to the same
// limits, so it is written here once.
// Both boxes within the edge limits, the rotation a quarter turn.
inline std::expected<void, PDFToolError::Kind> pdfPageGeometryCheck(const PDFPageGeometry& geometry)
{
    if (!geometry.boxesReadable)
        return PDFStructureFailure(PDFToolError::Kind::limit);
    for (const PDFBox& box : {geometry.media, geometry.storedCrop, geometry.crop}) {
        if (!std::isfinite(box.x) || !std::isfinite(box.y) || !std::isfinite(box.width) || !std::isfinite(box.height)
            || std::fabs(box.x) > PDFToolLimits::pageEdge || std::fabs(box.y) > PDFToolLimits::pageEdge
            || !(box.width > 0) || !(box.height > 0) || box.width > PDFToolLimits::pageEdge
            || box.height > PDFToolLimits::pageEdge)
            return PDFStructureFailure(PDFToolError::Kind::limit);
    }
    if (!geometry.rotationValid)
        return PDFStructureFailure(PDFToolError::Kind::unsupported);
    return {};
}

// How the images of a document are written again: JPEG at `quality`; with `reduce`, no larger than
// `sizeMax` pixels on the long edge, nor than `resolution` pixels per inch at the largest size a page
// draws it.
struct PDFImageReencoding {
    int quality = 85;
    bool reduce = false;
    double resolution = 0;
    int sizeMax = 0;
};

// One parsed document, made by PDFStructure::parse. Not thread-safe: it lives and dies on the thread
// that parsed it, as every object of the library behind it must.
class PDFStructureDocument {
public:
    virtual ~PDFStructureDocument() = default;
    // Every check after parsing; a document that fails it must not be used further.
    virtual std::expected<void, PDFToolError::Kind> check(const ArchiveCancellation& cancellation) = 0;
    // The pages as the check found them: none before a check passed.
    virtual int pageCount() const = 0;
    virtual PDFPageGeometry geometry(int index) const = 0;
    // The page alone as a complete one-page PDF, its inherited attributes copied onto it.
    virtual std::expected<QByteArray, PDFToolError::Kind> pageDocument(int index) const = 0;
    // Whether any image, soft mask or stencil makes the document transparent, walking at most `budget`
    // dictionaries, arrays and streams; over budget: `output`.
    virtual std::expected<bool, PDFToolError::Kind> containsTransparency(int budget,
                                                                         const ArchiveCancellation& cancellation) const = 0;
    // The document written again with its plain images re-encoded; it is changed in place, so a second
    // call sees the first one's images.
    virtual std::expected<QByteArray, PDFToolError::Kind> reencodeImages(const PDFImageReencoding& reencoding,
                                                                          const ArchiveCancellation& cancellation) = 0;
};

// One page of an assembly: a checked one-page PDF, the rotation it was read with and the one it gets.
struct PDFAssemblyPage {
    QByteArray data;
    int originalRotation = 0;
    int outputRotation = 0;
};

class PDFStructure {
public:
    // A document of `bytes` (copied, so it never points into the caller's buffer), not yet checked.
    // Bytes that are not a PDF, and a document that needs a password, give `unsupported`.
    virtual std::expected<std::unique_ptr<PDFStructureDocument>, PDFToolError::Kind> parse(const QByteArray& bytes) const = 0;
    // The pages in order, each checked again and turned, as one new document no larger than `maximum`;
    // identical objects (the fonts and images every page of one source carries) are written once.
    // `reached(i)` is called before page i is copied. Blocking, on the caller's thread.
    virtual std::expected<QByteArray, PDFToolError::Kind> assemble(const QList<PDFAssemblyPage>& pages, qint64 maximum,
                                                                   const std::function<void(qsizetype)>& reached,
                                                                   const ArchiveCancellation& cancellation) const = 0;

protected:
    ~PDFStructure() = default;
};

inline constexpr char pdfStructureModule[] = "talvorn_opt_qpdf.so";
inline constexpr char pdfStructureFactory[] = "talvorn_pdf_structure";

} // namespace talvorn
