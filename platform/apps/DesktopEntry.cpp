/*
 * Turns the bytes of one desktop entry into a DesktopEntry and works out which program, and for an
 * interpreter which script, its Exec line starts. Parsing runs in two passes: the lines are first
 * scanned into a table of raw, still escaped values, then the fields are filled from that table
 * with translations preferred. The Exec value passes through two layers in a fixed order, string
 * escapes first and splitExec's quoting second. The code reads no files and keeps no state between
 * calls; path and programPaths are left untouched here.
 */
#include "platform/apps/DesktopEntry.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <iterator>

namespace talvorn::platform {

namespace {

// Undoes the escapes of string values: \s \n \t \r \\ (an unknown escape is kept as written).
QString unescapeValue(const QString& value) {
    QString plain;
    plain.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash that ends the value has nothing to escape, so it is kept as an ordinary
        // character; the check also keeps the read below inside the string.
        if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
            plain.append(value[i]);
            continue;
        }
        // Stepping past the escaped character here stops it from starting an escape of its own:
        // two backslashes followed by n give one backslash and the letter n, not a newline.
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's':
            plain.append(QLatin1Char(' '));
            break;
        case 'n':
            plain.append(QLatin1Char('\n'));
            break;
        case 't':
            plain.append(QLatin1Char('\t'));
            break;
        case 'r':
            plain.append(QLatin1Char('\r'));
            break;
        case '\\':
            plain.append(QLatin1Char('\\'));
            break;
        default:
            plain.append(QLatin1Char('\\'));
            plain.append(next);
        }
    }
    return plain;
}

// The keys to try for a localised value, best first: lang_COUNTRY@MODIFIER, lang_COUNTRY,
// lang@MODIFIER, lang.
QStringList localeSuffixes(const QString& locale) {
    // The encoding part is matched but not captured, since keys don't carry it: "de_DE.UTF-8"
    // yields de_DE, de, and "sr_RS@latin" yields sr_RS@latin, sr_RS, sr@latin, sr.
    static const QRegularExpression form(
        QStringLiteral("^([a-zA-Z]+)(?:_([a-zA-Z0-9]+))?(?:\\.[^@]*)?(?:@(.+))?$"));
    const QRegularExpressionMatch match = form.match(locale);
    // "C" and "POSIX" would match the form as languages, so they are turned away by name; without
    // suffixes only the untranslated keys are read.
    if (!match.hasMatch() || locale == QLatin1String("C") || locale == QLatin1String("POSIX"))
        return {};
    const QString lang = match.captured(1);
    const QString country = match.captured(2);
    const QString modifier = match.captured(3);
    QStringList suffixes;
    if (!country.isEmpty() && !modifier.isEmpty())
        suffixes << lang + QLatin1Char('_') + country + QLatin1Char('@') + modifier;
    if (!country.isEmpty())
        suffixes << lang + QLatin1Char('_') + country;
    if (!modifier.isEmpty())
        suffixes << lang + QLatin1Char('@') + modifier;
    suffixes << lang;
    return suffixes;
}

bool isFieldCode(QChar code) {
    return QStringLiteral("fFuUickdDnNvm").contains(code);
}

} // namespace

