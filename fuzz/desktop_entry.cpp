// A .desktop file anyone can drop in an applications folder, read as the index reads it, and its Exec
// line split as the identification splits it.
#include "fuzz/FuzzCheck.h"
#include "platform/apps/DesktopEntry.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;
using talvorn::platform::DesktopEntry;

namespace {

// Quotes an argument so that splitting gives it back whole: inside double quotes only " ` $ \ are
// escaped, and a field code is plain text.
QString quoted(const QString& argument) {
    QString text = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            text.append(QLatin1Char('\\'));
        text.append(c);
    }
    return text + QLatin1Char('"');
}

void checkSplit(const QString& exec) {
    const std::optional<QStringList> arguments = DesktopEntry::splitExec(exec);
    if (!arguments)
        return;
    QStringList requoted;
    for (const QString& argument : *arguments)
        requoted.append(quoted(argument));
    const std::optional<QStringList> again = DesktopEntry::splitExec(requoted.join(QLatin1Char(' ')));
    require(again && *again == *arguments, "quoted arguments split back into the same arguments",
            exec.toUtf8());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    // The locale decides which Name[…] keys are read; these cover every form of locale name.
    for (const QString& locale : {QString(), QStringLiteral("de_DE.UTF-8"), QStringLiteral("sr_RS@latin")}) {
        const std::optional<DesktopEntry> entry =
            DesktopEntry::parse(QStringLiteral("org.example.App"), content, locale);
        if (entry)
            checkSplit(entry->exec);
    }
    checkSplit(QString::fromUtf8(content));
    return 0;
}
