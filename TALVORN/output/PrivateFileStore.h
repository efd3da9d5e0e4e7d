#pragma once

#include "TALVORN/output/ArchiveStamp.h"
#include "TALVORN/output/PrivateStoreError.h"
#include "TALVORN/output/PrivateStoreFiles.h"

#include <QByteArray>
#include <QString>
#include <expected>
#include <functional>
#include <optional>

namespace talvorn {

// One saved file in one private folder (0700, files 0600 with one link, nothing followed through a
// link): the file under `name`, replaced only by renaming a complete, synchronised temporary file
// over it, and writers kept apart by a lock on "library.lock" asked for without waiting. A revision
// from a load or save, passed back to the next save, makes that save succeed only while the file is
// still the one the caller knows; no revision means "I expect nothing saved".
//
// Every call blocks on the file system and keeps nothing open once it returns: call it where a store
// does its file work, off the main thread. A store that keeps more beside the file (recovery copies,
// images) builds on this one through the hooks and a save's steps.
class PrivateFileStore final {
public:
    // What a caller knows of the file it read or wrote: the file's stamp and the SHA-256 of its content.
    struct Revision {
        ArchiveStamp stamp;
        QByteArray digest;
        friend bool operator==(const Revision&, const Revision&) = default;
    };
    // Saved bytes with the revision they were read at.
    struct Stored {
        QByteArray data;
        Revision revision;
    };
    // The committed file's revision, and whether the folder was synchronised to disk after the rename
    // (only then has the new name surely reached the disk).
    struct Saved {
        Revision revision;
        bool directorySyncConfirmed = false;
    };

    using Cancelled = PrivateStoreFiles::Cancelled;
    using Descriptor = PrivateStoreFiles::Descriptor;

    // Named points of a save where a test may stop the process.
    enum class Step { afterLock, afterTempCreate, midTempWrite, afterTempSync, beforeRename, afterRename, afterDirectorySync };

    // What a store built on this one does within one save, on the open folder and under the lock.
    struct SaveSteps {
        // Runs once the current file was read and found to be the expected one, before anything is
        // written; a failure ends the save with nothing replaced.
        std::function<std::expected<void, PrivateStoreError>(int folderFd, const std::optional<QByteArray>& current)>
            prepare;
        // Undoes what `prepare` did when the save then fails before its rename.
        std::function<void(int folderFd)> undo;
    };

    // `directory` is absolute; files larger than `byteLimit` are neither read nor written.
    PrivateFileStore(QString directory, QString name, qint64 byteLimit);

    const QString& directory() const { return m_directory; }
    const QString& name() const { return m_name; }

    // Called with the file's bytes whenever a load or save has read it, while the folder is open;
    // `holdingLock` says whether the lock is held then. Set it before the first call.
    void setFoundHook(std::function<void(int folderFd, const QByteArray& current, bool holdingLock)> hook)
    {
        m_foundHook = std::move(hook);
    }
    // Called at each named point of a save; for crash and cancellation tests. Set it before the first call.
    void setStepHook(std::function<void(Step)> hook) { m_stepHook = std::move(hook); }

    // The open folder under the private rule; nothing when it does not exist and `create` is false.
    std::expected<std::optional<Descriptor>, PrivateStoreError> openFolder(bool create, const Cancelled& cancelled) const;

    // The current file; nothing when no folder or no file exists (nothing is created). Temporary files
    // that a killed save left behind go first.
    std::expected<std::optional<Stored>, PrivateStoreError> load(const Cancelled& cancelled = {}) const;
    // Replaces the current file atomically, or leaves it as it was and fails. `replaced`, when given,
    // receives the open descriptor of the file the save replaced, for the caller to close once it has
    // handed on the result: the last close frees that file's blocks, which no caller needs to wait for.
    std::expected<Saved, PrivateStoreError> save(const QByteArray& bytes, const std::optional<Revision>& expected,
                                                 const Cancelled& cancelled = {}, const SaveSteps& steps = {},
                                                 Descriptor* replaced = nullptr) const;

    // The SHA-256 that a revision holds for `bytes`.
    static QByteArray digest(const QByteArray& bytes);

private:
    void reach(Step step) const;
    void found(int folderFd, const QByteArray& current, bool holdingLock) const;
    void removeLeftoverTemporaries(int folderFd) const;

    QString m_directory;
    QString m_name;
    qint64 m_byteLimit = 0;
    std::function<void(int, const QByteArray&, bool)> m_foundHook;
    std::function<void(Step)> m_stepHook;
};

} // namespace talvorn
