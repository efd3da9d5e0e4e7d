/*
 * Opens a local folder through a bookmark, reads the history file and its optional journal, and
 * later replaces the file or appends to the journal. The QFuture methods queue their work on a
 * one-thread pool, and the matching `Now` methods do it. A successful open fills the shared state:
 * the folder's descriptor and identity, the stamps of both files and the file's checksum. Both
 * saves pass through `guardedFolder`, which compares that state with the disk, then end in
 * `writeWhole` or `append`, which renew it for the next save. A save therefore needs a successful
 * open before it and fails after a close.
 */
#include "TALVORN/output/LocalHistoryStore.h"

#include "platform/files/FileDescriptor.h"
#include "platform/files/FileWriting.h"

#include "TALVORN/output/HistoryJournal.h"
#include "platform/files/PrivateFolder.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <utility>

namespace talvorn {

namespace {

// File systems whose stamps or availability we cannot trust for a guarded write.
bool isRemote(unsigned long type) {
    // A type that is not listed counts as local. FUSE is refused as a whole, so a FUSE mount of a
    // local disk is turned away too.
    switch (type) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x65735546UL: // FUSE
    case V9FS_MAGIC:
    case AFS_SUPER_MAGIC:
    case CODA_SUPER_MAGIC:
    case NCP_SUPER_MAGIC:
    case 0x00C36400UL: // Ceph
    case 0x47504653UL: // GPFS
    case 0x013111A8UL: // IBRIX
        return true;
    default:
        return false;
    }
}

using Descriptor = platform::FileDescriptor;

QString errnoText(int error) { return QString::fromLocal8Bit(::strerror(error)); }

// One `write` may take fewer bytes than asked, so the loop moves on by what was taken. An
// interrupted call is repeated, and a size of 0 succeeds without a call.
bool writeAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// A write the disk refused, said with its cause (a full disk and a read-only one apart).
StatisticsArchiveError writeRefused(const QString& noun, int error) {
    return StatisticsArchiveError::writeRefused(
        QStringLiteral("The %1 could not be written: %2.").arg(noun, platform::FileWriting::refusalCause(error)), error);
}

const QString folderProblem = QStringLiteral("The history folder is not a local folder that can still be found.");

// `Stamp` is a private type of the store that this free function cannot name, so the store's own
// methods pass it in as the template argument.
template <typename Stamp> Stamp stampOf(const struct stat& status) {
    return Stamp{quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size), qint64(status.st_mtim.tv_sec),
                 qint64(status.st_mtim.tv_nsec)};
}

} // namespace

QString LocalHistoryStore::stepName(Step step) {
    switch (step) {
    case Step::tempHalfWritten:
        return QStringLiteral("temp-half-written");
    case Step::tempSynced:
        return QStringLiteral("temp-synced");
    case Step::renamed:
        return QStringLiteral("renamed");
    case Step::folderSynced:
        return QStringLiteral("folder-synced");
    case Step::journalRemoved:
        return QStringLiteral("journal-removed");
    case Step::journalHalfWritten:
        return QStringLiteral("journal-half-written");
    case Step::journalSynced:
        return QStringLiteral("journal-synced");
    }
    // Reached only by a value outside the enum, since the switch covers every step.
    return QString();
}

LocalHistoryStore::LocalHistoryStore(HistoryFileFormat format)
    : m_format(std::move(format)) {
    // With one thread the queued jobs run one after another in the order they were queued, so the
    // members they share need no lock. The negative expiry keeps that thread alive between jobs.
    m_executor.setMaxThreadCount(1);
    m_executor.setExpiryTimeout(-1);
}

LocalHistoryStore::~LocalHistoryStore() {
    // Queued jobs hold `this` and use members declared after the executor, which are destroyed
    // before it. They must be finished before any member goes, and before the descriptor they
    // write through is closed.
    m_executor.waitForDone();
    closeFolderNow();
}

