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
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer target(&png);
    target.open(QIODevice::WriteOnly);
    if (!QImageWriter(&target, "png").write(image))
        return std::nullopt;
    return png;
}

} // namespace talvorn
