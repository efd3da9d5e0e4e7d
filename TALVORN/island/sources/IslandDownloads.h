#pragma once

#include "platform/power/ContinuousClock.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QFileSystemWatcher;

namespace talvorn {

// Downloads in progress in the user's Download folder: items written under a browser's partial name
// (".crdownload", ".download", ".part"), listed with their size and growth, and a file announced once
// its partial name gives way to the final one. The folder is heard through inotify; while downloads
// run it is looked at every second, as a file growing inside tells the folder nothing. Listing and
// sizing run on the thread pool (a partial folder may hold thousands of files); results are applied
// on the main thread, one scan at a time.
class IslandDownloads final : public QObject {
    Q_OBJECT

public:
    struct Item {
        // The final name: the partial name without its ending.
        QString name;
        qint64 bytes = 0;
        // Bytes added since the previous scan; 0 for a new item or one that shrank.
        double speed = 0;
        friend bool operator==(const Item&, const Item&) = default;
    };

    // One look at the folder: every name in it, and the size of each partial one.
    struct Listing {
        QStringList names;
        QHash<QString, qint64> partialSizes;
    };

    static constexpr std::chrono::seconds tick{1};

    IslandDownloads(platform::ContinuousClock& clock, QString folder, QObject* parent = nullptr);
    ~IslandDownloads() override;

    std::function<void(const QList<Item>& items)> onChange;
    // The finished file's path.
    std::function<void(const QString& path)> onFinished;

    void start();
    // Forgets everything, without telling.
    void stop();
    bool isStarted() const { return m_started; }
    const QList<Item>& items() const { return m_items; }
    const QString& folder() const { return m_folder; }
    // Whether the every-second look is running.
    bool isTicking() const { return m_ticker != nullptr; }

    // The final name of a partial one; none when `name` is not partial (".part" alone is not).
    static std::optional<QString> finalName(const QString& name);
    // Lists `folder` (hidden names included, not recursively) and sizes its partial items: a file's
    // size, a folder's total of the files beneath it (links not followed). Any thread.
    static Listing list(const QString& folder);

private:
    void scan();
    void apply(const Listing& listing);
    void armTicker();

    platform::ContinuousClock& m_clock;
    QString m_folder;
    bool m_started = false;
    // Counts starts and stops, so a look that ends after its start was undone is dropped.
    quint64 m_generation = 0;
    bool m_scanning = false;
    bool m_scanAgain = false;
    // The first look after start only learns what is there.
    bool m_baseline = true;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_ticker;
    QList<Item> m_items;
    QHash<QString, qint64> m_known;
    QSet<QString> m_lastNames;
};

} // namespace talvorn
