// The files of the configuration transfer folder as the store reads them at launch: a prepared import
// ("pending.json"), a recovery copy and the last transfer's status. Each input is laid down under all
// three names in a scratch folder and read through the store itself, size limits and checks included.
#include "TALVORN/maintenance/transfer/ConfigurationFileStore.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/RegisteredSections.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using talvorn::ConfigurationFileStore;
using talvorn::fuzz::require;

namespace {

// The recovery copy's name carries its id; the seeds use this one.
const QUuid recoveryId = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));

QString& scratchFolder() {
    static QString folder;
    return folder;
}

void removeScratchFolder() {
    QDir(scratchFolder()).removeRecursively();
}

void writeFile(const QString& name, const QByteArray& bytes) {
    QFile file(scratchFolder() + QLatin1Char('/') + name);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
            "the scratch folder takes the input");
}

QByteArray compact(const QJsonObject& record) {
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QByteArray folder = qgetenv("TMPDIR");
    folder = (folder.isEmpty() ? QByteArray("/tmp") : folder) + "/talvorn-fuzz-configuration-XXXXXX";
    require(::mkdtemp(folder.data()) != nullptr, "a scratch folder can be made");
    scratchFolder() = QString::fromLocal8Bit(folder);
    std::atexit(removeScratchFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const ConfigurationFileStore store(scratchFolder());
    writeFile(ConfigurationFileStore::pendingFileName, bytes);
    writeFile(ConfigurationFileStore::statusFileName, bytes);
    writeFile(ConfigurationFileStore::recoveryFileName(recoveryId), bytes);

    // What the store accepts it must read back the same after writing it in its own form.
    if (const auto pending = store.loadPending(); pending && *pending) {
        writeFile(ConfigurationFileStore::pendingFileName, compact((*pending)->toJson()));
        const auto again = store.loadPending();
        require(again && *again && (*again)->toJson() == (*pending)->toJson(),
                "an accepted import reads back as written", bytes);
    }
    if (const auto status = store.loadStatus(); status && *status) {
        writeFile(ConfigurationFileStore::statusFileName, compact((*status)->toJson()));
        const auto again = store.loadStatus();
        require(again && *again && (*again)->toJson() == (*status)->toJson(),
                "an accepted status reads back as written", bytes);
    }
    if (const auto recovery = store.readRecovery(recoveryId)) {
        writeFile(ConfigurationFileStore::recoveryFileName(recoveryId), compact(recovery->toJson()));
        const auto again = store.readRecovery(recoveryId);
        require(again && again->toJson() == recovery->toJson(), "an accepted recovery copy reads back as written",
                bytes);
    }
    return 0;
}
