/*
 * Turns files, encoded bytes and captured bitmaps into PNG records, applies edits to them and
 * exports them. The future-returning methods copy their arguments into a job on a one-thread pool;
 * apart from captureDestination, each job calls the static `Now` method of the same name, which
 * can also run on the calling thread. Between operations a picture travels as an encoded record,
 * and inside them as a premultiplied sRGB surface: decodeScreenshotPNG leads in and encodeImageNow
 * leads out. Failures come back as values, and cancellation is polled between steps, so a step
 * without its own check finishes first.
 */
#include "TALVORN/capture/screenshots/ScreenshotEngine.h"

#include "TALVORN/capture/editor/LookRenderer.h"
#include "TALVORN/output/ImageTools.h"
#include "TALVORN/output/ArchiveCreatePlan.h"
#include "TALVORN/output/ArchiveEntryPaths.h"
#include "TALVORN/output/ArchiveFileSink.h"
#include "TALVORN/output/ArchiveOutputWriter.h"
#include "TALVORN/output/FileOps.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace talvorn {
namespace {

using E = ScreenshotError::Kind;

// The unexpected value converts to every std::expected here whose error type is ScreenshotError,
// so one helper serves functions with different results.
std::unexpected<ScreenshotError> refuse(E kind) { return std::unexpected(ScreenshotError::make(kind)); }

ScreenshotError passed(const QString& message) { return ScreenshotError::fromPlatform(message); }
// A cancelled archive step has to keep its `cancelled` flag, or callers would take it for a
// failure; for other errors just the message is carried over.
ScreenshotError passed(const ArchiveError& error) {
    return error.isCancellation() ? ScreenshotEngine::cancellation() : passed(error.message);
}

// More than 8 bits a component, or floating point: not an SDR bitmap the engine keeps.
bool deeperThan8Bits(QImage::Format format) {
    // A format that isn't listed counts as 8 bits or less, so a deeper format has to be added here
    // before the callers will turn it away.
    switch (format) {
    case QImage::Format_BGR30: case QImage::Format_A2BGR30_Premultiplied: case QImage::Format_RGB30:
    case QImage::Format_A2RGB30_Premultiplied: case QImage::Format_Grayscale16: case QImage::Format_RGBX64:
    case QImage::Format_RGBA64: case QImage::Format_RGBA64_Premultiplied: case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBA16FPx4: case QImage::Format_RGBA16FPx4_Premultiplied: case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4: case QImage::Format_RGBA32FPx4_Premultiplied:
        return true;
    default:
        return false;
    }
}

// A still PNG of 16 bits a sample (colour, grey, with or without alpha), which the image tools refuse
// as deeper than the engine keeps: decoded once its header's size is known to be within the limits,
// to be brought down to 8 bits. Nothing for anything else, or for a high-dynamic-range or animated one.
std::optional<QImage> deepStillPNG(const QByteArray& data) {
    static const QByteArray signature = QByteArray::fromHex("89504e470d0a1a0a");
    // PNG stores its integers big-endian, so they are assembled byte by byte whatever the host's
    // order. The caller must already know that four bytes exist at `at`.
    const auto be32 = [&data](qsizetype at) {
        const auto* b = reinterpret_cast<const unsigned char*>(data.constData() + at);
        return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
    };
    // 33 bytes are the signature (8) and a whole IHDR chunk: length 4, type 4, data 13, checksum
    // 4. Byte 24 is the bit depth, after the signature, length, type, width and height (8 + 4 + 4
    // + 4 + 4).
    if (!data.startsWith(signature) || data.size() < 33 || data.mid(12, 4) != "IHDR" || quint8(data[24]) != 16)
        return std::nullopt;
    // The chunks ahead of the pixels say whether the picture is animated or meant for an HDR display.
    for (qsizetype at = signature.size(); at + 12 <= data.size();) {
        // A chunk takes its data length plus 12 bytes for length, type and checksum. IHDR at 8
        // with 13 data bytes therefore leads to the next chunk at 8 + 12 + 13 = 33.
        const qsizetype length = be32(at);
        const QByteArray type = data.mid(at + 4, 4);
        // A chunk that runs past the end is refused before its data is looked at, which keeps the
        // cICP reads below inside the array.
        if (at + 12 + length > data.size())
            return std::nullopt;
        if (type == "acTL")
            return std::nullopt;
        // The data starts at `at + 8`, so `at + 9` is its second byte, the transfer function: 16
        // is PQ and 18 is HLG, both high dynamic range.
        if (type == "cICP" && length >= 2 && (quint8(data[at + 9]) == 16 || quint8(data[at + 9]) == 18))
            return std::nullopt;
        // acTL and cICP have to come before the first IDAT, so nothing after it can change the
        // answer.
        if (type == "IDAT")
            break;
        at += 12 + length;
    }
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer, "png");
    // Applying an orientation could swap width and height, and the decoded size would then no
    // longer match the header's.
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    // Tested before read() so that an oversized header never leads to a pixel allocation. An
    // unreadable size is -1 × -1 and fails withinLimits. The count is compared with > 1 because Qt
    // answers 0 when a format can't tell.
    if (reader.imageCount() > 1 || !ScreenshotEngine::withinLimits(size.width(), size.height()) || size.isEmpty())
        return std::nullopt;
    const QImage picture = reader.read();
    if (picture.isNull() || picture.size() != size)
        return std::nullopt;
    return picture;
}

