/*
 * Opens recorded files below a root descriptor, checks that they still match their recorded stamp,
 * and reads their bytes into a caller's buffer or a SHA-256 text. A path first goes through
 * heldParent, which finds the file's folder among the kept descriptors or has openParent walk down
 * to it; the file's own name is then opened or looked at from that folder. digest joins
 * openVerified and digestOpen, so the stamp is compared both before and after the bytes are read.
 * The kept folders and both buffers are changed here without a lock, so one reader must not serve
 * two threads at once.
 */
#include "TALVORN/files/duplicates/DuplicateFileReader.h"
#include "TALVORN/files/duplicates/FileNameText.h"

#include "TALVORN/files/duplicates/DuplicateReadSupport.h"

#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <utility>

namespace talvorn {

using namespace duplicates;

char* DuplicateFileReader::firstBuffer() {
    if (!m_first)
        m_first.reset(new char[size_t(chunkBytes)]);
    return m_first.get();
}

// The block is reused while it is large enough. A larger request replaces it without carrying its
// contents over, so a pointer from an earlier call must not be used after this one.
char* DuplicateFileReader::windowBuffer(qint64 bytes) {
    if (bytes > m_windowBytes) {
        // Made at the block's full size at once: sizes come smallest first, and a block replaced at
        // every larger size had its fresh pages faulted in again each time. In pages of 2 MiB where
        // the kernel gives them: eight readers faulting in their blocks a 4 KiB page at a time spent
        // as long in the faults as in copying the files' bytes.
        constexpr qint64 hugePage = 2097152;
        // Rounded up to whole huge pages, as aligned_alloc is given a size that is a multiple of
        // its alignment: 3000000 bytes become 4194304.
        const qint64 made = (std::max(bytes, windowBlockBytes) + hugePage - 1) / hugePage * hugePage;
        m_window.reset(static_cast<char*>(std::aligned_alloc(size_t(hugePage), size_t(made))));
        if (!m_window)
            throw std::bad_alloc();
        (void)::madvise(m_window.get(), size_t(made), MADV_HUGEPAGE); // a hint: plain pages otherwise
        m_windowBytes = made;
    }
    return m_window.get();
}

// For "a/b/c.txt" this opens "a" from the root, then "b" from "a", and answers b's descriptor with
// "c.txt". The caller owns the descriptor, which is why a file directly in the root gets a
// duplicate of rootFd.
std::expected<std::pair<int, QByteArray>, DuplicateFailure> DuplicateFileReader::openParent(const DuplicateFile& file, int rootFd) {
    const QList<QByteArray> pieces = fileNameBytes(file.relativePath).split('/');
    // An empty piece stands for an empty path, a leading slash or a doubled one; ".." would lead
    // out of the root.
    for (const QByteArray& piece : pieces)
        if (piece.isEmpty() || piece == "." || piece == ".." || piece.contains('\0'))
            return fail(E::changed);
    if (pieces.size() == 1) {
        auto copy = m_ops.duplicate(rootFd);
        if (!copy)
            return fail(E::unavailable);
        return std::pair{*copy, pieces.last()};
    }
    // The first folder is opened from the root itself: every descriptor made and closed takes the
    // process's descriptor table lock, which readers on several threads otherwise queue on.
    int current = -1; // the folder reached below the root, owned
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        auto next = m_ops.openFolder(current < 0 ? rootFd : current, pieces[i]);
        // Closed before the result is looked at, so a failed step leaves no folder open.
        if (current >= 0)
            m_ops.close(std::exchange(current, -1));
        if (!next)
            return fail(E::changed);
        Descriptor opened(*next, m_ops);
        // A folder on another device than the recorded file means that something else is now
        // mounted on the way.
        const auto status = m_ops.status(*next, {});
        if (!status || status->device != file.stamp.device)
            return fail(E::changed);
        current = opened.release();
    }
    return std::pair{current, pieces.last()};
}

