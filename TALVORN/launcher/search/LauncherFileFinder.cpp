/*
 * Walks the home folder for names holding the folded search text, or for recently used regular
 * files when the text is empty, and turns the matches into launcher rows. The walk collects plain
 * hits, and ranking then merges in the desktop's recently used list, sorts by last use, filters
 * paths and builds the rows. No state is kept between calls: the limits and the cancel flag come
 * in with each search. Ranking needs the cleaned root that the walk used, because paths are
 * compared as text.
 */
#include "TALVORN/launcher/search/LauncherFileFinder.h"

#include "TALVORN/kit/RegularFileReader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

namespace {

// Run on sorted hits and on paths from the recently used list, which never went through the walk's
// own skipping of hidden names and node_modules.
bool dropped(const QString& path) {
    return path.endsWith(QLatin1String(".app")) || path.contains(QLatin1String("/Library/"))
        || path.contains(QLatin1String("/.")) || path.contains(QLatin1String("/node_modules/"));
}

} // namespace

// Compatibility decomposition splits an accented letter into its base and a combining mark, which
// is then removed; it also turns the single ligature character "ﬁ" into "fi". The marks can only
// be removed after that split.
QString LauncherFileFinder::folded(const QString& text) {
    QString decomposed = text.normalized(QString::NormalizationForm_KD);
    decomposed.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    return decomposed.toCaseFolded();
}

