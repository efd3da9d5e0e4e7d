#pragma once

#include "platform/defaults/Defaults.h"

#include <QHash>
#include <QMap>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

namespace talvorn::platform {

// The defaults domain in one SQLite database, "<folder>/settings.sqlite3": a table of one row per
// key (key, type tag, value bytes) in WAL mode with synchronous=NORMAL. A write touches only its
// key's row in a short transaction of its own, so saving a switch beside a large record costs
// microseconds; a committed write survives a killed process (a power cut may lose the last ones).
// Writers wait for each other through SQLite's busy timeout.
//
// Reads come from a cache of every decodable row, taken again whenever PRAGMA data_version says
// another connection (another instance or process) committed since.
//
// Threading: one connection guarded by one mutex; every operation may be called from any thread.
//
// Damage stays with what is damaged:
// - A row that cannot be decoded (unknown type tag, malformed bytes) reads as absent and is reported
//   once; it is never rewritten, and replacing the whole domain leaves it alone unless the new domain
//   names its key. A write or removal of that very key first copies the row, byte for byte, to the
//   first free "<key>.recovery" (then "….recovery-2" and on) name.
// - A database of a newer format than formatVersion is only read; writes are refused and reported,
//   and nothing in it is changed.
// - A file that SQLite cannot read as a database is moved aside, never overwritten, to the first free
//   "settings.sqlite3.recovery" name (its -wal and -shm with it), and a new database is started.
// - A file that cannot be opened at all (no permission, not a regular file) is left where it is:
//   nothing reads, every write fails, and the next write tries again.
// - A write that fails (a full disk, a read-only file or folder) is kept in memory as a pending
//   change: reads answer it, and every later write, saveUnsavedChanges() and the destructor write
//   all pending changes again, in one transaction, until they are on disk.
//
// The settings file of earlier versions ("<folder>/app.talvorn.mac.json", DefaultsJsonCodec's form)
// is imported into a new database in the same transaction that creates it, then renamed with
// ".imported" appended. One that cannot be decoded is left as it is and reported.
class DefaultsSqlite final : public Defaults {
public:
    static constexpr int formatVersion = 1;

    // The folder is created (mode 0700) when missing, and the database opened or created in it.
    explicit DefaultsSqlite(QString folder);
    ~DefaultsSqlite() override;

    DefaultsSqlite(const DefaultsSqlite&) = delete;
    DefaultsSqlite& operator=(const DefaultsSqlite&) = delete;

    QString databasePath() const { return m_path; }
    QString importedFilePath() const { return m_jsonPath; }

    std::optional<QVariant> value(const QString& key) const override;
    std::expected<void, PlatformError> setValue(const QString& key, const QVariant& value) override;
    std::expected<void, PlatformError> remove(const QString& key) override;
    QVariantMap persistentDomain() const override;
    std::expected<void, PlatformError> setPersistentDomain(const QVariantMap& domain) override;
    std::expected<void, PlatformError> synchronize() override;
    // A full checkpoint: the log's commits are flushed and copied into the database file, which is
    // flushed too. Fails when another connection keeps it from completing.
    std::expected<void, PlatformError> makeDurable() override;
    QStringList notices() const override;
    std::optional<PlatformError> unsavedChanges() const override;
    std::expected<void, PlatformError> saveUnsavedChanges() override;
    QMap<QString, std::optional<QVariant>> unsavedValues() const override;
    void keptAside(const QMap<QString, std::optional<QVariant>>& values, const QString& where) override;
    void setSaveObserver(std::function<void()> observer) override;

private:
    struct Connection;
    struct Failure;
    enum class State { Writable, ReadOnly, Unavailable };

    // Opens (or creates) the database; on failure the domain is Unavailable with m_problem saying why.
    void openLocked();
    std::expected<void, PlatformError> openOrMoveAsideLocked();
    std::expected<void, Failure> tryOpenLocked();
    // Reads a database that cannot be opened for writing (for `reason`) as it is on disk; whether it could.
    bool tryReadOnlyLocked(const QString& reason);
    std::expected<void, PlatformError> moveAsideLocked(const QString& reason);
    std::expected<void, Failure> createLocked();
    // Whether the earlier settings file was taken into the open transaction.
    std::expected<bool, Failure> importEarlierFileLocked();
    void renameImportedLocked();

    // Takes the rows again when another connection committed since they were last taken.
    void refreshLocked() const;
    std::expected<void, Failure> loadLocked() const;

    // Records a change among the pending ones with `record`, then writes every pending change in one
    // immediate transaction; a failure rolls back, is reported and keeps them pending.
    std::expected<void, PlatformError> change(const std::function<void()>& record);
    std::expected<void, PlatformError> flushLocked();
    // The cache with the pending changes laid over it: what readers see.
    QVariantMap overlaidLocked() const;
    void tellObserver();
    std::expected<void, Failure> writeRowLocked(const QString& key, const QVariant& normal);
    std::expected<void, Failure> deleteRowLocked(const QString& key);
    // Copies the undecodable row of `key` to a free recovery name that `taken` does not hold either.
    std::expected<void, Failure> keepUndecodableLocked(const QString& key, const QVariantMap& taken = {});
    void failWriteLocked(const PlatformError& failure);
    void reportOnceLocked(const QString& sentence) const;
    void noticeLocked(const QString& sentence);
    PlatformError writeError(const QString& reason) const;
    PlatformError readError(const QString& reason) const;

    QString m_folder;
    QString m_path;
    QString m_jsonPath;

    mutable std::mutex m_mutex;
    std::unique_ptr<Connection> m_connection;
    State m_state = State::Unavailable;
    QString m_problem;
    QStringList m_notices;
    std::optional<PlatformError> m_writeFailure;
    // Changes not yet on disk, by key: a value to write, or nothing for a removal.
    QMap<QString, std::optional<QVariant>> m_pending;
    // What the caller last kept aside of m_pending, and where.
    QMap<QString, std::optional<QVariant>> m_keptAside;
    QString m_keptAsideWhere;
    std::optional<PlatformError> m_unsaved;
    bool m_reopenBeforeWrite = false;
    // Held apart from m_mutex so that the observer is called without it, and never after it is cleared.
    std::mutex m_observerMutex;
    std::function<void()> m_observer;
    mutable QString m_lastReport;

    mutable QVariantMap m_values;
    // Keys of rows that cannot be decoded, each with a fingerprint of its row so that the same damage
    // is reported only once.
    mutable QHash<QString, size_t> m_undecodable;
    mutable QHash<QString, size_t> m_reported;
    mutable qint64 m_dataVersion = -1;
};

} // namespace talvorn::platform
