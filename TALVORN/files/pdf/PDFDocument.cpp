#include "TALVORN/files/pdf/PDFDocument.h"

#include "TALVORN/files/pdf/PDFToolRecords.h"

#include <QBuffer>
#include <QtEndian>
#include <QPainter>
#include <QPdfDocument>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <zlib.h>

#include <cmath>
#include <vector>

namespace talvorn {

struct PDFDocument::State {
    std::string bytes; // qpdf reads from this buffer for as long as the document lives
    std::shared_ptr<QPDF> qpdf;
    std::vector<QPDFPageObjectHelper> pages;
};

PDFDocument::PDFDocument(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}

PDFDocument::PDFDocument(PDFDocument&&) noexcept = default;
PDFDocument& PDFDocument::operator=(PDFDocument&&) noexcept = default;
PDFDocument::~PDFDocument() = default;

namespace {

bool finite(const PDFBox& box)
{
    return std::isfinite(box.x) && std::isfinite(box.y) && std::isfinite(box.width) && std::isfinite(box.height);
}

std::optional<PDFBox> boxOf(QPDFObjectHandle value)
{
    if (!value.isArray() || value.getArrayNItems() != 4)
        return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        QPDFObjectHandle item = value.getArrayItem(i);
        if (!item.isNumber())
            return std::nullopt;
        v[i] = item.getNumericValue();
    }
    const PDFBox box{std::min(v[0], v[2]), std::min(v[1], v[3]), std::fabs(v[2] - v[0]), std::fabs(v[3] - v[1])};
    if (!finite(box))
        return std::nullopt;
    return box;
}

PDFBox clipped(const PDFBox& box, const PDFBox& to)
{
    const double left = std::max(box.x, to.x);
    const double bottom = std::max(box.y, to.y);
    const double right = std::min(box.x + box.width, to.x + to.width);
    const double top = std::min(box.y + box.height, to.y + to.height);
    if (right <= left || top <= bottom)
        return PDFBox{left, bottom, 0, 0};
    return PDFBox{left, bottom, right - left, top - bottom};
}

PDFPageGeometry geometryOf(QPDFPageObjectHelper& page)
{
    PDFPageGeometry geometry;
    const std::optional<PDFBox> media = boxOf(page.getAttribute("/MediaBox", false));
    if (!media) {
        geometry.boxesReadable = false;
        return geometry;
    }
    geometry.media = *media;
    QPDFObjectHandle cropValue = page.getAttribute("/CropBox", false);
    std::optional<PDFBox> crop = cropValue.isNull() ? media : boxOf(cropValue);
    if (!crop) {
        geometry.boxesReadable = false;
        return geometry;
    }
    geometry.storedCrop = *crop;
    geometry.crop = clipped(*crop, *media);
    const auto inner = [&](const char* key) {
        QPDFObjectHandle value = page.getObjectHandle().getKey(key);
        const std::optional<PDFBox> box = value.isNull() ? std::nullopt : boxOf(value);
        return box ? clipped(*box, geometry.crop) : geometry.crop;
    };
    geometry.bleed = inner("/BleedBox");
    geometry.trim = inner("/TrimBox");
    geometry.art = inner("/ArtBox");

    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    if (rotate.isNull()) {
        geometry.rotation = 0;
    } else if (rotate.isNumber() && std::isfinite(rotate.getNumericValue())
               && std::fabs(rotate.getNumericValue()) < 1e9
               && std::floor(rotate.getNumericValue()) == rotate.getNumericValue()) {
        const long long raw = static_cast<long long>(rotate.getNumericValue());
        const long long turned = ((raw % 360) + 360) % 360;
        geometry.rotationValid = turned % 90 == 0;
        geometry.rotation = geometry.rotationValid ? int(turned) : 0;
    } else {
        geometry.rotationValid = false;
    }
    return geometry;
}

std::expected<QByteArray, PDFToolError> writtenBytes(QPDF& document)
{
    QPDFWriter writer(document);
    writer.setOutputMemory();
    // The same pages give the same bytes: the file ID is made from the content, not the clock.
    writer.setDeterministicID(true);
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    if (!buffer || buffer->getSize() == 0 || buffer->getSize() > size_t(PDFToolLimits::documentBytes))
        return std::unexpected(PDFToolError::output());
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

} // namespace

std::expected<PDFDocument, PDFToolError> PDFDocument::parse(const QByteArray& bytes)
{
    auto state = std::make_unique<State>();
    state->bytes.assign(bytes.constData(), size_t(bytes.size()));
    state->qpdf = std::make_shared<QPDF>();
    try {
        state->qpdf->setSuppressWarnings(true);
        state->qpdf->processMemoryFile("chosen PDF", state->bytes.data(), state->bytes.size());
    } catch (const QPDFExc& error) {
        // A password error means the document is locked; anything else means it is not a PDF we read.
        return std::unexpected(PDFToolError::unsupported());
    } catch (const std::exception&) {
        return std::unexpected(PDFToolError::unsupported());
    }
    return PDFDocument(std::move(state));
}

int PDFDocument::pageCount() const
{
    return int(m_state->pages.size());
}

PDFPageGeometry PDFDocument::geometry(int index) const
{
    try {
        return geometryOf(m_state->pages.at(size_t(index)));
    } catch (const std::exception&) {
        PDFPageGeometry broken;
        broken.boxesReadable = false;
        return broken;
    }
}

QPDF& PDFDocument::qpdf() const
{
    return *m_state->qpdf;
}

std::expected<QByteArray, PDFToolError> PDFDocument::pageDocument(int index) const
{
    if (index < 0 || index >= pageCount())
        return std::unexpected(PDFToolError::limit());
    try {
        QPDF single;
        single.setSuppressWarnings(true);
        single.emptyPDF();
        QPDFPageDocumentHelper(single).addPage(m_state->pages.at(size_t(index)), false);
        return writtenBytes(single);
    } catch (const std::exception&) {
        return std::unexpected(PDFToolError::limit());
    }
}

std::expected<void, PDFToolError> checkPDFPageGeometry(const PDFPageGeometry& geometry)
{
    if (!geometry.boxesReadable)
        return std::unexpected(PDFToolError::limit());
    for (const PDFBox& box : {geometry.media, geometry.storedCrop, geometry.crop}) {
        if (!finite(box) || std::fabs(box.x) > PDFToolLimits::pageEdge || std::fabs(box.y) > PDFToolLimits::pageEdge
            || !(box.width > 0) || !(box.height > 0) || box.width > PDFToolLimits::pageEdge
            || box.height > PDFToolLimits::pageEdge)
            return std::unexpected(PDFToolError::limit());
    }
    if (!geometry.rotationValid)
        return std::unexpected(PDFToolError::unsupported());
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
    PDFDocument document = std::move(*parsed);
    QPDF& qpdf = document.qpdf();
    try {
        // Encryption of any kind is refused, so the permission bits never need trusting.
        if (qpdf.isEncrypted() || !qpdf.allowExtractAll() || !qpdf.allowModifyAssembly())
            return std::unexpected(PDFToolError::unsupported());
        QPDFObjectHandle catalog = qpdf.getRoot();
        if (!catalog.isDictionary())
            return std::unexpected(PDFToolError::invalid());
        for (const char* key : {"/AcroForm", "/Perms", "/OpenAction", "/AA", "/Collection", "/AF", "/OCProperties",
                                "/NeedsRendering"}) {
            if (catalog.hasKey(key))
                return std::unexpected(PDFToolError::unsupported());
        }
        QPDFObjectHandle names = catalog.getKey("/Names");
        if (names.isDictionary() && (names.hasKey("/EmbeddedFiles") || names.hasKey("/JavaScript")))
            return std::unexpected(PDFToolError::unsupported());

        // The page tree is walked only after the catalog passed, so a refused document costs little.
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(qpdf).getAllPages();
        if (pages.empty() || pages.size() > size_t(PDFToolLimits::maximumPages))
            return std::unexpected(PDFToolError::invalid());
        for (QPDFPageObjectHelper& page : pages) {
            if (isCancelled(cancellation))
                return std::unexpected(PDFToolError::cancelled());
            QPDFObjectHandle dictionary = page.getObjectHandle();
            if (!dictionary.isDictionary())
                return std::unexpected(PDFToolError::invalid());
            // An empty annotation list (Qt's and other writers' default) holds no annotation; any
            // entry in it, or any other form of the key, is refused.
            QPDFObjectHandle annotations = dictionary.getKey("/Annots");
            if (!annotations.isNull() && !(annotations.isArray() && annotations.getArrayNItems() == 0))
                return std::unexpected(PDFToolError::unsupported());
            for (const char* key : {"/AA", "/AF", "/PresSteps"}) {
                if (dictionary.hasKey(key))
                    return std::unexpected(PDFToolError::unsupported());
            }
            if (auto checked = checkPDFPageGeometry(geometryOf(page)); !checked)
                return std::unexpected(checked.error());
        }
        document.m_state->pages = std::move(pages);
    } catch (const std::exception&) {
        return std::unexpected(PDFToolError::invalid());
    }
    return document;
}

namespace {

void appendChunk(QByteArray& png, const char (&type)[5], const QByteArray& body)
{
    char length[4];
    qToBigEndian(quint32(body.size()), length);
    png.append(length, 4);
    const qsizetype start = png.size();
    png.append(type, 4);
    png.append(body);
    char crc[4];
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + start), uInt(png.size() - start))), crc);
    png.append(crc, 4);
}