QList<LauncherResult> LauncherFileFinder::find(const QString& home, const QString& text, int limit,
                                               const std::atomic<bool>& cancelled, Limits limits) {
    // Taken once before the walk, so the time allowed covers all folders together. Steady time is
    // not moved by changes to the system clock.
    const auto deadline = std::chrono::steady_clock::now() + limits.deadline;
    const QString wanted = folded(text);
    const qint64 recentSince = QDateTime::currentSecsSinceEpoch() - recentSeconds;
    const QString root = QDir::cleanPath(home);

    QList<Hit> hits;
    // Folders still to read, used as a stack: the last one found is read next. A loop in place of
    // recursion keeps one directory open at a time, however deep the tree.
    QStringList folders{root};
    qsizetype entries = 0;
    bool ended = false;
    while (!folders.isEmpty() && !ended) {
        const QString folder = folders.takeLast();
        // Opened without following a link, so a folder swapped for a link meanwhile is not entered.
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // A folder that cannot be opened is passed over and the walk goes on with the rest.
        if (fd < 0)
            continue;
        DIR* dir = ::fdopendir(fd);
        // A successful fdopendir takes over the descriptor and closedir closes it later; only on
        // failure must it be closed here.
        if (!dir) {
            ::close(fd);
            continue;
        }
        while (const dirent* entry = ::readdir(dir)) {
            if (cancelled.load(std::memory_order_relaxed))
                break;
            // The count runs across all folders and includes hidden names, "." and "..". The clock
            // is read only at entries 256, 512 and so on, so a slow file system can run somewhat
            // past the deadline. Ending this way still ranks the hits found so far, unlike
            // cancelling.
            if (++entries > limits.entryLimit || (entries % 256 == 0 && std::chrono::steady_clock::now() > deadline)) {
                ended = true;
                break;
            }
            const char* name = entry->d_name;
            // Hidden items are dropped anyway; their folders are not even walked.
            if (name[0] == '.')
                continue;
            struct stat status {};
            // Looked up relative to the open folder, and a link is reported as itself. It
            // therefore counts neither as a folder to enter nor as a regular file.
            if (::fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            const QString fileName = QFile::decodeName(name);
            const QString path = folder + QLatin1Char('/') + fileName;
            if (S_ISDIR(status.st_mode) && fileName != QLatin1String("node_modules"))
                folders.append(path);
            const qint64 lastUsed = std::max<qint64>(status.st_atim.tv_sec, status.st_mtim.tv_sec);
            // With a text, folders and links can match by name too; with an empty text only
            // regular files used since the cutoff do.
            const bool matches = wanted.isEmpty() ? (S_ISREG(status.st_mode) && lastUsed > recentSince)
                                                  : folded(fileName).contains(wanted);
            if (matches)
                hits.append({path, lastUsed});
        }
        ::closedir(dir);
        // Checked again after closedir, so cancelling leaves no directory open and skips the
        // ranking.
        if (cancelled.load(std::memory_order_relaxed))
            return {};
    }
    return rank(std::move(hits), wanted, root, limit, limits);
}

QList<LauncherResult> LauncherFileFinder::rank(QList<Hit> hits, const QString& wanted, const QString& root, int limit,
                                               const Limits& limits) {
    const qint64 recentSince = QDateTime::currentSecsSinceEpoch() - recentSeconds;
    if (wanted.isEmpty() && !limits.recentlyUsed.isEmpty()) {
        // Reading a file often leaves its own times alone (relatime, noatime): the desktop's list says
        // when it was opened. Only files of the home folder that are there now, seen as the walk sees them.
        QHash<QString, qsizetype> found;
        // Maps each path to its index in `hits`. The indexes hold while hits are only appended, so
        // the sort has to come after the merge.
        for (qsizetype i = 0; i < hits.size(); ++i)
            found.insert(hits[i].path, i);
        for (const auto& [path, usedAt] : recentlyUsedFiles(limits.recentlyUsed)) {
            // The slash after the root keeps a sibling out: with root "/home/a", the path
            // "/home/ab/x" does not pass.
            if (usedAt <= recentSince || !path.startsWith(root + QLatin1Char('/')) || dropped(path))
                continue;
            if (const auto at = found.constFind(path); at != found.cend()) {
                hits[*at].lastUsed = std::max(hits[*at].lastUsed, usedAt);
                continue;
            }
            struct stat status {};
            if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
                continue;
            // Records the index the next append will fill: with three hits the new one gets index
            // 3. A path listed twice then updates that hit and gives no second row.
            found.insert(path, hits.size());
            hits.append({path, std::max<qint64>({usedAt, status.st_atim.tv_sec, status.st_mtim.tv_sec})});
        }
    }

    // Stable, so hits with equal times keep the order in which they were found.
    std::ranges::stable_sort(hits, [](const Hit& a, const Hit& b) { return a.lastUsed > b.lastUsed; });
    QList<LauncherResult> rows;
    // Dropped paths use up the examined count: if 180 of the first 200 are dropped, at most 20
    // rows come back, even when `limit` is higher.
    for (qsizetype i = 0; i < hits.size() && i < examinedLimit && rows.size() < limit; ++i) {
        if (!dropped(hits[i].path))
            rows.append(fileRow(hits[i].path, root));
    }
    return rows;
}

QList<std::pair<QString, qint64>> LauncherFileFinder::recentlyUsedFiles(const QString& path) {
    const auto bytes = RegularFileReader::read(path, recentlyUsedBytes);
    if (!bytes)
        return {};
    QList<std::pair<QString, qint64>> files;
    QXmlStreamReader xml(*bytes);
    // A list that defines its own entities is not the desktop's: nothing of it is expanded.
    xml.setEntityExpansionLimit(0);
    // A parse error ends the loop, and files read before it are still returned.
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("bookmark"))
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        const QUrl url(attributes.value(QLatin1String("href")).toString(), QUrl::StrictMode);
        // An address with a host name may point to another machine, so it is not taken as a local
        // path.
        if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty())
            continue;
        // The latest of the three times wins. Missing or unreadable ones leave it at 0, and an
        // entry with no usable time is left out below.
        qint64 usedAt = 0;
        for (const char* name : {"added", "modified", "visited"}) {
            const QDateTime at = QDateTime::fromString(attributes.value(QLatin1String(name)).toString(), Qt::ISODateWithMs);
            if (at.isValid())
                usedAt = std::max(usedAt, at.toSecsSinceEpoch());
        }
        // Decoded and cleaned so that it equals the walk's spelling of the same path, which is how
        // ranking finds duplicates.
        const QString local = QDir::cleanPath(url.toLocalFile());
        if (usedAt > 0 && !local.isEmpty())
            files.append({local, usedAt});
    }
    return files;
}

LauncherResult LauncherFileFinder::fileRow(const QString& path, const QString& home) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // For "/x" the slash is at 0 and the folder is "/". With home "/home/a", "/home/a/docs/x"
    // shows "~/docs" and "/home/a/x" shows "~"; `home` must have no trailing slash for this.
    QString folder = slash > 0 ? path.left(slash) : QStringLiteral("/");
    if (folder == home)
        folder = QStringLiteral("~");
    else if (folder.startsWith(home + QLatin1Char('/')))
        folder = QStringLiteral("~") + folder.mid(home.size());
    const QUrl url = QUrl::fromLocalFile(path);
    LauncherResult row;
    row.id = QStringLiteral("file.") + path;
    row.title = path.mid(slash + 1);
    row.subtitle = folder;
    row.section = LauncherSection::files;
    row.icon = {LauncherResult::Icon::Kind::file, path};
    row.actions = {LauncherAction{LauncherAction::Open{url}}, LauncherAction{LauncherAction::Reveal{url}},
                   LauncherAction{LauncherAction::Copy{path}}};
    row.kind = QStringLiteral("File");
    row.category = LauncherCategory::files;
    return row;
}

} // namespace talvorn
