/*
 * Checks an image before text recognition gets it and keeps its original bytes rather than the
 * decoded picture. A file is read in chunks, confirmed unchanged and then passed through the same
 * checks as bytes handed over directly. Those checks run from cheap to costly: byte count, format,
 * pixel size, orientation and finally a full decode. For the orientation, the JPEG, PNG and WebP
 * walkers each find the embedded TIFF block and leave its reading to one shared function.
 * Cancellation is asked for between steps, so it cannot interrupt a decode that has begun.
 */
#include "TALVORN/vocabulary/OCRImage.h"

#include "platform/files/FileDescriptor.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

namespace {

using Kind = OCRError::Kind;

// Reads up to four bytes; the caller must have checked that they exist. The bytes 12 34 (hex) give
// 0x1234 in big-endian order and 0x3412 in little-endian.
quint32 readNumber(const uchar* at, int bytes, bool bigEndian) {
    quint32 value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= quint32(at[bigEndian ? i : bytes - 1 - i]) << (8 * (bytes - 1 - i));
    return value;
}

// The orientation entry (tag 0x0112) of the first directory of a TIFF structure.
std::optional<quint32> tiffOrientation(const QByteArray& tiff) {
    if (tiff.size() < 8)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const uchar*>(tiff.constData());
    bool big;
    if (tiff.startsWith("MM\0*"))
        big = true;
    else if (tiff.startsWith("II*\0"))
        big = false;
    else
        return std::nullopt;
    const quint32 directory = readNumber(bytes + 4, 4, big);
    if (qsizetype(directory) + 2 > tiff.size())
        return std::nullopt;
    const quint32 entries = readNumber(bytes + directory, 2, big);
    for (quint32 i = 0; i < entries; ++i) {
        // Entries are 12 bytes each and follow the two-byte count: with the directory at 8, they
        // start at 10, 22 and so on. The sum is 64-bit so that a huge stored offset cannot wrap
        // round and pass the bounds check.
        const quint64 entry = quint64(directory) + 2 + 12 * quint64(i);
        if (entry + 12 > quint64(tiff.size()))
            return std::nullopt;
        if (readNumber(bytes + entry, 2, big) != 0x0112)
            continue;
        const quint32 type = readNumber(bytes + entry + 2, 2, big);
        // Width matters in big-endian files: the value field 00 06 00 00 is 6 as two bytes but
        // 393216 as four.
        if (type == 3) // SHORT, stored in the first two bytes of the value field
            return readNumber(bytes + entry + 8, 2, big);
        if (type == 4) // LONG
            return readNumber(bytes + entry + 8, 4, big);
        return std::nullopt;
    }
    return std::nullopt;
}

// Walks the segments after the two-byte start marker. A segment's length counts its own two bytes
// but not the marker, so the next one is 2 + length further on.
std::optional<quint32> jpegOrientation(const QByteArray& data) {
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    qsizetype at = 2;
    while (at + 4 <= data.size() && bytes[at] == 0xFF) {
        const uchar marker = bytes[at + 1];
        if (marker == 0xD9 || marker == 0xDA) // end of image, start of scan: no more headers
            return std::nullopt;
        const qsizetype length = readNumber(bytes + at + 2, 2, true);
        if (length < 2 || at + 2 + length > data.size())
            return std::nullopt;
        // The length covers its own two bytes and the six of the Exif signature, so a length of 34
        // leaves a TIFF block of 26 bytes. Segments of this marker without the signature are
        // skipped.
        if (marker == 0xE1 && length >= 8 && data.mid(at + 4, 6) == QByteArray("Exif\0\0", 6))
            return tiffOrientation(data.mid(at + 10, length - 8));
        at += 2 + length;
    }
    return std::nullopt;
}

// Each chunk has 12 bytes around its data: length, type and checksum. A first chunk with 13 data
// bytes starts at 8, so the next starts at 33. The walk ends at the image data, so only an eXIf
// chunk before it counts.
std::optional<quint32> pngOrientation(const QByteArray& data) {
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    qsizetype at = 8;
    while (at + 12 <= data.size()) {
        const qsizetype length = readNumber(bytes + at, 4, true);
        if (length < 0 || at + 12 + length > data.size())
            return std::nullopt;
        const QByteArray type = data.mid(at + 4, 4);
        if (type == "eXIf")
            return tiffOrientation(data.mid(at + 8, length));
        if (type == "IDAT" || type == "IEND")
            return std::nullopt;
        at += 12 + length;
    }
    return std::nullopt;
}

std::optional<quint32> webpOrientation(const QByteArray& data) {
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    qsizetype at = 12;
    while (at + 8 <= data.size()) {
        const qsizetype length = readNumber(bytes + at + 4, 4, false);
        if (length < 0 || at + 8 + length > data.size())
            return std::nullopt;
        if (data.mid(at, 4) == "EXIF") {
            QByteArray exif = data.mid(at + 8, length);
            // The payload may carry the same signature as in JPEG; the TIFF block starts after it.
            if (exif.startsWith(QByteArray("Exif\0\0", 6)))
                exif = exif.mid(6);
            return tiffOrientation(exif);
        }
        // Chunks are padded to an even length: 5 data bytes take 8 + 5 + 1 = 14 in all.
        at += 8 + length + (length & 1);
    }
    return std::nullopt;
}

} // namespace

