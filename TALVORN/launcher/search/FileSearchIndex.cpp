/*
 * Keeps the names below the home folder in memory, follows changes through inotify and answers
 * searches from that map. start() launches one thread, whose run() walks the tree with addTree(),
 * marks the index live and then passes each named event to changed(). find() reads the map under a
 * shared lock while the index is live and otherwise walks the disk. m_mutex guards the maps, the
 * count and the state that other threads read. giveUp() ends the live state for good, after which
 * searches walk the disk.
 */
#include "TALVORN/launcher/search/FileSearchIndex.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <array>
#include <cstring>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace talvorn {

namespace {

// Closing after a write and attribute changes are watched because they can move the times that
// lastUse() reads. The watch is added by path, so the directory-only and no-follow flags repeat
// the checks made when the folder was opened.
constexpr std::uint32_t watchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB
                                      | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

// This also drops the "." and ".." entries that readdir returns, which would otherwise send the
// walk in circles.
bool skippedName(const QString& name) {
    return name.startsWith(QLatin1Char('.'));
}

qint64 lastUse(const struct stat& status) {
    return std::max<qint64>(status.st_atim.tv_sec, status.st_mtim.tv_sec);
}

// The character after the root must be a slash, so "/home/a/docs" is not under "/home/a/doc".
// Indexing is in range because a longer path is certain once equality has failed.
bool under(const QString& path, const QString& root) {
    return path == root || (path.startsWith(root) && path.at(root.size()) == QLatin1Char('/'));
}

// A walk of a whole home folder should not slow what the user is doing: lowest CPU and idle disk
// priority, for this thread only.
void lowerPriority() {
    // On Linux the nice value belongs to a thread, so the thread's own id is passed here.
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, thread, 19);
    constexpr int ioprioWhoProcess = 1;
    constexpr int ioprioClassIdle = 3;
    ::syscall(SYS_ioprio_set, ioprioWhoProcess, 0, ioprioClassIdle << 13);
}

} // namespace

InotifyFileSearchIndex::InotifyFileSearchIndex(Options options) : m_options(std::move(options)) {
    // Keys are built as folder, slash, name and compared as text, so a trailing or doubled slash
    // in the home path must go first.
    m_options.home = QDir::cleanPath(m_options.home);
}

// The poll in run() has no timeout and does not see the stop token, so the eventfd is written to
// wake it. The thread is joined before the descriptors it uses are closed.
InotifyFileSearchIndex::~InotifyFileSearchIndex() {
    if (m_thread.joinable()) {
        m_thread.request_stop();
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
        m_thread.join();
    }
    if (m_inotify >= 0)
        ::close(m_inotify);
    if (m_wake >= 0)
        ::close(m_wake);
}

void InotifyFileSearchIndex::start() {
    // Later calls do nothing, even when the first one failed.
    std::call_once(m_started, [this] {
        m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        m_inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (m_wake < 0 || m_inotify < 0) {
            giveUp(QStringLiteral("The file index could not watch the home folder for changes (%1), so each search reads the "
                                  "folders instead.")
                       .arg(QString::fromLocal8Bit(::strerror(errno))));
            return;
        }
        m_thread = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
    });
}

bool InotifyFileSearchIndex::isLive() const {
    std::shared_lock lock(m_mutex);
    return m_live;
}

QString InotifyFileSearchIndex::problem() const {
    std::shared_lock lock(m_mutex);
    return m_problem;
}

qsizetype InotifyFileSearchIndex::size() const {
    std::shared_lock lock(m_mutex);
    return m_size;
}

LauncherFileFinder::Limits InotifyFileSearchIndex::walkLimits() const {
    LauncherFileFinder::Limits limits;
    limits.recentlyUsed = m_options.recentlyUsed;
    return limits;
}

QList<LauncherResult> InotifyFileSearchIndex::find(const QString& text, int limit, const std::atomic<bool>& cancelled) {
    const QString wanted = LauncherFileFinder::folded(text);
    const qint64 recentSince = QDateTime::currentSecsSinceEpoch() - LauncherFileFinder::recentSeconds;
    QList<LauncherFileFinder::Hit> hits;
    {
        std::shared_lock lock(m_mutex);
        if (!m_live) {
            // The lock is released before the disk walk, which may be long, so the indexing thread
            // can go on writing.
            lock.unlock();
            return LauncherFileFinder::find(m_options.home, text, limit, cancelled, walkLimits());
        }
        for (auto folder = m_folders.cbegin(); folder != m_folders.cend(); ++folder) {
            if (cancelled.load(std::memory_order_relaxed))
                return {};
            for (auto entry = folder->entries.cbegin(); entry != folder->entries.cend(); ++entry) {
                // An empty query lists recently used regular files only; any other query matches
                // the names of files and folders alike, but not the path above them.
                const bool matches = wanted.isEmpty() ? (entry->regular && entry->lastUsed > recentSince)
                                                      : entry->folded.contains(wanted);
                if (matches)
                    hits.append({folder.key() + QLatin1Char('/') + entry.key(), entry->lastUsed});
            }
        }
    }
    return LauncherFileFinder::rank(std::move(hits), wanted, m_options.home, limit, walkLimits());
}

