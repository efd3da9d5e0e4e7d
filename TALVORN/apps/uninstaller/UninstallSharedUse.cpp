#include "TALVORN/apps/uninstaller/UninstallSharedUse.h"

#include "TALVORN/apps/uninstaller/UninstallDesktopEntry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace talvorn {

namespace {

using Root = UninstallLocations::Root;

bool isCancelled(const std::atomic<bool>* cancelled) { return cancelled && cancelled->load(); }

// The bytes of a small regular file (links followed: only read, never moved); none past the limit.
std::optional<QByteArray> smallFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > UninstallSharedUse::fileByteLimit)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(UninstallSharedUse::fileByteLimit);
}

class Gathering {
public:
    Gathering(const UninstallLocations& locations, const std::atomic<bool>* cancelled)
        : m_locations(locations), m_cancelled(cancelled) {}

    QList<UninstallSharedUse::Use> uses;

    bool full() const { return m_read >= UninstallSharedUse::entryLimit || isCancelled(m_cancelled); }

    void menuEntry(const QString& file, const QString& fallbackName) {
        ++m_read;
        const auto bytes = smallFile(file);
        if (!bytes)
            return;
        const auto entry = UninstallDesktopEntry::parse(*bytes);
        if (!entry)
            return;
        const QString name = entry->value(QStringLiteral("Name")).trimmed();
        const QString who = name.isEmpty() ? fallbackName : name;
        const QString exec = entry->value(QStringLiteral("Exec"));
        for (const QString& path : UninstallSharedUse::pathsIn(exec, m_locations.home))
            add(path, who, 0);
        // An icon named by its path is read each time the menu is drawn: moving it breaks that entry
        // too. These keys name one path each, spaces and all ("~/Applications/My Tools"), where the
        // words of a command line would stop at the first space.
        for (const QString& key : {QStringLiteral("TryExec"), QStringLiteral("Path"), QStringLiteral("Icon")})
            addWhole(entry->value(key).trimmed(), who);
        if (const auto arguments = UninstallDesktopEntry::splitExec(exec))
            addProgram(*arguments, who);
        addProgram({entry->value(QStringLiteral("TryExec")).trimmed()}, who);
    }

    void unit(const QString& file, const QString& fallbackName) {
        ++m_read;
        const auto bytes = smallFile(file);
        if (!bytes)
            return;
        for (const QString& rawLine : QString::fromUtf8(*bytes).split(QLatin1Char('\n'))) {
            const QString line = rawLine.trimmed();
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            if (equals <= 0)
                continue;
            const QString key = line.left(equals).trimmed();
            if (!key.startsWith(QStringLiteral("Exec")) && key != QStringLiteral("WorkingDirectory"))
                continue;
            QString value = line.mid(equals + 1).trimmed();
            // The prefixes systemd allows before a command ("-", "@", ":", "+", "!").
            while (!value.isEmpty() && QStringLiteral("-@:+!").contains(value.front()))
                value.remove(0, 1);
            for (const QString& path : UninstallSharedUse::pathsIn(value, m_locations.home))
                add(path, fallbackName, 0);
            if (key.startsWith(QStringLiteral("Exec")))
                addProgram(value.split(QLatin1Char(' '), Qt::SkipEmptyParts), fallbackName);
        }
    }

private:
    // The program an argument list starts, found as the session would find it when it is a bare
    // name ("env A=1 tool" starts "tool").
    void addProgram(const QStringList& arguments, const QString& who) {
        qsizetype first = 0;
        if (!arguments.isEmpty() && arguments.front().section(QLatin1Char('/'), -1) == QStringLiteral("env")) {
            first = 1;
            while (first < arguments.size() && arguments[first].contains(QLatin1Char('='))
                   && !arguments[first].startsWith(QLatin1Char('-')))
                ++first;
        }
        if (first >= arguments.size())
            return;
        const QString program = arguments[first];
        if (program.isEmpty())
            return;
        // A quoted program may hold spaces that the words of the line would have cut.
        if (program.contains(QLatin1Char('/')) || program.startsWith(QLatin1Char('~'))) {
            addWhole(program, who);
            return;
        }
        for (const QString& folder : {m_locations.home + QStringLiteral("/.local/bin"), m_locations.home + QStringLiteral("/bin")})
            if (const QString candidate = folder + QLatin1Char('/') + program; QFileInfo::exists(candidate)) {
                add(candidate, who, 0);
                return;
            }
        if (const QString found = QStandardPaths::findExecutable(program); !found.isEmpty())
            add(found, who, 0);
    }

    // One absolute path, or one under the home folder ("~/…", "$HOME/…" or "${HOME}/…").
    void addWhole(const QString& path, const QString& who) {
        if (path.startsWith(QLatin1Char('/'))) {
            add(path, who, 0);
            return;
        }
        if (m_locations.home.isEmpty())
            return;
        for (const QString& home : {QStringLiteral("~/"), QStringLiteral("$HOME/"), QStringLiteral("${HOME}/")})
            if (path.startsWith(home))
                add(m_locations.home + path.mid(home.size() - 1), who, 0);
    }

    void add(const QString& raw, const QString& who, int depth) {
        const QString clean = QDir::cleanPath(raw);
        const QString resolved = QFileInfo(clean).canonicalFilePath();
        const QString inHome = m_locations.home + QLatin1Char('/');
        for (const QString& path : {clean, resolved})
            if (!path.isEmpty() && path.startsWith(inHome) && !m_seen.contains(path + QLatin1Char('\n') + who)) {
                m_seen.insert(path + QLatin1Char('\n') + who);
                uses.append({path, who});
            }
        // A shell wrapper's own targets are the other app's too.
        if (resolved.isEmpty() || depth >= UninstallSharedUse::wrapperDepth || m_scripts.contains(resolved))
            return;
        m_scripts.insert(resolved);
        const auto bytes = smallFile(resolved);
        if (!bytes || !bytes->startsWith("#!"))
            return;
        for (const QString& line : QString::fromUtf8(*bytes).split(QLatin1Char('\n')))
            if (!line.trimmed().startsWith(QLatin1Char('#')))
                for (const QString& path : UninstallSharedUse::pathsIn(line, m_locations.home))
                    add(path, who, depth + 1);
    }

