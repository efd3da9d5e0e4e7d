// The key derivation and decryption of Raycast exports: scrypt (our own, over OpenSSL's PBKDF2) and
// AES-GCM for the sealed payloads, a SHA-256 key and AES-CBC for the block-cipher form.
#include "TALVORN/clipboard/importing/RaycastExport.h"

#include "platform/libraries/CryptoLibrary.h"

#include <atomic>
#include <memory>
#include <vector>

namespace talvorn {

namespace {

using Kind = RaycastExportFailure::Kind;
using Words = std::array<std::uint32_t, 16>;
using Crypto = platform::CryptoFunctions;

// Null means openSealed runs the real scrypt. The pointer is atomic because decoders may run on
// any thread; relaxed order is enough, since no other data is published along with it.
std::atomic<RaycastExport::KeyDerivation> testingDerivation{nullptr};

// A load failure carries the loader's own message, so the user reads why the library could not be
// used and not that the export is damaged. openSealed and decodeBlockCipher pass it on; the
// helpers that return an optional reduce it to nothing.
std::expected<const Crypto*, RaycastExportFailure> crypto()
{
    auto loaded = platform::cryptoLibrary(QT_TRANSLATE_NOOP("CryptoLibrary", "opening Raycast exports"));
    if (!loaded)
        return std::unexpected(RaycastExportFailure{Kind::corrupt, loaded.error().message});
    return *loaded;
}

// Frees a cipher context through the table that made it.
struct CipherContextFree {
    // Not owned: the table must still be there when the context is destroyed.
    const Crypto* functions;
    void operator()(EVP_CIPHER_CTX* context) const { functions->EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

const unsigned char* bytesOf(const QByteArray& bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

std::uint32_t rotate(std::uint32_t value, int count)
{
    // Holds for counts 1 to 31 only, because shifting a 32-bit value by 32 is undefined.
    // salsaCore8 passes 7, 9, 13 and 18.
    return value << count | value >> (32 - count);
}

// Reads little-endian whatever the machine's own order, as scrypt requires: bytes 01 02 00 00 give
// 0x0201. Widening before the shift keeps the top byte out of a signed int's sign bit.
std::uint32_t wordAt(const unsigned char* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16
           | std::uint32_t(bytes[3]) << 24;
}

void putWord(unsigned char* bytes, std::uint32_t word)
{
    bytes[0] = static_cast<unsigned char>(word);
    bytes[1] = static_cast<unsigned char>(word >> 8);
    bytes[2] = static_cast<unsigned char>(word >> 16);
    bytes[3] = static_cast<unsigned char>(word >> 24);
}

// scryptBlockMix over 2r sixteen-word blocks of `in`, into `out`.
void blockMix(const std::uint32_t* in, std::uint32_t* out, quint64 r)
{
    // The chain starts from the last block, and each result feeds the next, so the blocks cannot
    // be mixed out of order or in parallel.
    Words t;
    std::copy_n(in + (2 * r - 1) * 16, 16, t.begin());
    for (quint64 i = 0; i < 2 * r; ++i) {
        for (int k = 0; k < 16; ++k)
            t[k] ^= in[i * 16 + k];
        RaycastExport::salsaCore8(t);
        // Even blocks go to the first half and odd ones to the second: with r 8, block 2 lands at
        // 1 and block 3 at 9. Since results land on places not yet read, `in` and `out` must be
        // separate buffers.
        const quint64 target = i % 2 == 0 ? i / 2 : r + (i - 1) / 2;
        std::copy(t.begin(), t.end(), out + target * 16);
    }
}

} // namespace

void RaycastExport::setKeyDerivationForTesting(KeyDerivation derivation)
{
    testingDerivation.store(derivation, std::memory_order_relaxed);
}

RaycastExport::Opened RaycastExport::openSealed(const QByteArray& ciphertext, const QByteArray& tag, const QByteArray& iv,
                                                const QByteArray& salt, const QString& passphrase)
{
    const auto functions = crypto();
    if (!functions)
        return std::unexpected(functions.error());
    const Crypto& c = **functions;
    // Loaded once, so the test and the call below see the same pointer even if it is changed
    // meanwhile.
    const KeyDerivation replaced = testingDerivation.load(std::memory_order_relaxed);
    const std::optional<QByteArray> key = replaced ? replaced(passphrase.toUtf8(), salt)
                                                   : scrypt(passphrase.toUtf8(), salt, scryptN, scryptR, scryptP, keyLength);
    if (!key)
        return std::unexpected(RaycastExportFailure::of(Kind::corrupt));
    // A failed tag check looks the same for a wrong passphrase and for altered bytes, so both are
    // reported as the passphrase.
    const auto refused = std::unexpected(RaycastExportFailure::of(Kind::passphrase));
    // A nonce under 12 bytes or a tag other than 16 makes no sealed box: a shortened tag would let
    // altered bytes through more easily, and the container always carries 16.
    if (iv.size() < 12 || tag.size() != tagLength)
        return refused;
    CipherContext context(c.EVP_CIPHER_CTX_new(), CipherContextFree{&c});
    // The cipher is set first, then the nonce length, then key and nonce: GCM assumes a 12-byte
    // nonce unless told otherwise before the nonce is read.
    if (!context || c.EVP_DecryptInit_ex(context.get(), c.EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || c.EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(iv.size()), nullptr) != 1
        || c.EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytesOf(*key), bytesOf(iv)) != 1)
        return refused;
    QByteArray plain(ciphertext.size() + 16, Qt::Uninitialized);
    int written = 0;
    int last = 0;
    // The control call takes a non-const pointer, hence the copy.
    QByteArray tagCopy = tag;
    // Update already writes plaintext that nothing has vouched for. The tag has to be set before
    // Final, which checks it, and no byte leaves this function unless Final succeeds.
    if (c.EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &written,
                            bytesOf(ciphertext), int(ciphertext.size()))
            != 1
        || c.EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(tagCopy.size()), tagCopy.data()) != 1
        || c.EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(plain.data()) + written, &last) != 1)
        return refused;
    plain.resize(written + last);
    // The tag has proved the key by now, so content that isn't gzip is the export itself and is
    // returned as it stands. Only passing the size limit counts as damage.
    auto inflated = gunzip(plain, payloadByteLimit);
    if (inflated)
        return std::move(*inflated);
    if (inflated.error() == GunzipFailure::tooLarge)
        return std::unexpected(RaycastExportFailure::of(Kind::corrupt));
    return plain;
}

