/*
 * Switches opening at login on and off through a single desktop entry in the autostart folder, and
 * that file is the only state. setEnabled() first compares the wish with isEnabled(), then either
 * removes the file or has entryFor() build its text and saves it. A file that exists can still
 * count as off, because entryIsOn() also looks at the marks a desktop leaves in it. Switching on
 * replaces such a file whole, including edits made to it.
 */
#include "platform/autostart/LaunchAtLoginXdg.h"

#include "platform/apps/DesktopEntry.h"
#include "platform/files/SmallFileReading.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace talvorn::platform {

namespace {

constexpr qsizetype largestEntry = 64 * 1024;

// The desktop-entry rules quote an Exec argument in double quotes with ", `, $ and \ escaped by a
// backslash and % doubled; the value is then a string value, whose own escaping doubles every
// backslash once more.
QString quotedExecArgument(const QString& argument) {
    QString quoted;
    quoted.reserve(argument.size() + 2);
    quoted += QLatin1Char('"');
    for (const QChar character : argument) {
        if (character == QLatin1Char('"') || character == QLatin1Char('`') || character == QLatin1Char('$') ||
            character == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (character == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += character;
    }
    quoted += QLatin1Char('"');
    // This pass must come last so that it also doubles the backslashes added above. The path
    // /opt/a$b is first quoted as "/opt/a\$b" and is then written as "/opt/a\\$b".
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return quoted;
}

PlatformError writeFailure(const QString& detail) {
    return {QStringLiteral("TALVORN could not set itself to open at login: %1").arg(detail)};
}

} // namespace

LaunchAtLoginXdg::LaunchAtLoginXdg(QString autostartFolder, QString executable)
    : m_folder(std::move(autostartFolder))
    , m_executable(std::move(executable)) {}

QString LaunchAtLoginXdg::entryPath() const {
    return m_folder + QLatin1Char('/') + QLatin1String(fileName);
}

std::expected<QByteArray, PlatformError> LaunchAtLoginXdg::entryFor(const QString& executable) {
    // A line break in the path would end the Exec line and let the rest be read as further keys.
    if (!QDir::isAbsolutePath(executable) || executable.contains(QLatin1Char('\n')) ||
        executable.contains(QLatin1Char('\r')))
        return std::unexpected(writeFailure(
            QStringLiteral("its program path cannot be written into a desktop entry. Start TALVORN from "
                           "an installed copy and try again.")));
    QString entry = QStringLiteral("[Desktop Entry]\n"
                                   "Type=Application\n"
                                   "Name=TALVORN\n"
                                   "Exec=%1\n"
                                   "Icon=app.talvorn.TALVORN\n"
                                   "Terminal=false\n"
                                   "X-GNOME-Autostart-enabled=true\n")
                        .arg(quotedExecArgument(executable));
    return entry.toUtf8();
}

bool LaunchAtLoginXdg::entryIsOn(const QByteArray& content) {
    // An entry that can't be parsed or is marked hidden counts as off.
    const std::optional<DesktopEntry> entry = DesktopEntry::parse(QString::fromLatin1("talvorn"), content);
    if (!entry || entry->hidden)
        return false;
    bool inMainGroup = false;
    for (const QByteArray& rawLine : content.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        // Only keys of the main group count; the same key under another heading, such as a desktop
        // action, is passed over.
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        // Spaces around the equals sign don't matter. A missing key or a value other than false
        // leaves the entry on.
        if (line.left(equals).trimmed() == "X-GNOME-Autostart-enabled" &&
            line.mid(equals + 1).trimmed() == "false")
            return false;
    }
    return true;
}

bool LaunchAtLoginXdg::isEnabled() const {
    const std::optional<QByteArray> content = readSmallFile(entryPath(), largestEntry);
    // No content, as with a missing file, means off and is not reported as an error.
    return content && entryIsOn(*content);
}

std::expected<void, PlatformError> LaunchAtLoginXdg::setEnabled(bool enabled) {
    if (enabled == isEnabled())
        return {};
    if (!enabled) {
        QFile entry(entryPath());
        if (!entry.remove())
            return std::unexpected(PlatformError{
                QStringLiteral("TALVORN could not stop opening at login: %1 could not be removed (%2).")
                    .arg(entryPath(), entry.errorString())});
        return {};
    }
    const std::expected<QByteArray, PlatformError> content = entryFor(m_executable);
    if (!content)
        return std::unexpected(content.error());
    if (!QDir().mkpath(m_folder))
        return std::unexpected(
            writeFailure(QStringLiteral("the folder %1 could not be created.").arg(m_folder)));
    QSaveFile file(entryPath());
    // The new text replaces the old file only at commit(), so a failed or short write leaves an
    // earlier entry as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(*content) != content->size() || !file.commit())
        return std::unexpected(writeFailure(
            QStringLiteral("%1 could not be written (%2).").arg(entryPath(), file.errorString())));
    return {};
}

} // namespace talvorn::platform
