/*
 * Totals the tokens agents logged in their ".jsonl" session files, keeping one state per file so
 * that later scans read just the bytes added since. A scan loads the saved summary once, brings
 * the states up to date from watched changes or from a full walk, drops files that are gone or too
 * old, reads again those that lost their place, saves, and adds everything up. New lines travel
 * from refreshFile through readNewLines to parseLine. m_files and m_replyOwners must change
 * together: the latter says which file counts a reply that several logs contain. One mutex, held
 * for a whole scan, guards all of it.
 */
#include "TALVORN/automation/aiscanner/AIUsageScanner.h"

#include "platform/files/FileDescriptor.h"
#include "platform/files/PrivateFolder.h"

#include "platform/paths/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

namespace {

// Seconds, like saveEvery below: both are compared with secsTo().
constexpr qint64 walkEvery = 900;
constexpr qint64 saveEvery = 600;
// Bytes read in one scan, above which the freed heap is handed back to the system.
constexpr qint64 trimAbove = 64LL * 1024 * 1024;
// A line longer than this is consumed without being decoded: no reply with usage comes near it.
constexpr qsizetype longestLine = 64LL * 1024 * 1024;
// Size of one read, not a limit on lines: a line that crosses chunks is pieced together in
// readNewLines.
constexpr qint64 chunkBytes = 1024 * 1024;
// Counted from the folder a walk starts at, which is depth 0. Folders at depth 32 still have their
// logs read, but nothing below them is opened.
constexpr int deepestFolder = 32;
// A larger summary is not loaded, and the logs are then read from their beginnings.
constexpr qint64 largestSummary = 512LL * 1024 * 1024;

using Descriptor = platform::FileDescriptor;

// Cuts to whole milliseconds: 5 s and 1,999,999 ns give 5001 ms. Stored and fresh times both pass
// through here, so comparing them for equality in refreshFile works.
QDateTime fromStat(const struct timespec& time) {
    return QDateTime::fromMSecsSinceEpoch(qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000, QTimeZone::utc());
}

// Opens `relative` below the resolved folder `real` one piece at a time, refusing any link on the way.
int openBeneath(const QString& real, const QString& relative, int lastFlags) {
    // The root may be opened without O_NOFOLLOW because it is already resolved; the pieces below
    // it may not. The caller owns the descriptor returned, and -1 stands for any failure.
    int at = ::open(QFile::encodeName(real).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (at < 0)
        return -1;
    const QStringList pieces = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // An empty `relative` means the root itself, which can be handed out as a folder but not as a
    // file.
    if (pieces.isEmpty()) {
        if (lastFlags & O_DIRECTORY)
            return at;
        ::close(at);
        return -1;
    }
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const bool last = i + 1 == pieces.size();
        const int flags = last ? (lastFlags | O_NOFOLLOW | O_CLOEXEC) : (O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Resolved against the folder already held open, so renaming a parent meanwhile cannot
        // divert the path. The parent is closed as soon as the next piece is open.
        const int next = ::openat(at, QFile::encodeName(pieces[i]).constData(), flags);
        ::close(at);
        if (next < 0 || last)
            return next;
        at = next;
    }
    return -1;
}

// Device and inode together tell whether a path still leads to the same file, which name and size
// cannot.
std::pair<qint64, qint64> identityOf(const struct stat& info) {
    return {qint64(info.st_dev), qint64(info.st_ino)};
}

// `path` must be `real` or lie below it; this is not checked. With real "/r/p", "/r/p/a/b" gives
// "a/b" and "/r/p" gives an empty string.
QString relativeBelow(const QString& path, const QString& real) {
    if (path == real)
        return {};
    return path.mid(real.size() + 1);
}

// No date is never later, so the first activity found in makeUsage is taken.
bool laterThan(const std::optional<QDateTime>& a, const QDateTime& b) {
    return a && *a > b;
}

} // namespace

// Marks a state whose file has not been read. Together with offset 0 it is what the last loop of
// scan() looks for.
QDateTime AIScanFileState::distantPast() {
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
}

// Offset and counts start over, so putting this in place of a state means its file is read again
// from the first byte.
AIScanFileState AIScanFileState::fresh(const QString& path, AIProvider provider) {
    AIScanFileState state;
    state.path = path;
    state.provider = provider;
    return state;
}

// Gives one log one key, whichever spelling of the root it was reported under. With path "/h/logs"
// linked to real "/d/logs", both "/h/logs/a//b.jsonl" and "/d/logs/a/b.jsonl" become
// "/d/logs/a/b.jsonl". The root itself, paths outside it and paths with a hidden piece give
// nothing; the walk skips hidden names too.
std::optional<QString> canonicalLogPath(const QString& path, const AIScanLogRoot& root) {
    QString relative;
    if (path.startsWith(root.real + QLatin1Char('/')))
        relative = path.mid(root.real.size() + 1);
    else if (path.startsWith(root.path + QLatin1Char('/')))
        relative = path.mid(root.path.size() + 1);
    else
        return std::nullopt;
    const QStringList pieces = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    for (const QString& piece : pieces) {
        if (piece.startsWith(QLatin1Char('.')))
            return std::nullopt;
    }
    return root.real + QLatin1Char('/') + pieces.join(QLatin1Char('/'));
}

// ---- The scanner ------------------------------------------------------------------------------

AIUsageScanner::AIUsageScanner(QString home, QString summaryPath, std::shared_ptr<AIUsageLogChangeSource> changes,
                               QTimeZone zone)
    : m_home(std::move(home)), m_summaryPath(std::move(summaryPath)), m_zone(std::move(zone)),
      m_changes(std::move(changes)) {}

QString AIUsageScanner::defaultSummaryPath() {
    return platform::Paths::fromEnvironment().applicationSupport + QStringLiteral("/AIUsage/LogSummary.cbor");
}

// Waits for a running scan to finish, then returns a copy; files() does the same.
AIUsageScanner::Work AIUsageScanner::lastWork() const {
    std::lock_guard lock(m_mutex);
    return m_work;
}

QHash<QString, AIScanFileState> AIUsageScanner::files() const {
    std::lock_guard lock(m_mutex);
    return m_files;
}

QList<AIScanLogRoot> AIUsageScanner::logRoots() const {
    // Claude Code keeps its projects under ~/.claude, or under ~/.config/claude where it was set up
    // to follow the XDG layout; both are read, the older place first.
    static const std::pair<AIProvider, const char*> folders[] = {
        {AIProvider::claude, ".claude/projects"},
        {AIProvider::claude, ".config/claude/projects"},
        {AIProvider::codex, ".codex/sessions"},
        {AIProvider::codex, ".codex/archived_sessions"},
    };
    QList<AIScanLogRoot> roots;
    for (const auto& [provider, folder] : folders) {
        const QString path = m_home + QLatin1Char('/') + QLatin1String(folder);
        // Empty when the folder does not exist. Roots are worked out anew on each call, so a
        // folder made later is noticed by the next scan.
        const QString real = QFileInfo(path).canonicalFilePath();
        if (real.isEmpty() || !QFileInfo(real).isDir())
            continue;
        const AIScanLogRoot root{provider, path, real};
        // A folder linked to another root is read once, under the first.
        if (std::any_of(roots.cbegin(), roots.cend(), [&](const AIScanLogRoot& r) { return r.real == real; }))
            continue;
        roots.append(root);
    }
    return roots;
}

std::optional<AIScanLogRoot> AIUsageScanner::rootOf(const QString& key, const QList<AIScanLogRoot>& roots) const {
    for (const auto& root : roots) {
        if (key.startsWith(root.real + QLatin1Char('/')))
            return root;
    }
    return std::nullopt;
}

void AIUsageScanner::stopWatching() {
    std::lock_guard lock(m_mutex);
    if (m_changes)
        m_changes->stop();
    // Forgetting the roots makes the next scan set up the watch again and walk, since changes in
    // between went unseen.
    m_watched.reset();
    m_watching = false;
}

AIScannedUsage AIUsageScanner::scan(const QDateTime& now) {
    std::lock_guard lock(m_mutex);
    m_work = {};
    if (!m_summaryLoaded)
        loadSummary(now);
    const QDateTime since = aiscan::windowStart(now, m_zone);
    QSet<QString> removed;
    const QList<AIScanLogRoot> roots = logRoots();
    // No value means a full walk is due; an empty pair means nothing changed and no folder is
    // read.
    if (auto changes = pendingChanges(now)) {
        // Files come before folders: a folder walked afterwards has the last word on which files
        // below it still exist.
        for (const Change& file : changes->first)
            refreshChangedFile(file.path, file.root, since, removed);
        for (const Change& folder : changes->second)
            walkFolder(folder.path, folder.root, since, removed);
    } else {
        QSet<QString> visited;
        for (const AIScanLogRoot& root : roots)
            walk(root, root.real, since, visited);
        // Unvisited files are gone, hidden from the walk or older than the window. None of them
        // counts any more.
        for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
            if (!visited.contains(it.key()))
                removed.insert(it.key());
        }
        m_walkedAt = now;
        m_work.walked = true;
    }
    // Must come before the states are erased and before the loop below: it resets the files that
    // left a reply to a removed one, and that loop reads them again.
    for (const QString& path : std::as_const(removed))
        releaseOwnership(path);
    if (!removed.isEmpty()) {
        for (const QString& path : std::as_const(removed))
            m_files.remove(path);
        m_summaryChanged = true;
    }
    // A copy of the keys, because the loop writes to m_files.
    const QStringList keys = m_files.keys();
    for (const QString& key : keys) {
        AIScanFileState state = m_files.value(key);
        // Passes over all but fresh states, which at this point are those releaseOwnership reset
        // and no walk has read since.
        if (state.modified != AIScanFileState::distantPast() || state.offset != 0)
            continue;
        const auto root = rootOf(key, roots);
        QDateTime modified;
        if (root)
            readNewLines(key, *root, state, since, &modified);
        // A file that could not be opened is stamped with `now`, so it no longer looks unread and
        // is not tried here on each scan.
        state.modified = modified.isValid() ? modified : now;
        m_files.insert(key, state);
        m_summaryChanged = true;
    }
    saveSummary(now, since);
    m_work.bytesRead = m_readBytes;
    if (m_readBytes > trimAbove)
        malloc_trim(0);
    m_readBytes = 0;
    return makeUsage(since);
}

