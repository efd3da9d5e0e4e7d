#pragma once

#include "TALVORN/output/FolderScanRun.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace talvorn {

namespace platform {
class Trash;
}

// One walk of a folder tree: the allocated bytes below every folder in it.
class FolderSizeScanner final {
public:
    struct Result {
        QHash<QString, qint64> sizes;
        qint64 files = 0;
        bool partial = false;
    };
    static constexpr int progressStride = 4'096;
    // `progress` (files, bytes so far) runs on the caller's thread every 4,096 entries.
    static Result scan(const QString& root, const std::function<void(qint64, qint64)>& progress, std::stop_token stop = {});
};

// The folder explorer: measures a folder once, then lists any folder below it by size from the
// measured totals, and moves items to the Trash, correcting the totals up to the root. Main thread.
class FolderExplorerModel final : public QObject {
    Q_OBJECT
public:
    struct Item {
        QString path;
        QString name;
        qint64 bytes = 0;
        bool isFolder = false;
        friend bool operator==(const Item&, const Item&) = default;
    };

    // `trash` is borrowed and outlives the model; null: nothing can be moved.
    explicit FolderExplorerModel(platform::Trash* trash, QObject* parent = nullptr);
    ~FolderExplorerModel() override;

    const std::optional<QString>& root() const { return m_root; }
    const std::optional<QString>& current() const { return m_current; }
    const QList<Item>& items() const { return m_items; }
    bool scanning() const { return m_scan.isRunning(); }
    qint64 files() const { return m_files; }
    qint64 measured() const { return m_measured; }
    bool partial() const { return m_partial; }
    const std::optional<QString>& message() const { return m_message; }

    // Whether `path` is `root` or lies below it; every absolute path lies below "/".
    static bool isInside(const QString& path, const QString& root);

    void open(const QString& path);
    void enter(const Item& item);
    void refresh();
    void goUp();
    void rescan();
    void close();
    void trash(const Item& item);
    qint64 currentBytes() const;
    QStringList trail() const;

Q_SIGNALS:
    void changed();

private:
    platform::Trash* m_trash;
    std::optional<QString> m_root;
    std::optional<QString> m_current;
    QList<Item> m_items;
    qint64 m_files = 0;
    qint64 m_measured = 0;
    bool m_partial = false;
    std::optional<QString> m_message;
    QHash<QString, qint64> m_sizes;
    std::optional<QString> m_returnTo;
    FolderScanRun m_scan;
    QThreadPool m_worker;
};

} // namespace talvorn
