#pragma once

#include "TALVORN/launcher/search/LauncherFileFinder.h"

#include <QHash>
#include <QList>
#include <QString>
#include <atomic>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <thread>

namespace talvorn {

// The launcher's search of the home folder's files by name. `find` blocks briefly and may be called
// from any thread (the launcher calls it on a worker).
class FileSearchIndex {
public:
    virtual ~FileSearchIndex() = default;
    // File rows, most recently used first, at most `limit`, as `LauncherFileFinder::find` gives them.
    virtual QList<LauncherResult> find(const QString& text, int limit, const std::atomic<bool>& cancelled) = 0;
};

// The names of the home folder kept in memory: walked once on a thread of its own at low priority
// (never through a link, never into another filesystem, hidden folders and node_modules skipped),
// then kept live by inotify, so a search reads no folder. Until the walk has ended, and for good when
// the system's limit of inotify watches is reached, each search walks the home folder instead.
class InotifyFileSearchIndex final : public FileSearchIndex {
public:
    struct Options {
        QString home;
        // The desktop's recently used list, merged in for an empty text.
        QString recentlyUsed;
        // The most names kept; past it the walk stops there (a search still sees what it holds).
        qsizetype entryLimit = 2'000'000;
        // The most folders watched before the index gives up as when the system's limit is reached;
        // the system's own limit when negative.
        qsizetype watchLimit = -1;
    };

    explicit InotifyFileSearchIndex(Options options);
    ~InotifyFileSearchIndex() override;
    InotifyFileSearchIndex(const InotifyFileSearchIndex&) = delete;
    InotifyFileSearchIndex& operator=(const InotifyFileSearchIndex&) = delete;

    // Starts the walk; once only.
    void start();
    QList<LauncherResult> find(const QString& text, int limit, const std::atomic<bool>& cancelled) override;

    // The walk has ended and the index answers searches itself.
    bool isLive() const;
    // Why the index cannot answer searches itself, in plain words; empty while it can.
    QString problem() const;
    qsizetype size() const;

private:
    struct Entry {
        QString folded;
        qint64 lastUsed = 0;
        bool regular = false;
    };
    struct Folder {
        int watch = -1;
        QHash<QString, Entry> entries;
    };

    void run(std::stop_token stop);
    void addTree(const QString& root, const std::stop_token& stop);
    void removeTree(const QString& root);
    void changed(const QString& folder, const QString& name, std::uint32_t mask, const std::stop_token& stop);
    void giveUp(const QString& why);
    LauncherFileFinder::Limits walkLimits() const;

    Options m_options;
    int m_inotify = -1;
    int m_wake = -1;
    unsigned long m_device = 0;
    mutable std::shared_mutex m_mutex;
    QHash<QString, Folder> m_folders;
    QHash<int, QString> m_watched;
    qsizetype m_size = 0;
    bool m_live = false;
    bool m_gaveUp = false;
    QString m_problem;
    std::once_flag m_started;
    std::jthread m_thread;
};

} // namespace talvorn
