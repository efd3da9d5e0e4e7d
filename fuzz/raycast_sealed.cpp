// Raycast exports built around the input: its payload sealed in one of the three layouts, then at most
// one field of the box changed. An untouched box opens to exactly its payload; a changed ciphertext,
// tag, nonce or salt of a sealed box is the wrong passphrase, never other content. The key derivation
// is a cheap stand-in for scrypt on both sides, so every input costs microseconds.
#include "fuzz/FuzzCheck.h"
#include "TALVORN/clipboard/importing/RaycastExport.h"
#include "tests/clipboard/importing/RaycastExportFixture.h"

#include <cstddef>
#include <cstdint>
#include <openssl/evp.h>
#include <openssl/sha.h>

using talvorn::RaycastExport;
using talvorn::RaycastExportFailure;
using talvorn::fuzz::require;
using talvorn::testing::gzipped;

namespace {

std::optional<QByteArray> cheapKey(const QByteArray& password, const QByteArray& salt) {
    const QByteArray both = password + '\0' + salt;
    QByteArray key(32, '\0');
    SHA256(reinterpret_cast<const unsigned char*>(both.constData()), size_t(both.size()),
           reinterpret_cast<unsigned char*>(key.data()));
    return key;
}

QByteArray encrypt(const EVP_CIPHER* cipher, const QByteArray& key, const QByteArray& iv, const QByteArray& plain,
                   QByteArray* tag) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(context, cipher, nullptr, nullptr, nullptr);
    if (tag)
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_IVLEN, int(iv.size()), nullptr);
    EVP_EncryptInit_ex(context, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                       reinterpret_cast<const unsigned char*>(iv.constData()));
    QByteArray out(plain.size() + 32, '\0');
    int written = 0;
    int last = 0;
    EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &written,
                      reinterpret_cast<const unsigned char*>(plain.constData()), int(plain.size()));
    EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char*>(out.data()) + written, &last);
    out.resize(written + last);
    if (tag) {
        tag->resize(16);
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, 16, tag->data());
    }
    EVP_CIPHER_CTX_free(context);
    return out;
}

enum Field { none, ciphertext, tag, iv, salt, fieldCount };

void flip(QByteArray& bytes, uint8_t at) {
    if (!bytes.isEmpty())
        bytes[at % bytes.size()] = char(bytes[at % bytes.size()] ^ (1 << (at % 8)));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RaycastExport::setKeyDerivationForTesting(cheapKey);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    const int layout = data[0] % 3;
    const Field changed = Field(data[1] % fieldCount);
    const uint8_t where = data[2];
    const qsizetype ivLength = 12 + data[3] % 5;
    // A payload that is itself a gzip member would come back inflated: keep the comparison plain.
    QByteArray payload(reinterpret_cast<const char*>(data + 4), qsizetype(size - 4));
    if (payload.startsWith("\x1f\x8b") || payload.isEmpty())
        payload.prepend('{');
    const QString passphrase = QStringLiteral("fuzz passphrase");

    QByteArray saltBytes = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    QByteArray ivBytes = QByteArray(ivLength, char(where));
    const QByteArray key = *cheapKey(passphrase.toUtf8(), saltBytes);

    RaycastExport::Opened opened = std::unexpected(RaycastExportFailure::of(RaycastExportFailure::Kind::corrupt));
    bool sealed = true;
    if (layout == 2) {
        // The block-cipher form: IV, then AES-256-CBC of a gzip member under SHA-256 of the passphrase.
        sealed = false;
        QByteArray blockKey(32, '\0');
        const QByteArray password = passphrase.toUtf8();
        SHA256(reinterpret_cast<const unsigned char*>(password.constData()), size_t(password.size()),
               reinterpret_cast<unsigned char*>(blockKey.data()));
        QByteArray blockIV(16, char(where));
        QByteArray body = encrypt(EVP_aes_256_cbc(), blockKey, blockIV, gzipped(payload), nullptr);
        if (changed == ciphertext)
            flip(body, where);
        opened = RaycastExport::decodeBlockCipher(blockIV + body, passphrase);
    } else {
        QByteArray tagBytes;
        QByteArray body = encrypt(EVP_aes_256_gcm(), key, ivBytes, payload, &tagBytes);
        switch (changed) {
        case ciphertext: flip(body, where); break;
        case tag: flip(tagBytes, where); break;
        case iv: flip(ivBytes, where); break;
        case salt: flip(saltBytes, where); break;
        default: break;
        }
        if (layout == 0) {
            const QByteArray header = gzipped(R"({"version":1,"encryption":{"iv":")" + ivBytes.toHex() + R"(","salt":")"
                                              + saltBytes.toHex() + R"("}})");
            QByteArray file("RAYC\0\0\0\1", 8);
            for (int shift = 0; shift < 32; shift += 8)
                file.append(char(quint32(header.size()) >> shift & 0xff));
            opened = RaycastExport::decodeContainer(file + header + body + tagBytes, passphrase);
        } else {
            opened = RaycastExport::decodeEnvelope(
                gzipped(R"({"data":")" + body.toHex() + R"(","encryption":{"iv":")" + ivBytes.toHex() + R"(","salt":")"
                        + saltBytes.toHex() + R"(","authTag":")" + tagBytes.toHex() + R"("}})"),
                passphrase);
        }
    }

    if (changed == none) {
        require(opened && *opened == payload, "an untouched export opens to its payload", payload);
    } else if (sealed) {
        require(!opened && opened.error().kind == RaycastExportFailure::Kind::passphrase,
                "a changed sealed box is the wrong passphrase", payload);
    } else {
        require(opened || !opened.error().message.isEmpty(), "every failure has a sentence", payload);
    }
    return 0;
}