std::optional<DesktopEntry> DesktopEntry::parse(const QString& id, const QByteArray& content,
                                                const QString& locale) {
    // Only the keys identification and searching need are kept: an entry carries dozens of translated
    // comments, and an index reads hundreds of entries.
    static const QByteArrayView wanted[] = {"Type",       "Name",        "Exec",       "TryExec",
                                            "StartupWMClass", "NoDisplay", "Hidden",   "Icon",
                                            "GenericName", "X-GNOME-FullName", "Keywords", "Categories",
                                            "OnlyShowIn", "NotShowIn", "Path", "Terminal"};
    static const QByteArrayView translated[] = {"Name", "GenericName", "X-GNOME-FullName", "Keywords"};
    const QStringList suffixes = localeSuffixes(locale);
    QByteArrayList localizedKeys;
    for (QByteArrayView base : translated) {
        for (const QString& suffix : suffixes)
            localizedKeys.append(base.toByteArray() + '[' + suffix.toUtf8() + ']');
    }
    // The keys listed in `wanted` are kept, and translations only for this locale: with "de_DE",
    // Name[de] passes and Name[fr] is dropped. The test for the closing bracket spares plain keys
    // the search through the translated ones.
    const auto isWanted = [&localizedKeys](QByteArrayView key) {
        return std::find(std::begin(wanted), std::end(wanted), key) != std::end(wanted) ||
               (key.endsWith(']') && localizedKeys.contains(key));
    };
    QHash<QByteArray, QByteArray> values;
    bool inEntryGroup = false;
    bool sawGroup = false;
    const QByteArrayView text(content);
    for (qsizetype lineStart = 0; lineStart < text.size();) {
        qsizetype lineEnd = text.indexOf('\n', lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        const QByteArrayView line = text.sliced(lineStart, lineEnd - lineStart).trimmed();
        // Moved on before the checks below, so that each `continue` goes to the next line. For a
        // last line without a newline this lands one past the end, which ends the loop.
        lineStart = lineEnd + 1;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            // The entry's own group comes first; what follows belongs to actions and extensions.
            if (sawGroup)
                break;
            sawGroup = true;
            inEntryGroup = line == QByteArrayView("[Desktop Entry]");
            if (!inEntryGroup)
                return std::nullopt;
            continue;
        }
        // A key before any group header means the entry's group does not come first, so the
        // content is refused.
        if (!inEntryGroup)
            return std::nullopt;
        const qsizetype equals = line.indexOf('=');
        // Covers a line without "=" (-1) and one with an empty key (0); such a line is skipped and
        // the rest of the entry still counts.
        if (equals <= 0)
            continue;
        const QByteArrayView key = line.first(equals).trimmed();
        if (!isWanted(key))
            continue;
        // A key that appears twice is malformed; the first one stands.
        if (!values.contains(key.toByteArray()))
            values.insert(key.toByteArray(), line.sliced(equals + 1).trimmed().toByteArray());
    }
    // Reached without a group when the content is empty or holds nothing but blank lines and
    // comments.
    if (!inEntryGroup)
        return std::nullopt;

    // A key that is absent gives an empty string, so the fields below need no check of their own.
    const auto value = [&values](const char* key) {
        return unescapeValue(QString::fromUtf8(values.value(key)));
    };
    DesktopEntry entry;
    entry.id = id;
    // These flags compare the raw bytes exactly: "True" or "1" counts as false.
    entry.isApplication = values.value("Type") == "Application";
    entry.hidden = values.value("Hidden") == "true";
    entry.noDisplay = values.value("NoDisplay") == "true";
    entry.terminal = values.value("Terminal") == "true";
    entry.name = value("Name");
    // The best translation of a key, else nothing.
    const auto localized = [&](const char* base) -> std::optional<QString> {
        // The suffixes are ordered best first, so the first key present wins. Presence decides,
        // not content: an empty GenericName[de] is returned as it is and keeps the untranslated
        // value from being used.
        for (const QString& suffix : suffixes) {
            const QByteArray key = QByteArray(base) + '[' + suffix.toUtf8() + ']';
            if (values.contains(key))
                return value(key.constData());
        }
        return std::nullopt;
    };
    const auto list = [](const QString& text) { return text.split(QLatin1Char(';'), Qt::SkipEmptyParts); };
    entry.localizedName = localized("Name").value_or(QString());
    entry.genericName = localized("GenericName").value_or(value("GenericName"));
    entry.fullName = localized("X-GNOME-FullName").value_or(value("X-GNOME-FullName"));
    entry.keywords = list(localized("Keywords").value_or(value("Keywords")));
    entry.categories = list(value("Categories"));
    entry.onlyShowIn = list(value("OnlyShowIn"));
    entry.notShowIn = list(value("NotShowIn"));
    entry.exec = value("Exec");
    entry.tryExec = value("TryExec");
    entry.startupWMClass = value("StartupWMClass");
    entry.icon = value("Icon");
    entry.workingDirectory = value("Path");

    // With a quote left open, program and script stay empty, but the entry is still returned with
    // its other fields.
    if (const std::optional<QStringList> arguments = splitExec(entry.exec)) {
        // For "/usr/bin/env LANG=C python3 -u /opt/tool.py", env and its assignment are removed,
        // program becomes python3 and script /opt/tool.py. The outer loop also unwraps an env
        // started by env; a bare "env" leaves nothing, hence the check before `front()` below.
        QStringList rest = *arguments;
        // "env VAR=value program …" starts program.
        while (!rest.isEmpty() && QFileInfo(rest.front()).fileName() == QLatin1String("env")) {
            rest.removeFirst();
            while (!rest.isEmpty() &&
                   (rest.front().contains(QLatin1Char('=')) || rest.front().startsWith(QLatin1Char('-'))))
                rest.removeFirst();
        }
        if (!rest.isEmpty()) {
            entry.program = rest.front();
            if (isInterpreter(QFileInfo(entry.program).fileName()))
                entry.script = scriptArgument(rest);
        }
    }
    return entry;
}