// Returns changed files and folders to look at, or nothing when the caller must walk. A walk
// follows when there is no source, the watch is new or not running, events were lost, or the last
// walk is too old.
std::optional<std::pair<QList<AIUsageScanner::Change>, QList<AIUsageScanner::Change>>>
AIUsageScanner::pendingChanges(const QDateTime& now) {
    if (!m_changes)
        return std::nullopt;
    const QList<AIScanLogRoot> roots = logRoots();
    QStringList reals;
    for (const auto& root : roots)
        reals.append(root.real);
    if (m_watched && *m_watched == roots) {
        // The watch could not be started for these roots. It is not tried again until the roots
        // change or stopWatching() forgets them; meanwhile each scan walks.
        if (!m_watching)
            return std::nullopt;
        const AIUsageLogChanges changes = m_changes->takeChanges();
        if (changes.needsWalk) {
            // Watching again before the caller walks means a change made during the walk is
            // gathered for the next scan.
            m_watching = m_changes->watch(reals);
            return std::nullopt;
        }
        // Walked at 12:00:00, a scan at 12:14:59 uses the changes and one at 12:15:00 walks. A
        // clock set back also forces a walk, as the age then says nothing. The changes just taken
        // can be dropped here, because the walk starts after them.
        if (!m_walkedAt || m_walkedAt->secsTo(now) >= walkEvery || now < *m_walkedAt)
            return std::nullopt;
        // Turns reported paths into keys with their root and drops those outside the roots.
        // Sorting fixes the order, which decides which of two copies of a reply is met first.
        auto place = [&](const QSet<QString>& paths) {
            QStringList sorted(paths.cbegin(), paths.cend());
            sorted.sort();
            QList<Change> list;
            for (const QString& path : sorted) {
                for (const auto& root : roots) {
                    if (auto key = canonicalLogPath(path, root)) {
                        list.append({*key, root});
                        break;
                    }
                }
            }
            return list;
        };
        return std::pair{place(changes.files), place(changes.folders)};
    }
    // First scan, or the roots differ from those watched. The watch starts before the walk, so
    // nothing falls between the two.
    m_changes->stop();
    m_watched = roots;
    m_watching = m_changes->watch(reals);
    return std::nullopt;
}