// A page's thumbnail as an 8-bit RGB PNG. Qt's PNG writer tries every row filter on every row and
// deflates at zlib's default level, which took longer than drawing the page; one filter (each byte
// less the one to its left, which suits text and flat colour) at zlib's fastest level keeps the
// picture lossless for a fraction of the time.
QByteArray opaquePNG(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const int width = rgb.width();
    const int height = rgb.height();
    if (rgb.isNull() || width < 1 || height < 1)
        return {};
    const qsizetype stride = qsizetype(width) * 3;
    QByteArray filtered((stride + 1) * height, Qt::Uninitialized);
    for (int y = 0; y < height; ++y) {
        const uchar* line = rgb.constScanLine(y);
        char* out = filtered.data() + (stride + 1) * y;
        out[0] = 1; // Sub
        for (qsizetype x = 0; x < 3; ++x)
            out[1 + x] = char(line[x]);
        for (qsizetype x = 3; x < stride; ++x)
            out[1 + x] = char(uchar(line[x] - line[x - 3]));
    }
    uLongf packedSize = compressBound(uLong(filtered.size()));
    QByteArray packed(qsizetype(packedSize), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(filtered.constData()),
                  uLong(filtered.size()), Z_BEST_SPEED) != Z_OK)
        return {};
    packed.truncate(qsizetype(packedSize));

    QByteArray header(13, '\0');
    qToBigEndian(quint32(width), header.data());
    qToBigEndian(quint32(height), header.data() + 4);
    header[8] = 8; // bits per channel
    header[9] = 2; // truecolour
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", {});
    return png;
}

} // namespace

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

PDFPageRenderer::PDFPageRenderer() = default;
PDFPageRenderer::~PDFPageRenderer()
{
    m_document.reset();
    m_buffer.reset();
}

std::expected<std::unique_ptr<PDFPageRenderer>, PDFToolError> PDFPageRenderer::load(const QByteArray& bytes)
{
    std::unique_ptr<PDFPageRenderer> renderer(new PDFPageRenderer);
    renderer->m_bytes = bytes;
    renderer->m_buffer = std::make_unique<QBuffer>(&renderer->m_bytes);
    renderer->m_buffer->open(QIODevice::ReadOnly);
    renderer->m_document = std::make_unique<QPdfDocument>();
    renderer->m_document->load(renderer->m_buffer.get());
    if (renderer->m_document->status() != QPdfDocument::Status::Ready
        || renderer->m_document->error() != QPdfDocument::Error::None)
        return std::unexpected(PDFToolError::output());
    return renderer;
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
    const QByteArray encoded = opaquePNG(image);
    if (encoded.isEmpty())
        return std::unexpected(PDFToolError::output());
    return encoded;
}

std::optional<QString> PDFPageRenderer::text(int index) const
{
    const QString text = m_document->getAllText(index).text();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace talvorn
