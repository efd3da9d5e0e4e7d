/*
 * Turns inotify events on whole folder trees into batches for one handler. `start` watches the
 * trees and launches a thread that polls two descriptors, the inotify queue and an eventfd that
 * `stop` uses to end it. Kernel events pass through `readQueued` into the pending batch, and
 * `deliver` hands that over, either from the thread once the latency has passed or from `flush` on
 * the caller's thread. The mutex guards the folder tables and the batch and is held while the
 * handler runs, which is why the handler must not call back.
 */
#include "TALVORN/automation/aiscanner/FolderTreeWatch.h"

#include <QFile>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

namespace {

// The last two are options, not events: together they make adding a watch fail on a link or on
// anything that is no folder.
constexpr uint32_t folderMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE
                                | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW | IN_ONLYDIR;
// Deeper than any agent nests its logs; a deeper tree is walked rather than watched.
constexpr int deepest = 32;
// Far above a real tree of logs, and well inside the kernel's default of watches per user.
constexpr int mostFolders = 20000;
// A batch longer than this is handed over at once, latency or not.
constexpr qsizetype largestBatch = 4096;

bool hidden(const char* name) {
    return name[0] == '.';
}

// Unaffected by changes to the wall clock, and never negative, which leaves -1 free to mean "no
// batch pending".
qint64 monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

FolderTreeWatch::~FolderTreeWatch() {
    stop();
}

int FolderTreeWatch::watchedFolders() const {
    std::lock_guard read(m_read);
    return int(m_folders.size());
}

// False means part of the tree is unwatched, not that nothing was added: watches made so far stay,
// and the callers report the gap as `lost`.
bool FolderTreeWatch::addTree(const QString& folder, int depth) {
    if (depth > deepest || m_folders.size() >= mostFolders)
        return false;
    const QByteArray native = QFile::encodeName(folder);
    // For a folder that is already watched the kernel returns the same descriptor. After a rename
    // inside the tree, adding it again therefore replaces the old path in the table.
    const int wd = inotify_add_watch(m_fd, native.constData(), folderMask);
    if (wd < 0)
        return false;
    m_folders.insert(wd, folder);
    const int dirfd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirfd < 0)
        return errno == ENOENT; // gone already: its removal is reported
    // From here on the stream owns the descriptor and closedir closes it; only a failed fdopendir
    // leaves it to be closed by hand.
    DIR* dir = fdopendir(dirfd);
    if (!dir) {
        ::close(dirfd);
        return false;
    }
    bool complete = true;
    while (dirent* entry = readdir(dir)) {
        if (hidden(entry->d_name))
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        // Some file systems don't report the type, so it is asked for, again without following a
        // link.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info{};
            isFolder = fstatat(dirfd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        }
        if (isFolder && !addTree(folder + QLatin1Char('/') + QFile::decodeName(entry->d_name), depth + 1))
            complete = false;
    }
    closedir(dir);
    return complete;
}

bool FolderTreeWatch::start(const QStringList& roots, Handler handler, int latencyMs) {
    stop();
    if (roots.isEmpty())
        return false;
    std::lock_guard read(m_read);
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Closing the inotify descriptor drops all its watches at once, so they need no removal one by
    // one.
    auto fail = [this] {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_wake >= 0)
            ::close(m_wake);
        m_fd = m_wake = -1;
        m_folders.clear();
        m_roots.clear();
        return false;
    };
    if (m_fd < 0 || m_wake < 0)
        return fail();
    bool complete = true;
    for (const QString& root : roots) {
        const qsizetype before = m_folders.size();
        const bool whole = addTree(root, 0);
        if (m_folders.size() == before)
            return fail(); // the root itself could not be watched
        m_roots.insert(m_folders.key(root));
        complete = complete && whole;
    }
    m_handler = std::move(handler);
    m_latencyMs = std::max(0, latencyMs);
    m_batch.clear();
    // A partly watched tree begins as a loss with its batch already running: the handler hears
    // `lost` after one latency even if nothing ever changes.
    m_lost = !complete;
    m_batchSince = m_lost ? monotonicMs() : -1;
    m_thread = std::thread([this, fd = m_fd, wake = m_wake] { run(fd, wake); });
    return true;
}

