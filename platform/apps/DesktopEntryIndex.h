#pragma once

#include "platform/apps/DesktopEntryCatalogue.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <condition_variable>
#include <memory>
#include <mutex>

class QFileSystemWatcher;

namespace talvorn::platform {

// The application entries of the XDG applications folders, read once and read again when those
// folders change.
//
// Reading runs on a worker thread of its own; the result is published whole, so catalogue() always
// answers one consistent set. catalogue() may be called from any thread; the object itself lives on
// the thread that made it (normally the main thread), where entriesChanged is emitted.
class DesktopEntryIndex final : public QObject {
    Q_OBJECT
public:
    struct Locations {
        // Applications folders, the one that wins for an id first: $XDG_DATA_HOME/applications, then
        // each of $XDG_DATA_DIRS in order.
        QStringList applicationFolders;
        // Where a program named without a path is looked for ($PATH).
        QStringList executableSearchPath;
        // The LC_MESSAGES locale names are localised for ("de_DE.UTF-8"); empty for none.
        QString locale;

        // The folders, search path and locale of this session's environment.
        static Locations fromEnvironment();
    };

    // When the first reading starts: at once, or at `beginReading` (the application's start leaves it
    // until after its first frame, which names no application).
    enum class Reading { now, later };

    // `settleMilliseconds`: how long a burst of changes in the folders may last before they are read
    // again (package installs touch many files).
    static constexpr int settleMillisecondsByDefault = 500;
    explicit DesktopEntryIndex(Locations locations, int settleMilliseconds = settleMillisecondsByDefault,
                               QObject* parent = nullptr, Reading when = Reading::now);
    ~DesktopEntryIndex() override;

    // Starts the first reading on the worker, unless it has begun; on the index's thread.
    void beginReading();

    // The entries as last read. Until the first reading has finished this waits for it; asked before it
    // has begun, this reads the folders on the calling thread.
    std::shared_ptr<const DesktopEntryCatalogue> catalogue() const;

    // Reads the folders now, on the calling thread, as the index does.
    static DesktopEntryCatalogue read(const Locations& locations);

    // Largest .desktop file read; anything bigger is not a desktop entry one would install.
    static constexpr qint64 maxFileBytes = 1024 * 1024;

signals:
    // A new reading was published after the folders changed.
    void entriesChanged();

private:
    void startReading();
    void published(std::shared_ptr<const DesktopEntryCatalogue> catalogue);
    void folderChanged(const QString& folder);
    void settle();
    QStringList foldersToWatch() const;

    const Locations m_locations;
    QThreadPool m_worker;
    QFileSystemWatcher* m_watcher;
    QTimer m_settle;
    QSet<QString> m_watched;
    bool m_reading = false;
    bool m_readAgain = false;
    bool m_entriesTouched = false;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_firstReading;
    mutable std::shared_ptr<const DesktopEntryCatalogue> m_catalogue;
    // Under m_mutex.
    bool m_readingBegun = false;
};

} // namespace talvorn::platform
