/*
 * Turns a picture into a PNG whose background is transparent. A file is read and decoded, then
 * handed on as an image; the mask comes from a separately loaded module, and its values are
 * multiplied into the picture's alpha before encoding. The heavy part is packed into one job that
 * runs either directly or through a runner supplied by the caller. Errors from the mask step are
 * codes, which become sentences for the user on the way out.
 */
#include "TALVORN/files/filetools/BackgroundRemover.h"

#include "TALVORN/files/filetools/BackgroundMasker.h"
#include "TALVORN/output/ImageTools.h"
#include "platform/libraries/ProgramModule.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QColorSpace>
#include <QFile>
#include <QImageWriter>

#include <algorithm>
#include <atomic>
#include <memory>

namespace talvorn {

// The switch has no default case, so a compiler can warn when a new error lacks a sentence; the
// empty string after it is for values outside the enumeration.
QString backgroundRemovalMessage(BackgroundRemovalError error)
{
    switch (error) {
    case BackgroundRemovalError::unreadable: return QStringLiteral("This picture can't be read.");
    case BackgroundRemovalError::noSubject: return QStringLiteral("No subject found. Nothing in this picture stands out to cut out.");
    case BackgroundRemovalError::failed: return QStringLiteral("The background couldn't be removed from this picture.");
    }
    return {};
}

namespace BackgroundRemover {

namespace {

// The mask module, opened on first use; the sentence a user reads when it cannot be.
std::expected<const BackgroundMasker*, QString> masker()
{
    auto made = platform::ProgramModule::make<BackgroundMasker>(
        backgroundMaskerModule, backgroundMaskerFactory, QCoreApplication::translate("BackgroundRemover", "Background removal"));
    if (!made)
        return std::unexpected(made.error().message);
    return *made;
}

} // namespace

std::expected<QImage, BackgroundRemovalError> subjectMask(const QImage& picture, const ArchiveCancellation& cancellation)
{
    const qint64 width = picture.width(), height = picture.height();
    // The sides are held as 64-bit numbers so the product cannot overflow: 50000 by 50000 is 2.5
    // billion, too much for a 32-bit int.
    if (picture.isNull() || width < 1 || height < 1 || width * height > pixelLimit)
        return std::unexpected(BackgroundRemovalError::unreadable);
    const auto loaded = masker();
    if (!loaded) {
        // The error code has no room for the module's own sentence, so it goes to the log.
        qWarning("%s", qPrintable(loaded.error()));
        return std::unexpected(BackgroundRemovalError::failed);
    }
    return (*loaded)->subjectMask(picture, cancellation);
}

std::expected<QByteArray, QString> cutOutImage(const QImage& picture, const ArchiveCancellation& cancellation,
                                               const BlockingRunner& runner)
{
    if (picture.isNull() || qint64(picture.width()) * picture.height() > pixelLimit)
        return std::unexpected(backgroundRemovalMessage(BackgroundRemovalError::unreadable));
    // Asked for before any work starts, so that a module that cannot be opened reports its own
    // sentence. Left to subjectMask, the user would see only the general failure message.
    if (const auto loaded = masker(); !loaded)
        return std::unexpected(loaded.error());
    // Shared ownership, because the job and the stop function each hold the flag and may outlive
    // this call's locals.
    auto stopped = std::make_shared<std::atomic_bool>(false);
    const ArchiveCancellation stopOrCancel = [stopped, cancellation] {
        return stopped->load() || isCancelled(cancellation);
    };
    // Everything is captured by value, so the job does not depend on the caller's picture or
    // cancellation object staying alive.
    auto work = [picture, stopOrCancel]() -> std::expected<QByteArray, QString> {
        const auto mask = subjectMask(picture, stopOrCancel);
        if (!mask)
            return std::unexpected(backgroundRemovalMessage(mask.error()));
        // ARGB32 is not premultiplied, so alpha can be changed below without touching the colours.
        QImage straight = picture.convertToFormat(QImage::Format_ARGB32);
        if (straight.isNull())
            return std::unexpected(backgroundRemovalMessage(BackgroundRemovalError::failed));
        for (int y = 0; y < straight.height(); ++y) {
            auto* pixels = reinterpret_cast<QRgb*>(straight.scanLine(y));
            // Relies on the mask having the picture's exact size, with one byte per pixel.
            const uchar* alpha = mask->constScanLine(y);
            for (int x = 0; x < straight.width(); ++x)
                pixels[x] = qRgba(qRed(pixels[x]), qGreen(pixels[x]), qBlue(pixels[x]), qAlpha(pixels[x]) * alpha[x] / 255);
        }
        // Only the colour space tag is dropped; the pixel values are not converted.
        straight.setColorSpace(QColorSpace());
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(straight) || png.isEmpty())
            return std::unexpected(backgroundRemovalMessage(BackgroundRemovalError::failed));
        return png;
    };
    // Without a runner the job blocks the calling thread, and only `cancellation` can stop it.
    if (!runner)
        return work();
    return runner(work, [stopped] { stopped->store(true); });
}

std::expected<QByteArray, QString> cutOutFile(const QString& path, const ArchiveCancellation& cancellation,
                                              const BlockingRunner& runner)
{
    QFile file(path);
    // The largest picture's encoded form is far below this; anything longer is no picture we read.
    constexpr qint64 byteLimit = 256LL * 1024 * 1024;
    // The size is checked before reading, so an oversized file is never loaded into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > byteLimit)
        return std::unexpected(backgroundRemovalMessage(BackgroundRemovalError::unreadable));
    const QByteArray bytes = file.readAll();
    // The type is judged from the content, not from the file's name.
    if (ImageTools::sniffType(bytes).isEmpty())
        return std::unexpected(backgroundRemovalMessage(BackgroundRemovalError::unreadable));
    const auto picture = ImageTools::decodeImageThumbnail(bytes, 0, ImageToolBackground::preserve);
    if (!picture)
        return std::unexpected(backgroundRemovalMessage(BackgroundRemovalError::unreadable));
    return cutOutImage(*picture, cancellation, runner);
}

} // namespace BackgroundRemover

} // namespace talvorn
