// A Raycast settings export as the user might choose one: each layout's framing opened with a fixed
// passphrase, the gzip reader and the hexadecimal reader, and the record walk over the bytes as JSON.
#include "TALVORN/clipboard/importing/RaycastExport.h"
#include "fuzz/FuzzCheck.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <cstddef>
#include <cstdint>

using talvorn::RaycastExport;
using talvorn::fuzz::require;

// A real scrypt per input would hold the fuzzer to a few inputs a second; the layouts around it are
// what is read here, so a cheap stand-in derives the key.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RaycastExport::setKeyDerivationForTesting([](const QByteArray& password, const QByteArray& salt) {
        return std::optional<QByteArray>(QCryptographicHash::hash(password + '\0' + salt, QCryptographicHash::Sha256));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString passphrase = QStringLiteral("fuzz");
    const RaycastExport::Opened opened = bytes.startsWith("RAYC")       ? RaycastExport::decodeContainer(bytes, passphrase)
                                         : bytes.startsWith("\x1f\x8b") ? RaycastExport::decodeEnvelope(bytes, passphrase)
                                                                        : RaycastExport::decodeBlockCipher(bytes, passphrase);
    require(opened || !opened.error().message.isEmpty(), "every failure has a sentence for the user");
    if (const auto inflated = RaycastExport::gunzip(bytes))
        require(inflated->size() <= RaycastExport::payloadByteLimit, "inflating stays within its limit");
    if (const auto decoded = RaycastExport::hexBytes(QString::fromLatin1(bytes)))
        require(decoded->size() * 2 == bytes.size(), "two digits make one byte", bytes);
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    for (const talvorn::RaycastExportRecord& record : RaycastExport::records(document.object()))
        require(!record.text.isEmpty(), "a record always has text", bytes);
    return 0;
}
