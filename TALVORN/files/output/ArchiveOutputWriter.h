#pragma once

#include "TALVORN/files/output/ArchiveCancellation.h"
#include "TALVORN/files/output/ArchiveDestination.h"
#include "TALVORN/files/output/ArchiveError.h"
#include "TALVORN/files/output/ArchiveStamp.h"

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

namespace talvorn {

class ArchiveFileSink;
class FileOps;

// Makes exactly one new output, one file or one folder of files and sub-folders, in a destination
// folder the user chose, and never replaces, follows or removes anything it did not make: every name
// is created exclusively (O_EXCL, mkdirat), every item is reached through folder descriptors opened
// without following links, and every item is proved by its stamp before it is re-read, committed or
// removed. A job writes through it, then commits (each item read back and compared, every folder made
// flushed deepest first) or discards (each item removed only while it is provably the one made).
//
// Nothing is ever renamed into place, so no name is published by rename. One writer belongs to one
// task; its calls block and run off the main thread.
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

    // Opens and proves the destination, settles the name and checks it is free (and its "._" companion
    // too). Nothing is created yet.
    static std::expected<std::unique_ptr<ArchiveOutputWriter>, ArchiveError>
    open(FileOps& ops, const ArchiveDestination& destination, const QString& name, bool folder,
         std::optional<QByteArray> quarantine, bool appendsZIPExtension, qint64 fileLimit,
         ArchiveCancellation cancellation = {});

    ~ArchiveOutputWriter();
    ArchiveOutputWriter(const ArchiveOutputWriter&) = delete;
    ArchiveOutputWriter& operator=(const ArchiveOutputWriter&) = delete;

    // Folder outputs only, once, before anything is written into it.
    std::expected<void, ArchiveError> makeDirectory();
    // A new descriptor of the folder the components name below the output folder, making missing ones
    // with `create`. Each component must be one safe name, whoever calls. The caller closes it.
    std::expected<int, ArchiveError> openDirectory(const QStringList& components, bool create);
    // Creates one new file at `path` and lets `produce` write it; a file output's path is its name.
    std::expected<void, ArchiveError> writeFile(const QString& path, const Producer& produce);
    std::expected<void, ArchiveError> commit();
    // Removes what the writer made; true when nothing of it is left. Never cancellable.
    bool discard();

    QString name() const { return m_name; }
    QString path() const { return m_parentPath + QLatin1Char('/') + m_name; }
    QUrl url() const { return QUrl::fromLocalFile(path()); }
    bool isFolder() const { return m_folder; }
    bool isCommitted() const { return m_committed; }
    const QList<Receipt>& receipts() const { return m_receipts; }

private:
    ArchiveOutputWriter(FileOps& ops, ArchiveCancellation cancellation);

    std::expected<void, ArchiveError> requireAbsent(int folderFd, const QString& name);
    std::expected<void, ArchiveError> applyQuarantine(int fd);
    // The folder that holds a receipt's item: the chain below the output folder, or the destination.
    std::expected<int, ArchiveError> containingFolder(const QStringList& components);
    std::expected<void, ArchiveError> verifyReceipt(const Receipt& receipt);
    std::expected<void, ArchiveError> syncFolders();
    bool removeReceipt(const Receipt& receipt);
    // A file proved unchanged against its receipt: full stamp, size and content digest, twice.
    bool fileMatches(int folderFd, const QByteArray& name, const Receipt& receipt, bool cancellable);

    FileOps& m_ops;
    ArchiveCancellation m_cancellation;
    QString m_parentPath;
    int m_parent = -1;
    ArchiveStamp m_parentStamp;
    QString m_name;
    bool m_folder = false;
    std::optional<QByteArray> m_quarantine;
    qint64 m_fileLimit = defaultFileLimit;
    int m_root = -1;
    QList<Receipt> m_receipts;
    QHash<QString, ArchiveStamp> m_directories;
    std::optional<ArchiveStamp> m_outputStamp;
    bool m_createdRoot = false;
    bool m_committed = false;
};

} // namespace talvorn
