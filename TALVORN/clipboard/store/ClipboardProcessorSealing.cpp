// The processor's keyring and cryptography: the history key, sealing and the names of sealed images.
#include "TALVORN/clipboard/store/ClipboardProcessor.h"

#include "TALVORN/clipboard/store/ClipboardDigest.h"
#include "platform/keychain/Keychain.h"
#include "platform/libraries/CryptoLibrary.h"

#include <QMessageAuthenticationCode>

#include <memory>

namespace talvorn {
namespace {

using Kind = ClipboardError::Kind;
using Crypto = platform::CryptoFunctions;

// For buffers being written: data() detaches the array from other holders first. The pointer is
// good until the array is next resized.
auto* bytesOf(QByteArray& bytes)
{
    return reinterpret_cast<unsigned char*>(bytes.data());
}
// For input and key bytes: constData() does not detach, so reading them makes no copy.
const auto* bytesOf(const QByteArray& bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

ClipboardError cryptoFailure()
{
    return ClipboardError::passedOn(QStringLiteral("The system's cryptography could not seal or open the data."));
}

// The library table is obtained at run time and may be unavailable, so callers test the result
// before using a function from it. QT_TRANSLATE_NOOP only marks the phrase for translation and
// passes the literal on.
std::expected<const Crypto*, ClipboardError> crypto()
{
    auto loaded = platform::cryptoLibrary(QT_TRANSLATE_NOOP("CryptoLibrary", "sealing the clipboard history"));
    if (!loaded)
        return std::unexpected(ClipboardError::passedOn(loaded.error().message));
    return *loaded;
}

// Frees a cipher context through the table that made it.
struct CipherDeleter {
    // Not owned, so the table must outlive the context. unique_ptr skips the deleter for a null
    // context, which covers a failed EVP_CIPHER_CTX_new.
    const Crypto* functions;
    void operator()(EVP_CIPHER_CTX* context) const { functions->EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter>;

// HKDF-SHA256 (RFC 5869) of the history key with no salt and the fixed info text, one block long: the
// key of the image names. Names are needed where nothing can fail, so these two short HMACs are Qt's.
QByteArray imageNameKey(const ClipboardHistoryKey& key)
{
    // Part of the file names already on disk: with another text, imageFileName would give
    // different names and images sealed earlier would not be found under them.
    static const QByteArray info = QByteArrayLiteral("TALVORN clipboard image names v1");
    // Qt's hash takes the message first and the key second, so the history key is the message in
    // this extract step.
    const QByteArray pseudorandomKey
        = QMessageAuthenticationCode::hash(key.bytes, QByteArray(32, '\0'), QCryptographicHash::Sha256);
    // The appended byte 1 is HKDF's block counter. One SHA-256 block gives 32 bytes, so the expand
    // step needs no second round.
    return QMessageAuthenticationCode::hash(info + char(1), pseudorandomKey, QCryptographicHash::Sha256);
}

} // namespace

// Looks the key up first and makes one only when `create` is set and the keyring holds no item.
// The order of the tests below decides which error a caller sees.
std::expected<ClipboardHistoryKey, ClipboardError> ClipboardProcessor::historyKey(platform::Keychain& keychain,
                                                                                  bool create)
{
    // There are two layers here: a failed outer result means the keyring could not answer, while a
    // null inner value means it answered that there is no such item.
    auto found = keychain.findGenericPassword(keychainService, keychainAccount);
    if (!found)
        return std::unexpected(ClipboardError::of(Kind::encryption));
    if (*found && (*found)->size() == ClipboardHistoryKey::byteCount)
        return ClipboardHistoryKey{**found};
    // Without `create`, a missing item and one of the wrong length both end here as `library`;
    // with it, the wrong length is reported as `encryption` below.
    if (!create)
        return std::unexpected(ClipboardError::of(Kind::library));
    if (*found) // an item of another length is never replaced
        return std::unexpected(ClipboardError::of(Kind::encryption));
    const auto functions = crypto();
    if (!functions)
        return std::unexpected(functions.error());
    QByteArray bytes(ClipboardHistoryKey::byteCount, Qt::Uninitialized);
    // The buffer starts uninitialized, so any result but 1 must stop here, or a key that is not
    // random could be stored.
    if ((*functions)->RAND_bytes(bytesOf(bytes), int(bytes.size())) != 1)
        return std::unexpected(ClipboardError::of(Kind::encryption));
    // The key is handed out only once the keyring has accepted it. Data sealed with a key that was
    // not stored could not be opened again after a restart.
    if (!keychain.addGenericPassword(keychainService, keychainAccount, keychainLabel, bytes))
        return std::unexpected(ClipboardError::of(Kind::encryption));
    return ClipboardHistoryKey{bytes};
}

// Builds prefix, nonce, ciphertext and tag in one buffer. For 100 bytes the nonce starts at 27,
// the ciphertext at 39 and the tag at 139, 155 bytes in all.
std::expected<QByteArray, ClipboardError> ClipboardProcessor::seal(const QByteArray& bytes,
                                                                   const ClipboardHistoryKey& key)
{
    // OpenSSL receives the key as a bare pointer and cannot see its length, so a short key would
    // be read past its end.
    if (key.bytes.size() != ClipboardHistoryKey::byteCount)
        return std::unexpected(cryptoFailure());
    const auto functions = crypto();
    if (!functions)
        return std::unexpected(functions.error());
    const Crypto& c = **functions;
    QByteArray sealed = sealPrefix;
    const qsizetype nonceAt = sealed.size();
    // Resized to its final length before any pointer is taken, since a later resize could move the
    // buffer and leave `nonce` and `cipher` dangling.
    sealed.resize(nonceAt + nonceByteCount + bytes.size() + tagByteCount);
    unsigned char* nonce = bytesOf(sealed) + nonceAt;
    unsigned char* cipher = nonce + nonceByteCount;
    // GCM must not use a nonce twice with the same key, so each call draws a new one. Sealing the
    // same bytes twice therefore gives different output.
    if (c.RAND_bytes(nonce, int(nonceByteCount)) != 1)
        return std::unexpected(cryptoFailure());
    CipherContext context(c.EVP_CIPHER_CTX_new(), CipherDeleter{&c});
    int written = 0, finished = 0;
    // The steps depend on their order: choose the cipher, set the nonce length, then give key and
    // nonce, and read the tag only after the final call. The first failure skips the rest. Empty
    // input skips the update but still gets a tag, and GCM's final call adds no bytes, so the tag
    // belongs directly after bytes.size() of ciphertext.
    if (!context || c.EVP_EncryptInit_ex(context.get(), c.EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || c.EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonceByteCount), nullptr) != 1
        || c.EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytesOf(key.bytes), nonce) != 1
        || (!bytes.isEmpty()
            && c.EVP_EncryptUpdate(context.get(), cipher, &written, bytesOf(bytes), int(bytes.size())) != 1)
        || c.EVP_EncryptFinal_ex(context.get(), cipher + written, &finished) != 1
        || c.EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int(tagByteCount),
                                 cipher + bytes.size()) != 1)
        return std::unexpected(cryptoFailure());
    return sealed;
}

std::expected<QByteArray, ClipboardError> ClipboardProcessor::openSealed(const QByteArray& bytes,
                                                                         const ClipboardHistoryKey& key)
{
    // Lets callers read data saved without a seal through the same path. One that must insist on
    // sealed data has to test isSealed itself, as openImageData does.
    if (!isSealed(bytes))
        return bytes;
    const qsizetype boxSize = bytes.size() - sealPrefix.size();
    // Nonce and tag need 28 bytes. Without this test the ciphertext size below could be negative;
    // at exactly 28 it is 0 and the result is empty.
    if (boxSize < nonceByteCount + tagByteCount)
        return std::unexpected(ClipboardError::passedOn(QStringLiteral("The sealed data is too short to hold its nonce and tag.")));
    if (key.bytes.size() != ClipboardHistoryKey::byteCount)
        return std::unexpected(cryptoFailure());
    const auto functions = crypto();
    if (!functions)
        return std::unexpected(functions.error());
    const Crypto& c = **functions;
    const unsigned char* nonce = bytesOf(bytes) + sealPrefix.size();
    const unsigned char* cipher = nonce + nonceByteCount;
    // For a sealed length of 155 the box is 128, which leaves 100 bytes of ciphertext.
    const qsizetype cipherSize = boxSize - nonceByteCount - tagByteCount;
    // Copied because the control call takes a non-const pointer and `bytes` must stay untouched.
    QByteArray tag(reinterpret_cast<const char*>(cipher + cipherSize), tagByteCount);
    // Holds unverified data until the final call below succeeds, so it must not leave the function
    // earlier.
    QByteArray plain(cipherSize, Qt::Uninitialized);
    CipherContext context(c.EVP_CIPHER_CTX_new(), CipherDeleter{&c});
    int written = 0, finished = 0;
    // The expected tag has to be set before the final call, which is where it is compared.
    if (!context || c.EVP_DecryptInit_ex(context.get(), c.EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || c.EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonceByteCount), nullptr) != 1
        || c.EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytesOf(key.bytes), nonce) != 1
        || (cipherSize > 0
            && c.EVP_DecryptUpdate(context.get(), bytesOf(plain), &written, cipher, int(cipherSize)) != 1)
        || c.EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(tagByteCount), tag.data()) != 1)
        return std::unexpected(cryptoFailure());
    // Kept apart from the setup calls so that failed authentication gets its own message. GCM
    // cannot tell a wrong key from changed data, so the message names both.
    if (c.EVP_DecryptFinal_ex(context.get(), bytesOf(plain) + written, &finished) != 1)
        return std::unexpected(ClipboardError::passedOn(
            QStringLiteral("The sealed data could not be authenticated: the key is wrong or the data was changed.")));
    return plain;
}

QString ClipboardProcessor::imageFileName(const QString& digest, const std::optional<ClipboardHistoryKey>& key)
{
    // Without a key the digest itself is the name, so equal images share one file name.
    if (!key)
        return digest + QStringLiteral(".png");
    // A keyed code over the digest's text hides the digest from someone who sees only the
    // directory. It has no random part, so the same digest and key give the same name and the file
    // can be found again.
    const QByteArray code
        = QMessageAuthenticationCode::hash(digest.toUtf8(), imageNameKey(*key), QCryptographicHash::Sha256);
    return ClipboardDigest::hexString(code) + QStringLiteral(".sealed");
}

} // namespace talvorn
