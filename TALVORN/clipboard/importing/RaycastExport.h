#pragma once

#include "TALVORN/clipboard/importing/RaycastExportDecoding.h"

#include <QJsonObject>
#include <array>
#include <cstdint>
#include <optional>

namespace talvorn {

// Opens a Raycast settings export (.rayconfig) with the passphrase the user typed when exporting, and
// takes its clipboard-history records. Three layouts, told apart by the caller from the first bytes:
// the container ("RAYC", a gzip JSON header then an AES-256-GCM payload), the envelope (one gzip JSON
// object holding the sealed payload in hexadecimal) and the block-cipher form (IV then AES-256-CBC).
// The sealed payloads' key comes from scrypt (N 16384, r 8, p 1); no key or salt is built in. Every
// operation is a pure function of its arguments, keeps nothing past its return and runs on any thread.
class RaycastExport final : public RaycastExportDecoding {
public:
    using Failure = RaycastExportFailure;
    using Opened = std::expected<QByteArray, RaycastExportFailure>;

    std::expected<QByteArray, RaycastExportFailure> decodeSealed(const QByteArray& bytes,
                                                                const QString& passphrase) const override;
    std::expected<QByteArray, RaycastExportFailure> decodeCompressed(const QByteArray& bytes,
                                                                    const QString& passphrase) const override;
    std::expected<QByteArray, RaycastExportFailure> decodePlain(const QByteArray& bytes,
                                                               const QString& passphrase) const override;
    QList<RaycastExportRecord> clipboardRecords(const QJsonValue& parsed) const override;

    // The layouts.
    static Opened decodeContainer(const QByteArray& file, const QString& passphrase);
    static Opened decodeEnvelope(const QByteArray& file, const QString& passphrase);
    static Opened decodeBlockCipher(const QByteArray& file, const QString& passphrase);

    // The clipboard records of the decrypted export, in its order; empty when it holds none.
    static QList<RaycastExportRecord> records(const QJsonValue& parsed);
    static std::optional<RaycastExportRecord> entryRecord(const QJsonObject& entry);
    static std::optional<QDateTime> recordDate(const QJsonObject& object);

    // One gzip member's inflated content; nothing when it is not one, does not inflate, or inflates past
    // `payloadByteLimit`.
    static std::optional<QByteArray> gunzip(const QByteArray& bytes);
    enum class GunzipFailure { notGzip, tooLarge };
    // The same, telling a member that inflates past `limit` bytes from one that is no member. The output
    // is counted before it is kept: one that passes the limit is refused holding no more than a small
    // buffer, so a few crafted bytes never claim the memory they inflate to.
    static std::expected<QByteArray, GunzipFailure> gunzip(const QByteArray& bytes, qsizetype limit);
    static std::optional<QByteArray> hexBytes(const QString& text);

    // AES-256-GCM under scrypt of the passphrase and salt; a gzip plaintext comes back inflated.
    static Opened openSealed(const QByteArray& ciphertext, const QByteArray& tag, const QByteArray& iv,
                             const QByteArray& salt, const QString& passphrase);
    static std::optional<QByteArray> scrypt(const QByteArray& password, const QByteArray& salt, quint64 n, quint64 r,
                                            quint64 p, qsizetype length);
    static std::optional<QByteArray> pbkdf2SHA256(const QByteArray& password, const QByteArray& salt, qsizetype length);
    // Replaces one block of 128·r bytes in place.
    static void scryptROMix(QByteArray& block, quint64 r, quint64 n);
    static void salsaCore8(std::array<std::uint32_t, 16>& words);
    static std::optional<QByteArray> aesCBCDecrypt(const QByteArray& ciphertext, const QByteArray& key,
                                                   const QByteArray& iv);

    // What fuzz programs put in place of scrypt for sealed payloads, so each input costs microseconds
    // rather than a real derivation; the application never sets it. None restores scrypt.
    using KeyDerivation = std::optional<QByteArray> (*)(const QByteArray& password, const QByteArray& salt);
    static void setKeyDerivationForTesting(KeyDerivation derivation);

    // The sealed payloads' key derivation.
    static constexpr quint64 scryptN = 16'384;
    static constexpr quint64 scryptR = 8;
    static constexpr quint64 scryptP = 1;
    static constexpr qsizetype keyLength = 32;
    static constexpr qsizetype tagLength = 16;
    // Inflated content past these is refused: a small member can claim gigabytes. A container's header
    // is a few hundred bytes of JSON; an envelope or a decrypted payload is held to the importer's own
    // file limit, which no history it can take comes near.
    static constexpr qsizetype headerByteLimit = qsizetype(1) << 20;
    static constexpr qsizetype payloadByteLimit = qsizetype(512) << 20;
};

} // namespace talvorn