// An untagged picture needs no conversion: its values are taken as sRGB already, and asSurface
// merely labels them.
bool convertsColours(const QImage& picture) {
    return picture.colorSpace().isValid() && picture.colorSpace() != QColorSpace(QColorSpace::SRgb);
}

// The picture as the engine's surfaces hold it: premultiplied RGBA in sRGB.
QImage asSurface(const QImage& picture) {
    QImage surface = picture;
    // Converted while still in the source format, so a 16-bit picture is reduced to 8 bits after
    // the colour calculation and not before it.
    if (convertsColours(surface))
        surface.convertToColorSpace(QColorSpace::SRgb);
    surface = surface.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    surface.setColorSpace(QColorSpace(QColorSpace::SRgb));
    return surface;
}

// Whether `surface`, made by asSurface, gives back every value of `picture`: no colour conversion, and
// where there is transparency, no colour rounded away by premultiplying.
bool holdsEveryValue(const QImage& picture, const QImage& surface) {
    // Premultiplying loses colour at low alpha: a red of 200 at alpha 2 is stored as 2 and comes
    // back as 255. Under alpha 0 the colour is lost entirely, so a picture with hidden colour
    // there isn't exact either.
    if (convertsColours(picture) || deeperThan8Bits(picture.format()))
        return false;
    // With every pixel opaque, premultiplying multiplies by 255/255 and changes nothing, so the
    // comparison can be skipped.
    if (!picture.hasAlphaChannel())
        return true;
    // Both sides are brought to the same straight RGBA layout, so equal pixels are equal bytes and
    // each row can be compared at 4 bytes a pixel.
    const QImage straight = picture.convertToFormat(QImage::Format_RGBA8888);
    const QImage back = surface.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < straight.height(); ++y)
        if (std::memcmp(straight.constScanLine(y), back.constScanLine(y), size_t(straight.width()) * 4) != 0)
            return false;
    return true;
}