DuplicateFileReader::~DuplicateFileReader() {
    for (const int fd : std::as_const(m_held))
        m_ops.close(fd);
}

// The descriptor answered is borrowed: it is rootFd or one kept in m_held, so callers must not
// close it, and a later call may. `name` receives the last piece of the path.
std::expected<int, DuplicateFailure> DuplicateFileReader::heldParent(const DuplicateFile& file, int rootFd, QByteArray& name) {
    name = fileNameBytes(file.relativePath);
    const qsizetype slash = name.lastIndexOf('/');
    // Files are read in path order, so most share the folder of the one before: that one is known
    // by comparing the text, without a lookup or a copy of the folder's path.
    const QByteArrayView folder(name.constData(), std::max<qsizetype>(slash, 0));
    const bool sameAsLast = slash > 0 && m_heldRoot == rootFd && m_last >= 0 && folder == QByteArrayView(m_lastFolder);
    // `folder` looks into the bytes of `name`, so it has to be compared and copied before the
    // remove below shifts them.
    const QByteArray folderPath = slash > 0 && !sameAsLast ? folder.toByteArray() : QByteArray();
    name.remove(0, slash + 1);
    if (name.isEmpty() || name == "." || name == ".." || name.contains('\0'))
        return fail(E::changed);
    if (slash < 0)
        return rootFd;
    if (sameAsLast)
        return m_last;
    // Folders are kept by their path relative to the root, so the same text under another root
    // would find the wrong folder.
    if (m_heldRoot != rootFd) {
        for (const int fd : std::as_const(m_held))
            m_ops.close(fd);
        m_held.clear();
        m_heldRoot = rootFd;
    }
    // Reset before the kept folders may be closed or the walk may fail, so that m_last never names
    // a closed descriptor.
    m_last = -1;
    if (const auto held = m_held.constFind(folderPath); held != m_held.cend()) {
        m_lastFolder = folderPath;
        return m_last = *held;
    }
    auto parent = openParent(file, rootFd);
    if (!parent)
        return std::unexpected(parent.error());
    // Bounds the open descriptors at 256. Emptying comes after the walk has succeeded, and the new
    // folder goes in afterwards, so it is not closed with the rest.
    if (m_held.size() >= 256) {
        for (const int fd : std::as_const(m_held))
            m_ops.close(fd);
        m_held.clear();
    }
    m_held.insert(folderPath, parent->first);
    m_lastFolder = folderPath;
    return m_last = parent->first;
}

std::expected<int, DuplicateFailure> DuplicateFileReader::openUnchecked(const DuplicateFile& file, int rootFd) {
    QByteArray name;
    auto parent = heldParent(file, rootFd, name);
    if (!parent)
        return std::unexpected(parent.error());
    auto fd = m_ops.openForReading(*parent, name);
    if (!fd)
        return fail(E::unavailable);
    return *fd;
}

// The stamp is taken from the open descriptor, not from the name, so the file checked is the one
// that will be read even if the name is replaced meanwhile. The caller owns the result.
std::expected<int, DuplicateFailure> DuplicateFileReader::openVerified(const DuplicateFile& file, int rootFd) {
    auto fd = openUnchecked(file, rootFd);
    if (!fd)
        return fd;
    Descriptor opened(*fd, m_ops);
    if (auto checked = verify(*fd, file); !checked)
        return std::unexpected(checked.error());
    return opened.release();
}

// Looks at the name from its folder without opening the file, so the answer holds only for that
// moment.
std::expected<void, DuplicateFailure> DuplicateFileReader::checkInPlace(const DuplicateFile& file, int rootFd) {
    QByteArray name;
    auto parent = heldParent(file, rootFd, name);
    if (!parent)
        return std::unexpected(parent.error());
    const auto status = m_ops.status(*parent, name);
    if (!status)
        return fail(E::unavailable); // as a file that no longer opens
    if (!S_ISREG(status->mode) || stampOf(*status) != file.stamp)
        return fail(E::changed);
    return {};
}

