/*
 * Computes SHA-256 through the platform's crypto library and writes bytes as hexadecimal text.
 */
#include "TALVORN/clipboard/store/ClipboardDigest.h"

#include "platform/libraries/CryptoLibrary.h"

namespace talvorn {

QByteArray ClipboardDigest::sha256(const QByteArray& bytes)
{
    // QT_TRANSLATE_NOOP only marks the phrase for translation; the untranslated literal is passed.
    return platform::sha256Digest(bytes, QT_TRANSLATE_NOOP("CryptoLibrary", "the clipboard's digests"));
}

QString ClipboardDigest::hexString(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

} // namespace talvorn
