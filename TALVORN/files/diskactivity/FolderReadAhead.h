#pragma once

// Folder reads ahead of a depth-first walk, shared by the disk space scan and the duplicate finder:
// the kernel's name lookups and metadata calls of a tree's folders were most of a warm walk, and made
// on one thread before anything else could start. Workers open each folder from its parent's
// descriptor, check it is the folder the parent's read saw, and read every entry; the walk takes a
// folder's items in the read's order, exactly as if it had read the folder when it got there.
#include "TALVORN/output/FileOps.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace talvorn {

// An open folder, closed when the last of its subfolders waiting to be opened from it has been.
struct FolderHandle {
    DIR* stream = nullptr;
    explicit FolderHandle(DIR* s) : stream(s) {}
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    ~FolderHandle() {
        if (stream)
            ::closedir(stream);
    }
    int fd() const { return ::dirfd(stream); }
};

// What a walk's listing of one folder holds besides its items: `Item` is the walk's own record of an
// entry, with a `std::unique_ptr<Listing> child` for a subfolder to be read in its turn.
template <typename Item> struct FolderListingBase {
    enum class Opened : quint8 { yes, cannotOpen, changed, cannotRead };
    enum class State : quint8 { waiting, reading, ready };
    // Known when the parent is read.
    std::shared_ptr<FolderHandle> parent;
    QByteArray name;
    FileStatus seen;
    qint64 level = 1; // the scanned folder's is 1
    // Known once read.
    Opened opened = Opened::yes;
    std::vector<Item> items;
    std::vector<char> names; // each NUL-terminated
    bool readError = false;
    State state = State::waiting; // guarded by the reading's lock
    std::shared_ptr<FolderHandle> handle;

    // Keeps an entry's name in the listing's buffer, so a read makes no string per entry.
    void keepName(Item& item, QByteArrayView name) {
        item.nameAt = quint32(names.size());
        item.nameSize = quint32(name.size());
        names.insert(names.end(), name.begin(), name.end());
        names.push_back('\0');
    }
    QByteArrayView nameOf(const Item& item) const { return QByteArrayView(names.data() + item.nameAt, item.nameSize); }
};

// The readers shared by the walk and its workers: a last-in-first-out list of folders still to read,
// so the workers stay near the walk's own depth-first order, and a bound on how many entries they may
// read ahead of it. `Entry` is called as `entry(listing, handle, name)` for every name a read gives
// but "." and "..", and appends the walk's item for it. Descriptors cross threads here: the workers
// share the process's table.
template <typename Listing, typename Entry> class FolderReadAhead final {
public:
    FolderReadAhead(FileOps& ops, quint64 device, qint64 budget, std::stop_token stop, Entry entry)
        : m_ops(ops), m_device(device), m_budget(budget), m_stop(std::move(stop)), m_entry(std::move(entry)) {}
    ~FolderReadAhead() { finish(); }
    FolderReadAhead(const FolderReadAhead&) = delete;
    FolderReadAhead& operator=(const FolderReadAhead&) = delete;

    void start(int workers) {
        m_workerCount = workers;
        for (int i = 0; i < workers; ++i)
            m_workers.emplace_back([this] { work(); });
    }
    // Stops the workers and waits for them; the listings they read stay.
    void finish() {
        {
            const std::lock_guard lock(m_lock);
            m_finished = true;
        }
        m_work.notify_all();
        m_workers.clear();
    }
    // The listing ready to walk: read here when no worker has started it, else waited for.
    void need(Listing& listing) {
        std::unique_lock lock(m_lock);
        if (listing.state == Listing::State::waiting) {
            listing.state = Listing::State::reading;
            // Usually the last one put there: the walk goes down where the workers would next.
            if (const auto found = std::find(m_waiting.rbegin(), m_waiting.rend(), &listing); found != m_waiting.rend())
                m_waiting.erase(std::next(found).base());
            lock.unlock();
            read(listing);
            lock.lock();
            publish(listing);
            return;
        }
        m_ready.wait(lock, [&] { return listing.state == Listing::State::ready; });
    }
    // The walk is done with this many items: the workers may read that many more ahead.
    void walked(qint64 items) {
        bool freed = false;
        {
            const std::lock_guard lock(m_lock);
            freed = m_ahead >= m_budget && m_ahead - items < m_budget;
            m_ahead -= items;
        }
        // Waking every worker for every folder walked cost more than the reads they then made: only
        // a walk that frees room under the bound has anything new for them.
        if (freed)
            m_work.notify_all();
    }

private:
    void work() {
        std::unique_lock lock(m_lock);
        for (;;) {
            m_work.wait(lock, [&] { return m_finished || (!m_waiting.empty() && m_ahead < m_budget); });
            if (m_finished)
                return;
            Listing& listing = *m_waiting.back();
            m_waiting.pop_back();
            listing.state = Listing::State::reading;
            lock.unlock();
            read(listing);
            lock.lock();
            publish(listing);
        }
    }
    // Under the lock: the listing is ready and its subfolders wait to be read, the first on top.
    void publish(Listing& listing) {
        listing.state = Listing::State::ready;
        m_ahead += qint64(listing.items.size());
        int added = 0;
        for (auto item = listing.items.rbegin(); item != listing.items.rend(); ++item)
            if (item->child) {
                m_waiting.push_back(item->child.get());
                ++added;
            }
        // Only the walk waits for a listing; a worker is woken for each new folder, never all of them.
        m_ready.notify_all();
        for (int i = 0; i < std::min(added, m_workerCount); ++i)
            m_work.notify_one();
    }

    void read(Listing& listing) {
        if (listing.parent) {
            const auto fd = m_ops.openFolder(listing.parent->fd(), listing.name);
            listing.parent.reset();
            if (!fd) {
                listing.opened = Listing::Opened::cannotOpen;
                return;
            }
            const auto opened = m_ops.status(*fd, {});
            const FileStatus& seen = listing.seen;
            if (!opened || opened->device != m_device || opened->inode != seen.inode || opened->birthSeconds != seen.birthSeconds ||
                opened->birthNanoseconds != seen.birthNanoseconds) {
                m_ops.close(*fd);
                listing.opened = Listing::Opened::changed;
                return;
            }
            DIR* stream = ::fdopendir(*fd);
            if (!stream) {
                m_ops.close(*fd);
                listing.opened = Listing::Opened::cannotRead;
                return;
            }
            listing.handle = std::make_shared<FolderHandle>(stream);
        }
        const std::shared_ptr<FolderHandle> handle = std::move(listing.handle);
        for (int count = 0;; ++count) {
            if (count % 256 == 255 && m_stop.stop_requested())
                return; // the walk answers the cancel
            errno = 0;
            const dirent* entry = ::readdir(handle->stream);
            if (!entry) {
                listing.readError = errno != 0;
                return;
            }
            const QByteArrayView name(entry->d_name, qsizetype(std::strlen(entry->d_name)));
            if (name == "." || name == "..")
                continue;
            m_entry(listing, handle, name);
        }
    }

    FileOps& m_ops;
    const quint64 m_device;
    const qint64 m_budget;
    const std::stop_token m_stop;
    const Entry m_entry;
    std::mutex m_lock;
    std::condition_variable m_ready; // the walk's
    std::condition_variable m_work;  // the workers'
    std::vector<Listing*> m_waiting;
    qint64 m_ahead = 0;
    bool m_finished = false;
    int m_workerCount = 0;
    std::vector<std::jthread> m_workers; // last: joined before the rest goes
};

} // namespace talvorn