std::expected<QByteArray, StatisticsArchiveError> LocalHistoryStore::makeBookmark(const QString& folder) {
    struct stat status {};
    // `lstat` does not follow a link at the end of the path, so a link to a folder is refused
    // here, as it is when resolving.
    if (::lstat(QFile::encodeName(folder).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return std::unexpected(StatisticsArchiveError::invalidFolder(folderProblem));
    // The numbers are stored as strings because a double is exact only up to 2^53: inode
    // 9007199254740993 would come back as 9007199254740992, and the folder would look replaced.
    const QJsonObject object{{QStringLiteral("path"), folder},
                             {QStringLiteral("device"), QString::number(quint64(status.st_dev))},
                             {QStringLiteral("inode"), QString::number(quint64(status.st_ino))}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::expected<QString, StatisticsArchiveError> LocalHistoryStore::resolveBookmark(const QByteArray& bookmark) {
    // The size is checked before parsing, so an oversized reference costs no JSON work.
    if (bookmark.size() > bookmarkLimit)
        return std::unexpected(StatisticsArchiveError::invalidFolder(QStringLiteral("The folder reference is too large.")));
    const QJsonDocument document = QJsonDocument::fromJson(bookmark);
    const QJsonObject object = document.object();
    const QString path = object.value(QStringLiteral("path")).toString();
    bool deviceOk = false;
    bool inodeOk = false;
    const quint64 device = object.value(QStringLiteral("device")).toString().toULongLong(&deviceOk);
    const quint64 inode = object.value(QStringLiteral("inode")).toString().toULongLong(&inodeOk);
    // A missing or mistyped field reads as an empty string, which fails the number conversion or
    // the path test, so no separate check for each key is needed. A relative path is refused
    // because its meaning would change with the working directory.
    if (!document.isObject() || path.isEmpty() || !path.startsWith(QLatin1Char('/')) || !deviceOk || !inodeOk)
        return std::unexpected(StatisticsArchiveError::invalidFolder(QStringLiteral("The folder reference cannot be read.")));
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        quint64(status.st_dev) != device || quint64(status.st_ino) != inode)
        return std::unexpected(StatisticsArchiveError::invalidFolder(folderProblem));
    return path;
}

QFuture<std::expected<std::optional<QByteArray>, StatisticsArchiveError>>
LocalHistoryStore::openFolder(const QByteArray& bookmark) {
    // The job keeps its own copy of the bookmark, as it may run after the caller's is gone.
    return QtConcurrent::run(&m_executor, [this, bookmark] { return openFolderNow(bookmark); });
}

QFuture<std::expected<void, StatisticsArchiveError>> LocalHistoryStore::save(const QByteArray& bytes) {
    return QtConcurrent::run(&m_executor, [this, bytes] { return saveNow(bytes); });
}

QFuture<void> LocalHistoryStore::closeFolder() {
    return QtConcurrent::run(&m_executor, [this] { closeFolderNow(); });
}

std::expected<std::optional<LocalHistoryStore::Read>, StatisticsArchiveError>
LocalHistoryStore::readFile(int folder, const QString& name, const QString& noun) {
    // `O_NONBLOCK` lets the open of a FIFO return at once instead of waiting for a writer; the
    // regular file test below then refuses it. `O_NOCTTY` keeps a terminal under this name from
    // becoming the process's controlling one.
    const Descriptor file = Descriptor::openAt(folder, QFile::encodeName(name).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (!file.valid()) {
        const int error = errno;
        // A missing file is a success without a value, while an existing empty file gives a `Read`
        // with no bytes. Callers rely on the difference.
        if (error == ENOENT)
            return std::optional<Read>{};
        return std::unexpected(StatisticsArchiveError::unavailable(
            QStringLiteral("The %1 cannot be opened: %2.").arg(noun, errnoText(error))));
    }
    struct stat before {};
    if (::fstat(file.get(), &before) != 0 || !S_ISREG(before.st_mode) || before.st_size > byteLimit)
        return std::unexpected(StatisticsArchiveError::invalidFile(
            QStringLiteral("The %1 is not a regular file of at most 16 MiB.").arg(noun)));
    // The spare byte leaves room to meet the end of a file of exactly 16,777,216 bytes: the last
    // call asks for one byte and gets 0. It also bounds the reading of a file that keeps growing.
    QByteArray bytes(byteLimit + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(file.get(), bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::unexpected(StatisticsArchiveError::unavailable(
                QStringLiteral("The %1 cannot be read: %2.").arg(noun, errnoText(errno))));
        if (got == 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);
    struct stat after {};
    // Equal stamps before and after, and a byte count equal to the size, show that the bytes and
    // the stamp belong together. Later saves compare the disk with this stamp.
    if (::fstat(file.get(), &after) != 0 || stampOf<Stamp>(after) != stampOf<Stamp>(before) || filled != after.st_size)
        return std::unexpected(
            StatisticsArchiveError::invalidFile(QStringLiteral("The %1 changed while it was read.").arg(noun)));
    return std::optional<Read>(Read{std::move(bytes), stampOf<Stamp>(after)});
}

std::expected<std::optional<QByteArray>, StatisticsArchiveError>
LocalHistoryStore::openFolderNow(const QByteArray& bookmark) {
    // The journal, if the format has one, is still read, checked and remembered for later saves;
    // only its records are left out of this result.
    auto opened = openFolderWithJournalNow(bookmark);
    if (!opened)
        return std::unexpected(opened.error());
    return std::move(opened->bytes);
}

std::expected<HistoryFileContents, StatisticsArchiveError>
LocalHistoryStore::openFolderWithJournalNow(const QByteArray& bookmark) {
    auto path = resolveBookmark(bookmark);
    if (!path)
        return std::unexpected(path.error());
    Descriptor folder = Descriptor::open(*path, O_RDONLY | O_DIRECTORY | O_NONBLOCK);
    struct stat folderStatus {};
    struct statfs volume {};
    if (!folder.valid() || ::fstat(folder.get(), &folderStatus) != 0 || ::fstatfs(folder.get(), &volume) != 0 ||
        isRemote(static_cast<unsigned long>(volume.f_type)))
        return std::unexpected(StatisticsArchiveError::invalidFolder(folderProblem));

    auto file = readFile(folder.get(), m_format.fileName, QStringLiteral("history file"));
    if (!file)
        return std::unexpected(file.error());
    // Without a file, the checksum is that of empty bytes and the size passed to the journal's
    // parser is 0.
    const quint32 fileChecksum = *file ? HistoryJournal::checksum((*file)->bytes) : HistoryJournal::checksum(QByteArray());
    HistoryFileContents contents;
    Journal journal;
    if (m_format.journal) {
        auto read = readFile(folder.get(), m_format.journal->fileName, QStringLiteral("history journal"));
        if (!read)
            return std::unexpected(read.error());
        if (*read) {
            auto parsed = HistoryJournal::parse((*read)->bytes, file->has_value(), *file ? (*file)->stamp.size : 0, fileChecksum);
            if (!parsed)
                return std::unexpected(StatisticsArchiveError::invalidFile(parsed.error()));
            contents.records = std::move(parsed->records);
            // The stamp is kept even when the journal cannot take more records, so the guard still
            // watches it and the next whole write removes it.
            journal = Journal{(*read)->stamp, parsed->appendable};
        }
        // A folder with neither file nor records is a fresh start with nothing to check. Records
        // without a file are checked against empty bytes.
        if (*file || !contents.records.isEmpty()) {
            const QByteArray bytes = *file ? (*file)->bytes : QByteArray();
            if (auto accepted = m_format.journal->check(bytes, contents.records); !accepted)
                return std::unexpected(StatisticsArchiveError::invalidFile(accepted.error()));
        }
    } else if (*file) {
        if (auto accepted = m_format.check((*file)->bytes); !accepted)
            return std::unexpected(StatisticsArchiveError::invalidFile(accepted.error()));
    }

    // Everything that can fail is behind us and was kept in locals, so a failed open leaves the
    // previous folder current. Closing first also clears the old stamps, so `m_stamp` stays empty
    // when this folder has no file yet.
    closeFolderNow();
    m_folder = *path;
    m_identity = Identity{quint64(folderStatus.st_dev), quint64(folderStatus.st_ino)};
    // Ownership passes from the local wrapper to the member, which `closeFolderNow` closes.
    m_folderDescriptor = folder.release();
    m_fileChecksum = fileChecksum;
    m_journal = journal;
    if (*file) {
        m_stamp = (*file)->stamp;
        contents.bytes = std::move((*file)->bytes);
    }
    return contents;
}

// Returns the held descriptor on loan: callers write through it and must not close it.
std::expected<int, StatisticsArchiveError> LocalHistoryStore::guardedFolder() const {
    if (!m_folder || !m_identity || m_folderDescriptor < 0)
        return std::unexpected(StatisticsArchiveError::unavailable(QStringLiteral("No history folder is open.")));
    // The folder is written through the descriptor held from the open; the path must still name it.
    struct stat folderStatus {};
    struct stat heldStatus {};
    if (::lstat(QFile::encodeName(*m_folder).constData(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode) ||
        Identity{quint64(folderStatus.st_dev), quint64(folderStatus.st_ino)} != *m_identity ||
        ::fstat(m_folderDescriptor, &heldStatus) != 0 ||
        Identity{quint64(heldStatus.st_dev), quint64(heldStatus.st_ino)} != *m_identity)
        return std::unexpected(StatisticsArchiveError::invalidFolder(folderProblem));
    const int folder = m_folderDescriptor;

    // A file is as last seen when it is still missing and was never seen, or is the regular file of the
    // remembered stamp.
    const auto unchanged = [folder](const QString& name, const std::optional<Stamp>& stamp,
                                    const QString& noun) -> std::expected<void, StatisticsArchiveError> {
        struct stat existing {};
        if (::fstatat(folder, QFile::encodeName(name).constData(), &existing, AT_SYMLINK_NOFOLLOW) != 0) {
            // A missing file passes only if it was never seen. One that was seen before has
            // vanished, and a status call that fails for another reason is refused the same way.
            if (errno != ENOENT || stamp)
                return std::unexpected(
                    StatisticsArchiveError::unavailable(QStringLiteral("The %1 has vanished.").arg(noun)));
        } else if (!S_ISREG(existing.st_mode) || !stamp || stampOf<Stamp>(existing) != *stamp) {
            // No stamp here means that the file appeared after the open, so someone else made it.
            // A link counts as not regular, because the status call does not follow it.
            return std::unexpected(StatisticsArchiveError::invalidFile(
                QStringLiteral("The %1 was changed or replaced by someone else.").arg(noun)));
        }
        return {};
    };
    if (auto file = unchanged(m_format.fileName, m_stamp, QStringLiteral("history file")); !file)
        return std::unexpected(file.error());
    if (m_format.journal) {
        if (auto journal = unchanged(m_format.journal->fileName, m_journal.stamp, QStringLiteral("history journal"));
            !journal)
            return std::unexpected(journal.error());
    }
    return folder;
}

std::expected<void, StatisticsArchiveError> LocalHistoryStore::saveNow(const QByteArray& bytes) {
    const auto folder = guardedFolder();
    if (!folder)
        return std::unexpected(folder.error());
    return writeWhole(*folder, bytes);
}

std::expected<void, StatisticsArchiveError>
LocalHistoryStore::saveNow(const std::optional<QByteArray>& record,
                           const std::function<std::expected<QByteArray, StatisticsArchiveError>()>& whole) {
    // The guard comes before `whole` is called, so a refused save does not pay for encoding the
    // record.
    const auto folder = guardedFolder();
    if (!folder)
        return std::unexpected(folder.error());
    // Appending needs an existing file, since a new journal's header names that file's size and
    // checksum. The first save into an empty folder therefore writes the whole file.
    if (record && m_format.journal && m_stamp && m_journal.appendable) {
        const qsizetype size = m_journal.stamp ? m_journal.stamp->size : HistoryJournal::headerSize;
        // A journal not yet created counts as its header, which `append` writes first. With the
        // default bound of 1,048,576 and a journal of 1,048,000 bytes, frame head and record may
        // take 576 bytes together; at 577 the file is written whole.
        if (size + HistoryJournal::frameHead + record->size() <= m_format.journal->byteBound)
            return append(*folder, *record);
    }
    const auto bytes = whole();
    if (!bytes)
        return std::unexpected(bytes.error());
    return writeWhole(*folder, *bytes);
}

std::expected<void, StatisticsArchiveError> LocalHistoryStore::writeWhole(int folder, const QByteArray& bytes) {
    // `readFile` refuses anything larger, so such a file could be written but never opened again.
    if (bytes.size() > byteLimit)
        return std::unexpected(StatisticsArchiveError::invalidFile(QStringLiteral("The history is larger than 16 MiB.")));
    const QByteArray name = QFile::encodeName(m_format.fileName);
    // The temporary file sits in the same folder because a rename cannot cross file systems.
    // `O_EXCL` below makes the open fail rather than reuse a file that already has the random
    // name.
    const QByteArray temporary =
        QByteArrayLiteral(".") + name + QByteArrayLiteral(".") + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
    // The error arrives as an argument, so `errno` is read before `unlinkat` can overwrite it.
    const auto failed = [&](int error) {
        ::unlinkat(folder, temporary.constData(), 0);
        return std::unexpected(writeRefused(QStringLiteral("history file"), error));
    };
    const Descriptor out = Descriptor::openAt(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK,
                                              platform::PrivateFolder::fileMode);
    if (!out.valid())
        return std::unexpected(writeRefused(QStringLiteral("history file"), errno));
    // The bytes are synced before the rename; otherwise a crash could leave the final name on a
    // file whose contents never reached the disk.
    if (!writeSynced(out.get(), bytes, Step::tempHalfWritten))
        return failed(errno);
    step(Step::tempSynced);
    // The stamp comes from the written descriptor, never from the name afterwards: a rename keeps the
    // inode, size and modification time, and a status call on the name that failed after a successful
    // rename would leave a stamp of the old file that refuses every later save.
    struct stat written {};
    if (::fstat(out.get(), &written) != 0 || !S_ISREG(written.st_mode))
        return failed(errno);
    if (::renameat(folder, temporary.constData(), folder, name.constData()) != 0)
        return failed(errno);
    step(Step::renamed);
    // From the rename on, the name holds the new file, so stamp and checksum change at once,
    // before the steps that follow. With the old stamp the guard would refuse the next save.
    m_stamp = stampOf<Stamp>(written);
    m_fileChecksum = HistoryJournal::checksum(bytes);
    ::fsync(folder);
    step(Step::folderSynced);
    // The file now holds the journal's records, and the journal names the file it extended before: one
    // left behind by a crash here is ignored when opening.
    if (m_format.journal && m_journal.stamp) {
        // The save still succeeds if the old journal cannot be removed. Its stamp stays, so the
        // guard keeps watching it, and `appendable` off sends the next save here again for another
        // try. A journal already gone counts as removed.
        if (::unlinkat(folder, QFile::encodeName(m_format.journal->fileName).constData(), 0) != 0 && errno != ENOENT) {
            m_journal.appendable = false;
            return {};
        }
        ::fsync(folder);
        step(Step::journalRemoved);
    }
    m_journal = Journal{};
    return {};
}

bool LocalHistoryStore::writeSynced(int fd, const QByteArray& bytes, Step half) const {
    // An odd size puts the extra byte in the second half: 5 bytes are written as 2 and then 3.
    const qsizetype first = bytes.size() / 2;
    if (!writeAll(fd, bytes.constData(), first))
        return false;
    step(half);
    return writeAll(fd, bytes.constData() + first, bytes.size() - first) && ::fsync(fd) == 0;
}

std::expected<void, StatisticsArchiveError> LocalHistoryStore::append(int folder, const QByteArray& record) {
    const QByteArray name = QFile::encodeName(m_format.journal->fileName);
    const bool creating = !m_journal.stamp;
    // A new journal must not exist yet. An existing one is opened without `O_CREAT`, so if it has
    // vanished the open fails instead of starting a journal without a header.
    const Descriptor out = Descriptor::openAt(folder, name.constData(),
                                              creating ? O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK : O_WRONLY | O_APPEND | O_NONBLOCK,
                                              platform::PrivateFolder::fileMode);
    if (!out.valid())
        return std::unexpected(writeRefused(QStringLiteral("history journal"), errno));
    struct stat opened {};
    // The guard looked at the name; this looks at the file actually opened, so one swapped in
    // between is refused. A journal just created has no earlier stamp to compare.
    if (::fstat(out.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        (!creating && stampOf<Stamp>(opened) != *m_journal.stamp))
        return std::unexpected(StatisticsArchiveError::invalidFile(
            QStringLiteral("The history journal was changed or replaced by someone else.")));
    // Only a new journal gets the header, which ties it to the file by size and checksum.
    // `m_stamp` must be set here, which the caller has checked.
    const QByteArray bytes = (creating ? HistoryJournal::header(m_stamp->size, m_fileChecksum) : QByteArray()) + HistoryJournal::frame(record);
    // Until the record is known whole on the disk, the journal may end torn: the next save writes the
    // file whole rather than append after it.
    m_journal.appendable = false;
    // A failed write may still have added bytes. Taking the stamp again keeps the guard from
    // seeing them as someone else's change, so the next save can write the file whole and remove
    // this journal.
    const auto failed = [&](int error) {
        struct stat now {};
        m_journal.stamp = ::fstat(out.get(), &now) == 0 ? std::optional(stampOf<Stamp>(now)) : std::nullopt;
        return std::unexpected(writeRefused(QStringLiteral("history journal"), error));
    };
    if (!writeSynced(out.get(), bytes, Step::journalHalfWritten))
        return failed(errno);
    // A new file's name lives in the folder, so the folder is synced as well, or a crash could
    // lose the journal although its bytes were synced.
    if (creating)
        ::fsync(folder);
    step(Step::journalSynced);
    struct stat written {};
    if (::fstat(out.get(), &written) != 0)
        return failed(errno);
    // Only now may the next record follow this one; each earlier return after the write began
    // leaves `appendable` off.
    m_journal = Journal{stampOf<Stamp>(written), true};
    return {};
}

void LocalHistoryStore::closeFolderNow() {
    // The exchange leaves -1 behind, so closing twice, or closing when nothing is open, does no
    // harm to a descriptor number reused elsewhere.
    if (m_folderDescriptor >= 0)
        ::close(std::exchange(m_folderDescriptor, -1));
    m_folder.reset();
    m_identity.reset();
    m_stamp.reset();
    m_fileChecksum = 0;
    m_journal = Journal{};
}

} // namespace talvorn
