/*
 * Turns a payload and a passphrase into the bytes of an encrypted export, with a fresh random IV,
 * so two calls with the same input give different files. containerExport and envelopeExport both
 * go through sealed, which derives a key with scrypt and encrypts with AES-256-GCM; they differ in
 * how they frame its four parts. blockCipherExport goes its own way: an unsalted SHA-256 key, gzip
 * first, then AES-256-CBC, which has no authentication tag.
 */
#pragma once

// Writes Raycast exports of the three layouts for tests, with OpenSSL's own scrypt, so the reader's
// scrypt is checked against another implementation.
#include <QByteArray>
#include <QJsonDocument>
#include <QString>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <zlib.h>

namespace talvorn::testing {

inline QByteArray gzipped(const QByteArray& plain, int level = Z_BEST_SPEED)
{
    z_stream stream{};
    // Adding 16 to the window bits asks zlib for a gzip header and trailer instead of its own
    // wrapper. The header is then the plain ten bytes without optional fields, which the tests
    // patch byte by byte.
    deflateInit2(&stream, level, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst case for this stream, so the single deflate call with Z_FINISH
    // has room to end the member.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(plain.size()))) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    stream.avail_in = uInt(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

inline QByteArray randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count);
    return bytes;
}

struct SealedPayload {
    QByteArray iv;
    QByteArray salt;
    QByteArray ciphertext;
    QByteArray tag;
};

inline SealedPayload sealed(const QByteArray& plain, const QString& passphrase)
{
    SealedPayload out{randomBytes(16), randomBytes(16), {}, QByteArray(16, '\0')};
    const QByteArray password = passphrase.toUtf8();
    unsigned char key[32];
    // These costs need 128 * 16384 * 8 bytes, 16 MiB, for scrypt's table, which fits under the 64
    // MiB OpenSSL is allowed here. The reader must use the same N, r and p to get this key.
    EVP_PBE_scrypt(password.constData(), size_t(password.size()), reinterpret_cast<const unsigned char*>(out.salt.constData()),
                   size_t(out.salt.size()), 16384, 8, 1, 64 * 1024 * 1024, key, sizeof key);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    // The cipher is set first without key or IV: GCM expects a 12-byte IV unless told otherwise,
    // so the 16-byte length has to be in place before the IV is handed over.
    EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
    EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_IVLEN, int(out.iv.size()), nullptr);
    EVP_EncryptInit_ex(context, nullptr, nullptr, key, reinterpret_cast<const unsigned char*>(out.iv.constData()));
    out.ciphertext.resize(plain.size() + 16);
    int written = 0;
    int last = 0;
    EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(out.ciphertext.data()), &written,
                      reinterpret_cast<const unsigned char*>(plain.constData()), int(plain.size()));
    EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char*>(out.ciphertext.data()) + written, &last);
    out.ciphertext.resize(written + last);
    EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, 16, out.tag.data());
    EVP_CIPHER_CTX_free(context);
    return out;
}

inline QByteArray containerExport(const QByteArray& payload, const QString& passphrase)
{
    const SealedPayload box = sealed(payload, passphrase);
    const QByteArray header = gzipped(QByteArray(R"({"version":1,"encryption":{"iv":")") + box.iv.toHex() + R"(","salt":")"
                                      + box.salt.toHex() + R"("}})");
    // The length is given because the literal holds zero bytes, and a plain C string would end at
    // the first.
    QByteArray file("RAYC\0\0\0\1", 8);
    const auto length = quint32(header.size());
    // The header's compressed length, low byte first: 300, or 0x12c, becomes 2c 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        file.append(char(length >> shift & 0xff));
    return file + header + box.ciphertext + box.tag;
}

inline QByteArray envelopeExport(const QByteArray& payload, const QString& passphrase)
{
    const SealedPayload box = sealed(payload, passphrase);
    return gzipped(QByteArray(R"({"data":")") + box.ciphertext.toHex() + R"(","encryption":{"iv":")" + box.iv.toHex()
                   + R"(","salt":")" + box.salt.toHex() + R"(","authTag":")" + box.tag.toHex() + R"("}})");
}

inline QByteArray blockCipherExport(const QByteArray& payload, const QString& passphrase)
{
    const QByteArray password = passphrase.toUtf8();
    unsigned char key[32];
    SHA256(reinterpret_cast<const unsigned char*>(password.constData()), size_t(password.size()), key);
    const QByteArray iv = randomBytes(16);
    const QByteArray plain = gzipped(payload);
    // CBC padding adds 1 to 16 bytes, so 32 spare bytes are enough: 32 bytes of input become 48.
    QByteArray cipher(plain.size() + 32, '\0');
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(context, EVP_aes_256_cbc(), nullptr, key, reinterpret_cast<const unsigned char*>(iv.constData()));
    int written = 0;
    int last = 0;
    EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(cipher.data()), &written,
                      reinterpret_cast<const unsigned char*>(plain.constData()), int(plain.size()));
    EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char*>(cipher.data()) + written, &last);
    EVP_CIPHER_CTX_free(context);
    cipher.resize(written + last);
    return iv + cipher;
}

} // namespace talvorn::testing
