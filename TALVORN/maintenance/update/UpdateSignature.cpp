#include "TALVORN/maintenance/update/UpdateSignature.h"

#include <memory>
#include <openssl/evp.h>

namespace talvorn {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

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

std::unique_ptr<EVP_PKEY, KeyFree> publicKeyOf(const QByteArray& raw) {
    if (raw.size() != 32)
        return nullptr;
    return std::unique_ptr<EVP_PKEY, KeyFree>(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(raw.constData()), size_t(raw.size())));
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
        out.append(char(quantum >> 16));
        if (padding < 2)
            out.append(char(quantum >> 8 & 0xff));
        if (padding < 1)
            out.append(char(quantum & 0xff));
    }
    return out;
}

QString UpdateSignature::sha256Hex(const QByteArray& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

bool UpdateSignature::isValidPublicKey(const QByteArray& publicKey) {
    return publicKeyOf(publicKey) != nullptr;
}

bool UpdateSignature::verify(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature) {
    const auto key = publicKeyOf(publicKey);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    // Ed25519 signs the whole message at once: no digest is named and nothing is streamed.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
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