// Goes through the tree with a stack instead of recursion. `visited` receives the logs inside the
// window; when `folder` cannot be opened it stays empty, and the callers take everything below as
// gone.
void AIUsageScanner::walk(const AIScanLogRoot& root, const QString& folder, const QDateTime& since,
                          QSet<QString>& visited) {
    struct Frame {
        int fd;
        QString path;
        int depth;
    };
    const int top = openBeneath(root.real, relativeBelow(folder, root.real), O_RDONLY | O_DIRECTORY);
    if (top < 0)
        return;
    QList<Frame> pending{{top, folder, 0}};
    while (!pending.isEmpty()) {
        const Frame frame = pending.takeLast();
        // On success the stream owns the descriptor and closedir() closes it; on failure it is
        // still ours to close.
        DIR* dir = fdopendir(frame.fd);
        if (!dir) {
            ::close(frame.fd);
            continue;
        }
        QList<std::pair<QString, struct stat>> logs;
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue; // hidden, and "." and ".."
            const QString name = QFile::decodeName(entry->d_name);
            struct stat info{};
            // Looks at the entry itself, so a link is neither folder nor regular file and is
            // passed over.
            if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            const QString path = frame.path + QLatin1Char('/') + name;
            if (S_ISDIR(info.st_mode)) {
                if (frame.depth >= deepestFolder)
                    continue;
                // O_NOFOLLOW again, in case the folder was swapped for a link since the stat.
                const int child = ::openat(dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child >= 0)
                    pending.append({child, path, frame.depth + 1});
            } else if (S_ISREG(info.st_mode) && name.endsWith(QLatin1String(".jsonl"))) {
                logs.append({path, info});
            }
        }
        closedir(dir);
        // Files of one folder in name order, so which of two copies of a reply counts does not hang
        // on the file system's order.
        std::sort(logs.begin(), logs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [path, info] : logs) {
            const QDateTime modified = fromStat(info.st_mtim);
            // Left out of `visited` on purpose: that is how a log that has aged out of the window
            // gets removed.
            if (modified < since)
                continue;
            const QString key = canonicalLogPath(path, root).value_or(path);
            visited.insert(key);
            refreshFile(key, root, info, since);
        }
    }
}