std::optional<quint32> OCRImage::exifOrientation(const QByteArray& data) {
    if (data.startsWith("\xFF\xD8"))
        return jpegOrientation(data);
    if (data.startsWith("\x89PNG\r\n\x1A\n"))
        return pngOrientation(data);
    if (data.startsWith("RIFF") && data.mid(8, 4) == "WEBP")
        return webpOrientation(data);
    return tiffOrientation(data);
}

std::expected<OCRImage, OCRError> OCRImage::fromData(const QByteArray& data, const QString& name,
                                                     const std::function<bool()>& cancelled) {
    if (cancelled && cancelled())
        return std::unexpected(OCRError::of(Kind::cancelled));
    if (data.size() > byteLimit)
        return std::unexpected(OCRError::of(Kind::imageTooLarge));
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size and orientation are recorded as stored, so the reader must not turn the picture
    // itself.
    reader.setAutoTransform(false);
    // The count is compared with 1 from above because the reader reports 0 for formats without
    // animation support.
    if (!reader.canRead() || reader.imageCount() > 1 || reader.supportsAnimation())
        return std::unexpected(OCRError::of(Kind::unsupportedImage));
    const QSize size = reader.size();
    if (!size.isValid())
        return std::unexpected(OCRError::of(Kind::unsupportedImage));
    // Sides below 1 are refused first, so the division never meets a zero. At a height of 6000 the
    // limit allows a width of 4000, and 4001 is refused.
    if (size.width() < 1 || size.height() < 1 || size.width() > sideLimit || size.height() > sideLimit
        || quint32(size.width()) > quint32(pixelLimit) / quint32(size.height()))
        return std::unexpected(OCRError::of(Kind::imageTooLarge));
    // No orientation entry means upright, but a stored number outside 1 to 8 refuses the image.
    const quint32 orientation = exifOrientation(data).value_or(1);
    if (orientation < 1 || orientation > 8)
        return std::unexpected(OCRError::of(Kind::unsupportedImage));
    if (cancelled && cancelled())
        return std::unexpected(OCRError::of(Kind::cancelled));
    // The decoded picture is thrown away; the read only proves that the bytes decode.
    if (reader.read().isNull())
        return std::unexpected(OCRError::of(Kind::unsupportedImage));
    return OCRImage{QUuid::createUuid(), name.left(nameLimit), data, size.width(), size.height(), orientation};
}

std::expected<OCRImage, OCRError> OCRImage::fromFile(const QString& path, const QString& name,
                                                     const std::function<bool()>& cancelled) {
    if (cancelled && cancelled())
        return std::unexpected(OCRError::of(Kind::cancelled));
    if (path.isEmpty())
        return std::unexpected(OCRError::of(Kind::unavailableFile));
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, and O_NOFOLLOW refuses a
    // link only as the last part of the path. Other special files are turned away by the fstat
    // check.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(OCRError::of(Kind::unavailableFile));
    const platform::FileDescriptor closer(fd);
    struct stat before {};
    if (::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode) || before.st_size < 1)
        return std::unexpected(OCRError::of(Kind::unavailableFile));
    if (before.st_size > byteLimit)
        return std::unexpected(OCRError::of(Kind::imageTooLarge));
    QByteArray bytes;
    bytes.reserve(qsizetype(before.st_size));
    QByteArray chunk(readChunk, Qt::Uninitialized);
    for (;;) {
        if (cancelled && cancelled())
            return std::unexpected(OCRError::of(Kind::cancelled));
        const ssize_t got = ::read(fd, chunk.data(), size_t(chunk.size()));
        if (got < 0) {
            // An interrupted read is repeated, after asking about cancellation again.
            if (errno == EINTR)
                continue;
            return std::unexpected(OCRError::of(Kind::unavailableFile));
        }
        if (got == 0)
            break;
        // The file may have grown since its size was checked, so the limit is applied again before
        // each append.
        if (bytes.size() + got > byteLimit)
            return std::unexpected(OCRError::of(Kind::imageTooLarge));
        bytes.append(chunk.constData(), got);
    }
    struct stat after {};
    // Besides size and modification time, the status change time is compared, since a writer can
    // set the modification time back. The byte count catches a read that came out shorter or
    // longer than the first size.
    if (::fstat(fd, &after) != 0 || after.st_dev != before.st_dev || after.st_ino != before.st_ino
        || after.st_size != before.st_size || after.st_mtim.tv_sec != before.st_mtim.tv_sec
        || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec || after.st_ctim.tv_sec != before.st_ctim.tv_sec
        || after.st_ctim.tv_nsec != before.st_ctim.tv_nsec || bytes.size() != before.st_size)
        return std::unexpected(OCRError::of(Kind::changedFile));
    return fromData(bytes, name.isEmpty() ? QFileInfo(path).fileName() : name, cancelled);
}

} // namespace talvorn
