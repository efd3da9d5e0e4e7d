#pragma once

#include "platform/PlatformError.h"

#include <QByteArray>

#include <expected>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace talvorn::platform {

// OpenSSL's libcrypto is opened on first use (see SystemLibrary) like the other libraries only some
// tools need: these are the functions its users call, all through the one table below.
#define TALVORN_CRYPTO_FUNCTIONS(X) \
    X(EVP_CIPHER_CTX_ctrl) \
    X(EVP_CIPHER_CTX_free) \
    X(EVP_CIPHER_CTX_new) \
    X(EVP_DecryptFinal_ex) \
    X(EVP_DecryptInit_ex) \
    X(EVP_DecryptUpdate) \
    X(EVP_Digest) \
    X(EVP_DigestFinal_ex) \
    X(EVP_DigestInit_ex) \
    X(EVP_DigestUpdate) \
    X(EVP_DigestVerify) \
    X(EVP_DigestVerifyInit) \
    X(EVP_EncryptFinal_ex) \
    X(EVP_EncryptInit_ex) \
    X(EVP_EncryptUpdate) \
    X(EVP_MD_CTX_copy_ex) \
    X(EVP_MD_CTX_free) \
    X(EVP_MD_CTX_new) \
    X(EVP_MD_fetch) \
    X(EVP_MD_free) \
    X(EVP_PKEY_free) \
    X(EVP_PKEY_new_raw_public_key) \
    X(EVP_aes_128_cbc) \
    X(EVP_aes_192_cbc) \
    X(EVP_aes_256_cbc) \
    X(EVP_aes_256_gcm) \
    X(EVP_sha256) \
    X(PKCS5_PBKDF2_HMAC) \
    X(RAND_bytes)

struct CryptoFunctions {
#define TALVORN_CRYPTO_SLOT(name) decltype(&::name) name = nullptr;
    TALVORN_CRYPTO_FUNCTIONS(TALVORN_CRYPTO_SLOT)
#undef TALVORN_CRYPTO_SLOT
};

// The functions once libcrypto and every one of them were found, or a sentence saying what failed,
// completed by `purpose` ("… needed for <purpose> …"): an untranslated phrase marked with
// QT_TRANSLATE_NOOP("CryptoLibrary", …), translated only when a failure is told. A failed load is
// tried again on the next call, so a library installed meanwhile is taken without a restart.
std::expected<const CryptoFunctions*, PlatformError> cryptoLibrary(const char* purpose);

// The SHA-256 of `bytes`. A digest has no way to fail: when libcrypto cannot be opened, Qt's own
// SHA-256 (the same bytes, several times slower) takes its place.
QByteArray sha256Digest(const QByteArray& bytes, const char* purpose);

} // namespace talvorn::platform