RaycastExport::Opened RaycastExport::decodeBlockCipher(const QByteArray& file, const QString& passphrase)
{
    // The smallest file is a 16-byte IV and one 16-byte block, and CBC works on whole blocks: 32
    // and 48 bytes pass, 40 does not.
    if (file.size() < 32 || file.size() % 16 != 0)
        return std::unexpected(RaycastExportFailure::of(Kind::notRaycast));
    const auto functions = crypto();
    if (!functions)
        return std::unexpected(functions.error());
    const Crypto& c = **functions;
    const QByteArray password = passphrase.toUtf8();
    // A SHA-256 digest is 32 bytes, the key size for which aesCBCDecrypt picks AES-256.
    QByteArray key(32, Qt::Uninitialized);
    unsigned int keyLength = 0;
    c.EVP_Digest(password.constData(), size_t(password.size()), reinterpret_cast<unsigned char*>(key.data()),
                 &keyLength, c.EVP_sha256(), nullptr);
    const std::optional<QByteArray> plain = aesCBCDecrypt(file.sliced(16), key, file.first(16));
    if (!plain)
        return std::unexpected(RaycastExportFailure::of(Kind::passphrase));
    // CBC carries no tag, and a wrong key now and then yields valid padding by chance. The gzip
    // check catches that case, so here, unlike in openSealed, content that isn't gzip means a
    // wrong passphrase.
    auto inflated = gunzip(*plain, payloadByteLimit);
    if (!inflated)
        return std::unexpected(RaycastExportFailure::of(
            inflated.error() == GunzipFailure::tooLarge ? Kind::corrupt : Kind::passphrase));
    return std::move(*inflated);
}

std::optional<QByteArray> RaycastExport::aesCBCDecrypt(const QByteArray& ciphertext, const QByteArray& key,
                                                       const QByteArray& iv)
{
    const auto functions = crypto();
    if (!functions)
        return std::nullopt;
    const Crypto& c = **functions;
    // The key's length picks the AES variant; any other length leaves null and is refused below.
    const EVP_CIPHER* cipher = key.size() == 16   ? c.EVP_aes_128_cbc()
                               : key.size() == 24 ? c.EVP_aes_192_cbc()
                               : key.size() == 32 ? c.EVP_aes_256_cbc()
                                                  : nullptr;
    if (!cipher || iv.size() != 16)
        return std::nullopt;
    CipherContext context(c.EVP_CIPHER_CTX_new(), CipherContextFree{&c});
    QByteArray plain(ciphertext.size() + 16, '\0');
    int written = 0;
    int last = 0;
    // Final removes the padding and fails when it is malformed, which is how a wrong key usually
    // shows. It writes after the `written` bytes that Update produced.
    if (!context || c.EVP_DecryptInit_ex(context.get(), cipher, nullptr, bytesOf(key), bytesOf(iv)) != 1
        || c.EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &written,
                               bytesOf(ciphertext), int(ciphertext.size()))
               != 1
        || c.EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(plain.data()) + written, &last) != 1)
        return std::nullopt;
    plain.resize(written + last);
    return plain;
}

