#pragma once

// The duplicate scan's walk reads folders ahead of itself, as the disk space scan does: the kernel's
// name lookups and metadata calls of a tree's folders were a fifth of a warm scan, made on one thread
// before any file could be read. Internal to the duplicate finder.
#include "TALVORN/output/FileOps.h"

#include <QByteArray>
#include <QByteArrayView>

#include <condition_variable>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace talvorn::duplicates {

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

struct FolderListing;

// One name a folder's read gave, in the read's order, with its metadata; the name lies in its
// listing's buffer of names, so a read makes no string per entry. Hidden names are never looked at.
struct ListedItem {
    enum class Kind : quint8 { badName, hidden, noStatus, listed };
    Kind kind = Kind::listed;
    quint32 nameAt = 0;
    quint32 nameSize = 0;
    FileStatus status; // when listed
    // A folder on the scanned volume within the depth limit, to be read in its turn.
    std::unique_ptr<FolderListing> child;
};

// A folder read whole: opened from its parent's descriptor and checked to be the folder its parent's
// read saw, then every entry's metadata. Read by a worker ahead of the walk, or by the walk itself
// when it gets there first; the walk takes the items in order, exactly as if it read them then.
struct FolderListing {
    enum class Opened : quint8 { yes, cannotOpen, changed, cannotRead };
    enum class State : quint8 { waiting, reading, ready };
    // Known when the parent is read.
    std::shared_ptr<FolderHandle> parent;
    QByteArray name;
    FileStatus seen;
    qint64 level = 1; // the scanned folder's is 1
    // Known once read.
    Opened opened = Opened::yes;
    std::vector<ListedItem> items;
    std::vector<char> names; // each NUL-terminated
    bool readError = false;
    State state = State::waiting; // guarded by the reading's lock
    std::shared_ptr<FolderHandle> handle;

    QByteArrayView nameOf(const ListedItem& item) const { return QByteArrayView(names.data() + item.nameAt, item.nameSize); }
};

// The folders' readers shared by the walk and its workers: a last-in-first-out list of folders still
// to read, so the workers stay near the walk's own depth-first order, and a bound of entries they may
// read ahead of it. Descriptors cross threads here: the workers share the process's table.
class FolderReading final {
public:
    FolderReading(FileOps& ops, quint64 device, qint64 depthLimit, qint64 budget, std::stop_token stop)
        : m_ops(ops), m_device(device), m_depthLimit(depthLimit), m_budget(budget), m_stop(std::move(stop)) {}
    ~FolderReading() { finish(); }
    FolderReading(const FolderReading&) = delete;
    FolderReading& operator=(const FolderReading&) = delete;

    void start(int workers);
    // Stops the workers and waits for them; what they read stays.
    void finish();
    // The listing ready to walk: read here when no worker has started it, else waited for.
    void need(FolderListing& listing);
    // The walk is done with this many items: the workers may read that many more ahead.
    void walked(qint64 items);

private:
    void work();
    void publish(FolderListing& listing);
    void read(FolderListing& listing);

    FileOps& m_ops;
    const quint64 m_device;
    const qint64 m_depthLimit;
    const qint64 m_budget;
    const std::stop_token m_stop;
    std::mutex m_lock;
    std::condition_variable m_ready; // the walk's
    std::condition_variable m_work;  // the workers'
    std::vector<FolderListing*> m_waiting;
    qint64 m_ahead = 0;
    bool m_finished = false;
    int m_workerCount = 0;
    std::vector<std::jthread> m_workers; // last: joined before the rest goes
};

} // namespace talvorn::duplicates
