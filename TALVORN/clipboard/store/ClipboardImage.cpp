/*
 * Checks an image record's limits and ties PNG bytes to their digest: bytes attached later are
 * accepted only when their size and SHA-256 match the record.
 */
#include "TALVORN/clipboard/store/ClipboardImage.h"

#include "TALVORN/clipboard/store/ClipboardDigest.h"
#include "TALVORN/clipboard/store/ClipboardText.h"

namespace talvorn {

bool ClipboardImage::isValid() const
{
    if (width < 1 || width > 24'000 || height < 1 || height > 24'000)
        return false;
    // Dividing instead of multiplying is possible because height is at least 1 by now. With height
    // 4,000 the quotient is 6,000, so a width of 6,000 passes and 6,001 fails.
    if (width > 24'000'000 / height)
        return false;
    if (byteCount < 1 || byteCount > byteLimit)
        return false;
    if (ClipboardText::utf8Length(digest) != 64 || ClipboardText::containsNonHexCharacter(digest))
        return false;
    return !png || png->size() == byteCount;
}

ClipboardImage ClipboardImage::fromPNG(const QByteArray& png, qint64 width, qint64 height)
{
    return {ClipboardDigest::sha256Hex(png), png.size(), width, height, png};
}

std::expected<ClipboardImage, ClipboardError> ClipboardImage::attachingData(const QByteArray& bytes) const
{
    if (bytes.size() != byteCount || ClipboardDigest::sha256Hex(bytes) != digest)
        return std::unexpected(ClipboardError::of(ClipboardError::Kind::storage));
    ClipboardImage attached = *this;
    attached.png = bytes;
    return attached;
}

} // namespace talvorn
