/*
 * Works out size and last use for a list of applications, off the calling thread. load starts
 * readFacts on a pool of one thread with copies of the list and the sources, so the reading
 * touches no members; its result replaces m_facts as a whole. Sizes come from disk blocks or
 * dpkg's database, last use from the shell's state file. A source that can't be read leaves the
 * fact unknown and doesn't fail the read. The changed signal goes out twice per load, at its start
 * and with the facts.
 */
#include "TALVORN/apps/page/AppInsights.h"

#include "TALVORN/apps/inventory/AppInventoryReader.h"
#include "TALVORN/apps/uninstaller/UninstallDesktopEntry.h"
#include "TALVORN/kit/QueuedContinuation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QXmlStreamReader>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>

namespace talvorn {

namespace {

// Disk blocks in use below a path, links not followed; none when nothing is there.
std::optional<qint64> blocksUnder(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    // st_blocks counts units of 512 bytes whatever the file system's block size: 8 blocks are 4096
    // bytes. This is space in use, so a sparse file counts for less than its length.
    qint64 total = qint64(info.st_blocks) * 512;
    if (S_ISDIR(info.st_mode)) {
        QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        qint64 entries = 0;
        // The limit bounds the time spent on a huge tree, at the price of a total that covers only
        // part of it.
        while (it.hasNext() && ++entries < AppInsights::walkEntryLimit) {
            struct stat entry {};
            // An entry that vanished since it was listed adds nothing, and the walk goes on.
            if (::lstat(QFile::encodeName(it.next()).constData(), &entry) == 0)
                total += qint64(entry.st_blocks) * 512;
        }
    }
    // A total of zero counts as unknown, so an empty file shows no size.
    return total > 0 ? std::optional<qint64>(total) : std::nullopt;
}

// Installed-Size (KiB) of each package in dpkg's database.
QHash<QString, qint64> dpkgSizes(const QString& statusPath) {
    QHash<QString, qint64> sizes;
    QFile file(statusPath);
    if (!file.open(QIODevice::ReadOnly))
        return sizes;
    QString package;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(65'536).trimmed();
        // The name is remembered until the size line of the same entry, so this relies on Package
        // coming first. "Installed-Size: 2048" is stored as 2097152 bytes; a value that isn't a
        // number becomes 0, which readFacts passes over.
        if (line.startsWith("Package: "))
            package = QString::fromUtf8(line.mid(9));
        else if (line.startsWith("Installed-Size: ") && !package.isEmpty())
            sizes.insert(package, line.mid(16).toLongLong() * 1024);
    }
    return sizes;
}

// GNOME Shell's "application_state": <application id="x.desktop" … last-seen="seconds"/>.
QHash<QString, QDateTime> shellLastSeen(const QString& path) {
    QHash<QString, QDateTime> seen;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > 16 * 1024 * 1024)
        return seen;
    QXmlStreamReader xml(&file);
    // A parse error also ends this loop, and what was read before it is kept.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QStringLiteral("application"))
            continue;
        const QString id = xml.attributes().value(QStringLiteral("id")).toString();
        bool ok = false;
        const qint64 seconds = xml.attributes().value(QStringLiteral("last-seen")).toString().toLongLong(&ok);
        if (id.isEmpty() || !ok || seconds <= 0)
            continue;
        const QDateTime when = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
        // An id can occur more than once; the newest time wins, so 100 and 300 seconds give 300 in
        // either order.
        if (!seen.contains(id) || seen.value(id) < when)
            seen.insert(id, when);
    }
    return seen;
}

// The payload an entry starts, when it lies in home: an AppImage or a folder below an app folder.
std::optional<QString> payloadOf(const InstalledApplication& app, const QStringList& applicationFolders) {
    const QString path = app.url.toLocalFile();
    if (path.endsWith(QStringLiteral(".AppImage"), Qt::CaseInsensitive))
        return path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1'048'576)
        return std::nullopt;
    const auto entry = UninstallDesktopEntry::parse(file.readAll());
    if (!entry)
        return std::nullopt;
    const QString program = entry->program();
    // A bare command name says nothing about where the program lies, so there is nothing to
    // measure.
    if (!program.startsWith(QLatin1Char('/')))
        return std::nullopt;
    // Measures the whole folder and not just the program: with /home/u/.local/opt as the app
    // folder, /home/u/.local/opt/tool/bin/run gives /home/u/.local/opt/tool.
    for (const QString& folder : applicationFolders)
        if (program.startsWith(folder + QLatin1Char('/')))
            return folder + QLatin1Char('/') + program.mid(folder.size() + 1).section(QLatin1Char('/'), 0, 0);
    if (app.sourceHint == QStringLiteral("AppImage"))
        return program;
    return std::nullopt;
}

} // namespace

