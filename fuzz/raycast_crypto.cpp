// The Raycast export's own cryptography and inflation held against the libraries that define them:
// our scrypt against OpenSSL's on small parameters, our gzip reader against zlib's own gzip mode,
// our CBC decryption against OpenSSL's, and the strict record dates against writing them back.
#include "fuzz/FuzzCheck.h"
#include "TALVORN/clipboard/importing/RaycastExport.h"

#include <QJsonObject>
#include <cstddef>
#include <cstdint>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <zlib.h>

using talvorn::RaycastExport;
using talvorn::fuzz::require;

namespace {

std::optional<QByteArray> opensslScrypt(const QByteArray& password, const QByteArray& salt, uint64_t n, uint64_t r,
                                        uint64_t p, qsizetype length) {
    QByteArray out(length, '\0');
    if (EVP_PBE_scrypt(password.constData(), size_t(password.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                       size_t(salt.size()), n, r, p, 0, reinterpret_cast<unsigned char*>(out.data()), size_t(length)) != 1)
        return std::nullopt;
    return out;
}

// One gzip member as zlib reads it, within the same output limit.
std::optional<QByteArray> zlibGunzip(const QByteArray& bytes, qsizetype limit) {
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    QByteArray out;
    char chunk[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, qsizetype(sizeof chunk - stream.avail_out));
        if (out.size() > limit || (status == Z_BUF_ERROR && stream.avail_in == 0))
            break;
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END)
        return std::nullopt;
    return out;
}

std::optional<QByteArray> opensslCBC(const QByteArray& ciphertext, const QByteArray& key, const QByteArray& iv) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    QByteArray out(ciphertext.size() + 16, '\0');
    int written = 0;
    int last = 0;
    const bool done =
        EVP_DecryptInit_ex(context, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                           reinterpret_cast<const unsigned char*>(iv.constData())) == 1 &&
        EVP_DecryptUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &written,
                          reinterpret_cast<const unsigned char*>(ciphertext.constData()), int(ciphertext.size())) == 1 &&
        EVP_DecryptFinal_ex(context, reinterpret_cast<unsigned char*>(out.data()) + written, &last) == 1;
    EVP_CIPHER_CTX_free(context);
    if (!done)
        return std::nullopt;
    out.truncate(written + last);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 4), qsizetype(size - 4));

    // Small parameters only: the same code runs at N 16384 for real exports.
    const uint64_t n = uint64_t(2) << (data[0] % 5);
    const uint64_t r = 1 + data[1] % 4;
    const uint64_t p = 1 + data[2] % 2;
    const qsizetype length = 1 + data[3] % 64;
    const qsizetype cut = rest.isEmpty() ? 0 : uint8_t(rest[0]) % (rest.size() + 1);
    const QByteArray password = rest.left(cut);
    const QByteArray salt = rest.mid(cut);
    const auto ours = RaycastExport::scrypt(password, salt, n, r, p, length);
    const auto theirs = opensslScrypt(password, salt, n, r, p, length);
    require(ours.has_value() == theirs.has_value() && (!ours || *ours == *theirs), "scrypt equals OpenSSL's", rest);

    // A member ours inflates is one zlib inflates to the same bytes.
    constexpr qsizetype limit = qsizetype(8) << 20;
    if (const auto inflated = RaycastExport::gunzip(rest, limit); inflated) {
        const auto reference = zlibGunzip(rest, limit);
        require(reference && *reference == *inflated, "gunzip equals zlib's gzip mode", rest);
    }

    // CBC under a key and IV taken from the input, so both sides see every padding.
    if (rest.size() >= 48) {
        const QByteArray key = rest.left(32);
        const QByteArray iv = rest.mid(32, 16);
        const QByteArray ciphertext = rest.mid(48);
        const auto decrypted = RaycastExport::aesCBCDecrypt(ciphertext, key, iv);
        const auto reference = opensslCBC(ciphertext, key, iv);
        require(decrypted.has_value() == reference.has_value() && (!decrypted || *decrypted == *reference),
                "CBC equals OpenSSL's", rest);
    }

    // A date the strict reader takes is one it takes again when written in UTC.
    const QString text = QString::fromUtf8(rest);
    for (const char* key : {"createdAt", "date"}) {
        const auto date = RaycastExport::recordDate(QJsonObject{{QLatin1String(key), text}});
        if (date) {
            require(date->isValid(), "a read date is valid", rest);
            const auto again = RaycastExport::recordDate(
                QJsonObject{{QLatin1String(key), date->toUTC().toString(Qt::ISODateWithMs)}});
            require(again && *again == *date, "a read date reads back equal", rest);
        }
    }
    return 0;
}
