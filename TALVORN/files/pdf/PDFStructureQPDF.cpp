// The module talvorn_opt_qpdf: the PDF tools' structural work on qpdf, behind PDFStructure.
#include "TALVORN/files/pdf/PDFStructure.h"

#include <QImage>

#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>
#include <openssl/evp.h>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_DCT.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace talvorn {

namespace {

using Kind = PDFToolError::Kind;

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

// The written document, or `output` when it is empty or larger than `maximum`. Deterministic: the same
// pages give the same bytes, as the file ID is made from the content, not the clock.
std::expected<QByteArray, Kind> writtenBytes(QPDF& document, qint64 maximum, bool objectStreams)
{
    QPDFWriter writer(document);
    writer.setOutputMemory();
    writer.setDeterministicID(true);
    if (objectStreams)
        writer.setObjectStreamMode(qpdf_o_generate);
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    if (!buffer || buffer->getSize() == 0 || buffer->getSize() > size_t(maximum))
        return PDFStructureFailure(Kind::output);
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

// The largest size, in points, at which each image stream is drawn directly by a page's content: the
// transform at each `Do`, tracked through q, Q and cm.
class PlacementReader final : public QPDFObjectHandle::ParserCallbacks {
public:
    PlacementReader(QPDFObjectHandle xobjects, std::map<QPDFObjGen, double>& largestEdge)
        : m_xobjects(std::move(xobjects))
        , m_largest(largestEdge)
    {
    }

    void handleObject(QPDFObjectHandle object) override
    {
        if (!object.isOperator()) {
            m_operands.push_back(object);
            return;
        }
        const std::string op = object.getOperatorValue();
        if (op == "q") {
            if (m_stack.size() < 256)
                m_stack.push_back(m_ctm);
        } else if (op == "Q") {
            if (!m_stack.empty()) {
                m_ctm = m_stack.back();
                m_stack.pop_back();
            }
        } else if (op == "cm" && m_operands.size() == 6) {
            std::array<double, 6> m{};
            bool numeric = true;
            for (size_t i = 0; i < 6; ++i) {
                numeric = numeric && m_operands[i].isNumber();
                if (numeric)
                    m[i] = m_operands[i].getNumericValue();
            }
            if (numeric)
                m_ctm = multiply(m, m_ctm);
        } else if (op == "Do" && m_operands.size() == 1 && m_operands[0].isName() && m_xobjects.isDictionary()) {
            QPDFObjectHandle image = m_xobjects.getKey(m_operands[0].getName());
            if (image.isStream() && image.isIndirect()) {
                const double width = std::hypot(m_ctm[0], m_ctm[1]);
                const double height = std::hypot(m_ctm[2], m_ctm[3]);
                double& edge = m_largest[image.getObjGen()];
                edge = std::max({edge, width, height});
            }
        }
        m_operands.clear();
    }
    void handleEOF() override {}

private:
    static std::array<double, 6> multiply(const std::array<double, 6>& a, const std::array<double, 6>& b)
    {
        return {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],
                a[2] * b[0] + a[3] * b[2],        a[2] * b[1] + a[3] * b[3],
                a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
    }

    QPDFObjectHandle m_xobjects;
    std::map<QPDFObjGen, double>& m_largest;
    std::array<double, 6> m_ctm{1, 0, 0, 1, 0, 0};
    std::vector<std::array<double, 6>> m_stack;
    std::vector<QPDFObjectHandle> m_operands;
};

class QualityConfig final : public Pl_DCT::CompressConfig {
public:
    explicit QualityConfig(int quality)
        : m_quality(quality)
    {
    }
    void apply(jpeg_compress_struct* settings) override { jpeg_set_quality(settings, m_quality, TRUE); }

private:
    int m_quality;
};

// Components of an image we can decode and write again as plain 8-bit JPEG: gray or RGB, with no
// mask, no decode array and no palette.
int plainComponents(QPDFObjectHandle dictionary)
{
    for (const char* key : {"/SMask", "/Mask", "/ImageMask", "/Decode", "/SMaskInData"}) {
        if (dictionary.hasKey(key) && !dictionary.getKey(key).isNull())
            return 0;
    }
    QPDFObjectHandle bits = dictionary.getKey("/BitsPerComponent");
    if (!bits.isInteger() || bits.getIntValue() != 8)
        return 0;
    QPDFObjectHandle space = dictionary.getKey("/ColorSpace");
    if (space.isNameAndEquals("/DeviceRGB"))
        return 3;
    if (space.isNameAndEquals("/DeviceGray"))
        return 1;
    if (space.isArray() && space.getArrayNItems() == 2 && space.getArrayItem(0).isNameAndEquals("/ICCBased")) {
        QPDFObjectHandle profile = space.getArrayItem(1);
        if (profile.isStream()) {
            QPDFObjectHandle n = profile.getDict().getKey("/N");
            if (n.isInteger() && (n.getIntValue() == 1 || n.getIntValue() == 3))
                return int(n.getIntValue());
        }
    }
    return 0;
}

void reencodeImage(QPDFObjectHandle image, std::optional<double> drawnEdgePoints, const PDFImageReencoding& reencoding)
{
    QPDFObjectHandle dictionary = image.getDict();
    const int components = plainComponents(dictionary);
    QPDFObjectHandle widthValue = dictionary.getKey("/Width");
    QPDFObjectHandle heightValue = dictionary.getKey("/Height");
    if (!components || !widthValue.isInteger() || !heightValue.isInteger())
        return;
    const long long width = widthValue.getIntValue();
    const long long height = heightValue.getIntValue();
    if (width < 1 || height < 1 || width > 24'000 || height > 24'000 || width * height > 50'000'000)
        return;
    std::shared_ptr<Buffer> decoded;
    try {
        decoded = image.getStreamData(qpdf_dl_all);
    } catch (const std::exception&) {
        return; // a stream we cannot decode keeps its own encoding
    }
    if (!decoded || decoded->getSize() != size_t(width * height * components))
        return;
    QImage pixels(decoded->getBuffer(), int(width), int(height), int(width * components),
                  components == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    int targetWidth = int(width);
    int targetHeight = int(height);
    if (reencoding.reduce) {
        double edge = std::max(width, height);
        double limit = reencoding.sizeMax;
        if (drawnEdgePoints && *drawnEdgePoints > 0)
            limit = std::min(limit, std::max(1.0, std::ceil(*drawnEdgePoints / 72.0 * reencoding.resolution)));
        if (edge > limit) {
            const double scale = limit / edge;
            targetWidth = std::max(1, int(std::lround(width * scale)));
            targetHeight = std::max(1, int(std::lround(height * scale)));
        }
    }
    QImage scaled = (targetWidth == width && targetHeight == height)
        ? pixels.copy()
        : pixels.scaled(targetWidth, targetHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled = scaled.convertToFormat(components == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8);

    Pl_Buffer out("jpeg");
    QualityConfig config(reencoding.quality);
    Pl_DCT encoder("jpeg", &out, JDIMENSION(targetWidth), JDIMENSION(targetHeight), components,
                   components == 3 ? JCS_RGB : JCS_GRAYSCALE, &config);
    for (int y = 0; y < targetHeight; ++y)
        encoder.write(scaled.constScanLine(y), size_t(targetWidth * components));
    encoder.finish();
    std::shared_ptr<Buffer> encoded = out.getBufferSharedPointer();
    // An image whose new stream is not smaller keeps its old one.
    if (!encoded || encoded->getSize() == 0 || encoded->getSize() >= image.getRawStreamData()->getSize())
        return;
    image.replaceStreamData(encoded, QPDFObjectHandle::newName("/DCTDecode"), QPDFObjectHandle::newNull());
    dictionary.replaceKey("/Width", QPDFObjectHandle::newInteger(targetWidth));
    dictionary.replaceKey("/Height", QPDFObjectHandle::newInteger(targetHeight));
    dictionary.removeKey("/DecodeParms");
}

std::string digestKey(const void* data, size_t size)
{
    std::string digest(32, '\0');
    unsigned int length = 0;
    EVP_Digest(data, size, reinterpret_cast<unsigned char*>(digest.data()), &length, EVP_sha256(), nullptr);
    return digest;
}

std::string digestKey(const std::string& text)
{
    return digestKey(text.data(), text.size());
}

bool isPageTreeNode(QPDFObjectHandle object)
{
    if (!object.isDictionary())
        return false;
    QPDFObjectHandle type = object.getKey("/Type");
    return type.isNameAndEquals("/Page") || type.isNameAndEquals("/Pages") || type.isNameAndEquals("/Catalog");
}

void rewriteReferences(QPDFObjectHandle object, const std::map<QPDFObjGen, QPDFObjectHandle>& replacements, int depth)
{
    if (depth > 64)
        return;
    if (object.isStream()) {
        rewriteReferences(object.getDict(), replacements, depth + 1);
        return;
    }
    if (object.isDictionary()) {
        for (const std::string& key : object.getKeys()) {
            QPDFObjectHandle value = object.getKey(key);
            if (value.isIndirect()) {
                if (auto found = replacements.find(value.getObjGen()); found != replacements.end())
                    object.replaceKey(key, found->second);
            } else {
                rewriteReferences(value, replacements, depth + 1);
            }
        }
        return;
    }
    if (object.isArray()) {
        const int count = object.getArrayNItems();
        for (int i = 0; i < count; ++i) {
            QPDFObjectHandle value = object.getArrayItem(i);
            if (value.isIndirect()) {
                if (auto found = replacements.find(value.getObjGen()); found != replacements.end())
                    object.setArrayItem(i, found->second);
            } else {
                rewriteReferences(value, replacements, depth + 1);
            }
        }
    }
}

// Each page was copied on its own, so the fonts and images one source's pages share arrive once per
// page. Objects with the same content (and, round by round, the same references) become one; the page
// tree itself is never merged, so a repeated page stays two pages.
void mergeIdenticalObjects(QPDF& document)
{
    // A stream's data never changes from round to round, only the references in its dictionary, so
    // each stream's data is read and digested once: for a page of photographs that was most of the work.
    std::map<QPDFObjGen, std::string> dataDigests;
    for (int round = 0; round < 8; ++round) {
        std::map<std::string, QPDFObjectHandle> firstOfKind;
        std::map<QPDFObjGen, QPDFObjectHandle> replacements;
        for (QPDFObjectHandle& object : document.getAllObjects()) {
            if (!object.isIndirect() || isPageTreeNode(object))
                continue;
            std::string key;
            if (object.isStream()) {
                auto [data, unread] = dataDigests.try_emplace(object.getObjGen());
                if (unread) {
                    std::shared_ptr<Buffer> raw = object.getRawStreamData();
                    data->second = digestKey(raw->getBuffer(), raw->getSize());
                }
                key = "S" + object.getDict().unparseResolved() + '\n' + data->second;
            } else if (object.isDictionary() || object.isArray()) {
                key = "O" + object.unparseResolved();
            } else {
                continue;
            }
            const auto [found, inserted] = firstOfKind.emplace(digestKey(key), object);
            if (!inserted)
                replacements.emplace(object.getObjGen(), found->second);
        }
        if (replacements.empty())
            return;
        for (QPDFObjectHandle& object : document.getAllObjects())
            rewriteReferences(object, replacements, 0);
        rewriteReferences(document.getTrailer(), replacements, 0);
    }
}

class PDFStructureDocumentQPDF final : public PDFStructureDocument {
public:
    std::expected<void, Kind> parse(const QByteArray& bytes)
    {
        m_bytes.assign(bytes.constData(), size_t(bytes.size()));
        try {
            m_qpdf.setSuppressWarnings(true);
            m_qpdf.processMemoryFile("chosen PDF", m_bytes.data(), m_bytes.size());
        } catch (const QPDFExc& error) {
            // A locked document is one we do not read; a PDF that breaks off or is damaged is one that
            // could not be read completely, not one with features we refuse.
            if (error.getErrorCode() == qpdf_e_password || !bytes.startsWith("%PDF-"))
                return PDFStructureFailure(Kind::unsupported);
            return PDFStructureFailure(Kind::invalid);
        } catch (const std::exception&) {
            return PDFStructureFailure(bytes.startsWith("%PDF-") ? Kind::invalid : Kind::unsupported);
        }
        return {};
    }

    std::expected<void, Kind> check(const ArchiveCancellation& cancellation) override
    {
        try {
            // Encryption of any kind is refused, so the permission bits never need trusting.
            if (m_qpdf.isEncrypted() || !m_qpdf.allowExtractAll() || !m_qpdf.allowModifyAssembly())
                return PDFStructureFailure(Kind::unsupported);
            QPDFObjectHandle catalog = m_qpdf.getRoot();
            if (!catalog.isDictionary())
                return PDFStructureFailure(Kind::invalid);
            for (const char* key : {"/AcroForm", "/Perms", "/OpenAction", "/AA", "/Collection", "/AF", "/OCProperties",
                                    "/NeedsRendering"}) {
                if (catalog.hasKey(key))
                    return PDFStructureFailure(Kind::unsupported);
            }
            QPDFObjectHandle names = catalog.getKey("/Names");
            if (names.isDictionary() && (names.hasKey("/EmbeddedFiles") || names.hasKey("/JavaScript")))
                return PDFStructureFailure(Kind::unsupported);

            // The page tree is walked only after the catalog passed, so a refused document costs little.
            std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(m_qpdf).getAllPages();
            if (pages.empty() || pages.size() > size_t(PDFToolLimits::maximumPages))
                return PDFStructureFailure(Kind::invalid);
            for (QPDFPageObjectHelper& page : pages) {
                if (isCancelled(cancellation))
                    return PDFStructureFailure(Kind::cancelled);
                QPDFObjectHandle dictionary = page.getObjectHandle();
                if (!dictionary.isDictionary())
                    return PDFStructureFailure(Kind::invalid);
                // An empty annotation list (Qt's and other writers' default) holds no annotation; any
                // entry in it, or any other form of the key, is refused.
                QPDFObjectHandle annotations = dictionary.getKey("/Annots");
                if (!annotations.isNull() && !(annotations.isArray() && annotations.getArrayNItems() == 0))
                    return PDFStructureFailure(Kind::unsupported);
                for (const char* key : {"/AA", "/AF", "/PresSteps"}) {
                    if (dictionary.hasKey(key))
                        return PDFStructureFailure(Kind::unsupported);
                }
                if (auto checked = pdfPageGeometryCheck(geometryOf(page)); !checked)
                    return PDFStructureFailure(checked.error());
            }
            m_pages = std::move(pages);
        } catch (const std::exception&) {
            return PDFStructureFailure(Kind::invalid);
        }
        return {};
    }

    int pageCount() const override { return int(m_pages.size()); }

    PDFPageGeometry geometry(int index) const override
    {
        try {
            return geometryOf(m_pages.at(size_t(index)));
        } catch (const std::exception&) {
            PDFPageGeometry broken;
            broken.boxesReadable = false;
            return broken;
        }
    }

    std::expected<QByteArray, Kind> pageDocument(int index) const override
    {
        if (index < 0 || index >= pageCount())
            return PDFStructureFailure(Kind::limit);
        try {
            QPDF single;
            single.setSuppressWarnings(true);
            single.emptyPDF();
            QPDFPageDocumentHelper(single).addPage(m_pages.at(size_t(index)), false);
            return writtenBytes(single, PDFToolLimits::documentBytes, false);
        } catch (const std::exception&) {
            return PDFStructureFailure(Kind::limit);
        }
    }

    std::expected<bool, Kind> containsTransparency(int budget, const ArchiveCancellation& cancellation) const override
    {
        try {
            QPDFObjectHandle catalog = m_qpdf.getRoot();
            if (!catalog.isDictionary())
                return PDFStructureFailure(Kind::output);
            std::vector<QPDFObjectHandle> pending{catalog};
            std::set<QPDFObjGen> seen;
            while (!pending.empty()) {
                if (isCancelled(cancellation))
                    return PDFStructureFailure(Kind::cancelled);
                QPDFObjectHandle object = pending.back();
                pending.pop_back();
                if (object.isIndirect() && !seen.insert(object.getObjGen()).second)
                    continue;
                if (budget <= 0)
                    return PDFStructureFailure(Kind::output);
                const int remembered = budget--;
                if (object.isStream() || object.isDictionary()) {
                    QPDFObjectHandle dictionary = object.isStream() ? object.getDict() : object;
                    QPDFObjectHandle smask = dictionary.getKey("/SMask");
                    QPDFObjectHandle mask = dictionary.getKey("/Mask");
                    QPDFObjectHandle stencil = dictionary.getKey("/ImageMask");
                    if (!smask.isNull() && !smask.isNameAndEquals("/None"))
                        return true;
                    if (!mask.isNull())
                        return true;
                    if (!stencil.isNull() && !(stencil.isBool() && !stencil.getBoolValue()))
                        return true;
                    const std::set<std::string> keys = dictionary.getKeys();
                    if (int(keys.size()) >= remembered)
                        return PDFStructureFailure(Kind::output);
                    for (const std::string& key : keys) {
                        QPDFObjectHandle value = dictionary.getKey(key);
                        // Numbers, names and strings hold no masks and cost nothing.
                        if (value.isDictionary() || value.isArray() || value.isStream())
                            pending.push_back(value);
                    }
                } else if (object.isArray()) {
                    const int count = object.getArrayNItems();
                    if (count >= remembered)
                        return PDFStructureFailure(Kind::output);
                    for (int i = 0; i < count; ++i) {
                        QPDFObjectHandle value = object.getArrayItem(i);
                        if (value.isDictionary() || value.isArray() || value.isStream())
                            pending.push_back(value);
                    }
                }
            }
            return false;
        } catch (const std::exception&) {
            return PDFStructureFailure(Kind::output);
        }
    }

    std::expected<QByteArray, Kind> reencodeImages(const PDFImageReencoding& reencoding,
                                                   const ArchiveCancellation& cancellation) override
    {
        try {
            std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(m_qpdf).getAllPages();
            std::map<QPDFObjGen, double> drawn;
            if (reencoding.reduce) {
                for (QPDFPageObjectHelper& page : pages) {
                    if (isCancelled(cancellation))
                        return PDFStructureFailure(Kind::cancelled);
                    QPDFObjectHandle resources = page.getAttribute("/Resources", false);
                    PlacementReader reader(
                        resources.isDictionary() ? resources.getKey("/XObject") : QPDFObjectHandle::newNull(), drawn);
                    page.parseContents(&reader);
                }
            }
            std::set<QPDFObjGen> done;
            for (QPDFPageObjectHelper& page : pages) {
                if (isCancelled(cancellation))
                    return PDFStructureFailure(Kind::cancelled);
                page.forEachImage(true, [&](QPDFObjectHandle& image, QPDFObjectHandle&, std::string const&) {
                    if (!image.isIndirect() || !done.insert(image.getObjGen()).second)
                        return;
                    // Placed inside a form or drawn nowhere we could follow: only the pixel cap applies.
                    const auto found = drawn.find(image.getObjGen());
                    reencodeImage(image, found == drawn.end() ? std::nullopt : std::optional<double>(found->second),
                                  reencoding);
                });
            }
            return writtenBytes(m_qpdf, PDFToolLimits::documentBytes, true);
        } catch (const std::exception&) {
            return PDFStructureFailure(Kind::output);
        }
    }

    QPDF& qpdf() { return m_qpdf; }
    std::vector<QPDFPageObjectHelper>& pages() { return m_pages; }

private:
    std::string m_bytes; // qpdf reads from this buffer for as long as the document lives
    // qpdf resolves objects as they are first read, so even reading changes its state.
    mutable QPDF m_qpdf;
    mutable std::vector<QPDFPageObjectHelper> m_pages;
};

std::expected<std::unique_ptr<PDFStructureDocumentQPDF>, Kind> parsed(const QByteArray& bytes)
{
    auto document = std::make_unique<PDFStructureDocumentQPDF>();
    if (auto read = document->parse(bytes); !read)
        return PDFStructureFailure(read.error());
    return document;
}

class PDFStructureQPDF final : public PDFStructure {
public:
    std::expected<std::unique_ptr<PDFStructureDocument>, Kind> parse(const QByteArray& bytes) const override
    {
        auto document = parsed(bytes);
        if (!document)
            return PDFStructureFailure(document.error());
        return std::unique_ptr<PDFStructureDocument>(std::move(*document));
    }

    std::expected<QByteArray, Kind> assemble(const QList<PDFAssemblyPage>& pages, qint64 maximum,
                                             const std::function<void(qsizetype)>& reached,
                                             const ArchiveCancellation& cancellation) const override
    {
        const qsizetype n = pages.size();
        try {
            QPDF output;
            output.setSuppressWarnings(true);
            output.emptyPDF();
            QPDFObjectHandle info = output.makeIndirectObject(QPDFObjectHandle::newDictionary());
            info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString("TALVORN"));
            output.getTrailer().replaceKey("/Info", info);
            QPDFPageDocumentHelper helper(output);
            for (qsizetype i = 0; i < n; ++i) {
                const PDFAssemblyPage& page = pages.at(i);
                if (isCancelled(cancellation))
                    return PDFStructureFailure(Kind::cancelled);
                if (reached)
                    reached(i);
                // The same check as openCheckedPDF's, size first.
                if (isCancelled(cancellation))
                    return PDFStructureFailure(Kind::cancelled);
                if (page.data.isEmpty() || page.data.size() > maximum)
                    return PDFStructureFailure(Kind::limit);
                auto single = parsed(page.data);
                if (!single)
                    return PDFStructureFailure(single.error());
                if (auto checked = (*single)->check(cancellation); !checked)
                    return PDFStructureFailure(checked.error());
                if ((*single)->pageCount() != 1)
                    return PDFStructureFailure(Kind::output);
                if ((*single)->geometry(0).rotation != page.originalRotation)
                    return PDFStructureFailure(Kind::output);
                std::vector<QPDFPageObjectHelper> foreign = QPDFPageDocumentHelper((*single)->qpdf()).getAllPages();
                if (foreign.size() != 1)
                    return PDFStructureFailure(Kind::output);
                // The page's objects, stream data included, are copied at once, so its source can go
                // before the next page is opened.
                (*single)->qpdf().setImmediateCopyFrom(true);
                helper.addPage(foreign.front(), false);
                std::vector<QPDFPageObjectHelper> placed = helper.getAllPages();
                if (placed.size() != size_t(i + 1))
                    return PDFStructureFailure(Kind::output);
                placed.back().getObjectHandle().replaceKey("/Rotate", QPDFObjectHandle::newInteger(page.outputRotation));
            }
            if (isCancelled(cancellation))
                return PDFStructureFailure(Kind::cancelled);
            mergeIdenticalObjects(output);
            return writtenBytes(output, maximum, true);
        } catch (const std::exception&) {
            return PDFStructureFailure(Kind::output);
        }
    }
};

} // namespace

} // namespace talvorn

extern "C" __attribute__((visibility("default"))) talvorn::PDFStructure* talvorn_pdf_structure()
{
    static talvorn::PDFStructureQPDF structure;
    return &structure;
}
