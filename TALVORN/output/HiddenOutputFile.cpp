/*
 * Creates a file under a working name, fills it, then renames it to a free final name or removes
 * it. A caller goes from create through write to publish, which runs finish itself; the destructor
 * calls discard, so an early return cleans up. The methods share m_done: once publishing,
 * discarding or a move has set it, the path is left alone.
 */
#include "TALVORN/output/HiddenOutputFile.h"

#include "TALVORN/output/ArchiveWorkingNames.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

namespace {
constexpr int attempts = 100;
}

std::expected<HiddenOutputFile, int> HiddenOutputFile::create(const QString& folder, const QString& finalName,
                                                              const ArchiveWorkingNames* notes, mode_t mode) {
    // Only EEXIST leads to another round with a newly asked name; after 100 of them the caller
    // gets EEXIST.
    for (int attempt = 0; attempt < attempts; ++attempt) {
        HiddenOutputFile made;
        made.m_folder = folder;
        const QString name = ArchiveWorkingNames::workingName(finalName);
        made.m_path = QDir(folder).filePath(name);
        if (notes) {
            // Written down first: a kill right after the create still leaves a note that names it.
            auto key = notes->remember(QDir(folder).absolutePath(), name);
            if (!key)
                return std::unexpected(EIO);
            made.m_notes = notes;
            made.m_noteKey = *key;
        }
        made.m_fd = ::open(QFile::encodeName(made.m_path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                           mode);
        if (made.m_fd < 0) {
            const int error = errno;
            // Nothing was made here, so whatever is at the path belongs to someone else: done
            // keeps the destructor away from it.
            made.m_done = true;
            if (notes)
                notes->forget(made.m_noteKey);
            if (error != EEXIST)
                return std::unexpected(error);
            continue;
        }
        struct stat status {};
        if (::fstat(made.m_fd, &status) != 0) {
            // Without device and inode, discard could not recognise the file, so it is unlinked
            // here directly.
            const int error = errno;
            ::close(made.m_fd);
            made.m_fd = -1;
            ::unlink(QFile::encodeName(made.m_path).constData());
            made.m_done = true;
            if (notes)
                notes->forget(made.m_noteKey);
            return std::unexpected(error);
        }
        made.m_device = status.st_dev;
        made.m_inode = status.st_ino;
        return made;
    }
    return std::unexpected(EEXIST);
}

// The source is left closed and done, so its destructor neither closes the descriptor nor removes
// the file.
HiddenOutputFile::HiddenOutputFile(HiddenOutputFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_folder(std::move(other.m_folder))
    , m_path(std::move(other.m_path))
    , m_device(other.m_device)
    , m_inode(other.m_inode)
    , m_notes(other.m_notes)
    , m_noteKey(std::move(other.m_noteKey))
    , m_done(std::exchange(other.m_done, true)) {}

HiddenOutputFile::~HiddenOutputFile() {
    discard();
}

std::expected<void, int> HiddenOutputFile::write(const QByteArray& data) {
    qint64 written = 0;
    while (written < data.size()) {
        // A short write goes on where it stopped: with 4 of 10 bytes taken, the next call gets the
        // 6 from offset 4.
        const ssize_t n = ::write(m_fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        // A result of zero sets no errno and could repeat forever, so it ends as EIO.
        if (n <= 0)
            return std::unexpected(n < 0 ? errno : EIO);
        written += n;
    }
    return {};
}

std::expected<void, int> HiddenOutputFile::finish() {
    if (m_fd < 0)
        return {};
    const bool synced = ::fsync(m_fd) == 0;
    const int error = errno;
    const bool closed = ::close(m_fd) == 0;
    // Cleared even when close fails: Linux has released the number by then, and closing it again
    // could hit another file.
    m_fd = -1;
    if (!synced)
        return std::unexpected(error);
    if (!closed)
        return std::unexpected(errno);
    return {};
}

std::expected<QString, int> HiddenOutputFile::publish(const NameFor& nameFor, int highest) {
    if (m_done)
        return std::unexpected(ENOENT);
    if (auto finished = finish(); !finished)
        return std::unexpected(finished.error());
    const QByteArray from = QFile::encodeName(m_path);
    // With the first name taken and the second free, round 1 gets EEXIST and round 2 answers the
    // path from nameFor(2).
    for (int number = 1; number <= highest; ++number) {
        const QString name = nameFor(number);
        if (name.isEmpty() || name.contains(QLatin1Char('/')))
            return std::unexpected(EINVAL);
        const QString target = QDir(m_folder).filePath(name);
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, QFile::encodeName(target).constData(), RENAME_NOREPLACE) == 0) {
            m_done = true;
            if (m_notes)
                m_notes->forget(m_noteKey);
            return target;
        }
        // Other errors end the search with m_done still false, so discard can still remove the
        // working file.
        if (errno != EEXIST)
            return std::unexpected(errno);
    }
    return std::unexpected(EEXIST);
}

void HiddenOutputFile::discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_done)
        return;
    m_done = true;
    const QByteArray name = QFile::encodeName(m_path);
    struct stat status {};
    if (::lstat(name.constData(), &status) == 0 && S_ISREG(status.st_mode) && status.st_dev == m_device
        && status.st_ino == m_inode)
        ::unlink(name.constData());
    if (m_notes)
        m_notes->forget(m_noteKey);
}

} // namespace talvorn
