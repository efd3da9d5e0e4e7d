/*
 * Decodes strict Base64, hashes with SHA-256 and checks Ed25519 signatures. The signature and key
 * checks first ask the platform layer for libcrypto's function table and answer false when it is
 * absent, so callers cannot tell a missing library from a bad key or signature. Both build the key
 * through one helper, which makes them accept the same keys. Nothing is kept between calls.
 */
#include "TALVORN/maintenance/update/UpdateSignature.h"

#include "platform/libraries/CryptoLibrary.h"

#include <memory>

namespace talvorn {

namespace {

using Crypto = platform::CryptoFunctions;

// Marks the text for translation in the "CryptoLibrary" context without translating it here; the
// platform calls below receive the untranslated text.
const char* const purpose = QT_TRANSLATE_NOOP("CryptoLibrary", "checking updates");

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Null for a wrong length and when libcrypto refuses the bytes, so callers need a single test. The
// pointer carries the free function of the same table that made the key.
std::unique_ptr<EVP_PKEY, decltype(Crypto::EVP_PKEY_free)> publicKeyOf(const Crypto& c, const QByteArray& raw) {
    if (raw.size() != 32)
        return {nullptr, c.EVP_PKEY_free};
    return {c.EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                          reinterpret_cast<const unsigned char*>(raw.constData()), size_t(raw.size())),
            c.EVP_PKEY_free};
}

} // namespace

std::optional<QByteArray> UpdateSignature::decodeBase64(const QByteArray& text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    QByteArray out;
    out.reserve(text.size() / 4 * 3);
    for (qsizetype at = 0; at < text.size(); at += 4) {
        const bool last = at + 4 == text.size();
        int values[4];
        int padding = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text.at(at + i);
            if (c == '=') {
                // Padding only in the last quantum, only in its last one or two places, and nothing after.
                if (!last || i < 2)
                    return std::nullopt;
                ++padding;
                values[i] = 0;
                continue;
            }
            if (padding > 0)
                return std::nullopt;
            values[i] = base64Value(c);
            if (values[i] < 0)
                return std::nullopt;
        }
        const quint32 quantum = quint32(values[0]) << 18 | quint32(values[1]) << 12 | quint32(values[2]) << 6 |
                                quint32(values[3]);
        // Four 6-bit values make 24 bits, and each "=" drops one byte from the end. "TWE=" gives
        // 19, 22, 4 and 0, thus 0x4D6100: 0x4D and 0x61 are kept, the third byte is not. Empty
        // text decodes to an empty array, not to none.
        out.append(char(quantum >> 16));
        if (padding < 2)
            out.append(char(quantum >> 8 & 0xff));
        if (padding < 1)
            out.append(char(quantum & 0xff));
    }
    return out;
}

QString UpdateSignature::sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(platform::sha256Digest(bytes, purpose).toHex());
}

// Without libcrypto no key is valid and nothing verifies: an update that cannot be checked is refused.
bool UpdateSignature::isValidPublicKey(const QByteArray& publicKey) {
    const auto crypto = platform::cryptoLibrary(purpose);
    return crypto && publicKeyOf(**crypto, publicKey) != nullptr;
}

bool UpdateSignature::verify(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature) {
    const auto crypto = platform::cryptoLibrary(purpose);
    if (!crypto)
        return false;
    const Crypto& c = **crypto;
    const auto key = publicKeyOf(c, publicKey);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(c.EVP_MD_CTX_free)> context(c.EVP_MD_CTX_new(), c.EVP_MD_CTX_free);
    // Ed25519 signs the whole message at once: no digest is named and nothing is streamed.
    if (!context || c.EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // The result is 1 for a match, 0 for a mismatch and possibly negative for an error. Only the
    // comparison with 1 keeps an error from counting as a valid signature.
    return c.EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char*>(message.constData()),
                            size_t(message.size())) == 1;
}

std::optional<UpdateTrustedKey> UpdateSignature::find(const QList<UpdateTrustedKey>& keys, const QString& id) {
    for (const UpdateTrustedKey& key : keys) {
        if (key.id == id)
            return key;
    }
    return std::nullopt;
}

} // namespace talvorn