// Takes m_mutex itself, so the caller must not hold it. Watches still set in the kernel go when
// the destructor closes m_inotify.
void InotifyFileSearchIndex::giveUp(const QString& why) {
    qWarning().noquote() << why;
    std::unique_lock lock(m_mutex);
    m_gaveUp = true;
    m_live = false;
    m_problem = why;
    m_folders.clear();
    m_watched.clear();
    m_size = 0;
}

void InotifyFileSearchIndex::run(std::stop_token stop) {
    lowerPriority();
    struct stat home {};
    if (::stat(QFile::encodeName(m_options.home).constData(), &home) != 0) {
        giveUp(QStringLiteral("The file index could not read the home folder, so each search reads the folders instead."));
        return;
    }
    // The walk stays on the home folder's file system: folders on another device are listed by
    // name but not entered.
    m_device = home.st_dev;
    addTree(m_options.home, stop);
    {
        std::unique_lock lock(m_mutex);
        // addTree() returns nothing, so a walk that gave up or was stopped is recognised here,
        // before the index is called live.
        if (m_gaveUp || stop.stop_requested())
            return;
        m_live = true;
    }

    // Events are read in place through a cast, so the buffer needs the alignment of inotify_event.
    alignas(inotify_event) std::array<char, 64 * 1024> buffer{};
    while (!stop.stop_requested()) {
        std::array<pollfd, 2> waits{pollfd{m_inotify, POLLIN, 0}, pollfd{m_wake, POLLIN, 0}};
        if (::poll(waits.data(), waits.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            giveUp(QStringLiteral("The file index stopped following changes (%1), so each search reads the folders instead.")
                       .arg(QString::fromLocal8Bit(::strerror(errno))));
            return;
        }
        if (waits[1].revents != 0)
            return;
        const ssize_t got = ::read(m_inotify, buffer.data(), buffer.size());
        if (got <= 0)
            continue;
        for (ssize_t at = 0; at < got && !stop.stop_requested();) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            // The position moves on before the event is handled, because several branches below
            // continue. The name's length varies: a 16-byte header with len 16 advances by 32.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // An overflow event belongs to no watch, so it has to be handled before the folder
            // lookup.
            if (event->mask & IN_Q_OVERFLOW) {
                // Changes were lost: only a new walk knows the folders again.
                {
                    std::unique_lock lock(m_mutex);
                    for (auto watch = m_watched.cbegin(); watch != m_watched.cend(); ++watch)
                        ::inotify_rm_watch(m_inotify, watch.key());
                    m_watched.clear();
                    m_folders.clear();
                    m_size = 0;
                }
                addTree(m_options.home, stop);
                continue;
            }
            QString folder;
            {
                // Events still queued for a watch already removed find no folder here and are
                // passed over.
                std::shared_lock lock(m_mutex);
                folder = m_watched.value(event->wd);
            }
            if (folder.isEmpty())
                continue;
            // The kernel has dropped this watch itself. The folder's entries go when its parent
            // reports the deletion.
            if (event->mask & IN_IGNORED) {
                std::unique_lock lock(m_mutex);
                m_watched.remove(event->wd);
                continue;
            }
            // Events about the watched folder itself carry no name; its parent's watch reports
            // them with one.
            if (event->len > 0)
                changed(folder, QFile::decodeName(event->name), event->mask, stop);
        }
        if (m_gaveUp)
            return;
    }
}

