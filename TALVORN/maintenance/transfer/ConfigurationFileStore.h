#pragma once

#include "TALVORN/maintenance/transfer/ConfigurationRecovery.h"
#include "TALVORN/maintenance/transfer/ConfigurationTransferError.h"
#include "TALVORN/maintenance/transfer/ConfigurationTransferStatus.h"
#include "TALVORN/maintenance/transfer/PendingConfiguration.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <expected>
#include <functional>
#include <optional>

namespace talvorn::platform {
struct Paths;
}

namespace talvorn {

// The private folder of prepared imports, recovery copies and the last transfer's outcome.
//
// Every file is opened inside the folder without following a link, read only when it is a regular
// file and within its size limit, and replaced atomically (temporary file, fsync, rename, folder
// fsync). Writers exclude each other, in this process and in others, through a non-blocking
// exclusive lock on "transaction.lock"; readers take no lock. All operations block: the launch
// calls them on the main thread before anything else touches the settings.
class ConfigurationFileStore final {
public:
    using Error = ConfigurationTransferError;

    static inline const QString pendingFileName = QStringLiteral("pending.json");
    static inline const QString statusFileName = QStringLiteral("status.json");
    static inline const QString lockFileName = QStringLiteral("transaction.lock");

    static constexpr qint64 recordByteLimit = 24'000'000;
    static constexpr qint64 statusByteLimit = 16'384;
    static constexpr qint64 statusMessageByteLimit = 8'192;
    static constexpr qsizetype failureMessageLength = 4'096;

    explicit ConfigurationFileStore(QString directory);

    // "Configuration" inside the application's support folder.
    static QString defaultDirectory(const platform::Paths& paths);
    const QString& directory() const { return m_directory; }

    static QString recoveryFileName(const QUuid& id);

    // Whether "pending.json" exists (links followed); creates nothing.
    bool hasPending() const;

    // Creates the folder and its parents (new folders 0700); it must then be a real directory.
    std::expected<void, Error> ensureDirectory() const;

    // Nothing when "pending.json" does not exist; otherwise read, decoded and checked.
    std::expected<std::optional<PendingConfiguration>, Error> loadPending() const;
    std::expected<std::optional<ConfigurationTransferStatus>, Error> loadStatus() const;
    std::expected<ConfigurationRecovery, Error> loadRecovery(const QUuid& id) const;

    // Marks the prepared import applied: status `applied` with the message for its source, then
    // "pending.json" removed. The caller holds the transaction.
    std::expected<void, Error> finishImport() const;
    // Records status `failed` with the first 4,096 characters of `message`, in a transaction of its own.
    std::expected<void, Error> recordFailure(const QString& message) const;

    // Runs `body` under the folder's lock (created when needed); `storageUnavailable` at once when
    // the lock file is not a regular file or another writer holds it. Never nest it.
    std::expected<void, Error> withTransaction(const std::function<std::expected<void, Error>()>& body) const;

private:
    std::expected<QByteArray, Error> readFile(const QString& name, qint64 limit) const;
    std::expected<QJsonObject, Error> readObject(const QString& name, qint64 limit) const;
    std::expected<void, Error> writeAtomically(const QJsonObject& record, const QString& name) const;
    std::expected<void, Error> writeStatus(ConfigurationTransferStatus::State state,
                                           const QString& message) const;

    QString m_directory;
};

} // namespace talvorn
