#pragma once

#include "platform/files/FileDescriptor.h"
#include "TALVORN/maintenance/transfer/ConfigurationFileOps.h"
#include "TALVORN/maintenance/transfer/ConfigurationRecovery.h"
#include "TALVORN/maintenance/transfer/ConfigurationRecoverySummary.h"
#include "TALVORN/vocabulary/ConfigurationTransferError.h"
#include "TALVORN/maintenance/transfer/ConfigurationTransferStatus.h"
#include "TALVORN/maintenance/transfer/PendingConfiguration.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {
struct Paths;
}

namespace talvorn {

// The private folder of prepared imports, recovery copies and the last transfer's outcome:
// "pending.json", "status.json", "recovery-<UUID>.json", "transaction.lock", and while a write is
// under way one ".transaction-<UUID>" file. Nothing else is ever written into it.
//
// Every file is opened inside the folder without following a link, read only when it is a regular
// file and within its size limit, and replaced atomically (temporary file created exclusively, fsync,
// rename, folder fsync). Writers exclude each other, in this process and in others, through a
// non-blocking exclusive lock on "transaction.lock"; readers take no lock, since every file is
// replaced whole. All operations block; the launch calls them on the main thread before anything else
// touches the settings, the transfer's file worker everywhere else. Every call goes through `ops`.
//
// A prepared import always has a recovery copy with its id, date and sections, whose values are the
// baseline; a copy is never replaced, and the copy of the prepared import cannot be deleted.
class ConfigurationFileStore final {
public:
    using Error = ConfigurationTransferError;

    static inline const QString pendingFileName = QStringLiteral("pending.json");
    static inline const QString statusFileName = QStringLiteral("status.json");
    static inline const QString lockFileName = QStringLiteral("transaction.lock");
    static inline const QString temporaryPrefix = QStringLiteral(".transaction-");

    static constexpr qint64 recordByteLimit = 24'000'000;
    static constexpr qint64 statusByteLimit = 16'384;
    static constexpr qint64 statusMessageByteLimit = 8'192;
    static constexpr qsizetype failureMessageLength = 4'096;
    static constexpr qsizetype entryLimit = 256;
    static constexpr qsizetype recoveryLimit = 20;

    static inline const QString preparedMessage =
        QStringLiteral("Import prepared. Quit and reopen TALVORN when ready. The previous settings are saved "
                       "in a local recovery copy.");
    static inline const QString cancelledMessage =
        QStringLiteral("Prepared import cancelled. Current settings are unchanged; the recovery copy is "
                       "still available.");
    static inline const QString appliedMessage =
        QStringLiteral("Configuration imported. Imported rules remain paused. Review mapped locations, "
                       "shortcuts and hardware compatibility before use.");
    static inline const QString rectangleAppliedMessage =
        QStringLiteral("Selected Rectangle shortcuts imported. Check their registration in Settings → "
                       "Shortcuts. Your other window settings are unchanged.");

    // What preparing left: the import, and whether its `prepared` status is on disk. When the status
    // could not be written and the import could not be withdrawn either, the import stands and will be
    // applied at the next launch; only its status line is missing.
    struct Prepared {
        PendingConfiguration pending;
        bool statusRecorded = true;
    };

    explicit ConfigurationFileStore(QString directory,
                                    std::shared_ptr<ConfigurationFileOps> ops = ConfigurationFileOps::system());

    // "Configuration" inside the application's support folder.
    static QString defaultDirectory(const platform::Paths& paths);
    const QString& directory() const { return m_directory; }

    static QString recoveryFileName(const QUuid& id);

    // Whether "pending.json" exists (links followed); creates nothing. A start with nothing prepared
    // costs this one status query.
    bool hasPending() const;

    // Creates the folder and its parents (new folders 0700; an existing one keeps its mode); it must
    // then be a real directory.
    std::expected<void, Error> ensureDirectory() const;

    // Nothing when "pending.json" does not exist; otherwise read, decoded and checked.
    std::expected<std::optional<PendingConfiguration>, Error> loadPending() const;
    std::expected<std::optional<ConfigurationTransferStatus>, Error> loadStatus() const;
    // A missing copy fails at the open with `storageUnavailable`; one whose id is another is `invalid`.
    std::expected<ConfigurationRecovery, Error> readRecovery(const QUuid& id) const;
    // Newest first, unreadable copies last; empty when the folder does not exist.
    std::expected<QList<ConfigurationRecoverySummary>, Error> listRecoveries() const;

    // Each takes the transaction itself.
    std::expected<ConfigurationRecovery, Error> createRecovery(const QList<ConfigurationSection>& sections,
                                                               const ConfigurationMutation::List& values) const;
    std::expected<void, Error> deleteRecovery(const QUuid& id) const;
    // Withdraws the prepared import, if any, and records `cancelled`; its recovery copy stays.
    std::expected<void, Error> cancelPending() const;
    // Records status `failed` with the first 4,096 characters of `message`.
    std::expected<void, Error> recordFailure(const QString& message) const;

    // Writes the recovery copy of `baseline`, "pending.json" and the `prepared` status. The caller
    // holds the transaction. A failure once "pending.json" landed withdraws it again under the same
    // lock, so the error is never reported for an import that would still apply.
    std::expected<Prepared, Error> prepare(const ConfigurationMutation::List& mutations,
                                           const ConfigurationMutation::List& baseline,
                                           PendingConfiguration::Source source,
                                           const QList<ConfigurationSection>& sections) const;
    // Records `applied` with the message for the import's source, then removes "pending.json" and
    // flushes the folder (also known as markApplied). The caller holds the transaction.
    std::expected<void, Error> finishApplied() const;

    // Runs `body` under the folder's lock (folder and lock file created when needed);
    // `storageUnavailable` at once when the lock file is not a regular file or another writer holds it.
    // Temporary files that a crashed writer left are removed first: holding the lock, none is in use.
    // Never nest it.
    std::expected<void, Error> withTransaction(const std::function<std::expected<void, Error>()>& body) const;

private:
    using Descriptor = platform::FileDescriptor;

    std::expected<Descriptor, Error> openFolder() const;
    bool exists(const QString& name) const;
    std::expected<QByteArray, Error> readFile(const QString& name, qint64 limit) const;
    std::expected<QJsonObject, Error> readObject(const QString& name, qint64 limit) const;
    // `renamed`, when given, tells whether the new content reached its name before a failure.
    std::expected<void, Error> writeAtomically(const QJsonObject& record, const QString& name,
                                               bool* renamed = nullptr) const;
    std::expected<void, Error> writeStatus(ConfigurationTransferStatus::State state, const QString& message,
                                           bool* renamed = nullptr) const;
    std::expected<void, Error> writeRecovery(const ConfigurationRecovery& recovery) const;
    // Removes a regular file of the folder and flushes the folder.
    std::expected<void, Error> removeFile(const QString& name) const;
    std::expected<void, Error> syncFolder(const Descriptor& folder) const;
    void removeStaleTemporaries() const;

    QString m_directory;
    std::shared_ptr<ConfigurationFileOps> m_ops;
};

} // namespace talvorn
