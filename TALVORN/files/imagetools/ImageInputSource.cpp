/*
 * Reads a loaded picture again before it is used and hands on its bytes only if they still hash to
 * the digest recorded earlier. The cheap check of the recorded size comes first, then the read
 * through the output layer, then the hash over the whole content.
 */
#include "TALVORN/files/imagetools/ImageInputSource.h"

#include "TALVORN/output/ImageTools.h"
#include "platform/libraries/CryptoLibrary.h"

namespace talvorn {

QByteArray imageDigest(const QByteArray& bytes)
{
    return platform::sha256Digest(bytes, QT_TRANSLATE_NOOP("CryptoLibrary", "checking the pictures the image tools read"));
}

std::expected<ImageInputSource, ImageToolFailure> readInputSource(FileOps& ops, const ImageToolInput& input,
                                                                  const ArchiveCancellation& cancellation)
{
    if (input.entry.stamp.size < 1 || input.entry.stamp.size > ImageTools::inspectionByteLimit)
        return std::unexpected(ImageToolError::limit());
    auto source = ArchiveCreatePlan::verifySources(ops, input.entry, input.root, cancellation);
    if (!source)
        return std::unexpected(source.error());
    // A cancellation during the read ends here, before time is spent on the hash.
    if (isCancelled(cancellation))
        return std::unexpected(ImageToolError::cancelled());
    if (imageDigest(source->contents) != input.digest)
        return std::unexpected(ImageToolError::changed());
    return ImageInputSource{std::move(source->contents), std::move(source->quarantine)};
}

} // namespace talvorn
