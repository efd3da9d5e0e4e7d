#include "TALVORN/files/pdf/PDFDocument.h"

#include "TALVORN/files/pdf/PDFToolRecords.h"

#include "TALVORN/output/ImageTools.h"
#include "platform/libraries/ProgramModule.h"

#include <QCoreApplication>
#include <QtEndian>
#include <QPainter>

#include <zlib.h>

#include <cmath>

namespace talvorn {

namespace {

// Both PDF modules are optional programs of their own; either missing is the same output error.
template <typename Interface>
std::expected<const Interface*, PDFToolError> loadPDFModule(const char* fileName, const char* factory)
{
    auto made = platform::ProgramModule::make<Interface>(fileName, factory,
                                                         QCoreApplication::translate("PDFDocument", "The PDF tools"));
    if (!made)
        return std::unexpected(PDFToolError{PDFToolError::Kind::output, made.error().message});
    return *made;
}

} // namespace

std::expected<const PDFStructure*, PDFToolError> pdfStructure()
{
    return loadPDFModule<PDFStructure>(pdfStructureModule, pdfStructureFactory);
}

std::expected<const PDFRendering*, PDFToolError> pdfRendering()
{
    return loadPDFModule<PDFRendering>(pdfRenderingModule, pdfRenderingFactory);
}

struct PDFDocument::State {
    std::unique_ptr<PDFStructureDocument> document;
};

PDFDocument::PDFDocument(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}

PDFDocument::PDFDocument(PDFDocument&&) noexcept = default;
PDFDocument& PDFDocument::operator=(PDFDocument&&) noexcept = default;
PDFDocument::~PDFDocument() = default;

std::expected<PDFDocument, PDFToolError> PDFDocument::parse(const QByteArray& bytes)
{
    auto structure = pdfStructure();
    if (!structure)
        return std::unexpected(structure.error());
    auto document = (*structure)->parse(bytes);
    if (!document)
        return std::unexpected(PDFToolError::ofKind(document.error()));
    auto state = std::make_unique<State>();
    state->document = std::move(*document);
    return PDFDocument(std::move(state));
}

int PDFDocument::pageCount() const
{
    return m_state->document->pageCount();
}

PDFPageGeometry PDFDocument::geometry(int index) const
{
    return m_state->document->geometry(index);
}

PDFStructureDocument& PDFDocument::structure() const
{
    return *m_state->document;
}

std::expected<QByteArray, PDFToolError> PDFDocument::pageDocument(int index) const
{
    auto page = m_state->document->pageDocument(index);
    if (!page)
        return std::unexpected(PDFToolError::ofKind(page.error()));
    return std::move(*page);
}

std::expected<void, PDFToolError> checkPDFPageGeometry(const PDFPageGeometry& geometry)
{
    if (auto checked = pdfPageGeometryCheck(geometry); !checked)
        return std::unexpected(PDFToolError::ofKind(checked.error()));
    return {};
}

std::expected<PDFDocument, PDFToolError> openCheckedPDF(const QByteArray& bytes, qint64 maximum,
                                                        const ArchiveCancellation& cancellation)
{
    if (isCancelled(cancellation))
        return std::unexpected(PDFToolError::cancelled());
    if (bytes.isEmpty() || bytes.size() > maximum)
        return std::unexpected(PDFToolError::limit());
    auto parsed = PDFDocument::parse(bytes);
    if (!parsed)
        return std::unexpected(parsed.error());
    if (auto checked = parsed->m_state->document->check(cancellation); !checked)
        return std::unexpected(PDFToolError::ofKind(checked.error()));
    return parsed;
}

QSize pdfThumbnailSize(const PDFPageGeometry& geometry)
{
    double w = geometry.crop.width;
    double h = geometry.crop.height;
    if (geometry.rotation % 180 != 0)
        std::swap(w, h);
    const double edge = PDFToolLimits::thumbnailEdge;
    const double s = std::min(edge / w, edge / h);
    return QSize(std::max(1, int(std::ceil(w * s - 1e-9))), std::max(1, int(std::ceil(h * s - 1e-9))));
}

PDFPageRenderer::PDFPageRenderer(std::unique_ptr<PDFRenderedDocument> document)
    : m_document(std::move(document))
{
}

PDFPageRenderer::~PDFPageRenderer() = default;

std::expected<std::unique_ptr<PDFPageRenderer>, PDFToolError> PDFPageRenderer::load(const QByteArray& bytes)
{
    auto rendering = pdfRendering();
    if (!rendering)
        return std::unexpected(rendering.error());
    std::unique_ptr<PDFRenderedDocument> document = (*rendering)->load(bytes);
    if (!document)
        return std::unexpected(PDFToolError::output());
    return std::unique_ptr<PDFPageRenderer>(new PDFPageRenderer(std::move(document)));
}

int PDFPageRenderer::pageCount() const
{
    return m_document->pageCount();
}

QImage PDFPageRenderer::render(int index, QSize size) const
{
    const QImage drawn = m_document->render(index, size);
    if (drawn.isNull())
        return {};
    // Qt PDF leaves the page's background transparent; a page is paper, so the picture is opaque.
    QImage paper(size, QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter painter(&paper);
    painter.drawImage(QRect(QPoint(0, 0), size), drawn);
    painter.end();
    return paper;
}

std::expected<QByteArray, PDFToolError> PDFPageRenderer::thumbnail(int index, const PDFPageGeometry& geometry,
                                                                   const ArchiveCancellation& cancellation) const
{
    if (isCancelled(cancellation))
        return std::unexpected(PDFToolError::cancelled());
    if (auto checked = checkPDFPageGeometry(geometry); !checked)
        return std::unexpected(checked.error());
    // The size comes from our own box and rotation: Qt PDF's page size is already turned.
    const QSize size = pdfThumbnailSize(geometry);
    const QImage image = render(index, size);
    if (image.isNull())
        return std::unexpected(PDFToolError::output());
    if (isCancelled(cancellation))
        return std::unexpected(PDFToolError::cancelled());
    const QByteArray encoded = ImageTools::thumbnailPNG(image);
    if (encoded.isEmpty())
        return std::unexpected(PDFToolError::output());
    return encoded;
}

std::optional<QString> PDFPageRenderer::text(int index) const
{
    const QString text = m_document->text(index);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace talvorn