// The picture of a record as it is stored, before it becomes a surface.
std::expected<QImage, ScreenshotError> readScreenshotPNG(const ScreenshotImage& image,
                                                         const ArchiveCancellation& cancelled) {
    // The recorded size is only a claim. It has to be within the limits, and below the PNG header
    // has to agree with it, before any pixels are decoded.
    if (!ScreenshotEngine::withinLimits(image.width, image.height))
        return refuse(E::limit);
    if (isCancelled(cancelled))
        return std::unexpected(ScreenshotEngine::cancellation());
    if (image.png.isEmpty() || image.png.size() > ScreenshotEngine::pngLimit || !ImageTools::isStillPNG(image.png))
        return refuse(E::decode);
    QBuffer buffer;
    buffer.setData(image.png);
    QImageReader reader(&buffer, "png");
    reader.setAutoTransform(false);
    if (reader.imageCount() > 1 || reader.size() != QSize(int(image.width), int(image.height)))
        return refuse(E::decode);
    const QImage picture = reader.read();
    // The depth is known from the decoded format, so a 16-bit PNG is refused here;
    // keepImageDataNow relies on that refusal to fall back to an 8-bit copy.
    if (picture.isNull() || picture.size() != QSize(int(image.width), int(image.height)) || deeperThan8Bits(picture.format()))
        return refuse(E::decode);
    return picture;
}

// `Result` is named by the caller and `Work` is deduced; the job must return exactly `Result` for
// the future types to match.
template <typename Result, typename Work>
QFuture<Result> onEngine(QThreadPool* pool, Work work) {
    return QtConcurrent::run(pool, std::move(work));
}

} // namespace

// Callers tell a cancellation from a failure by the `cancelled` flag, not by the message.
ScreenshotError ScreenshotEngine::cancellation() {
    ScreenshotError error = ScreenshotError::fromPlatform(QStringLiteral("Operation cancelled."));
    error.cancelled = true;
    return error;
}

// The height is known to be at least 1 before it divides. 6000 × 4000 passes because 24000000 /
// 4000 = 6000, while 6001 × 4000 fails; 24000 × 24000 passes the edge test but not this one. Sizes
// accepted here also fit an int, which the casts elsewhere depend on.
bool ScreenshotEngine::withinLimits(qint64 width, qint64 height) {
    return width >= 1 && height >= 1 && width <= edgeLimit && height <= edgeLimit && width <= pixelLimit / height;
}

ScreenshotEngine::ScreenshotEngine(std::shared_ptr<FileOps> ops)
    : m_ops(std::move(ops)), m_thread(std::make_unique<QThreadPool>()) {
    // One thread makes the jobs run one after another in the order they were queued.
    m_thread->setMaxThreadCount(1);
}

// Jobs still waiting in the queue are finished as well, so destruction can take as long as all of
// them together.
ScreenshotEngine::~ScreenshotEngine() { m_thread->waitForDone(); }

QFuture<ScreenshotOutcome> ScreenshotEngine::openImage(QString path, ArchiveCancellation cancelled) {
    // The job holds its own reference to the file operations and doesn't capture `this`.
    std::shared_ptr<FileOps> ops = m_ops;
    return onEngine<ScreenshotOutcome>(m_thread.get(), [ops, path, cancelled] { return openImageNow(*ops, path, cancelled); });
}

QFuture<ScreenshotOutcome> ScreenshotEngine::captureImage(QImage bitmap, QString name, ArchiveCancellation cancelled) {
    // Captured by value because the job outlives this call. Qt shares the pixel data, so the copy
    // is cheap.
    return onEngine<ScreenshotOutcome>(m_thread.get(), [bitmap, name, cancelled] { return captureImageNow(bitmap, name, cancelled); });
}

QFuture<ScreenshotOutcome> ScreenshotEngine::importImageData(QByteArray data, QString name,
                                                             std::optional<QByteArray> quarantine,
                                                             ArchiveCancellation cancelled) {
    return onEngine<ScreenshotOutcome>(m_thread.get(), [data, name, quarantine, cancelled] {
        return importImageDataNow(data, name, quarantine, cancelled);
    });
}

QFuture<ScreenshotOutcome> ScreenshotEngine::renderImage(ScreenshotImage image, ScreenshotEdit edit,
                                                         ArchiveCancellation cancelled) {
    return onEngine<ScreenshotOutcome>(m_thread.get(), [image, edit, cancelled] { return renderImageNow(image, edit, cancelled); });
}

