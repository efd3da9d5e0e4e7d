/*
 * Turns an encoded picture into a record only after cheap checks, and then a full decode, have
 * passed. Byte count, format and stated dimensions are tested before pixels are decoded, so a
 * small file that declares huge dimensions is refused early. The original bytes are kept, with the
 * orientation as a number beside them.
 */
#include "TALVORN/capture/ocr/OCRImage.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>

namespace talvorn {

namespace {

using Kind = OCRError::Kind;

// The EXIF orientation that Qt's reader reports as the transformation to apply.
quint32 exifOrientation(QImageIOHandler::Transformations transformation) {
    // Any value without its own case, including no transformation, gives 1, the upright
    // orientation.
    switch (int(transformation)) {
    case QImageIOHandler::TransformationMirror:
        return 2;
    case QImageIOHandler::TransformationRotate180:
        return 3;
    case QImageIOHandler::TransformationFlip:
        return 4;
    case QImageIOHandler::TransformationFlipAndRotate90:
        return 5;
    case QImageIOHandler::TransformationRotate90:
        return 6;
    case QImageIOHandler::TransformationMirrorAndRotate90:
        return 7;
    case QImageIOHandler::TransformationRotate270:
        return 8;
    default:
        return 1;
    }
}

} // namespace

std::expected<OCRImage, OCRError> OCRImage::fromData(const QByteArray& data, const QString& name,
                                                     const std::function<bool()>& cancelled) {
    // An empty function means that the load cannot be cancelled.
    if (cancelled && cancelled())
        return std::unexpected(OCRError::of(Kind::cancelled));
    if (data.size() > byteLimit)
        return std::unexpected(OCRError::of(Kind::imageTooLarge));
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    if (!reader.canRead() || reader.imageCount() > 1 || reader.supportsAnimation())
        return std::unexpected(OCRError::of(Kind::unsupportedImage));
    const QSize size = reader.size();
    if (!size.isValid())
        return std::unexpected(OCRError::of(Kind::unsupportedImage));
    // The product is taken in 64 bits: 50,000 × 50,000 is 2,500,000,000, past what a 32-bit int
    // holds.
    if (size.width() < 1 || size.height() < 1 || size.width() > sideLimit || size.height() > sideLimit
        || qint64(size.width()) * size.height() > pixelLimit)
        return std::unexpected(OCRError::of(Kind::imageTooLarge));
    const quint32 orientation = exifOrientation(reader.transformation());
    // The decoded picture is thrown away; decoding only proves that the pixels can be read.
    if (reader.read().isNull())
        return std::unexpected(OCRError::of(Kind::unsupportedImage));
    return OCRImage{QUuid::createUuid(), name.left(nameLimit), data, size.width(), size.height(), orientation};
}

} // namespace talvorn
