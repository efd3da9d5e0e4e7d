#include "TALVORN/clipboard/store/ClipboardDigest.h"

#include "platform/libraries/CryptoLibrary.h"

#include <QCryptographicHash>

namespace talvorn {

QByteArray ClipboardDigest::sha256(const QByteArray& bytes)
{
    // A digest has no way to fail, and the records and the store cannot do without one: when libcrypto
    // cannot be opened, Qt's own SHA-256 (the same bytes, several times slower) takes its place.
    const auto crypto = platform::cryptoLibrary(QT_TRANSLATE_NOOP("CryptoLibrary", "the clipboard's digests"));
    if (!crypto)
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    const platform::CryptoFunctions& c = **crypto;
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    c.EVP_Digest(bytes.constData(), size_t(bytes.size()), reinterpret_cast<unsigned char*>(digest.data()), &length,
                 c.EVP_sha256(), nullptr);
    return digest;
}

QString ClipboardDigest::hexString(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

} // namespace talvorn