QFuture<ScreenshotDestinationOutcome> ScreenshotEngine::captureDestination(QString folder) {
    std::shared_ptr<FileOps> ops = m_ops;
    // The return type is spelled out because the two returns have different types, an unexpected
    // error and a destination.
    return onEngine<ScreenshotDestinationOutcome>(m_thread.get(), [ops, folder]() -> ScreenshotDestinationOutcome {
        auto destination = ArchiveDestination::capture(*ops, folder);
        if (!destination)
            return std::unexpected(passed(destination.error()));
        return *destination;
    });
}

QFuture<ScreenshotExportOutcome> ScreenshotEngine::exportPNG(ScreenshotImage image, ArchiveDestination destination,
                                                             QString name, ArchiveCancellation cancelled) {
    std::shared_ptr<FileOps> ops = m_ops;
    return onEngine<ScreenshotExportOutcome>(m_thread.get(), [ops, image, destination, name, cancelled] {
        return exportPNGNow(*ops, image, destination, name, cancelled);
    });
}

ScreenshotOutcome ScreenshotEngine::openImageNow(FileOps& ops, const QString& path, const ArchiveCancellation& cancelled) {
    // A relative path would depend on the process's working directory.
    if (path.isEmpty() || !QFileInfo(path).isAbsolute())
        return refuse(E::decode);
    // The path itself, a final link not followed: a link is no regular file.
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 1
        || status.st_size > fileLimit)
        return refuse(E::limit);
    auto plan = ArchiveCreatePlan::capture(ops, {path}, cancelled);
    if (!plan)
        return std::unexpected(passed(plan.error()));
    // One path was given, so exactly one entry must come back; this also makes front() valid.
    if (plan->entries.size() != 1)
        return refuse(E::limit);
    const ArchiveSourceEntry& entry = plan->entries.front();
    const auto root = std::find_if(plan->roots.begin(), plan->roots.end(),
                                   [&](const ArchiveSourceRoot& r) { return r.id == entry.rootID; });
    // The size is tested again on the captured stamp, since the file may have changed after lstat.
    // The missing-root test must come before `root` is dereferenced below.
    if (entry.stamp.directory || entry.stamp.size < 1 || entry.stamp.size > fileLimit || root == plan->roots.end())
        return refuse(E::limit);
    // The bytes only while the file is still the one captured: a file swapped meanwhile is refused.
    auto source = ArchiveCreatePlan::verifySources(ops, entry, *root, cancelled);
    if (!source)
        return std::unexpected(passed(source.error()));
    // Works on the verified bytes rather than reading the path again. The quarantine value goes
    // into the record and from there to an export.
    return importImageDataNow(source->contents, QFileInfo(path).fileName(), source->quarantine, cancelled);
}

ScreenshotOutcome ScreenshotEngine::captureImageNow(const QImage& bitmap, const QString& name,
                                                    const ArchiveCancellation& cancelled) {
    // A null bitmap is 0 × 0 and is refused here too.
    if (!withinLimits(bitmap.width(), bitmap.height()))
        return refuse(E::limit);
    if (isCancelled(cancelled))
        return std::unexpected(cancellation());
    // Unlike an imported 16-bit PNG, a deep capture is refused instead of being reduced to 8 bits.
    if (deeperThan8Bits(bitmap.format()))
        return refuse(E::decode);
    auto surface = makeScreenshotContext(bitmap.width(), bitmap.height(), cancelled);
    if (!surface)
        return std::unexpected(surface.error());
    {
        // The scope ends the painter before the surface is encoded; its drawing has to be finished
        // by then.
        QPainter painter(&*surface);
        // Copies the pixels with their alpha instead of blending them.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // Drawing into the full rectangle ignores the bitmap's device pixel ratio; drawn at a
        // point, a bitmap of ratio 2 would cover just half the width and height.
        painter.drawImage(surface->rect(), asSurface(bitmap));
    }
    return encodeImageNow(*surface, name, 0, std::nullopt, cancelled);
}

