/*
 * Loads libcrypto on demand, hands out one shared table of its functions, and computes SHA-256
 * through it. The table is filled under a mutex and then published through an atomic pointer, so a
 * thread that sees the pointer also sees the filled entries. A failed load publishes nothing,
 * which lets the next call try again; the digest falls back to Qt meanwhile.
 */
#include "platform/libraries/CryptoLibrary.h"

#include "platform/libraries/SystemLibrary.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <atomic>
#include <mutex>
#include <openssl/opensslv.h>

namespace talvorn::platform {

// Two steps, because `#` does not expand its operand: the outer macro expands the version first,
// so a major version of 3 gives "libcrypto.so.3".
#define TALVORN_CRYPTO_TEXT(value) #value
#define TALVORN_CRYPTO_SONAME(major) "libcrypto.so." TALVORN_CRYPTO_TEXT(major)

std::expected<const CryptoFunctions*, PlatformError> cryptoLibrary(const char* purpose) {
    // Digests are asked for on every clipboard change and every archived file: once loaded, the table
    // is reached without taking the lock.
    static std::atomic<const CryptoFunctions*> published = nullptr;
    if (const CryptoFunctions* functions = published.load(std::memory_order_acquire))
        return functions;

    static std::mutex loading;
    static CryptoFunctions table;
    const std::lock_guard lock(loading);
    // Another thread may have finished loading while this one waited for the lock; writing `table`
    // again would race with its readers.
    if (const CryptoFunctions* functions = published.load(std::memory_order_relaxed))
        return functions;
    // The interface version is the major version of the headers built against.
    auto library = SystemLibrary::open({TALVORN_CRYPTO_SONAME(OPENSSL_VERSION_MAJOR)},
                                       QCoreApplication::translate("CryptoLibrary", purpose));
    if (!library)
        return std::unexpected(library.error());
    CryptoFunctions functions;
#define TALVORN_CRYPTO_RESOLVE(name) library->resolve(functions.name, #name);
    TALVORN_CRYPTO_FUNCTIONS(TALVORN_CRYPTO_RESOLVE)
#undef TALVORN_CRYPTO_RESOLVE
    if (auto complete = library->finish(); !complete)
        return std::unexpected(complete.error());
    table = functions;
    published.store(&table, std::memory_order_release);
    return &table;
}

QByteArray sha256Digest(const QByteArray& bytes, const char* purpose) {
    const auto crypto = cryptoLibrary(purpose);
    if (!crypto)
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    const CryptoFunctions& c = **crypto;
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    c.EVP_Digest(bytes.constData(), size_t(bytes.size()), reinterpret_cast<unsigned char*>(digest.data()), &length,
                 c.EVP_sha256(), nullptr);
    return digest;
}

} // namespace talvorn::platform
