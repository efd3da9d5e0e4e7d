#include "TALVORN/clipboard/store/ClipboardDigest.h"

#include <openssl/evp.h>

namespace talvorn {

QByteArray ClipboardDigest::sha256(const QByteArray& bytes)
{
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    EVP_Digest(bytes.constData(), size_t(bytes.size()), reinterpret_cast<unsigned char*>(digest.data()),
               &length, EVP_sha256(), nullptr);
    return digest;
}

QString ClipboardDigest::hexString(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

} // namespace talvorn