void AIUsageScanner::walkFolder(const QString& folder, const AIScanLogRoot& root, const QDateTime& since,
                                QSet<QString>& removed) {
    QSet<QString> visited;
    walk(root, folder, since, visited);
    // The closing slash keeps "/r/a" from claiming "/r/ab/x.jsonl".
    const QString prefix = folder + QLatin1Char('/');
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
        if (it.key().startsWith(prefix) && !visited.contains(it.key()))
            removed.insert(it.key());
    }
    // A file just seen may have been marked by an earlier change, for instance when it was moved
    // away and back.
    for (const QString& key : std::as_const(visited))
        removed.remove(key);
}

void AIUsageScanner::refreshChangedFile(const QString& path, const AIScanLogRoot& root, const QDateTime& since,
                                        QSet<QString>& removed) {
    // O_PATH is enough for fstat and does not open the file for reading. With O_NOFOLLOW it yields
    // a link itself, which the S_ISREG test then turns down.
    Descriptor fd(openBeneath(root.real, relativeBelow(path, root.real), O_PATH));
    struct stat info{};
    if (fd.get() < 0 || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || fromStat(info.st_mtim) < since) {
        if (m_files.contains(path))
            removed.insert(path);
        return;
    }
    removed.remove(path);
    refreshFile(path, root, info, since);
}

// Decides from size, identity and time what to read. With offset 900, size 1000 reads the last 100
// bytes, while size 800 starts over from 0. Same size and same time return early; a new time alone
// just updates the state.
void AIUsageScanner::refreshFile(const QString& key, const AIScanLogRoot& root, const struct stat& info,
                                 const QDateTime& since) {
    const qint64 size = qint64(info.st_size);
    const QDateTime modified = fromStat(info.st_mtim);
    AIScanFileState state = m_files.value(key, AIScanFileState::fresh(key, root.provider));
    const bool replaced = state.identity && *state.identity != identityOf(info);
    bool read = false;
    if (quint64(size) < state.offset || replaced) {
        // The new content may lack replies the old one had, so files that left theirs to this one
        // must be read again.
        releaseOwnership(key);
        state = AIScanFileState::fresh(key, root.provider);
        read = true;
    } else if (state.offset < quint64(size)) {
        read = true;
    }
    if (!read && state.modified == modified)
        return;
    readNewLines(key, root, state, since, nullptr);
    // The time from before the read: if the log grew meanwhile, the next look finds a different
    // one.
    state.modified = modified;
    m_files.insert(key, state);
    m_summaryChanged = true;
}

