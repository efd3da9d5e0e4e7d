#pragma once

#include "TALVORN/output/ArchiveCancellation.h"
#include "TALVORN/output/ArchiveDestination.h"
#include "TALVORN/output/ArchiveError.h"
#include "TALVORN/output/ArchiveRecords.h"
#include "TALVORN/output/ArchiveStamp.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace talvorn {

class ArchiveFileSink;
class ArchiveWorkingNames;
class FileOps;

// Makes exactly one new output, one file or one folder of files and sub-folders, in a destination
// folder the user chose, and never replaces, follows or removes anything it did not make: every name
// is created exclusively (O_EXCL, mkdirat), every item is reached through folder descriptors opened
// without following links, and every item is proved by its stamp before it is committed or removed.
//
// The output is written under a hidden working name in the destination (noted first, when given a
// note keeper, so the next start can clear what a killed job left) and is published whole: commit
// proves every item against the stamp and digest taken while it was written, flushes once (the
// file, or the file system of a folder), then renames the working name to the final one without
// replacing anything (renameat2 RENAME_NOREPLACE). A killed job leaves only the hidden name. Discard
// removes each item only while it is provably the one made. One writer belongs to one task; its calls
// block and run off the main thread.
class ArchiveOutputWriter final {
public:
    struct Receipt {
        QString path; // below the output folder; a file output's own name
        ArchiveStamp stamp;
        qint64 bytes = 0;
        std::optional<QByteArray> digest; // absent for a folder
    };

    // Writes one file's bytes into the sink; an error ends the file and the job.
    using Producer = std::function<std::expected<void, ArchiveError>(ArchiveFileSink&)>;

    // What commit and discard read back at most per file, as callers pass it.
    static constexpr qint64 defaultFileLimit = 134217728;
    static constexpr quint32 defaultFileMode = 0666;

    // Opens and proves the destination, settles the name and checks it is free (and its "._" companion
    // too). Nothing is created yet.
    static std::expected<std::unique_ptr<ArchiveOutputWriter>, ArchiveError>
    open(FileOps& ops, const ArchiveDestination& destination, const QString& name, bool folder,
         std::optional<QByteArray> quarantine, bool appendsZIPExtension, qint64 fileLimit,
         ArchiveCancellation cancellation = {}, const ArchiveWorkingNames* workingNames = nullptr);

    ~ArchiveOutputWriter();
    ArchiveOutputWriter(const ArchiveOutputWriter&) = delete;
    ArchiveOutputWriter& operator=(const ArchiveOutputWriter&) = delete;

    // Folder outputs only, once, before anything is written into it.
    std::expected<void, ArchiveError> makeDirectory();
    // A new descriptor of the folder the components name below the output folder, making missing ones
    // with `create`. Each component must be one safe name, whoever calls. The caller closes it.
    std::expected<int, ArchiveError> openDirectory(const QStringList& components, bool create);
    // Makes the folder an archive entry's path names below the output folder, with the missing ones
    // above it; a path that does not clean to safe names is refused.
    std::expected<void, ArchiveError> makeEntryFolder(const QString& entryPath);
    // Creates one new file at `path` and lets `produce` write it; a file output's path is its name.
    // `mode` is the file's permission bits (the process's umask still applies).
    std::expected<void, ArchiveError> writeFile(const QString& path, const Producer& produce, quint32 mode = defaultFileMode);
    std::expected<void, ArchiveError> commit();
    // Removes what the writer made; true when nothing of it is left. Never cancellable.
    bool discard();
    // Runs `write`, which makes the output's items, then commits them; after a failure of either it
    // reports "Cleaning Up" to `progress` (when set) and discards what was made. Answers what `write`
    // answered, else the commit's failure, or `cleanupIncomplete` when the output could not be removed.
    template <typename Write>
    auto commitOrDiscard(Write write, const std::function<void(const ArchiveProgress&)>& progress) -> decltype(write())
    {
        using Failure = typename decltype(write())::error_type;
        auto done = write();
        if (done) {
            if (auto committed = commit(); !committed)
                done = std::unexpected(Failure(committed.error()));
        }
        if (!done) {
            if (progress)
                progress(ArchiveProgress{QStringLiteral("Cleaning Up"), name(), 0, 0, 0});
            if (!discard())
                return std::unexpected(Failure(ArchiveError::cleanupIncomplete(path())));
        }
        return done;
    }

    // The final name; `path` is where the output lies now: under its working name until committed.
    QString name() const { return m_name; }
    QString path() const { return m_parentPath + QLatin1Char('/') + placedName(); }
    QString finalPath() const { return m_parentPath + QLatin1Char('/') + m_name; }
    QUrl url() const { return QUrl::fromLocalFile(path()); }
    bool isFolder() const { return m_folder; }
    bool isCommitted() const { return m_committed; }
    const QList<Receipt>& receipts() const { return m_receipts; }

private:
    ArchiveOutputWriter(FileOps& ops, ArchiveCancellation cancellation);

    std::expected<void, ArchiveError> requireAbsent(int folderFd, const QString& name);
    QString placedName() const { return m_committed ? m_name : m_workingName; }
    // Notes the working name before it is made, once.
    std::expected<void, ArchiveError> noteWorkingName();
    std::expected<void, ArchiveError> publish();
    void forgetNote();
    void forgetChain();
    std::expected<void, ArchiveError> applyQuarantine(int fd);
    // The folder that holds a receipt's item: the chain below the output folder, or the destination.
    std::expected<int, ArchiveError> containingFolder(const QStringList& components);
    struct OpenFolder {
        QStringList components;
        int fd = -1;
    };
    std::expected<void, ArchiveError> verifyReceipt(const Receipt& receipt, OpenFolder& folder);
    bool removeReceipt(const Receipt& receipt);
    // A file proved unchanged against its receipt: full stamp, size and content digest, twice.
    bool fileMatches(int folderFd, const QByteArray& name, const Receipt& receipt, bool cancellable);

    FileOps& m_ops;
    ArchiveCancellation m_cancellation;
    QString m_parentPath;
    int m_parent = -1;
    ArchiveStamp m_parentStamp;
    QString m_name;
    QString m_workingName;
    const ArchiveWorkingNames* m_workingNames = nullptr;
    std::optional<QString> m_note;
    bool m_folder = false;
    std::optional<QByteArray> m_quarantine;
    qint64 m_fileLimit = defaultFileLimit;
    int m_root = -1;
    QList<Receipt> m_receipts;
    QHash<QString, ArchiveStamp> m_directories;
    // The folders the last `openDirectory` went through, open, deepest last.
    QStringList m_chainComponents;
    std::vector<int> m_chainFds;
    std::optional<ArchiveStamp> m_outputStamp;
    bool m_createdRoot = false;
    bool m_committed = false;
};

} // namespace talvorn
