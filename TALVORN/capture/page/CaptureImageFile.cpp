#include "TALVORN/capture/page/CaptureImageFile.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace talvorn {

std::optional<QByteArray> CaptureImageFile::pngOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 1 || file.size() > sizeLimit)
        return std::nullopt;
    // Read to one byte past the limit: a file that grew after the size was asked is refused too.
    const QByteArray bytes = file.read(sizeLimit + 1);
    if (bytes.isEmpty() || bytes.size() > sizeLimit)
        return std::nullopt;
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // The screenshot editor works on 8 bits a channel: a deeper picture (a 16-bit PNG or TIFF) is
    // brought down to that in the copy, which the editor can then open; the original stays as it is.
    if (image.depth() > 32)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QByteArray png;
    QBuffer target(&png);
    target.open(QIODevice::WriteOnly);
    if (!QImageWriter(&target, "png").write(image))
        return std::nullopt;
    return png;
}

} // namespace talvorn
