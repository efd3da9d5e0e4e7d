// A desktop entry the Uninstaller reads, whatever the bytes: parsing and splitting its Exec never fail
// hard, and a program it names is one argument of that Exec or an absolute TryExec.
#include "TALVORN/apps/uninstaller/UninstallDesktopEntry.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto entry = talvorn::UninstallDesktopEntry::parse(bytes);
    if (!entry)
        return 0;
    const QString program = entry->program();
    const QString tryExec = entry->value(QStringLiteral("TryExec")).trimmed();
    const auto arguments = talvorn::UninstallDesktopEntry::splitExec(entry->value(QStringLiteral("Exec")));
    require(program.isEmpty() || (tryExec.startsWith(QLatin1Char('/')) && program == tryExec)
                || (arguments && !arguments->isEmpty() && arguments->first() == program),
            "the program is the TryExec or the first Exec argument", bytes);
    return 0;
}
