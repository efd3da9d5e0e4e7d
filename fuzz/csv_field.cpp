// One text field of the statistics exports, whatever the text: it is enclosed in double quotes, every
// inner quote is doubled, and a spreadsheet never sees a formula at its start.
#include "TALVORN/kit/ExportFormatting.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    const QString field = talvorn::csvField(text);
    require(field.size() >= 2 && field.startsWith(QLatin1Char('"')) && field.endsWith(QLatin1Char('"')),
            "the field is quoted", bytes);
    const QString inner = field.mid(1, field.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner[i] != QLatin1Char('"'))
            continue;
        require(i + 1 < inner.size() && inner[i + 1] == QLatin1Char('"'), "inner quotes come in pairs",
                bytes);
        ++i;
    }
    QString unquoted = inner;
    unquoted.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    const bool guarded = !text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front());
    require(unquoted == (guarded ? QLatin1Char('\'') + text : text), "the text comes back whole", bytes);
    return 0;
}
