#pragma once

#include "TALVORN/statistics/archive/StatisticsArchiveError.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QThreadPool>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

// What a history store keeps in its folder: one file, whose owner names it and says whether bytes read
// from it hold a record the owner can take. The store never looks inside the bytes itself.
struct HistoryFileFormat {
    QString fileName;
    // Nothing when the bytes are a valid record; else the full sentence that says why not.
    std::function<std::expected<void, QString>(const QByteArray& bytes)> check;
};

// Keeps one history record in a folder the user chose, on its own serial executor.
//
// The bookmark is our own file reference: the folder's path with its device and inode, so a folder
// that was replaced under the same name counts as stale. The folder must be local (statfs): a
// network or FUSE volume can hang or lie about its stamps. Every file operation goes through the
// folder's descriptor, held from the open, so a folder renamed or swapped under the path afterwards
// is never written into; the path is only looked at to notice that. The file is opened without
// following links and without blocking (a FIFO under the name is refused, never waited on), read
// whole up to 16 MiB, and stamped (device, inode, size, modification time). A save writes only when
// the folder and the stamp are unchanged since the file was last read or written, through an
// exclusively created temporary file, fsync, renameat and an fsync of the folder, so a crash leaves
// the old or the new file, never a part of one; a file that someone else created or replaced is never
// overwritten. The new stamp is taken from the written descriptor itself, so it always describes the
// bytes this store wrote. Each store touches only its own file name.
class LocalHistoryStore final {
public:
    static constexpr qsizetype byteLimit = 16'777'216;
    static constexpr qsizetype bookmarkLimit = 1'048'576;

    // Named points of a save, for crash tests only.
    enum class Step { tempHalfWritten, tempSynced, renamed, folderSynced };
    static QString stepName(Step step);

    explicit LocalHistoryStore(HistoryFileFormat format);
    ~LocalHistoryStore();

    LocalHistoryStore(const LocalHistoryStore&) = delete;
    LocalHistoryStore& operator=(const LocalHistoryStore&) = delete;

    // The reference of a folder the user just chose.
    static std::expected<QByteArray, StatisticsArchiveError> makeBookmark(const QString& folder);
    // The folder a bookmark names, when it still is the same local folder.
    static std::expected<QString, StatisticsArchiveError> resolveBookmark(const QByteArray& bookmark);

    // The file's bytes, none when it does not exist yet; on success the folder becomes current, on
    // failure the previous one stays.
    QFuture<std::expected<std::optional<QByteArray>, StatisticsArchiveError>> openFolder(const QByteArray& bookmark);
    // Writes the bytes as the current folder's file, unless the folder or the file changed since it was
    // last read or written.
    QFuture<std::expected<void, StatisticsArchiveError>> save(const QByteArray& bytes);
    // The same, with the bytes made on the executor too (encoding a large record is no main-thread work).
    QFuture<std::expected<void, StatisticsArchiveError>>
    save(std::function<std::expected<QByteArray, StatisticsArchiveError>()> bytes);
    QFuture<void> closeFolder();

    // Called on the store's executor at each step of a save. Set before the first save.
    void setStepHook(std::function<void(Step)> hook) { m_stepHook = std::move(hook); }

    // The same operations run on the calling thread; the executor calls these.
    std::expected<std::optional<QByteArray>, StatisticsArchiveError> openFolderNow(const QByteArray& bookmark);
    std::expected<void, StatisticsArchiveError> saveNow(const QByteArray& bytes);
    void closeFolderNow();

private:
    struct Identity {
        quint64 device = 0;
        quint64 inode = 0;
        friend bool operator==(const Identity&, const Identity&) = default;
    };
    struct Stamp {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 seconds = 0;
        qint64 nanoseconds = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };

    void step(Step at) const {
        if (m_stepHook)
            m_stepHook(at);
    }

    const HistoryFileFormat m_format;
    QThreadPool m_executor;
    std::function<void(Step)> m_stepHook;
    std::optional<QString> m_folder;
    // The open folder's descriptor; -1 while closed.
    int m_folderDescriptor = -1;
    std::optional<Identity> m_identity;
    std::optional<Stamp> m_stamp;
};

} // namespace talvorn
