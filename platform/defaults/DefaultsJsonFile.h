#pragma once

#include "platform/defaults/Defaults.h"

#include <QString>
#include <functional>
#include <mutex>

struct stat;

namespace talvorn::platform {

// The defaults domain as one JSON file, "<folder>/<domain>.json" (DefaultsJsonCodec gives its form).
//
// Every write is a read-modify-write of the whole file under an exclusive flock on
// "<domain>.json.lock", written to a temporary file, fsync'd, renamed over the file and followed by an
// fsync of the folder, all before setValue or remove returns: several instances, in this process or
// in others, never lose each other's keys, and a kill right after a write loses nothing. Reads take
// the file again whenever its identity, modification time or size changed, so another process's
// write is seen at once. A mutex makes every operation safe from any thread.
//
// A file that cannot be decoded is reported once and never overwritten: its keys read as absent,
// and the next write first moves it aside, intact, as "<domain>.json.recovery" (or
// "….recovery-2" and on when that name is taken), then starts a new file. Refusing to write instead
// would keep the launch counter and the hang record from ever being saved again, so safe mode could
// never start, while the moved file keeps every byte for the user. A file that cannot be read at
// all (no permission, not a regular file) is left where it is and every write fails, since what it
// holds is unknown.
//
// A write that fails leaves the values as they were on disk; synchronize() then reports it.
class DefaultsJsonFile final : public Defaults {
public:
    // The folder is created (mode 0700) on the first write.
    explicit DefaultsJsonFile(QString folder, QString domain = QStringLiteral("app.talvorn.mac"));
    ~DefaultsJsonFile() override;

    DefaultsJsonFile(const DefaultsJsonFile&) = delete;
    DefaultsJsonFile& operator=(const DefaultsJsonFile&) = delete;

    QString filePath() const { return m_path; }

    std::optional<QVariant> value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    QVariantMap persistentDomain() const override;
    void setPersistentDomain(const QVariantMap& domain) override;
    std::expected<void, PlatformError> synchronize() override;

private:
    enum class FileState { Absent, Decoded, Unreadable, Undecodable };

    struct Identity {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 modifiedSeconds = 0;
        qint64 modifiedNanoseconds = 0;
        qint64 size = 0;
        friend bool operator==(const Identity&, const Identity&) = default;
    };

    static Identity identityOf(const struct stat& status);
    // Takes the file again when it changed since it was last read (always when `force`).
    void refreshLocked(bool force) const;
    void forgetFileLocked(FileState state, const QString& problem) const;
    void reportOnceLocked(const QString& key, const QString& sentence) const;
    // Applies `change` to the values on disk; `change` answers false when nothing needs writing.
    void modify(const std::function<bool(QVariantMap&)>& change);
    std::expected<void, PlatformError> modifyLocked(const std::function<bool(QVariantMap&)>& change);
    std::expected<void, PlatformError> moveAsideLocked();
    std::expected<void, PlatformError> writeLocked(const QByteArray& bytes);
    PlatformError writeError(const QString& reason) const;

    QString m_folder;
    QString m_path;
    QString m_lockPath;
    QString m_temporaryPath;

    mutable std::mutex m_mutex;
    mutable QVariantMap m_values;
    mutable FileState m_state = FileState::Absent;
    mutable QString m_problem;
    // The file last read stays open: its inode cannot be reused for a newer file while we hold it,
    // so an equal identity really means the same file.
    mutable int m_heldDescriptor = -1;
    mutable Identity m_identity;
    mutable QString m_lastReport;
    std::optional<PlatformError> m_writeFailure;
};

} // namespace talvorn::platform
