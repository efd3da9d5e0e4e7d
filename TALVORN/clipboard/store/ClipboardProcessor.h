#pragma once

#include "TALVORN/clipboard/store/ClipboardEntry.h"
#include "TALVORN/clipboard/store/ClipboardError.h"
#include "TALVORN/clipboard/store/ClipboardHistoryKey.h"
#include "TALVORN/clipboard/store/ClipboardImage.h"
#include "TALVORN/clipboard/store/ClipboardProcessing.h"

#include <QByteArray>
#include <QThreadPool>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

class ShelfFileAccessing;
namespace platform {
class Keychain;
}

// Between the clipboard and the records: turns what a read gave into a checked payload, checks chosen
// records before they go back, joins texts, keeps the history key in the keyring, seals and opens
// saved data and names and opens stored images.
//
// makePayload (for an image or files) and checkEntries run one at a time on the processor's own
// executor; a text or a link is made on the calling thread. Every static function is pure (or blocks
// only on the keyring) and may run on any thread.
class ClipboardProcessor final : public ClipboardProcessing {
public:
    using Cancelled = std::function<bool()>;

    static constexpr qint64 rawTextByteLimit = 65'536;
    static constexpr qint64 rawLinkByteLimit = 8'192;
    static constexpr qint64 rawImageByteLimit = 16'777'216;
    static constexpr qint64 fileCheckLimit = 200;
    static constexpr qint64 separatorByteLimit = 1'024;
    // The ASCII text that begins every sealed file, line feed included.
    static inline const QByteArray sealPrefix = QByteArrayLiteral("TALVORN-CLIPBOARD-AESGCM-1\n");
    static constexpr qsizetype nonceByteCount = 12;
    static constexpr qsizetype tagByteCount = 16;
    static constexpr qint64 sealOverhead = 55;

    static inline const QString keychainService = QStringLiteral("app.talvorn.clipboard");
    static inline const QString keychainAccount = QStringLiteral("history-key-v1");
    static inline const QString keychainLabel = QStringLiteral("TALVORN clipboard history key");

    explicit ClipboardProcessor(std::shared_ptr<ShelfFileAccessing> files);
    ~ClipboardProcessor() override;

    QFuture<std::expected<ClipboardPayload, ClipboardError>> makePayload(ClipboardRawPayload raw) override;
    QFuture<std::expected<void, ClipboardError>> checkEntries(QList<ClipboardEntry> entries) override;

    // The work behind the two awaited operations, for callers that already run off the main thread.
    static std::expected<ClipboardPayload, ClipboardError>
    makePayloadNow(const ClipboardRawPayload& raw, ShelfFileAccessing& files, const Cancelled& cancelled = {});
    static std::expected<void, ClipboardError> checkEntriesNow(const QList<ClipboardEntry>& entries,
                                                               ShelfFileAccessing& files,
                                                               const Cancelled& cancelled = {});

    // One PNG of at most 4 MiB from whatever image was offered (PNG, JPEG or TIFF), with its bytes.
    static std::expected<ClipboardImage, ClipboardError> makeImage(const QByteArray& bytes);
    // The texts and links joined by `separator`, at most 64 KiB; `textOnly` otherwise.
    static std::expected<QString, ClipboardError> joinedText(const QList<ClipboardEntry>& entries,
                                                             const QString& separator);

    // The history key from the keyring. With `create`, a missing item is made with a new random key;
    // an existing item is never replaced. Blocks on the keyring.
    static std::expected<ClipboardHistoryKey, ClipboardError> historyKey(platform::Keychain& keychain, bool create);

    static std::expected<QByteArray, ClipboardError> seal(const QByteArray& bytes, const ClipboardHistoryKey& key);
    // Bytes without the seal prefix come back unchanged.
    static std::expected<QByteArray, ClipboardError> openSealed(const QByteArray& bytes, const ClipboardHistoryKey& key);
    static bool isSealed(const QByteArray& bytes) { return bytes.startsWith(sealPrefix); }

    static QString imageFileName(const QString& digest, const std::optional<ClipboardHistoryKey>& key);
    static bool isImageFileName(const QString& name);
    static qint64 storedImageByteCount(const ClipboardImage& image, bool sealed);
    // The PNG bytes of `image` out of a stored file: sealed exactly when a key is given, opening with
    // it, of the recorded length and digest; `storage` otherwise.
    static std::expected<QByteArray, ClipboardError>
    openImageData(const QByteArray& stored, const std::optional<ClipboardHistoryKey>& key, const ClipboardImage& image);
    static QString hexString(const QByteArray& bytes);

private:
    std::shared_ptr<ShelfFileAccessing> m_files;
    QThreadPool m_executor;
};

} // namespace talvorn
