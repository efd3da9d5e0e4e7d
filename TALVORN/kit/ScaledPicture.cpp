#include "TALVORN/kit/ScaledPicture.h"

#include <QImageReader>

namespace talvorn {

namespace {

// Decoded formats whose scaling gives the picture's own colours: the 8-bit colour and grey ones that
// JPEG and most PNG screenshots decode to. Reading straight at a small size is worth it for them (a
// JPEG decodes at an eighth of its size); every other format is decoded whole first.
bool scalesSoundly(QImage::Format format) {
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_Grayscale8:
        return true;
    default:
        return false;
    }
}

} // namespace

QImage ScaledPicture::normalized(const QImage& image) {
    if (image.isNull())
        return {};
    const QImage::Format wanted =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    return image.format() == wanted ? image : image.convertToFormat(wanted);
}

QImage ScaledPicture::scaled(const QImage& image, QSize size, Qt::AspectRatioMode mode) {
    if (image.isNull() || size.isEmpty())
        return {};
    const QImage plain = normalized(image);
    const QSize target = plain.size().scaled(size, mode).expandedTo(QSize(1, 1));
    if (target == plain.size())
        return plain;
    return plain.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage ScaledPicture::read(QImageReader& reader, QSize size) {
    const QSize stored = reader.size();
    const bool scaling = size.isValid() && !size.isEmpty() && stored.isValid() && size != stored;
    if (scaling && scalesSoundly(reader.imageFormat())) {
        reader.setScaledSize(size);
        return normalized(reader.read());
    }
    const QImage whole = reader.read();
    if (!scaling || whole.isNull())
        return normalized(whole);
    // With the orientation applied the picture may be turned a quarter; the size asked for turns with it.
    const bool turned = whole.size() != stored && whole.size() == stored.transposed();
    return scaled(whole, turned ? size.transposed() : size);
}

} // namespace talvorn