std::expected<void, DuplicateFailure> DuplicateFileReader::verify(int fd, const DuplicateFile& file) {
    const auto status = m_ops.status(fd, {});
    if (!status || !S_ISREG(status->mode) || stampOf(*status) != file.stamp)
        return fail(E::changed);
    return {};
}

// Continues after short reads until `size` bytes are there or the file ends. Reads of 60 and then
// 0 for a size of 100 answer 60, so callers must compare the count. A stop is noticed only when a
// read is interrupted.
std::expected<qint64, DuplicateFailure> DuplicateFileReader::fill(int fd, char* buffer, qint64 size, DuplicateProgress& record) {
    qint64 filled = 0;
    while (filled < size) {
        const auto got = m_ops.read(fd, buffer + filled, size - filled);
        if (!got) {
            if (got.error() == EINTR) {
                if (m_stop.stop_requested())
                    return cancelled();
                continue;
            }
            return fail(E::unavailable);
        }
        if (*got == 0)
            break;
        filled += *got;
        record.bytesRead += *got;
    }
    return filled;
}

std::expected<QString, DuplicateFailure> DuplicateFileReader::digest(const DuplicateFile& file, int rootFd, qint64 budget,
                                                                     DuplicateProgress& record, const Progress& progress) {
    // The budget covers all bytes counted in `record`, not just this file: with 1000 allowed and
    // 700 read, a file of 400 is refused before it is opened.
    if (budget - record.bytesRead < file.stamp.size)
        return fail(E::budget);
    auto fd = openVerified(file, rootFd);
    if (!fd)
        return std::unexpected(fd.error());
    Descriptor opened(*fd, m_ops);
    return digestOpen(*fd, file, budget, record, progress);
}

// Reads from the descriptor's current position, so it must stand at the start of the file. It
// stays open for the caller to close.
std::expected<QString, DuplicateFailure> DuplicateFileReader::digestOpen(int fd, const DuplicateFile& file, qint64 budget,
                                                                         DuplicateProgress& record, const Progress& progress) {
    if (budget - record.bytesRead < file.stamp.size)
        return fail(E::budget);
    const auto loaded = crypto();
    if (!loaded)
        return std::unexpected(loaded.error());
    const platform::CryptoFunctions& c = **loaded;
    const DigestContext context = newDigest(c);
    if (!context || c.EVP_DigestInit_ex(context.get(), c.EVP_sha256(), nullptr) != 1)
        return fail(E::unavailable);
    char* buffer = firstBuffer();
    auto lastReport = Clock::now();
    // Counts down from the recorded size, so bytes appended since are not read; the check after
    // the loop notices the growth.
    qint64 remaining = file.stamp.size;
    while (remaining > 0) {
        if (m_stop.stop_requested())
            return cancelled();
        const auto got = m_ops.read(fd, buffer, std::min(remaining, chunkBytes));
        if (!got) {
            if (got.error() == EINTR)
                continue; // the stop is looked at again before the next read
            return fail(E::unavailable);
        }
        // The file ended before its recorded size.
        if (*got == 0)
            return fail(E::changed);
        c.EVP_DigestUpdate(context.get(), buffer, size_t(*got));
        record.bytesRead += *got;
        remaining -= *got;
        // A file read within one interval reports nothing from here; its bytes are still counted
        // in `record`.
        if (Clock::now() - lastReport >= reportInterval) {
            if (progress)
                progress(record);
            lastReport = Clock::now();
        }
    }
    // A file altered during the reading would give a digest of mixed contents, so the stamp must
    // still match now.
    if (auto checked = verify(fd, file); !checked)
        return std::unexpected(checked.error());
    if (m_stop.stop_requested())
        return cancelled();
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (c.EVP_DigestFinal_ex(context.get(), value, &length) != 1)
        return fail(E::unavailable);
    // The 32 bytes of SHA-256 become 64 lower-case hex digits.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(value), int(length)).toHex());
}

} // namespace talvorn
