#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>
#include <thread>

namespace talvorn {

// One inotify instance with a watch on every folder below its roots, never following a link and
// never entering a hidden folder, read on its own thread so the kernel's queue cannot overflow while
// nobody asks. A folder made below a root is watched, then listed, so what is made in it meanwhile is
// either listed or reported. Events are gathered and handed over one latency after the first of a
// batch, or at once by `flush`. The log scanner's change source and the agents' log watcher share it.
class FolderTreeWatch {
public:
    struct Event {
        QString path;
        bool isFolder = false;
        // Made, removed or moved (for a folder: its subtree must be walked again).
        bool moved = false;
        friend bool operator==(const Event&, const Event&) = default;
    };
    // `lost`: events were dropped, a watch could not be added or a root went away.
    using Handler = std::function<void(const QList<Event>& events, bool lost)>;

    FolderTreeWatch() = default;
    ~FolderTreeWatch();
    FolderTreeWatch(const FolderTreeWatch&) = delete;
    FolderTreeWatch& operator=(const FolderTreeWatch&) = delete;

    // Stops an earlier watch first. False, with nothing watched, for an empty list or a root that
    // cannot be watched. `handler` runs on the watch's thread, or on the caller's within `flush`,
    // never twice at once, and must not call back into the watch.
    bool start(const QStringList& roots, Handler handler, int latencyMs);
    void stop();
    // Everything the kernel has queued so far is read and handed over before this returns.
    void flush();
    int watchedFolders() const;

private:
    void run(int fd, int wake);
    // Under m_read: reads what the kernel queued into m_batch.
    void readQueued();
    // Under m_read: hands m_batch over.
    void deliver();
    bool addTree(const QString& folder, int depth);

    mutable std::mutex m_read;
    int m_fd = -1;
    int m_wake = -1;
    int m_latencyMs = 0;
    QHash<int, QString> m_folders;
    QSet<int> m_roots;
    Handler m_handler;
    QList<Event> m_batch;
    bool m_lost = false;
    qint64 m_batchSince = -1; // CLOCK_MONOTONIC milliseconds of the batch's first event
    std::thread m_thread;
};

} // namespace talvorn