// NotShowIn wins when a desktop is in both lists. With no current desktop, an entry that has
// OnlyShowIn is not shown, while one with only NotShowIn is. Names are compared with case.
bool DesktopEntry::isShownIn(const QStringList& currentDesktops) const {
    const auto named = [&currentDesktops](const QStringList& desktops) {
        return std::any_of(desktops.cbegin(), desktops.cend(),
                           [&currentDesktops](const QString& desktop) { return currentDesktops.contains(desktop); });
    };
    if (!onlyShowIn.isEmpty() && !named(onlyShowIn))
        return false;
    return !named(notShowIn);
}

std::optional<QStringList> DesktopEntry::splitExec(const QString& exec) {
    QStringList arguments;
    QString current;
    // Kept apart from `current` being empty, because an argument can be empty on purpose: a bare
    // pair of quotes must still yield one.
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        // Inside quotes, blanks and "%" are plain text, and a backslash is dropped only before a
        // quote, backtick, dollar sign or backslash. Closing the quote does not end the argument:
        // a"b c"d becomes the single argument ab cd.
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < exec.size() &&
                       QStringLiteral("\"`$\\").contains(exec[i + 1])) {
                current.append(exec[++i]);
            } else {
                current.append(c);
            }
            continue;
        }
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
            continue;
        }
        inArgument = true;
        if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('%') && i + 1 < exec.size()) {
            // "gimp %U" gives just gimp, "--file=%f" gives "--file=", and an unknown code such as
            // "%z" stays as written. A "%" at the very end never gets here and is kept as a plain
            // character.
            const QChar code = exec[++i];
            if (code == QLatin1Char('%'))
                current.append(code);
            else if (!isFieldCode(code))
                current.append(c).append(code);
            // A field code standing alone leaves no argument behind.
            else if (current.isEmpty() && (i + 1 == exec.size() || exec[i + 1] == QLatin1Char(' ')))
                inArgument = false;
        } else {
            current.append(c);
        }
    }
    if (quoted)
        return std::nullopt;
    // Arguments are stored when a blank follows them, so the last one has to be added here.
    if (inArgument)
        arguments.append(current);
    return arguments;
}

// The pattern is anchored at both ends and expects a base name: "python3.11" matches, while
// "python3-config" and "/usr/bin/python3" do not.
bool DesktopEntry::isInterpreter(const QString& programName) {
    static const QRegularExpression interpreters(QStringLiteral(
        "^(sh|bash|dash|zsh|ksh|fish|python[0-9.]*|pypy[0-9.]*|perl[0-9.]*|ruby[0-9.]*|node|nodejs|"
        "java|mono|wine|wine64|gjs|lua[0-9.]*|php[0-9.]*|tclsh[0-9.]*|wish[0-9.]*|electron[0-9]*)$"));
    return interpreters.match(programName).hasMatch();
}

QString DesktopEntry::scriptArgument(const QStringList& arguments) {
    // Starts at 1 because the list begins with the interpreter itself: for java -jar /opt/app.jar
    // the result is /opt/app.jar.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (!arguments[i].startsWith(QLatin1Char('-')))
            return arguments[i];
    }
    return {};
}

} // namespace talvorn::platform
