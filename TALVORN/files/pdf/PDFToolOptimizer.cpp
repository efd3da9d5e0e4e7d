#include "TALVORN/files/pdf/PDFToolOptimizer.h"

#include "TALVORN/output/ArchiveRecords.h"
#include "TALVORN/files/pdf/PDFDocument.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_DCT.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace talvorn {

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

struct PageContent {
    std::optional<QString> text;
    int rotation = 0;
    std::array<PDFBox, 5> boxes;
};

std::array<PDFBox, 5> boxesOf(const PDFPageGeometry& geometry)
{
    return {geometry.media, geometry.crop, geometry.bleed, geometry.trim, geometry.art};
}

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
    if (!bytes || bytes->isEmpty() || bytes->size() > settingsBytes)
        return Failure(PDFToolError::optimizationUnavailable());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Failure(PDFToolError::optimizationUnavailable());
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
    if (!scale || image->value(QLatin1String("ImageCompression")).toString() != QLatin1String("ImageJPEGCompress"))
        return Failure(PDFToolError::optimizationUnavailable());
    const QJsonValue resolution = scale->value(QLatin1String("ImageResolution"));
    const QJsonValue sizeMax = scale->value(QLatin1String("ImageSizeMax"));
    if (!resolution.isDouble() || resolution.toDouble() != screenResolution || !sizeMax.isDouble()
        || sizeMax.toDouble() != screenSizeMax)
        return Failure(PDFToolError::optimizationUnavailable());
    return ReencoderSettings{resolution.toDouble(), sizeMax.toInt()};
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