std::optional<QByteArray> RaycastExport::scrypt(const QByteArray& password, const QByteArray& salt, quint64 n, quint64 r,
                                                quint64 p, qsizetype length)
{
    constexpr quint64 largestN = quint64(1) << 20;
    constexpr quint64 productBound = (quint64(1) << 20) - 1;
    // scryptROMix masks with n - 1, so n must be a power of two. Dividing the bound by p tests r ·
    // p without overflow, and p < 1 is ruled out first so the division never meets zero.
    if (n < 2 || n > largestN || (n & (n - 1)) != 0 || r < 1 || p < 1 || r > productBound / p)
        return std::nullopt;
    const quint64 blockBytes = 128 * r;
    // One block of 128 · r bytes for each of the p lanes: 1024 bytes in all with r 8 and p 1.
    std::optional<QByteArray> b = pbkdf2SHA256(password, salt, qsizetype(p * blockBytes));
    if (!b)
        return std::nullopt;
    for (quint64 i = 0; i < p; ++i) {
        QByteArray block = b->sliced(qsizetype(i * blockBytes), qsizetype(blockBytes));
        scryptROMix(block, r, n);
        b->replace(qsizetype(i * blockBytes), qsizetype(blockBytes), block);
    }
    // The mixed blocks serve as the salt of a second pass over the same password, which stretches
    // or cuts the result to `length`.
    return pbkdf2SHA256(password, *b, length);
}

// Runs a single iteration: scrypt gets its cost from scryptROMix, not from here.
std::optional<QByteArray> RaycastExport::pbkdf2SHA256(const QByteArray& password, const QByteArray& salt, qsizetype length)
{
    if (length <= 0)
        return std::nullopt;
    const auto functions = crypto();
    if (!functions)
        return std::nullopt;
    const Crypto& c = **functions;
    QByteArray out(length, Qt::Uninitialized);
    if (c.PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), bytesOf(salt), int(salt.size()), 1,
                            c.EVP_sha256(), int(length), reinterpret_cast<unsigned char*>(out.data()))
        != 1)
        return std::nullopt;
    return out;
}

void RaycastExport::scryptROMix(QByteArray& block, quint64 r, quint64 n)
{
    // Counted in 32-bit words, 256 for r 8. A block of any other size is left untouched.
    const quint64 words = 32 * r;
    if (quint64(block.size()) != 4 * words)
        return;
    auto* bytes = reinterpret_cast<unsigned char*>(block.data());
    std::vector<std::uint32_t> x(words);
    std::vector<std::uint32_t> y(words);
    for (quint64 k = 0; k < words; ++k)
        x[k] = wordAt(bytes + 4 * k);
    // Keeps all n states at once, which is scrypt's memory cost: 1024 bytes times 16384 is 16 MiB
    // for the sealed payloads.
    std::vector<std::uint32_t> v(words * n);
    for (quint64 i = 0; i < n; ++i) {
        std::copy(x.begin(), x.end(), v.begin() + qsizetype(i * words));
        blockMix(x.data(), y.data(), r);
        x.swap(y);
    }
    for (quint64 i = 0; i < n; ++i) {
        // The row depends on the data, so it can't be foreseen. It comes from the first word of
        // the last sixteen-word block, index 240 for r 8; the mask acts as a modulo, keeping the
        // low 14 bits for n 16384.
        const quint64 j = x[(2 * r - 1) * 16] & (n - 1);
        const std::uint32_t* row = v.data() + j * words;
        for (quint64 k = 0; k < words; ++k)
            x[k] ^= row[k];
        blockMix(x.data(), y.data(), r);
        // Swapping makes the output the next input without a copy, so the result is in x when the
        // loop ends.
        x.swap(y);
    }
    for (quint64 k = 0; k < words; ++k)
        putWord(bytes + 4 * k, x[k]);
}

void RaycastExport::salsaCore8(std::array<std::uint32_t, 16>& words)
{
    Words x = words;
    // Each line reads the word the line before has just changed, so their order matters. Sums wrap
    // at 32 bits by design.
    const auto quarter = [&x](int a, int b, int c, int d) {
        x[b] ^= rotate(x[a] + x[d], 7);
        x[c] ^= rotate(x[b] + x[a], 9);
        x[d] ^= rotate(x[c] + x[b], 13);
        x[a] ^= rotate(x[d] + x[c], 18);
    };
    // One pass is a column round and then a row round, so four passes make the eight rounds.
    for (int round = 0; round < 8; round += 2) {
        quarter(0, 4, 8, 12);
        quarter(5, 9, 13, 1);
        quarter(10, 14, 2, 6);
        quarter(15, 3, 7, 11);
        quarter(0, 1, 2, 3);
        quarter(5, 6, 7, 4);
        quarter(10, 11, 8, 9);
        quarter(15, 12, 13, 14);
    }
    // Adding the input back keeps the permutation from being run in reverse.
    for (int i = 0; i < 16; ++i)
        words[i] += x[i];
}

} // namespace talvorn