ScreenshotOutcome ScreenshotEngine::importImageDataNow(const QByteArray& data, const QString& name,
                                                       const std::optional<QByteArray>& quarantine,
                                                       const ArchiveCancellation& cancelled) {
    if (isCancelled(cancelled))
        return std::unexpected(cancellation());
    // PNG and JPEG only when plain (still, 8 bits, one picture); the other formats the image tools read
    // (WebP, HEIC, AVIF, TIFF, GIF, BMP) are taken as their first picture.
    const QString type = ImageTools::sniffType(data);
    const bool pngOrJPEG = type == QLatin1String("public.png") || type == QLatin1String("public.jpeg");
    auto inspected = ImageTools::inspectImageData(data, !pngOrJPEG);
    if (!inspected) {
        // A 16-bit PNG (from a scanner, a raw converter or a design tool) is still a picture to edit.
        if (std::optional<QImage> deep = deepStillPNG(data))
            return encodeImageNow(asSurface(*deep), name, data.size(), quarantine, cancelled);
        // The inspection's own error is reported, because deepStillPNG gives no reason when it
        // declines.
        return std::unexpected(passed(inspected.error().message));
    }
    // The longer edge is passed as the thumbnail limit, so 4000 × 3000 is asked for at 4000, its
    // full size.
    auto decoded = ImageTools::decodeImageThumbnail(data, std::max(inspected->width, inspected->height));
    if (!decoded)
        return std::unexpected(passed(decoded.error().message));
    if (isCancelled(cancelled))
        return std::unexpected(cancellation());
    // The size recorded is that of the bytes that came in, not of the PNG about to be made.
    return encodeImageNow(asSurface(*decoded), name, data.size(), quarantine, cancelled);
}

std::expected<ScreenshotEngine::Kept, ScreenshotError> ScreenshotEngine::keepImageDataNow(const QByteArray& data,
                                                                                          const QString& name,
                                                                                          const ArchiveCancellation& cancelled) {
    // Two routes: a still PNG that reads strictly keeps its own bytes as the record, and anything
    // else goes through importImageDataNow below.
    if (data.size() <= pngLimit && ImageTools::isStillPNG(data)) {
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        const QSize size = QImageReader(&buffer, "png").size();
        // An oversized PNG is refused at once from its header. An unreadable size is left to the
        // import, which gives the error.
        if (size.isValid() && !withinLimits(size.width(), size.height()))
            return std::unexpected(ScreenshotError::make(E::limit));
        if (size.isValid()) {
            ScreenshotImage image;
            image.id = QUuid::createUuid();
            image.name = leadingGraphemes(name, ScreenshotImage::nameLimit);
            image.png = data;
            image.width = size.width();
            image.height = size.height();
            image.originalBytes = data.size();
            // A 16-bit picture (or one the PNG decoder reads otherwise than it measured) is edited from
            // an 8-bit copy instead.
            if (auto picture = readScreenshotPNG(image, cancelled)) {
                QImage surface = asSurface(*picture);
                // Has to be worked out before `surface` is moved into the result.
                const bool exact = holdsEveryValue(*picture, surface);
                return Kept{std::move(image), std::move(surface), data, exact};
            }
            // A failed read may be a cancellation, which ends the call; any other failure falls
            // through to the import.
            if (isCancelled(cancelled))
                return std::unexpected(cancellation());
        }
    }
    auto imported = importImageDataNow(data, name, std::nullopt, cancelled);
    if (!imported)
        return std::unexpected(imported.error());
    // The surface is decoded from the new PNG, so it shows what the record holds.
    auto surface = decodeScreenshotPNG(*imported, cancelled);
    if (!surface)
        return std::unexpected(surface.error());
    // Reported as not exact on this route even if the copy happens to match; `source` still gets
    // the original bytes.
    return Kept{std::move(*imported), std::move(*surface), data, false};
}

