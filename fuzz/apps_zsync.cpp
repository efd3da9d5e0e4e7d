// A zsync control file's header, whatever the server sent: a digest is taken only as 40 hex digits.
#include "TALVORN/apps/inventory/AppUpdateChecker.h"
#include "fuzz/FuzzCheck.h"

#include <QRegularExpression>
#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray control(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto header = talvorn::AppUpdateChecker::parseZsync(control);
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{40}$"));
    require(!header || hex.match(header->sha1).hasMatch(), "the digest is 40 hex digits", control);
    return 0;
}
