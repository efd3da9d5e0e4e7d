#pragma once

#include "TALVORN/files/rename/RenamePlanning.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <expected>
#include <optional>
#include <utility>

namespace talvorn::files {

// One file of an applied batch, and how far it got.
struct RenameReceiptItem {
    RenameEntry entry;
    RenameOutcome outcome = RenameOutcome::pending;
    // Why the last operation on this file failed.
    std::optional<QString> message;
    friend bool operator==(const RenameReceiptItem&, const RenameReceiptItem&) = default;
};

// The durable account of the last batch applied: the only thing undo works from.
struct RenameReceipt {
    static constexpr int currentVersion = 1;

    int version = currentVersion;
    QUuid id = QUuid::createUuid();
    // Kept to the millisecond, as the stored form keeps it.
    QDateTime createdAt = QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch());
    // In numbering order.
    QList<RenameReceiptItem> items;
    // A summary of the last operation on the batch.
    std::optional<QString> message;

    // Version 1, 1–200 items with distinct ids, each entry valid, without an issue and with a new name.
    bool isValid() const;
    // Some file is not known to have its original name: pending, renamed or to be checked.
    bool hasOpenItems() const;
    // Some file is not where the last operation meant it to be: not reached, failed or to be checked.
    bool hasUnfinishedItems() const;
    // Some file has its old name back from an undo: an undo began on this batch.
    bool hasRestoredItems() const;
    // Every file renamed and none put back: the only state that reads as a finished rename.
    bool isWholeRename() const { return !hasUnfinishedItems() && !hasRestoredItems(); }
    // What the record says happened: its message, or, for a batch or an undo that was stopped before
    // it could write one (the program was killed), how far it got on disk.
    QString summary() const;
    // How far the batch got: "48 of 119 files renamed, 71 not renamed", and how many are to check.
    QString counts() const;

    QByteArray encoded() const;
    static std::optional<RenameReceipt> decode(const QByteArray& json);
    friend bool operator==(const RenameReceipt&, const RenameReceipt&) = default;
};

// The one record file, with its lock file and the recovery copy a clear leaves beside it. Blocking:
// called on the engine's worker. Writers (apply, undo, clear) hold `lock()`; readers never wait.
class RenameRecordStore final {
public:
    static constexpr qint64 maxBytes = 16 * 1024 * 1024;

    // `path` is the record file; its folder is made, owner only, on the first lock.
    explicit RenameRecordStore(QString path);

    // Held until the descriptor is closed (also when the process ends); another holder, in this
    // process or another, makes it `busy` at once.
    class Lock final {
    public:
        explicit Lock(int fd) : m_fd(fd) {}
        ~Lock();
        Lock(Lock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
        Lock& operator=(Lock&&) = delete;
        Lock(const Lock&) = delete;

    private:
        int m_fd;
    };
    std::expected<Lock, RenameError> lock() const;

    // None without a record file.
    std::expected<std::optional<RenameReceipt>, RenameError> load() const;
    // Written whole, durable before it replaces the old record: a new file (0600) written and synced,
    // renamed over the record, then the folder synced.
    std::expected<void, RenameError> save(const RenameReceipt& receipt) const;
    // The file's bytes as they are, for export: an unreadable record can still be looked at.
    std::expected<QByteArray, RenameError> readData() const;
    // Writes `data` to `path` as the record itself is written: a new file synced, renamed into place
    // (replacing what was there), the folder synced.
    static std::expected<void, RenameError> writeFile(const QString& path, const QByteArray& data);
    // Moves the record's bytes to the recovery copy and removes the record; nothing without one.
    std::expected<void, RenameError> clear() const;

    const QString& path() const { return m_path; }
    QString lockPath() const { return m_path + QStringLiteral(".lock"); }
    QString recoveryPath() const { return m_path + QStringLiteral(".recovery"); }

private:
    QString m_path;
};

} // namespace talvorn::files
