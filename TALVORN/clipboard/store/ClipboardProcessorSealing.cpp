// The processor's keyring and cryptography: the history key, sealing and the names of sealed images.
#include "TALVORN/clipboard/store/ClipboardProcessor.h"

#include "TALVORN/clipboard/store/ClipboardDigest.h"
#include "platform/keychain/Keychain.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <memory>

namespace talvorn {
namespace {

using Kind = ClipboardError::Kind;

struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
struct KeyContextDeleter {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};

auto* bytesOf(QByteArray& bytes)
{
    return reinterpret_cast<unsigned char*>(bytes.data());
}
const auto* bytesOf(const QByteArray& bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

ClipboardError cryptoFailure()
{
    return ClipboardError::passedOn(QStringLiteral("The system's cryptography could not seal or open the data."));
}

// HKDF-SHA256 of the history key with no salt and the fixed info text: the key of the image names.
QByteArray imageNameKey(const ClipboardHistoryKey& key)
{
    static const QByteArray info = QByteArrayLiteral("TALVORN clipboard image names v1");
    QByteArray derived(32, Qt::Uninitialized);
    std::unique_ptr<EVP_PKEY_CTX, KeyContextDeleter> context(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
    size_t length = size_t(derived.size());
    if (!context || EVP_PKEY_derive_init(context.get()) <= 0
        || EVP_PKEY_CTX_set_hkdf_md(context.get(), EVP_sha256()) <= 0
        || EVP_PKEY_CTX_set1_hkdf_key(context.get(), bytesOf(key.bytes), int(key.bytes.size())) <= 0
        || EVP_PKEY_CTX_add1_hkdf_info(context.get(), bytesOf(info), int(info.size())) <= 0
        || EVP_PKEY_derive(context.get(), bytesOf(derived), &length) <= 0)
        return {};
    return derived;
}

} // namespace

std::expected<ClipboardHistoryKey, ClipboardError> ClipboardProcessor::historyKey(platform::Keychain& keychain,
                                                                                  bool create)
{
    auto found = keychain.findGenericPassword(keychainService, keychainAccount);
    if (!found)
        return std::unexpected(ClipboardError::of(Kind::encryption));
    if (*found && (*found)->size() == ClipboardHistoryKey::byteCount)
        return ClipboardHistoryKey{**found};
    if (!create)
        return std::unexpected(ClipboardError::of(Kind::library));
    if (*found) // an item of another length is never replaced
        return std::unexpected(ClipboardError::of(Kind::encryption));
    QByteArray bytes(ClipboardHistoryKey::byteCount, Qt::Uninitialized);
    if (RAND_bytes(bytesOf(bytes), int(bytes.size())) != 1)
        return std::unexpected(ClipboardError::of(Kind::encryption));
    if (!keychain.addGenericPassword(keychainService, keychainAccount, keychainLabel, bytes))
        return std::unexpected(ClipboardError::of(Kind::encryption));
    return ClipboardHistoryKey{bytes};
}

std::expected<QByteArray, ClipboardError> ClipboardProcessor::seal(const QByteArray& bytes,
                                                                   const ClipboardHistoryKey& key)
{
    if (key.bytes.size() != ClipboardHistoryKey::byteCount)
        return std::unexpected(cryptoFailure());
    QByteArray sealed = sealPrefix;
    const qsizetype nonceAt = sealed.size();
    sealed.resize(nonceAt + nonceByteCount + bytes.size() + tagByteCount);
    unsigned char* nonce = bytesOf(sealed) + nonceAt;
    unsigned char* cipher = nonce + nonceByteCount;
    if (RAND_bytes(nonce, int(nonceByteCount)) != 1)
        return std::unexpected(cryptoFailure());
    std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter> context(EVP_CIPHER_CTX_new());
    int written = 0, finished = 0;
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonceByteCount), nullptr) != 1
        || EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytesOf(key.bytes), nonce) != 1
        || (!bytes.isEmpty()
            && EVP_EncryptUpdate(context.get(), cipher, &written, bytesOf(bytes), int(bytes.size())) != 1)
        || EVP_EncryptFinal_ex(context.get(), cipher + written, &finished) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int(tagByteCount),
                               cipher + bytes.size()) != 1)
        return std::unexpected(cryptoFailure());
    return sealed;
}

std::expected<QByteArray, ClipboardError> ClipboardProcessor::openSealed(const QByteArray& bytes,
                                                                         const ClipboardHistoryKey& key)
{
    if (!isSealed(bytes))
        return bytes;
    const qsizetype boxSize = bytes.size() - sealPrefix.size();
    if (boxSize < nonceByteCount + tagByteCount)
        return std::unexpected(ClipboardError::passedOn(QStringLiteral("The sealed data is too short to hold its nonce and tag.")));
    if (key.bytes.size() != ClipboardHistoryKey::byteCount)
        return std::unexpected(cryptoFailure());
    const unsigned char* nonce = bytesOf(bytes) + sealPrefix.size();
    const unsigned char* cipher = nonce + nonceByteCount;
    const qsizetype cipherSize = boxSize - nonceByteCount - tagByteCount;
    QByteArray tag(reinterpret_cast<const char*>(cipher + cipherSize), tagByteCount);
    QByteArray plain(cipherSize, Qt::Uninitialized);
    std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter> context(EVP_CIPHER_CTX_new());
    int written = 0, finished = 0;
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonceByteCount), nullptr) != 1
        || EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytesOf(key.bytes), nonce) != 1
        || (cipherSize > 0
            && EVP_DecryptUpdate(context.get(), bytesOf(plain), &written, cipher, int(cipherSize)) != 1)
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(tagByteCount), tag.data()) != 1)
        return std::unexpected(cryptoFailure());
    if (EVP_DecryptFinal_ex(context.get(), bytesOf(plain) + written, &finished) != 1)
        return std::unexpected(ClipboardError::passedOn(
            QStringLiteral("The sealed data could not be authenticated: the key is wrong or the data was changed.")));
    return plain;
}

QString ClipboardProcessor::imageFileName(const QString& digest, const std::optional<ClipboardHistoryKey>& key)
{
    if (!key)
        return digest + QStringLiteral(".png");
    const QByteArray nameKey = imageNameKey(*key);
    const QByteArray text = digest.toUtf8();
    QByteArray code(32, Qt::Uninitialized);
    unsigned int length = 0;
    HMAC(EVP_sha256(), nameKey.constData(), int(nameKey.size()), bytesOf(text), size_t(text.size()), bytesOf(code),
         &length);
    return ClipboardDigest::hexString(code) + QStringLiteral(".sealed");
}

} // namespace talvorn
