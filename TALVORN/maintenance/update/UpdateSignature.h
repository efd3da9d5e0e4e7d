#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace talvorn {

// A release-signing key this build trusts: its identifier and its 32-byte Ed25519 public key.
struct UpdateTrustedKey {
    QString id;
    QByteArray raw;
    friend bool operator==(const UpdateTrustedKey&, const UpdateTrustedKey&) = default;
};

// The cryptography of updates: strict Base64, SHA-256 and one-shot Ed25519 checks, over OpenSSL.
class UpdateSignature final {
public:
    UpdateSignature() = delete;

    // Standard Base64 with padding: a length that is a multiple of four, "=" only at the end, and no
    // other character at all (a line break fails). None otherwise.
    static std::optional<QByteArray> decodeBase64(const QByteArray& text);
    static QString sha256Hex(const QByteArray& bytes);
    // Whether `signature` is the key's Ed25519 signature of exactly `message`. False for a key that is
    // not 32 bytes of a valid public key, and when libcrypto cannot be opened.
    static bool verify(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature);
    // False too when libcrypto cannot be opened.
    static bool isValidPublicKey(const QByteArray& publicKey);
    // The first key with this identifier, compared exactly.
    static std::optional<UpdateTrustedKey> find(const QList<UpdateTrustedKey>& keys, const QString& id);
};

} // namespace talvorn