void reencodeImage(QPDFObjectHandle image, int quality, std::optional<double> drawnEdgePoints, bool reduce,
                   const ReencoderSettings& settings)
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
    if (reduce) {
        double edge = std::max(width, height);
        double limit = settings.sizeMax;
        if (drawnEdgePoints && *drawnEdgePoints > 0)
            limit = std::min(limit, std::max(1.0, std::ceil(*drawnEdgePoints / 72.0 * settings.resolution)));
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
    QualityConfig config(quality);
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

std::expected<QByteArray, PDFToolError> reencodeImages(const PDFDocument& document, PDFToolQuality quality,
                                                       const PDFReencoderSettingsSource& source,
                                                       const ArchiveCancellation& cancellation)
{
    const auto settings = readSettings(source);
    if (!settings)
        return Failure(settings.error());
    const bool reduce = quality == PDFToolQuality::screen;
    const int jpeg = quality == PDFToolQuality::screen ? screenQuality : jpegQuality;
    try {
        QPDF& qpdf = document.qpdf();
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(qpdf).getAllPages();
        std::map<QPDFObjGen, double> drawn;
        if (reduce) {
            for (QPDFPageObjectHelper& page : pages) {
                if (isCancelled(cancellation))
                    return Failure(PDFToolError::cancelled());
                QPDFObjectHandle resources = page.getAttribute("/Resources", false);
                PlacementReader reader(resources.isDictionary() ? resources.getKey("/XObject") : QPDFObjectHandle::newNull(),
                                       drawn);
                page.parseContents(&reader);
            }
        }
        std::set<QPDFObjGen> done;
        for (QPDFPageObjectHelper& page : pages) {
            if (isCancelled(cancellation))
                return Failure(PDFToolError::cancelled());
            page.forEachImage(true, [&](QPDFObjectHandle& image, QPDFObjectHandle&, std::string const&) {
                if (!image.isIndirect() || !done.insert(image.getObjGen()).second)
                    return;
                // Placed inside a form or drawn nowhere we could follow: only the pixel cap applies.
                const auto found = drawn.find(image.getObjGen());
                reencodeImage(image, jpeg, found == drawn.end() ? std::nullopt : std::optional<double>(found->second),
                              reduce, *settings);
            });
        }
        QPDFWriter writer(qpdf);
        writer.setOutputMemory();
        writer.setDeterministicID(true);
        writer.setObjectStreamMode(qpdf_o_generate);
        writer.write();
        std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        if (!buffer || buffer->getSize() == 0 || buffer->getSize() > size_t(PDFToolLimits::documentBytes))
            return Failure(PDFToolError::output());
        return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    } catch (const std::exception&) {
        return Failure(PDFToolError::output());
    }
}

std::expected<QByteArray, PDFToolError> attempt(PDFToolQuality quality, const QByteArray& input,
                                                const PDFReencoderSettingsSource& settings,
                                                const PDFToolProgress& progress, const ArchiveCancellation& cancellation)
{
    if (quality == PDFToolQuality::original)
        return input;
    if (progress)
        progress(ArchiveProgress{QStringLiteral("Optimizing PDF Images"), qualityTitle(quality), 0, 0, 0});
    if (isCancelled(cancellation))
        return Failure(PDFToolError::cancelled());
    auto document = openCheckedPDF(input, PDFToolLimits::documentBytes, cancellation);
    if (!document)
        return Failure(document.error());
    auto before = PDFPageRenderer::load(input);
    if (!before || (*before)->pageCount() != document->pageCount())
        return Failure(PDFToolError::output());
    std::vector<PageContent> contents;
    for (int i = 0; i < document->pageCount(); ++i) {
        if (isCancelled(cancellation))
            return Failure(PDFToolError::cancelled());
        const PDFPageGeometry geometry = document->geometry(i);
        contents.push_back(PageContent{(*before)->text(i), geometry.rotation, boxesOf(geometry)});
    }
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
    if (!after || reopened->pageCount() != int(contents.size()) || (*after)->pageCount() != int(contents.size()))
        return Failure(PDFToolError::output());
    for (int i = 0; i < reopened->pageCount(); ++i) {
        if (isCancelled(cancellation))
            return Failure(PDFToolError::cancelled());
        const PDFPageGeometry geometry = reopened->geometry(i);
        const PageContent& recorded = contents.at(size_t(i));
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
    try {
        QPDFObjectHandle catalog = document.qpdf().getRoot();
        if (!catalog.isDictionary())
            return Failure(PDFToolError::output());
        int budget = scanBudget;
        std::vector<QPDFObjectHandle> pending{catalog};
        std::set<QPDFObjGen> seen;
        while (!pending.empty()) {
            if (isCancelled(cancellation))
                return Failure(PDFToolError::cancelled());
            QPDFObjectHandle object = pending.back();
            pending.pop_back();
            if (object.isIndirect() && !seen.insert(object.getObjGen()).second)
                continue;
            if (budget <= 0)
                return Failure(PDFToolError::output());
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
                    return Failure(PDFToolError::output());
                for (const std::string& key : keys) {
                    QPDFObjectHandle value = dictionary.getKey(key);
                    // Numbers, names and strings hold no masks and cost nothing.
                    if (value.isDictionary() || value.isArray() || value.isStream())
                        pending.push_back(value);
                }
            } else if (object.isArray()) {
                const int count = object.getArrayNItems();
                if (count >= remembered)
                    return Failure(PDFToolError::output());
                for (int i = 0; i < count; ++i) {
                    QPDFObjectHandle value = object.getArrayItem(i);
                    if (value.isDictionary() || value.isArray() || value.isStream())
                        pending.push_back(value);
                }
            }
        }
        return false;
    } catch (const std::exception&) {
        return Failure(PDFToolError::output());
    }
}

std::expected<Result, PDFToolError> optimize(const QByteArray& data, const PDFToolOptions& options,
                                             const PDFReencoderSettingsSource& settings,
                                             const PDFToolProgress& progress, const ArchiveCancellation& cancellation)
{
    if (!options.isValid())
        return Failure(PDFToolError::invalidOptions());
    if (isCancelled(cancellation))
        return Failure(PDFToolError::cancelled());
    if (options.quality == PDFToolQuality::original)
        return Result{data, PDFToolQuality::original, std::nullopt};
    std::optional<qint64> target;
    if (options.targetEnabled) {
        target = options.targetDecimalBytes ? *options.targetDecimalBytes : options.targetMegabytes * 1'000'000;
        if (data.size() <= *target)
            return Result{data, PDFToolQuality::original, std::nullopt};
    }
    {
        auto document = openCheckedPDF(data, PDFToolLimits::documentBytes, cancellation);
        if (!document)
            return Failure(document.error());
        auto transparent = containsTransparency(*document, cancellation);
        if (!transparent)
            return Failure(transparent.error());
        if (*transparent)
            return Result{data, PDFToolQuality::original, transparencyNote()};
    }
    const QList<PDFToolQuality> qualities = target ? attemptOrder(options.quality) : QList<PDFToolQuality>{options.quality};
    if (target && (*target < 1 || *target > PDFToolLimits::documentBytes))
        return Failure(PDFToolError::invalidOptions());
    std::optional<Result> best;
    for (PDFToolQuality quality : qualities) {
        if (isCancelled(cancellation))
            return Failure(PDFToolError::cancelled());
        auto bytes = attempt(quality, data, settings, progress, cancellation);
        if (!bytes)
            return Failure(bytes.error());
        if (bytes->isEmpty() || bytes->size() > PDFToolLimits::documentBytes)
            return Failure(PDFToolError::output());
        if (!target)
            return Result{std::move(*bytes), quality, std::nullopt};
        if (bytes->size() <= *target)
            return Result{std::move(*bytes), quality, std::nullopt};
        if (!best || bytes->size() < best->data.size())
            best = Result{std::move(*bytes), quality, std::nullopt};
    }
    return *best;
}

} // namespace PDFToolOptimizer

} // namespace talvorn
