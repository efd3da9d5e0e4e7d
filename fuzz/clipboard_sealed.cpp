// Sealed clipboard files and images: bytes on disk that open only with the history key.
#include "TALVORN/clipboard/store/ClipboardDigest.h"
#include "TALVORN/clipboard/store/ClipboardLibrary.h"
#include "TALVORN/clipboard/store/ClipboardProcessor.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::ClipboardHistoryKey;
using talvorn::ClipboardImage;
using talvorn::ClipboardProcessor;
using talvorn::fuzz::require;

// Puts one input through the sealing code under a fixed key: opened as it stands, sealed and
// reopened both intact and with one bit flipped, then read as a stored image with and without the
// key.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const ClipboardHistoryKey key{QByteArray(32, '\x5a')};

    const auto opened = ClipboardProcessor::openSealed(bytes, key);
    // An input that has the prefix but does not open passes, since arbitrary bytes may begin that
    // way.
    if (!ClipboardProcessor::isSealed(bytes))
        require(opened && *opened == bytes, "data without the prefix comes back unchanged", bytes);
    else if (opened)
        require(opened->size() == bytes.size() - 55, "an opened box is 55 bytes shorter", bytes);

    // Sealing anything opens again to it, and no changed byte opens.
    const auto sealed = ClipboardProcessor::seal(bytes, key);
    require(sealed && sealed->size() == bytes.size() + 55, "a seal adds 55 bytes", bytes);
    const auto back = ClipboardProcessor::openSealed(*sealed, key);
    require(back && *back == bytes, "a seal opens to its data", bytes);
    QByteArray changed = *sealed;
    // Starting at 27 keeps the change out of the prefix; without the prefix, openSealed would hand
    // the bytes back as plain data. The divisor is size + 28, so it is never zero and the index is
    // 27 + size: 100 bytes seal to 155, and byte 127 changes.
    const qsizetype at = 27 + qsizetype(size % size_t(changed.size() - 27));
    changed[at] = char(changed[at] ^ 0x10);
    require(!ClipboardProcessor::openSealed(changed, key), "a changed byte never opens", bytes);

    // Stored images open only to their recorded bytes, and their names are always names.
    const ClipboardImage image{talvorn::ClipboardDigest::sha256Hex(bytes), bytes.size(), 1, 1, std::nullopt};
    for (const auto& withKey : {std::optional<ClipboardHistoryKey>(key), std::optional<ClipboardHistoryKey>()}) {
        // The image records the input's own digest and size; a refusal passes, different bytes do
        // not.
        const auto plain = ClipboardProcessor::openImageData(bytes, withKey, image);
        require(!plain || *plain == bytes, "an image opens only to its recorded bytes", bytes);
        require(ClipboardProcessor::isImageFileName(ClipboardProcessor::imageFileName(image.digest, withKey)),
                "every image name is a valid name", bytes);
    }
    return 0;
}