    const UninstallLocations& m_locations;
    const std::atomic<bool>* m_cancelled;
    int m_read = 0;
    QSet<QString> m_seen;
    QSet<QString> m_scripts;
};

} // namespace

QStringList UninstallSharedUse::pathsIn(const QString& text, const QString& home) {
    static const QRegularExpression pattern(QStringLiteral(R"((~|\$\{HOME\}|\$HOME)?(/[^\s"'`;|&<>()$\\]+))"));
    // A quoted path is one path, spaces and all ("$HOME/Applications/My Tools/tool"): the words
    // inside it name nothing of their own.
    static const QRegularExpression quoted(QStringLiteral(R"((["'])(~|\$\{HOME\}|\$HOME)?(/[^"'\n]*)\1)"));
    QStringList paths;
    QList<std::pair<qsizetype, qsizetype>> spans;
    for (auto it = quoted.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        spans.append({match.capturedStart(), match.capturedEnd()});
        if (!match.captured(2).isEmpty() && home.isEmpty())
            continue;
        const QString path = QDir::cleanPath((match.captured(2).isEmpty() ? QString() : home) + match.captured(3));
        if (path != QStringLiteral("/") && !paths.contains(path))
            paths.append(path);
    }
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const qsizetype start = match.capturedStart();
        if (std::any_of(spans.cbegin(), spans.cend(),
                        [start](const auto& span) { return start > span.first && start < span.second; }))
            continue;
        // Only the start of a word, an assignment or a list entry; "a/b" names nothing absolute.
        if (start > 0 && !QStringLiteral(" \t\"'=:(").contains(text[start - 1]))
            continue;
        QString path = match.captured(2);
        if (!match.captured(1).isEmpty()) {
            if (home.isEmpty())
                continue;
            path = home + path;
        }
        path = QDir::cleanPath(path);
        if (path != QStringLiteral("/"))
            paths.append(path);
    }
    return paths;
}

UninstallSharedUse UninstallSharedUse::gather(const UninstallLocations& locations, const QString& ownEntry,
                                              const QString& ownID, const std::atomic<bool>* cancelled) {
    Gathering gathering(locations, cancelled);
    const QString ownEntryName = ownID + QStringLiteral(".desktop");
    QStringList entryFolders;
    if (const UninstallLocations::Folder applications = locations.folder(Root::applications); applications.usable())
        entryFolders << applications.path;
    entryFolders << locations.systemApplicationFolders;
    const QString ownClean = QDir::cleanPath(ownEntry);
    for (const QString& folder : entryFolders) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext() && !gathering.full()) {
            const QString path = it.next();
            if (QDir::cleanPath(path) != ownClean)
                gathering.menuEntry(path, it.fileName().chopped(int(qstrlen(".desktop"))));
        }
    }
    const UninstallLocations::Folder config = locations.folder(Root::config);
    const UninstallLocations::Folder data = locations.folder(Root::data);
    QStringList startupFolders;
    if (config.usable())
        startupFolders << config.path + QStringLiteral("/autostart");
    startupFolders << QStringLiteral("/etc/xdg/autostart");
    for (const QString& folder : startupFolders) {
        const QStringList names = QDir(folder).entryList({QStringLiteral("*.desktop")},
                                                         QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString& name : names) {
            if (gathering.full())
                break;
            if (name != ownEntryName)
                gathering.menuEntry(folder + QLatin1Char('/') + name, name.chopped(int(qstrlen(".desktop"))));
        }
    }
    QStringList unitFolders;
    if (config.usable())
        unitFolders << config.path + QStringLiteral("/systemd/user");
    if (data.usable())
        unitFolders << data.path + QStringLiteral("/systemd/user");
    for (const QString& folder : unitFolders) {
        const QStringList names =
            QDir(folder).entryList({QStringLiteral("*.service")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString& name : names) {
            if (gathering.full())
                break;
            const QString unitName = name.section(QLatin1Char('.'), 0, -2);
            if (unitName != ownID)
                gathering.unit(folder + QLatin1Char('/') + name, unitName);
        }
    }
    UninstallSharedUse shared;
    shared.uses = std::move(gathering.uses);
    return shared;
}

QStringList UninstallSharedUse::usersOf(const QString& path, const UninstallLocations& locations) const {
    const QString clean = QDir::cleanPath(path);
    QStringList appFolders;
    for (Root root : {Root::applicationFolder, Root::optFolder})
        if (const UninstallLocations::Folder folder = locations.folder(root); folder.usable())
            appFolders << folder.path + QLatin1Char('/');
    QStringList users;
    for (const Use& use : uses) {
        bool shares = use.path == clean || use.path.startsWith(clean + QLatin1Char('/'));
        // A folder an app starts from or works in, deep enough to be one app's own.
        if (!shares && clean.startsWith(use.path + QLatin1Char('/')))
            for (const QString& appFolder : appFolders)
                shares = shares || use.path.startsWith(appFolder);
        if (shares && !users.contains(use.application))
            users.append(use.application);
    }
    users.sort(Qt::CaseInsensitive);
    return users;
}

} // namespace talvorn