ScreenshotOutcome ScreenshotEngine::encodeImageNow(const QImage& bitmap, const QString& name, qint64 originalBytes,
                                                   const std::optional<QByteArray>& quarantine,
                                                   const ArchiveCancellation& cancelled) {
    if (!withinLimits(bitmap.width(), bitmap.height()))
        return refuse(E::limit);
    if (isCancelled(cancelled))
        return std::unexpected(cancellation());
    auto png = ImageTools::encodeImageData(bitmap, ImageToolFormat::png, 100);
    if (!png)
        return std::unexpected(passed(png.error().message));
    ScreenshotImage image;
    // Every encoding gets a new id, so an edited picture never shares one with the record it was
    // made from.
    image.id = QUuid::createUuid();
    image.name = leadingGraphemes(name, ScreenshotImage::nameLimit);
    image.png = *png;
    image.width = bitmap.width();
    image.height = bitmap.height();
    // 0 means there was no encoded original, as for a capture, and the new PNG's size stands in.
    // An edit passes the earlier record's value, which therefore survives any number of edits.
    image.originalBytes = originalBytes == 0 ? png->size() : originalBytes;
    image.quarantine = quarantine;
    return image;
}

ScreenshotOutcome ScreenshotEngine::renderImageNow(const ScreenshotImage& image, const ScreenshotEdit& edit,
                                                   const ArchiveCancellation& cancelled) {
    return renderEditsNow(image, {edit}, cancelled);
}

ScreenshotOutcome ScreenshotEngine::renderEditsNow(const ScreenshotImage& image, const QList<ScreenshotEdit>& edits,
                                                   const ArchiveCancellation& cancelled) {
    // With nothing to do, the same record comes back with its id unchanged, and it is neither
    // decoded nor checked.
    if (edits.isEmpty())
        return image;
    auto decoded = decodeScreenshotPNG(image, cancelled);
    if (!decoded)
        return std::unexpected(decoded.error());
    auto drawn = renderEditsOnSurface(*decoded, edits, cancelled);
    if (!drawn)
        return std::unexpected(drawn.error());
    return encodeImageNow(*drawn, image.name, image.originalBytes, image.quarantine, cancelled);
}

std::expected<QImage, ScreenshotError> ScreenshotEngine::renderEditsOnSurface(const QImage& picture,
                                                                              const QList<ScreenshotEdit>& edits,
                                                                              const ArchiveCancellation& cancelled) {
    // The first edit needs the same surface format as the later ones, whatever the caller passes
    // in.
    QImage current = asSurface(picture);
    for (const ScreenshotEdit& edit : edits) {
        if (isCancelled(cancelled))
            return std::unexpected(cancellation());
        // Read again for each edit because a crop or frame changes them: after 1000 × 800 is
        // cropped to 400 × 300, the next edit is checked against 400 × 300.
        const qint64 width = current.width();
        const qint64 height = current.height();
        if (edit.kind == ScreenshotEdit::Kind::frame) {
            if (auto checked = edit.check(width, height); !checked)
                return std::unexpected(checked.error());
            // The frame renderer gets the cancellation as a callback, so it can ask while it
            // works.
            auto framed = renderLook(current, edit.frame, [cancelled] { return isCancelled(cancelled); });
            if (!framed)
                return std::unexpected(framed.error().cancelled ? cancellation() : framed.error());
            // Brings the framed picture back to the surface format for the next edit.
            current = asSurface(*framed);
            continue;
        }
        if (edit.kind == ScreenshotEdit::Kind::crop) {
            // The region must lie inside the current picture, so the crop has source pixels for
            // its whole area and the casts to int lose nothing.
            if (!edit.region.isInside(width, height))
                return refuse(E::selection);
            auto surface = makeScreenshotContext(edit.region.width, edit.region.height, cancelled);
            if (!surface)
                return std::unexpected(surface.error());
            {
                QPainter painter(&*surface);
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                // The region's top left corner lands at 0, 0, so later edits count their positions
                // from the cropped picture's corner.
                painter.drawImage(QPoint(0, 0), current,
                                  QRect(int(edit.region.x), int(edit.region.y), int(edit.region.width), int(edit.region.height)));
            }
            current = *surface;
            continue;
        }
        if (auto checked = edit.check(width, height); !checked)
            return std::unexpected(checked.error());
        // The edit reads the picture beneath it (blur, magnifier) while it draws on a copy.
        const QImage beneath = current;
        if (auto drawn = drawScreenshotEdit(current, beneath, edit); !drawn)
            return std::unexpected(drawn.error());
    }
    // A frame can make the picture larger than the one that was checked on the way in.
    if (!withinLimits(current.width(), current.height()))
        return refuse(E::limit);
    if (isCancelled(cancelled))
        return std::unexpected(cancellation());
    return current;
}

