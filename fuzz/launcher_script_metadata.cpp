// Whatever a script in the scripts folder holds, a metadata value read from it is one non-empty line
// with no spaces or tabs at its ends.
#include "TALVORN/launcher/search/LauncherCatalogue.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    for (const QString& key : {QStringLiteral("title"), QStringLiteral("icon")}) {
        const std::optional<QString> value = talvorn::scriptValue(key, text);
        if (!value)
            continue;
        require(!value->isEmpty(), "a value is not empty", bytes);
        require(!value->contains(QLatin1Char('\n')), "a value is one line", bytes);
        for (const QChar end : {value->front(), value->back()})
            require(end != QLatin1Char(' ') && end != QLatin1Char('\t'), "a value is trimmed", bytes);
    }
    return 0;
}