void InotifyFileSearchIndex::changed(const QString& folder, const QString& name, std::uint32_t mask,
                                     const std::stop_token& stop) {
    if (skippedName(name))
        return;
    const QString path = folder + QLatin1Char('/') + name;
    struct stat status {};
    // The disk is asked as it is now, so a file created and deleted before its event is read
    // counts as gone.
    const bool gone = (mask & (IN_DELETE | IN_MOVED_FROM)) != 0
                   || ::lstat(QFile::encodeName(path).constData(), &status) != 0;
    if (gone) {
        {
            std::unique_lock lock(m_mutex);
            if (const auto at = m_folders.find(folder); at != m_folders.end() && at->entries.remove(name))
                --m_size;
        }
        // A moved folder keeps its watches in the kernel while the paths stored for them turn
        // stale. Dropping the old subtree here and walking the new place on the arrival event
        // keeps both maps right. For a plain file nothing matches.
        removeTree(path);
        return;
    }
    bool newFolder = false;
    {
        std::unique_lock lock(m_mutex);
        const auto at = m_folders.find(folder);
        if (at == m_folders.end())
            return;
        // Only a name not yet listed raises the count; an attribute change merely replaces the
        // entry.
        if (!at->entries.contains(name))
            ++m_size;
        at->entries.insert(name, {LauncherFileFinder::folded(name), lastUse(status), S_ISREG(status.st_mode)});
        newFolder = S_ISDIR(status.st_mode) && name != QLatin1String("node_modules") && status.st_dev == m_device
                 && !m_folders.contains(path);
    }
    // A folder made or moved in is walked and watched; what it holds may have come with it.
    if (newFolder)
        addTree(path, stop);
}

void InotifyFileSearchIndex::removeTree(const QString& root) {
    std::unique_lock lock(m_mutex);
    for (auto folder = m_folders.begin(); folder != m_folders.end();) {
        if (!under(folder.key(), root)) {
            ++folder;
            continue;
        }
        if (folder->watch >= 0) {
            ::inotify_rm_watch(m_inotify, folder->watch);
            m_watched.remove(folder->watch);
        }
        m_size -= folder->entries.size();
        folder = m_folders.erase(folder);
    }
}

// Walks with a stack of pending paths instead of recursion. A folder that cannot be opened is
// skipped. It runs on the indexing thread, the one that changes m_watched after start(), so
// reading its size needs no lock.
void InotifyFileSearchIndex::addTree(const QString& root, const std::stop_token& stop) {
    QStringList pending{root};
    while (!pending.isEmpty() && !stop.stop_requested()) {
        const QString path = pending.takeLast();
        const QByteArray encoded = QFile::encodeName(path);
        // Opened without following a link, so a folder swapped for a link meanwhile is not entered.
        const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat own {};
        if (::fstat(fd, &own) != 0 || own.st_dev != m_device) {
            ::close(fd);
            continue;
        }
        // From here the directory stream owns fd, so closedir() closes it too; fstatat() may use
        // fd until then.
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            continue;
        }
        // Watched before it is read, so nothing made while it is read is missed.
        bool exhausted = m_options.watchLimit >= 0 && m_watched.size() >= m_options.watchLimit;
        int watch = -1;
        if (!exhausted) {
            watch = ::inotify_add_watch(m_inotify, encoded.constData(), watchedEvents);
            // Only running out of watches ends the index. After another failure watch stays -1,
            // and the folder is still read and listed but its changes are not followed.
            exhausted = watch < 0 && errno == ENOSPC;
        }
        if (exhausted) {
            ::closedir(dir);
            giveUp(QStringLiteral("The home folder has more folders than this system lets a program watch for changes, so "
                                  "the file index is off and each search reads the folders instead. Raising "
                                  "fs.inotify.max_user_watches lets the index follow them."));
            return;
        }
        Folder folder{watch, {}};
        while (const dirent* entry = ::readdir(dir)) {
            const QString name = QFile::decodeName(entry->d_name);
            if (skippedName(name))
                continue;
            struct stat status {};
            if (::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            folder.entries.insert(name, {LauncherFileFinder::folded(name), lastUse(status), S_ISREG(status.st_mode)});
            if (S_ISDIR(status.st_mode) && name != QLatin1String("node_modules"))
                pending.append(path + QLatin1Char('/') + name);
        }
        ::closedir(dir);
        // The folder was read without the lock, so searches wait only while the finished result is
        // stored.
        std::unique_lock lock(m_mutex);
        // A folder that does not fit is left out whole, along with all still pending, and the
        // index goes on with what it has. With a limit of 1000 and 990 names held, a folder of 20
        // ends the walk.
        if (m_size + folder.entries.size() > m_options.entryLimit) {
            if (watch >= 0)
                ::inotify_rm_watch(m_inotify, watch);
            qWarning().noquote() << QStringLiteral("The file index holds its most of %1 names; files past them are not found.")
                                        .arg(m_options.entryLimit);
            return;
        }
        if (watch >= 0) {
            // A folder seen again (a watch answers with the one it gave before) replaces what was known.
            m_watched.insert(watch, path);
        }
        // The old entries are taken off first so that they are not counted twice: with 100 names
        // in all, a folder going from 10 to 12 gives 90, then 102.
        if (const auto known = m_folders.constFind(path); known != m_folders.cend())
            m_size -= known->entries.size();
        m_size += folder.entries.size();
        m_folders.insert(path, std::move(folder));
    }
}

} // namespace talvorn
