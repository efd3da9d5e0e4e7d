// dpkg's status file, whatever its stanzas: only installed packages named by the lists get a version.
#include "TALVORN/apps/inventory/AppInventoryReader.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray status(reinterpret_cast<const char*>(data), qsizetype(size));
    talvorn::AppInventoryReader::Packages packages;
    packages.byEntry.insert(QStringLiteral("/usr/share/applications/a.desktop"), {QStringLiteral("editor"), {}});
    talvorn::AppInventoryReader::Packages::readStatus(status, packages);
    require(packages.byEntry.size() == 1 && packages.byEntry.begin()->name == QStringLiteral("editor"),
            "the lists' packages stay as they were", status);
    require(packages.byEntry.begin()->version.isEmpty() || status.contains("editor"),
            "a version comes only from a stanza naming the package", status);
    return 0;
}
