#pragma once

#include "TALVORN/output/StatisticsArchiveError.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace talvorn {

// The journal beside a history file, for an owner whose saves change little of a large record: each
// save appends the change as one record (its length and checksum first, so a record torn by a crash is
// known and ignored) instead of writing the whole file again. The journal begins with the size and
// checksum of the file it extends, so one left over from before the file was last written whole is
// known and ignored. The file is written whole again (and the journal removed) once appending would
// make the journal larger than its bound, when the journal cannot take a record, or when the owner has
// none to give.
struct HistoryJournalFormat {
    QString fileName;
    // Nothing when the file's bytes followed by the journal's records are a valid record; else the full
    // sentence that says why not.
    std::function<std::expected<void, QString>(const QByteArray& bytes, const QList<QByteArray>& records)> check;
    qsizetype byteBound = 1'048'576;
};

// What a history store keeps in its folder: one file, whose owner names it and says whether bytes read
// from it hold a record the owner can take, and optionally a journal beside it. The store never looks
// inside the bytes itself.
struct HistoryFileFormat {
    QString fileName;
    // Nothing when the bytes are a valid record; else the full sentence that says why not. Not asked
    // when the format has a journal: the journal's check decides.
    std::function<std::expected<void, QString>(const QByteArray& bytes)> check;
    std::optional<HistoryJournalFormat> journal = std::nullopt;
};

// A history file as opened: its bytes (none when it does not exist yet) and the records of its journal
// that extend it, oldest first.
struct HistoryFileContents {
    std::optional<QByteArray> bytes;
    QList<QByteArray> records;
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
// bytes this store wrote. Each store touches only its own file names. A journal is guarded the same
// way (opened without links or blocking, stamped, never written when someone else changed it); a
// record is appended through O_APPEND and fsync, and a new journal is created exclusively, so a crash
// leaves every acknowledged record readable and at most a torn last one, which opening ignores.
class LocalHistoryStore final {
public:
    static constexpr qsizetype byteLimit = 16'777'216;
    static constexpr qsizetype bookmarkLimit = 1'048'576;

    // Named points of a save, for crash tests only.
    enum class Step { tempHalfWritten, tempSynced, renamed, folderSynced, journalRemoved, journalHalfWritten, journalSynced };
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
    QFuture<void> closeFolder();
    // Runs an owner's work on the store's executor, in order with the operations above (an owner that
    // keeps state of its own beside the store, or makes its bytes there: encoding a large record is no
    // main-thread work).
    template <typename Job> QFuture<std::invoke_result_t<Job>> run(Job job) {
        return QtConcurrent::run(&m_executor, std::move(job));
    }

    // Called on the store's executor at each step of a save. Set before the first save.
    void setStepHook(std::function<void(Step)> hook) { m_stepHook = std::move(hook); }

    // The same operations run on the calling thread; the executor calls these.
    std::expected<std::optional<QByteArray>, StatisticsArchiveError> openFolderNow(const QByteArray& bookmark);
    std::expected<void, StatisticsArchiveError> saveNow(const QByteArray& bytes);
    void closeFolderNow();

    // With a journal: the file and the journal's records that extend it. A journal that does not extend
    // the file, or the torn end of one, is left out (and replaced at the next save); one damaged before
    // its end, or that is no journal, fails (`invalidFile`) and is left untouched.
    std::expected<HistoryFileContents, StatisticsArchiveError> openFolderWithJournalNow(const QByteArray& bookmark);
    // With a journal: appends `record` (the change since the last save) to it when it can take one
    // within its bound; else, or without a record, writes what `whole` makes as the file. The same
    // guards as `saveNow`.
    std::expected<void, StatisticsArchiveError>
    saveNow(const std::optional<QByteArray>& record,
            const std::function<std::expected<QByteArray, StatisticsArchiveError>()>& whole);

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

    // The journal as last read or written.
    struct Journal {
        // None while there is no journal file.
        std::optional<Stamp> stamp;
        // A record appended now would be read back after the file: the journal extends the file and
        // ends with a whole record (or does not exist yet).
        bool appendable = true;
    };

    void step(Step at) const {
        if (m_stepHook)
            m_stepHook(at);
    }
    struct Read {
        QByteArray bytes;
        Stamp stamp;
    };
    // A file of the folder read whole, none when it does not exist; `noun` names it in the messages.
    static std::expected<std::optional<Read>, StatisticsArchiveError> readFile(int folder, const QString& name,
                                                                               const QString& noun);
    // The held folder when it still is the one that was opened, and its files are as last seen.
    std::expected<int, StatisticsArchiveError> guardedFolder() const;
    // Writes the bytes in two halves, the named step between them (where crash tests stop), and syncs them.
    bool writeSynced(int fd, const QByteArray& bytes, Step half) const;
    std::expected<void, StatisticsArchiveError> writeWhole(int folder, const QByteArray& bytes);
    std::expected<void, StatisticsArchiveError> append(int folder, const QByteArray& record);

    const HistoryFileFormat m_format;
    QThreadPool m_executor;
    std::function<void(Step)> m_stepHook;
    std::optional<QString> m_folder;
    // The open folder's descriptor; -1 while closed.
    int m_folderDescriptor = -1;
    std::optional<Identity> m_identity;
    std::optional<Stamp> m_stamp;
    // The size and checksum a journal must name to extend the file; of the empty file when there is none.
    quint32 m_fileChecksum = 0;
    Journal m_journal;
};

} // namespace talvorn
