#pragma once

#include "TALVORN/output/ArchiveStamp.h"
#include "TALVORN/files/rules/FileRuleBook.h"

#include <QByteArray>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::files {

// Which stored file a save replaces: its stamp and the SHA-256 of its bytes as last read or written.
struct FileRuleStoreRevision {
    ArchiveStamp stamp;
    QByteArray digest;
    friend bool operator==(const FileRuleStoreRevision&, const FileRuleStoreRevision&) = default;
};

// The rule book in "library-v1.json" of one private folder (0700, the file 0600 with one link, nothing
// followed through a link). A save writes a complete temporary file (O_EXCL, 0600), synchronises it,
// renames it over the book and synchronises the folder; writers exclude each other by a lock on
// "library.lock" asked for without waiting. A save only replaces the file it last read or wrote, so
// data this store could not read is never overwritten: until a load succeeds every save is refused.
//
// Blocking: called on the engine's executor, one call at a time.
class FileRuleStore {
public:
    static constexpr qint64 byteLimit = 2'097'152;
    static constexpr QLatin1StringView fileName{"library-v1.json"};
    static constexpr QLatin1StringView lockName{"library.lock"};

    // Named points of a save where a crash test may stop the process.
    enum class Step { afterLock, afterTempWrite, afterTempSync, afterRename, afterDirectorySync };
    // The system calls a test may fail; answer an errno to fail the call, 0 to let it run.
    enum class Call { write, syncFile, rename, syncFolder, stampAfterRename };

    explicit FileRuleStore(QString directory);
    virtual ~FileRuleStore() = default;

    // "FileRules" in the application's support folder.
    static std::unique_ptr<FileRuleStore> makeDefault(const QString& applicationSupport);

    const QString& directory() const { return m_directory; }
    bool isLoaded() const { return m_loaded; }
    const std::optional<FileRuleStoreRevision>& revision() const { return m_revision; }

    // The empty book when nothing is stored yet.
    virtual std::expected<FileRuleBook, FileRuleError> load();
    // Fails with `store` before a load succeeded, for a book past its checks or 2 MiB, when the stored
    // file is not the one last read or written, and when the folder's synchronisation was not
    // confirmed (the new file is in place then, and the next save continues from it).
    virtual std::expected<void, FileRuleError> save(const FileRuleBook& book);

    void setStepHook(std::function<void(Step)> hook) { m_stepHook = std::move(hook); }
    void setFaultHook(std::function<int(Call)> hook) { m_faultHook = std::move(hook); }

private:
    struct Stored {
        QByteArray bytes;
        FileRuleStoreRevision revision;
    };
    std::expected<int, FileRuleError> openFolder(bool create) const;
    std::expected<std::optional<Stored>, FileRuleError> readStored(int folder) const;
    std::expected<void, FileRuleError> commit(int folder, const QByteArray& bytes);
    void reach(Step step) const;
    int fault(Call call) const;

    QString m_directory;
    std::optional<FileRuleStoreRevision> m_revision;
    // The digest of bytes this store renamed into place but whose stamp it could not read: the stored
    // file is taken as its own when it still holds exactly them.
    std::optional<QByteArray> m_unconfirmedDigest;
    bool m_loaded = false;
    std::function<void(Step)> m_stepHook;
    std::function<int(Call)> m_faultHook;
};

} // namespace talvorn::files
