#pragma once

#include "TALVORN/output/ArchiveCancellation.h"
#include "TALVORN/files/pdf/PDFRendering.h"
#include "TALVORN/files/pdf/PDFStructure.h"
#include "TALVORN/files/pdf/PDFToolError.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <expected>
#include <memory>
#include <optional>

namespace talvorn {

class PDFDocument;
// The document check every PDF the tools handle passes: size, structure, encryption, forbidden
// catalog, name-tree and page keys, annotations and page geometry, in that order.
std::expected<PDFDocument, PDFToolError> openCheckedPDF(const QByteArray& bytes, qint64 maximum,
                                                        const ArchiveCancellation& cancellation = {});

// The structure module, opened on first use; the sentence the PDF tools show when it cannot be.
std::expected<const PDFStructure*, PDFToolError> pdfStructure();
// The same for the module that draws, reads and shows pages.
std::expected<const PDFRendering*, PDFToolError> pdfRendering();

// One open PDF: the structure module's document, kept on the thread that opened it.
class PDFDocument final {
public:
    PDFDocument(PDFDocument&&) noexcept;
    PDFDocument& operator=(PDFDocument&&) noexcept;
    ~PDFDocument();

    // Parses `bytes` (copied, so the document never points into the caller's buffer). Bytes that are not
    // a PDF, and a document that needs a password, give `unsupported`.
    static std::expected<PDFDocument, PDFToolError> parse(const QByteArray& bytes);

    int pageCount() const;
    PDFPageGeometry geometry(int index) const;
    // The page alone as a complete one-page PDF, its inherited attributes copied onto it.
    std::expected<QByteArray, PDFToolError> pageDocument(int index) const;
    // The document itself, for the steps beyond reading pages (the optimizer's).
    PDFStructureDocument& structure() const;

private:
    friend std::expected<PDFDocument, PDFToolError> openCheckedPDF(const QByteArray&, qint64, const ArchiveCancellation&);
    struct State;
    explicit PDFDocument(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

// Both boxes within the edge limits, the rotation a quarter turn.
std::expected<void, PDFToolError> checkPDFPageGeometry(const PDFPageGeometry& geometry);
// The thumbnail's pixel size: the crop box, turned, fitted into 320 by 320.
QSize pdfThumbnailSize(const PDFPageGeometry& geometry);

// Draws and reads pages of one document with Qt PDF (pdfRendering()). Separate from the structure
// above: a second parser that only renders, on the same thread.
class PDFPageRenderer final {
public:
    ~PDFPageRenderer();
    // The module's sentence when it cannot be opened; `output` when Qt PDF cannot load `bytes`.
    static std::expected<std::unique_ptr<PDFPageRenderer>, PDFToolError> load(const QByteArray& bytes);
    int pageCount() const;
    // The page's crop box with its rotation, over white, as a PNG within 320 by 320.
    std::expected<QByteArray, PDFToolError> thumbnail(int index, const PDFPageGeometry& geometry,
                                                      const ArchiveCancellation& cancellation = {}) const;
    // The page drawn at `size` pixels over white.
    QImage render(int index, QSize size) const;
    // The page's text as the reader gives it; none when it yields nothing.
    std::optional<QString> text(int index) const;

private:
    explicit PDFPageRenderer(std::unique_ptr<PDFRenderedDocument> document);
    std::unique_ptr<PDFRenderedDocument> m_document;
};

} // namespace talvorn