AppInsights::AppInsights(Sources sources, QObject* parent) : QObject(parent), m_sources(std::move(sources)) {
    m_worker.setMaxThreadCount(1);
    m_knowsLastUse = QFileInfo::exists(m_sources.shellApplicationState);
}

// Blocks until a running read has ended, so the pool's thread doesn't outlive the object.
AppInsights::~AppInsights() { m_worker.waitForDone(); }

AppInsights::Sources AppInsights::defaultSources() {
    Sources sources;
    const QString home = QDir::homePath();
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // A value that isn't an absolute path, unset included, falls back to the default folder.
    if (!data.startsWith(QLatin1Char('/')))
        data = home + QStringLiteral("/.local/share");
    sources.flatpakRoots = {data + QStringLiteral("/flatpak"), QStringLiteral("/var/lib/flatpak")};
    sources.shellApplicationState = data + QStringLiteral("/gnome-shell/application_state");
    sources.applicationFolders = {home + QStringLiteral("/Applications"), home + QStringLiteral("/.local/opt")};
    return sources;
}

QHash<QString, AppFacts> AppInsights::readFacts(const QList<InstalledApplication>& apps, const Sources& sources) {
    const QHash<QString, qint64> packages = dpkgSizes(sources.dpkgStatus);
    const QHash<QString, QDateTime> seen = shellLastSeen(sources.shellApplicationState);
    QHash<QString, AppFacts> facts;
    for (const InstalledApplication& app : apps) {
        AppFacts known;
        // The shell names apps by their desktop-file id.
        const QString desktopFile = app.bundleID != InstalledApplication::unavailable() && !app.bundleID.isEmpty()
                                        ? app.bundleID + QStringLiteral(".desktop")
                                        : app.url.fileName();
        // The key is the bundleID with ".desktop" added, or the entry's own file name when there
        // is no usable bundleID.
        if (seen.contains(desktopFile))
            known.lastUsed = seen.value(desktopFile);
        // The first case that fits decides where the size comes from. For a Flatpak the roots are
        // tried in order until one gives a size. An app whose package dpkg lists with size 0 stays
        // unknown; its payload isn't measured instead.
        if (app.sourceHint == QStringLiteral("Flatpak")) {
            for (const QString& root : sources.flatpakRoots)
                if (!known.bytes)
                    known.bytes = blocksUnder(root + QStringLiteral("/app/") + app.package + QStringLiteral("/current/active/files"));
        } else if (!app.package.isEmpty() && packages.contains(app.package)) {
            if (const qint64 size = packages.value(app.package); size > 0)
                known.bytes = size;
        } else if (const auto payload = payloadOf(app, sources.applicationFolders)) {
            known.bytes = blocksUnder(*payload);
        }
        // Every app gets an entry, even one with nothing known.
        facts.insert(app.id(), known);
    }
    return facts;
}

void AppInsights::load(const QList<InstalledApplication>& apps) {
    QSet<QString> paths;
    for (const InstalledApplication& app : apps)
        paths.insert(app.id());
    // Only the set of ids is compared, so the same apps in another order, or with new versions,
    // cause no new read. A call made during a read is dropped, not queued.
    if (paths == m_loadedFor || m_loading)
        return;
    m_loading = true;
    emit changed();
    QPointer<AppInsights> self(this);
    QFuture<QHash<QString, AppFacts>> reading =
        QtConcurrent::run(&m_worker, [apps, sources = m_sources] { return readFacts(apps, sources); });
    // The flags and m_loadedFor are set before the signal, so a listener that calls load again
    // with the same apps returns at once. The state file is looked for again because it may have
    // appeared or gone since construction.
    thenQueued(reading, this, [this, paths](const QHash<QString, AppFacts>& read) {
        m_facts = read;
        m_loadedFor = paths;
        m_loading = false;
        m_knowsLastUse = QFileInfo::exists(m_sources.shellApplicationState);
        emit changed();
    });
}

} // namespace talvorn
