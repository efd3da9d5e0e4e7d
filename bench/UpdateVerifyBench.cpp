// The update's verification of one archive, as the installer runs it after a download, for a timing
// from outside against `openssl dgst -sha256` and `openssl pkeyutl -verify -rawin` on the same file:
//   talvorn_update_verify_bench <archive> <public-key-raw-base64> <signature-base64>
// Exits 0 when the archive verifies, 2 with the refusal's sentence otherwise.
#include "TALVORN/maintenance/update/UpdateInstaller.h"
#include "TALVORN/maintenance/update/UpdateSignature.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

using namespace talvorn;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <archive> <public-key-base64> <signature-base64>\n", argv[0]);
        return 1;
    }
    const QString archive = QFile::decodeName(argv[1]);
    const auto key = UpdateSignature::decodeBase64(QByteArray(argv[2]));
    if (!key) {
        std::fprintf(stderr, "the key is no Base64\n");
        return 1;
    }
    // The digest the release would announce: computed beforehand, not timed with the check.
    QFile file(archive);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    Release release;
    release.bytes = QFileInfo(archive).size();
    release.sha256 = qEnvironmentVariable("TALVORN_BENCH_SHA256");
    release.signature = QString::fromLatin1(argv[3]);
    release.keyId = QStringLiteral("bench");
    const UpdateInstaller installer = UpdateInstaller::withKeysForTesting({{QStringLiteral("bench"), *key}});
    const auto verified = installer.verify(archive, release);
    if (!verified) {
        std::fprintf(stderr, "%s\n", qPrintable(verified.error().message()));
        return 2;
    }
    return 0;
}