// Reads from state.offset to the length found on opening and advances the offset past complete
// lines only, so a half-written last line is read again once it is finished. False means the file
// could not be opened as a regular file and the state is untouched.
bool AIUsageScanner::readNewLines(const QString& key, const AIScanLogRoot& root, AIScanFileState& state,
                                  const QDateTime& since, QDateTime* modified) {
    // Read, never mapped: an agent truncating its log under a mapping would kill this process.
    Descriptor fd(openBeneath(root.real, relativeBelow(key, root.real), O_RDONLY | O_NONBLOCK));
    struct stat info{};
    if (fd.get() < 0 || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    ++m_work.filesOpened;
    state.identity = identityOf(info);
    if (modified)
        *modified = fromStat(info.st_mtim);
    const qint64 length = qint64(info.st_size);
    qint64 position = qint64(state.offset);
    if (position >= length)
        return true;
    m_readBytes += length - position;
    QByteArray chunk(qsizetype(std::min(chunkBytes, length - position)), Qt::Uninitialized);
    QByteArray line;
    bool tooLong = false;
    qint64 at = position;
    while (at < length) {
        // Never reads beyond `length`; bytes appended since the fstat are left to the next scan.
        const ssize_t got = ::pread(fd.get(), chunk.data(), size_t(std::min<qint64>(chunk.size(), length - at)), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break; // shrank while read: what is complete so far counts
        qsizetype from = 0;
        while (from < got) {
            const char* start = chunk.constData() + from;
            const void* feed = memchr(start, '\n', size_t(got - from));
            const qsizetype piece = feed ? qsizetype(static_cast<const char*>(feed) - start) : qsizetype(got - from);
            if (!tooLong) {
                if (line.size() + piece > longestLine) {
                    // Frees what was gathered and goes on looking for the newline, so the rest of
                    // the line costs no memory.
                    tooLong = true;
                    line.clear();
                    line.squeeze();
                } else {
                    line.append(start, piece);
                }
            }
            // The start of an unfinished line stays in `line`, and the next chunk continues it.
            if (!feed)
                break;
            if (!tooLong && !line.isEmpty() && aiscan::worthDecoding(state.provider, line))
                parseLine(line, state, since);
            line.clear();
            tooLong = false;
            from += piece + 1;
            // Moves on even for lines that were skipped, so they are not read twice. In a chunk at
            // 1048576 with a newline at index 99, `from` becomes 100 and the offset 1048676.
            state.offset = quint64(at + from);
        }
        at += got;
    }
    return true;
}

void AIUsageScanner::parseLine(const QByteArray& line, AIScanFileState& state, const QDateTime& since) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    const QJsonObject object = document.object();
    if (state.provider == AIProvider::codex) {
        aiscan::readCodexRecord(object, state, since, m_zone);
        return;
    }
    // The first file to show a reply owns it and counts it. A copy in another file is skipped, but
    // that file notes the owner in deferredTo so it can take over if the owner goes. Lines of the
    // owning file pass, as do records without a key.
    if (const auto key = aiscan::replyKey(object)) {
        const qint64 hash = aiscan::fnv1aHash(*key);
        const auto owner = m_replyOwners.constFind(hash);
        if (owner != m_replyOwners.cend() && *owner != state.path) {
            state.deferredTo.insert(*owner);
            return;
        }
        m_replyOwners.insert(hash, state.path);
    }
    aiscan::readClaudeRecord(object, state, since, m_zone);
}

// Gives up the replies `path` owned and resets the files that deferred to it. If A owned a reply
// also found in B, B becomes fresh, is read again and now owns it. B's other replies stay its own
// in m_replyOwners, so they are counted again on that read.
void AIUsageScanner::releaseOwnership(const QString& path) {
    bool owned = false;
    for (auto it = m_replyOwners.begin(); it != m_replyOwners.end();) {
        if (*it == path) {
            owned = true;
            it = m_replyOwners.erase(it);
        } else {
            ++it;
        }
    }
    if (!owned)
        return;
    for (auto it = m_files.begin(); it != m_files.end(); ++it) {
        if (it.key() != path && it->deferredTo.contains(path))
            *it = AIScanFileState::fresh(it.key(), it->provider);
    }
}

void AIUsageScanner::loadSummary(const QDateTime& now) {
    // Set before anything can fail, so a missing or unreadable summary is tried once and the scan
    // goes on with no states.
    m_summaryLoaded = true;
    if (m_summaryPath.isEmpty())
        return;
    QFile file(m_summaryPath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > largestSummary)
        return;
    const auto files = aiscan::decodeSummary(file.readAll(), m_home);
    if (!files)
        return;
    m_files = *files;
    // Owners are rebuilt from the hashes in each state; without them, a copy read later would be
    // counted a second time.
    for (const auto& state : std::as_const(m_files)) {
        for (const qint64 hash : state.seen)
            m_replyOwners.insert(hash, state.path);
    }
    // Counts as saved, so the first save comes saveEvery seconds after loading at the earliest.
    // Without a loaded summary the first change is saved at once.
    m_summarySavedAt = now;
}

void AIUsageScanner::saveSummary(const QDateTime& now, const QDateTime& since) {
    if (m_summaryPath.isEmpty() || !m_summaryChanged)
        return;
    // Too soon: the changed flag stays set and a later scan saves. A clock set back does not hold
    // up saving.
    if (m_summarySavedAt && m_summarySavedAt->secsTo(now) < saveEvery && now >= *m_summarySavedAt)
        return;
    for (auto& state : m_files) {
        // The map is sorted by hour, so the loop can stop at the first one inside the window.
        while (!state.hours.isEmpty() && state.hours.firstKey() < since)
            state.hours.erase(state.hours.begin());
    }
    const QByteArray bytes = aiscan::encodeSummary(m_home, m_files);
    // What the user's agents cost and in which projects: the folder is theirs alone from the moment
    // it is made.
    if (!platform::PrivateFolder::make(QFileInfo(m_summaryPath).absolutePath()))
        return;
    // Writes beside the target and replaces it on commit(), so an interrupted save leaves the
    // earlier summary whole. On failure the flag stays set and the next scan tries again.
    QSaveFile file(m_summaryPath);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // Before the write, so the content is never there under wider permissions.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size() || !file.commit())
        return;
    m_summaryChanged = false;
    m_summarySavedAt = now;
    m_work.saved = true;
}

AIScannedUsage AIUsageScanner::makeUsage(const QDateTime& since) const {
    AIScannedUsage usage;
    QMap<AIProvider, QHash<QString, AIUsageLane>> lanes;
    // Both providers get an entry, even with no files.
    for (const AIProvider provider : {AIProvider::claude, AIProvider::codex}) {
        AIProviderUsage entry;
        entry.provider = provider;
        usage.insert(provider, entry);
    }
    for (const auto& state : m_files) {
        AIProviderUsage& entry = usage[state.provider];
        // The bound is needed because old hours are trimmed from the states only when a summary is
        // saved.
        for (auto hour = state.hours.lowerBound(since); hour != state.hours.cend(); ++hour) {
            auto& models = entry.hours[hour.key()];
            for (auto model = hour->cbegin(); model != hour->cend(); ++model) {
                AIHourTokens& into = models[model.key()];
                into.shortContext += model->shortContext;
                into.mediumContext += model->mediumContext;
                into.longContext += model->longContext;
            }
        }
        for (auto project = state.projects.cbegin(); project != state.projects.cend(); ++project)
            entry.projects[project.key()] += *project;
        if (state.lastActivity && !laterThan(entry.lastActivity, *state.lastActivity))
            entry.lastActivity = state.lastActivity;
        ++entry.files;
        for (const auto& lane : state.lanes) {
            auto& kept = lanes[state.provider];
            const auto present = kept.constFind(lane.id);
            // Several logs report the same lane; the latest report wins, and on a tie the one met
            // last.
            if (present == kept.cend() || present->reportedAt <= lane.reportedAt)
                kept.insert(lane.id, lane);
        }
    }
    for (auto it = lanes.cbegin(); it != lanes.cend(); ++it) {
        QList<AIUsageLane> list = it->values();
        // Values of a hash come in no fixed order. The lane with id "codex" goes first, the others
        // by name.
        std::sort(list.begin(), list.end(), [](const AIUsageLane& a, const AIUsageLane& b) {
            const bool aCodex = a.id == QLatin1String("codex");
            const bool bCodex = b.id == QLatin1String("codex");
            if (aCodex != bCodex)
                return aCodex;
            return a.name < b.name;
        });
        usage[it.key()].lanes = list;
    }
    return usage;
}

} // namespace talvorn