// The order matters. The lock is released before the join, because the thread needs it to finish
// its round, and the descriptors are closed only after the join, so the thread never polls a
// closed one. Events not yet handed over are dropped.
void FolderTreeWatch::stop() {
    int wake = -1;
    {
        std::lock_guard read(m_read);
        wake = m_wake;
    }
    if (wake >= 0) {
        const uint64_t one = 1;
        (void)!::write(wake, &one, sizeof one);
    }
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard read(m_read);
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_wake >= 0)
        ::close(m_wake);
    m_fd = m_wake = -1;
    m_folders.clear();
    m_roots.clear();
    m_batch.clear();
    m_lost = false;
    m_batchSince = -1;
    m_handler = {};
}

void FolderTreeWatch::flush() {
    std::lock_guard read(m_read);
    if (m_fd < 0)
        return;
    readQueued();
    deliver();
}

void FolderTreeWatch::run(int fd, int wake) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    for (;;) {
        int timeout = 1000; // bounded, so a lost wake-up only delays the end
        {
            std::lock_guard read(m_read);
            // Waits only for the rest of the latency: a batch begun at 5000 with a latency of 300
            // gives 200 at 5100, and 0 once overdue.
            if (m_batchSince >= 0)
                timeout = int(std::clamp<qint64>(m_batchSince + m_latencyMs - monotonicMs(), 0, 1000));
        }
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR)
            return;
        if (fds[1].revents & POLLIN)
            return;
        std::lock_guard read(m_read);
        if (fds[0].revents & POLLIN)
            readQueued();
        if (m_batchSince >= 0 && (monotonicMs() - m_batchSince >= m_latencyMs || m_batch.size() >= largestBatch))
            deliver();
    }
}

void FolderTreeWatch::deliver() {
    if (m_batchSince < 0)
        return;
    // The batch is emptied before the handler runs, so the next event starts a new one with its
    // own latency.
    const QList<Event> batch = std::exchange(m_batch, {});
    const bool lost = std::exchange(m_lost, false);
    m_batchSince = -1;
    if (m_handler)
        m_handler(batch, lost);
}

void FolderTreeWatch::readQueued() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length <= 0)
            return; // EAGAIN: everything queued has been read
        const qsizetype before = m_batch.size();
        const bool wasLost = m_lost;
        // Records vary in length, a header plus `len` bytes of name. `at` moves on before the
        // record is handled, so each `continue` below lands on the next one.
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event)) + event->len;
            if (at > length)
                break;
            if (event->mask & IN_Q_OVERFLOW) {
                m_lost = true;
                continue;
            }
            // Losing a root counts as a loss; for other folders the parent's watch reports the
            // removal. The table entries go only with IN_IGNORED, the kernel's last word on a
            // descriptor.
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                const auto folder = m_folders.constFind(event->wd);
                if (m_roots.contains(event->wd)) {
                    m_lost = true;
                    if (folder != m_folders.cend() && !(event->mask & IN_IGNORED))
                        m_batch.append({*folder, true, true});
                }
                if (event->mask & IN_IGNORED) {
                    m_folders.remove(event->wd);
                    m_roots.remove(event->wd);
                }
                continue;
            }
            const auto folder = m_folders.constFind(event->wd);
            // Skips descriptors no longer in the table and events about the watched folder itself,
            // which carry no name.
            if (folder == m_folders.cend() || event->len == 0 || event->name[0] == '\0')
                continue;
            const QString path = *folder + QLatin1Char('/') + QFile::decodeName(event->name);
            const bool isFolder = event->mask & IN_ISDIR;
            const bool moved = event->mask & (IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM);
            m_batch.append({path, isFolder, moved});
            if (isFolder && (event->mask & (IN_CREATE | IN_MOVED_TO)) && !hidden(event->name) && !addTree(path, 1))
                m_lost = true;
        }
        // Set by the first event or loss only; later ones don't move it, so a steady stream cannot
        // put off the handover.
        if (m_batchSince < 0 && (m_batch.size() > before || (m_lost && !wasLost)))
            m_batchSince = monotonicMs();
    }
}

} // namespace talvorn