ScreenshotExportOutcome ScreenshotEngine::exportPNGNow(FileOps& ops, const ScreenshotImage& image,
                                                       const ArchiveDestination& destination, const QString& name,
                                                       const ArchiveCancellation& cancelled) {
    // The empty second member says that no partial file was left behind.
    const auto fail = [](ScreenshotError error) { return std::unexpected(ScreenshotExportFailure{std::move(error), {}}); };
    // The name is checked first, so a bad one costs no decoding and creates no output.
    const auto fileName = validatedPNGFileName(name);
    if (!fileName)
        return fail(fileName.error());
    auto picture = decodeScreenshotPNG(image, cancelled);
    if (!picture)
        return fail(picture.error());
    // Written anew from the checked picture, never the stored bytes copied.
    auto png = ImageTools::encodeImageData(*picture, ImageToolFormat::png, 100);
    if (!png)
        return fail(passed(png.error().message));
    auto writer = ArchiveOutputWriter::open(ops, destination, *fileName, false, image.quarantine, false, pngLimit, cancelled);
    if (!writer)
        return fail(passed(writer.error()));
    const QByteArray data = *png;
    // The order is open, write, then commit. Commit runs only after a successful write, and a
    // failure of either reaches the same cleanup below.
    auto written = (*writer)->writeFile(*fileName, [&data](ArchiveFileSink& sink) { return sink.write(data); });
    if (written)
        written = (*writer)->commit();
    if (!written) {
        // After a successful discard the write or commit error is reported. If discarding fails,
        // the leftover file matters more: its path is returned and its message replaces the first
        // error.
        if ((*writer)->discard())
            return fail(passed(written.error()));
        const ArchiveError left = ArchiveError::cleanupIncomplete((*writer)->path());
        return std::unexpected(ScreenshotExportFailure{passed(left.message), left.path});
    }
    ArchiveOutput output;
    output.url = QUrl::fromLocalFile((*writer)->finalPath());
    output.directory = false;
    output.fileCount = 1;
    // The input size is that of the picture as it first came in, and the output size that of the
    // PNG just written.
    output.inputBytes = image.originalBytes;
    output.outputBytes = data.size();
    output.completedAt = QDateTime::currentDateTime();
    return output;
}

std::expected<QImage, ScreenshotError> decodeScreenshotPNG(const ScreenshotImage& image,
                                                           const ArchiveCancellation& cancelled) {
    auto picture = readScreenshotPNG(image, cancelled);
    if (!picture)
        return std::unexpected(picture.error());
    return asSurface(*picture);
}

std::expected<QImage, ScreenshotError> makeScreenshotContext(qint64 width, qint64 height,
                                                             const ArchiveCancellation& cancelled) {
    // The limits come first because the sizes are narrowed to int below.
    if (!ScreenshotEngine::withinLimits(width, height))
        return refuse(E::limit);
    if (isCancelled(cancelled))
        return std::unexpected(ScreenshotEngine::cancellation());
    QImage surface(int(width), int(height), QImage::Format_RGBA8888_Premultiplied);
    // Qt gives a null image when the memory can't be had, and painting on one would draw nothing.
    if (surface.isNull())
        return refuse(E::decode);
    // A new QImage has undefined pixels, so without this whatever an edit leaves undrawn would
    // show garbage.
    surface.fill(Qt::transparent);
    surface.setColorSpace(QColorSpace(QColorSpace::SRgb));
    return surface;
}

} // namespace talvorn
