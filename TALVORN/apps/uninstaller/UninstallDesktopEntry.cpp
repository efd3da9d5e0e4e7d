/*
 * Turns the bytes of a menu entry into a key table and works out which program the entry starts.
 * The bytes are decoded and read line by line, and values are unescaped as they are stored. The
 * program is then looked up in that table, with the Exec value going through a second, separate
 * layer of unquoting. No state is kept between calls, and the disk is not touched.
 */
#include "TALVORN/apps/uninstaller/UninstallDesktopEntry.h"

#include <QStringDecoder>

namespace talvorn {

namespace {

// The string escapes of a value: \s \n \t \r and \\.
QString unescapeValue(const QString& raw) {
    QString value;
    value.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        // A backslash at the very end has nothing to escape, so it is kept as an ordinary
        // character.
        if (c != QLatin1Char('\\') || i + 1 >= raw.size()) {
            value.append(c);
            continue;
        }
        const QChar next = raw[++i];
        if (next == QLatin1Char('s'))
            value.append(QLatin1Char(' '));
        else if (next == QLatin1Char('n'))
            value.append(QLatin1Char('\n'));
        else if (next == QLatin1Char('t'))
            value.append(QLatin1Char('\t'));
        else if (next == QLatin1Char('r'))
            value.append(QLatin1Char('\r'));
        else if (next == QLatin1Char('\\'))
            value.append(QLatin1Char('\\'));
        else {
            // An unknown escape keeps both characters, so that a sequence such as \$ inside Exec
            // reaches splitExec intact and is resolved there.
            value.append(QLatin1Char('\\'));
            value.append(next);
        }
    }
    return value;
}

} // namespace

std::optional<UninstallDesktopEntry> UninstallDesktopEntry::parse(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    // The error flag is meaningful only after the decoding above has run.
    if (decoder.hasError() || text.contains(QChar(0)))
        return std::nullopt;
    UninstallDesktopEntry entry;
    bool inGroup = false;
    bool found = false;
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.endsWith(QLatin1Char('\r')) ? rawLine.chopped(1) : rawLine;
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        if (trimmed.startsWith(QLatin1Char('['))) {
            inGroup = trimmed == QStringLiteral("[Desktop Entry]");
            // Only the first group of that name counts.
            if (inGroup && found)
                break;
            found = found || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // This covers a line without an equals sign (-1) and one with an empty key (0).
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // Translated keys ("Name[de]") are never read: the untranslated value names the folders.
        if (key.contains(QLatin1Char('[')) || entry.keys.contains(key))
            continue;
        // Trimming comes before unescaping, so a leading \s survives as a real space. A repeated
        // key keeps its first value.
        entry.keys.insert(key, unescapeValue(line.mid(equals + 1).trimmed()));
    }
    if (!found)
        return std::nullopt;
    return entry;
}

std::optional<QStringList> UninstallDesktopEntry::splitExec(const QString& exec) {
    QStringList arguments;
    QString current;
    bool quoted = false;
    bool inArgument = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == QLatin1Char('\\')) {
                if (i + 1 >= exec.size())
                    return std::nullopt;
                const QChar next = exec[++i];
                // Inside quotes only these four characters may follow a backslash; another one
                // makes the whole value invalid.
                if (next != QLatin1Char('"') && next != QLatin1Char('`') && next != QLatin1Char('$')
                    && next != QLatin1Char('\\'))
                    return std::nullopt;
                current.append(next);
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                current.append(c);
            }
            continue;
        }
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inArgument) {
                arguments.append(current);
                current.clear();
                inArgument = false;
            }
            continue;
        }
        // Set before the quote is looked at, so that "" yields an empty argument instead of
        // vanishing. Quotes may also join plain text: "/opt/My App"/run becomes the single
        // argument /opt/My App/run.
        inArgument = true;
        if (c == QLatin1Char('"'))
            quoted = true;
        else
            current.append(c);
    }
    if (quoted)
        return std::nullopt;
    if (inArgument)
        arguments.append(current);
    return arguments;
}

QString UninstallDesktopEntry::program() const {
    const QString tryExec = value(QStringLiteral("TryExec")).trimmed();
    if (tryExec.startsWith(QLatin1Char('/')))
        return tryExec;
    const auto arguments = splitExec(value(QStringLiteral("Exec")));
    // Broken quoting and an empty Exec end the same way, as an empty program.
    if (!arguments || arguments->isEmpty())
        return {};
    return arguments->first();
}

} // namespace talvorn
