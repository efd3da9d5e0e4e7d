#include "TALVORN/files/imagetools/ImageInputSource.h"

#include "TALVORN/files/imagetools/ImageTools.h"
#include "platform/libraries/CryptoLibrary.h"

#include <QCryptographicHash>

namespace talvorn {

QByteArray imageDigest(const QByteArray& bytes)
{
    // A digest cannot fail: without libcrypto Qt's own SHA-256 gives the same bytes, only slower.
    const auto crypto = platform::cryptoLibrary(QT_TRANSLATE_NOOP("CryptoLibrary", "checking the pictures the image tools read"));
    if (!crypto)
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    const platform::CryptoFunctions& c = **crypto;
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    c.EVP_Digest(bytes.constData(), size_t(bytes.size()), reinterpret_cast<unsigned char*>(digest.data()), &length,
                 c.EVP_sha256(), nullptr);
    return digest;
}

std::expected<ImageInputSource, ImageToolFailure> readInputSource(FileOps& ops, const ImageToolInput& input,
                                                                  const ArchiveCancellation& cancellation)
{
    if (input.entry.stamp.size < 1 || input.entry.stamp.size > ImageTools::inspectionByteLimit)
        return std::unexpected(ImageToolError::limit());
    auto source = ArchiveCreatePlan::verifySources(ops, input.entry, input.root, cancellation);
    if (!source)
        return std::unexpected(source.error());
    if (isCancelled(cancellation))
        return std::unexpected(ImageToolError::cancelled());
    if (imageDigest(source->contents) != input.digest)
        return std::unexpected(ImageToolError::changed());
    return ImageInputSource{std::move(source->contents), std::move(source->quarantine)};
}

} // namespace talvorn
