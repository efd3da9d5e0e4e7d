/*
 * Resolves a MIME type to the paths of installed desktop entries by reading association lists in
 * order of precedence. system() gathers folders and desktop names from the environment, and
 * associationFiles() turns them into an ordered list of files. For one type, entriesFor() parses
 * those files, collects defaults, additions and cache entries in that order, and has findEntry()
 * map each id to an existing file. The overloads taking several types repeat this per type.
 * Nothing is kept between calls, so each lookup reads the files again.
 */
#include "TALVORN/kit/DefaultApplicationLookup.h"

#include "TALVORN/kit/RegularFileReader.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace talvorn {

namespace {

// Association files are a few kilobytes; anything far larger is not one.
constexpr qint64 maximumListSize = 4 << 20;

using Groups = QHash<QString, QHash<QString, QStringList>>;

// The keys of every group, each value split at ';' (empty items dropped).
Groups readList(const QString& path) {
    Groups groups;
    const auto contents = RegularFileReader::read(path, maximumListSize);
    // A list that cannot be read counts as empty, so a missing file simply contributes nothing.
    if (!contents)
        return groups;
    QString group;
    for (const QString& rawLine : QString::fromUtf8(*contents).split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Drops lines without a key or without '=', and keys that come before the first group
        // header.
        if (equals <= 0 || group.isEmpty())
            continue;
        const QString key = line.left(equals).trimmed();
        // The first occurrence of a key in a group wins. "text/plain=a.desktop;b.desktop;" is
        // stored as two ids, the empty item after the last ';' being dropped.
        if (!groups[group].contains(key))
            groups[group].insert(key,
                                 line.mid(equals + 1).trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts));
    }
    return groups;
}

QStringList environmentList(const char* name, const QString& fallback) {
    const QString value = qEnvironmentVariable(name);
    // A variable that is set but empty is treated like one that is not set.
    return (value.isEmpty() ? fallback : value).split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

} // namespace

DefaultApplicationLookup::DefaultApplicationLookup(QStringList configDirs, QStringList dataDirs,
                                                   QStringList desktopNames)
    : m_configDirs(std::move(configDirs))
    , m_dataDirs(std::move(dataDirs))
    , m_desktopNames(std::move(desktopNames)) {}

// The user's folders go in front of the system's, because the searches below take list order as
// precedence. Desktop names are lowercased to match the list file names, so "ubuntu:GNOME" leads
// to ubuntu-mimeapps.list and then gnome-mimeapps.list.
DefaultApplicationLookup DefaultApplicationLookup::system() {
    const QString home = QDir::homePath();
    QStringList config = environmentList("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    config += environmentList("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    QStringList data = environmentList("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    data += environmentList("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    QStringList desktops;
    for (const QString& name :
         qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        desktops << name.toLower();
    return DefaultApplicationLookup(config, data, desktops);
}

// Within a folder the desktop-specific lists precede the plain one, and all config folders precede
// the data folders. Files are named here without checking that they exist.
QStringList DefaultApplicationLookup::associationFiles() const {
    QStringList files;
    const auto add = [&](const QString& folder) {
        for (const QString& desktop : m_desktopNames)
            files << folder + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list");
        files << folder + QStringLiteral("/mimeapps.list");
    };
    for (const QString& folder : m_configDirs)
        add(folder);
    for (const QString& folder : m_dataDirs)
        add(folder + QStringLiteral("/applications"));
    return files;
}

std::optional<QString> DefaultApplicationLookup::findEntry(const QString& id) const {
    if (id.isEmpty() || id.contains(QLatin1Char('/')) || !id.endsWith(QStringLiteral(".desktop")))
        return std::nullopt;
    // An id's dashes may stand for subfolders ("kde-okular.desktop" is kde/okular.desktop).
    QStringList candidates = {id};
    // Each candidate replaces a single dash: "a-b-c.desktop" is also tried as "a/b-c.desktop" and
    // "a-b/c.desktop".
    for (qsizetype dash = id.indexOf(QLatin1Char('-')); dash > 0;
         dash = id.indexOf(QLatin1Char('-'), dash + 1)) {
        QString nested = id;
        nested[dash] = QLatin1Char('/');
        candidates << nested;
    }
    // Folders form the outer loop, so a nested match in an earlier folder beats an exact match in
    // a later one.
    for (const QString& folder : m_dataDirs) {
        for (const QString& candidate : std::as_const(candidates)) {
            const QString path = folder + QStringLiteral("/applications/") + candidate;
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    return std::nullopt;
}

QStringList DefaultApplicationLookup::entriesFor(const QString& type) const {
    const QStringList files = associationFiles();
    QList<Groups> lists;
    for (const QString& file : files)
        lists << readList(file);
    // Removals are pooled from all the lists before any id is added, so the order of the files
    // does not matter for them.
    QStringList removed;
    for (const Groups& list : std::as_const(lists))
        removed += list.value(QStringLiteral("Removed Associations")).value(type);
    QStringList found;
    const auto addPresent = [&](const QStringList& ids, bool honourRemoved) {
        for (const QString& id : ids) {
            if (honourRemoved && removed.contains(id))
                continue;
            // Ids whose entry is not installed are skipped. Duplicates are judged by path, not id,
            // and the earliest position is kept.
            if (const auto entry = findEntry(id); entry && !found.contains(*entry))
                found << *entry;
        }
    };
    // A default the user chose wins even over a removal elsewhere; the rest honour removals.
    for (const Groups& list : std::as_const(lists))
        addPresent(list.value(QStringLiteral("Default Applications")).value(type), false);
    for (const Groups& list : std::as_const(lists))
        addPresent(list.value(QStringLiteral("Added Associations")).value(type), true);
    for (const QString& folder : m_dataDirs)
        addPresent(readList(folder + QStringLiteral("/applications/mimeinfo.cache")).value(QStringLiteral("MIME Cache")).value(type),
                   true);
    return found;
}

// A later type is consulted when the earlier ones yield no installed entry; an association to an
// absent application does not stop the search.
std::optional<QString> DefaultApplicationLookup::entryFor(const QStringList& types) const {
    for (const QString& type : types) {
        if (const QStringList entries = entriesFor(type); !entries.isEmpty())
            return entries.front();
    }
    return std::nullopt;
}

// Types are taken in the same order as in entryFor(), which is why the first result is the same in
// both.
QStringList DefaultApplicationLookup::entriesFor(const QStringList& types) const {
    QStringList all;
    for (const QString& type : types)
        for (const QString& entry : entriesFor(type))
            if (!all.contains(entry))
                all << entry;
    return all;
}

} // namespace talvorn
