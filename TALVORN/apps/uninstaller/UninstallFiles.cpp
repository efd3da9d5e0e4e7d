/*
 * Wraps the Linux calls that identify, open and classify files without following links. A caller
 * typically opens an absolute folder with openFolderPath, then passes that descriptor to
 * openBeneath and status, so later lookups start from the opened folder and not from its path. The
 * two open calls and status hand back errno beside their result, with 0 on success. There is no
 * shared state; the Facts of two moments can be compared with sameItem or turned into an
 * ArchiveStamp.
 */
#include "TALVORN/apps/uninstaller/UninstallFiles.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace talvorn {

namespace {

// File systems whose content lives elsewhere or in another process.
constexpr long remoteMagics[] = {
    NFS_SUPER_MAGIC, SMB_SUPER_MAGIC, 0xFF534D42 /* CIFS */, 0xFE534D42 /* SMB2 */, 0x65735546 /* FUSE */,
    V9FS_MAGIC,      AFS_SUPER_MAGIC, CODA_SUPER_MAGIC, 0x6B414653 /* AFS */, 0x00c36400 /* Ceph */,
};

// Undoes the octal escapes of mountinfo: in "/mnt/My\040Disk" the digits 040 are 32, a space, and
// i skips the three digits while the loop skips the backslash. A backslash without three following
// characters that parse as octal is copied unchanged.
QByteArray unescapeMountPath(const QByteArray& field) {
    QByteArray path;
    for (int i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                path.append(char(value));
                i += 3;
                continue;
            }
        }
        path.append(field[i]);
    }
    return path;
}

} // namespace

bool UninstallFiles::Facts::isDirectory() const { return S_ISDIR(mode); }
bool UninstallFiles::Facts::isRegular() const { return S_ISREG(mode); }
bool UninstallFiles::Facts::isLink() const { return S_ISLNK(mode); }
bool UninstallFiles::Facts::isSpecial() const {
    return S_ISSOCK(mode) || S_ISFIFO(mode) || S_ISCHR(mode) || S_ISBLK(mode);
}

// Carries identity, size and times only; mode bits, owner and link count are left out, apart from
// whether the item is a directory.
ArchiveStamp UninstallFiles::Facts::stamp() const {
    ArchiveStamp stamp;
    stamp.device = qint32(quint32(device));
    stamp.inode = inode;
    stamp.birthSeconds = birthSeconds;
    stamp.birthNanoseconds = birthNanoseconds;
    stamp.size = size;
    stamp.modifiedSeconds = modifiedSeconds;
    stamp.modifiedNanoseconds = modifiedNanoseconds;
    stamp.changedSeconds = changedSeconds;
    stamp.changedNanoseconds = changedNanoseconds;
    stamp.directory = isDirectory();
    return stamp;
}

// Only the type bits of the mode are compared, so a chmod keeps the item the same. Where the file
// system reports no birth time both sides hold zeros, and device, inode and kind decide.
bool UninstallFiles::Facts::sameItem(const Facts& other) const {
    return device == other.device && inode == other.inode && birthSeconds == other.birthSeconds
        && birthNanoseconds == other.birthNanoseconds && (mode & S_IFMT) == (other.mode & S_IFMT);
}

// AT_EMPTY_PATH makes an empty name mean the descriptor itself; without it statx would fail with
// ENOENT. AT_NO_AUTOMOUNT keeps a mere look from triggering a mount.
UninstallFiles::Status UninstallFiles::status(int folder, const QByteArray& name) {
    struct statx buffer {};
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (name.isEmpty() ? AT_EMPTY_PATH : 0);
    if (::statx(folder, name.constData(), flags, STATX_BASIC_STATS | STATX_BTIME, &buffer) != 0)
        return {std::nullopt, errno};
    Facts facts;
    // statx gives major and minor apart; makedev joins them into the usual device number, so 8:1
    // becomes 2049.
    facts.device = makedev(buffer.stx_dev_major, buffer.stx_dev_minor);
    facts.inode = buffer.stx_ino;
    facts.mode = buffer.stx_mode;
    facts.uid = buffer.stx_uid;
    facts.gid = buffer.stx_gid;
    facts.links = buffer.stx_nlink;
    facts.size = qint64(buffer.stx_size);
    facts.blocks = qint64(buffer.stx_blocks);
    // Not every file system records a birth time. The mask tells whether the field was filled;
    // otherwise both parts stay 0.
    if (buffer.stx_mask & STATX_BTIME) {
        facts.birthSeconds = buffer.stx_btime.tv_sec;
        facts.birthNanoseconds = buffer.stx_btime.tv_nsec;
    }
    facts.modifiedSeconds = buffer.stx_mtime.tv_sec;
    facts.modifiedNanoseconds = buffer.stx_mtime.tv_nsec;
    facts.changedSeconds = buffer.stx_ctime.tv_sec;
    facts.changedNanoseconds = buffer.stx_ctime.tv_nsec;
    // An attribute bit counts only if the file system supports it: bits 0x30 with a mask of 0x10
    // leave 0x10.
    facts.attributes = quint32(buffer.stx_attributes & buffer.stx_attributes_mask);
#ifdef STATX_ATTR_MOUNT_ROOT
    facts.mountRoot = (buffer.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (buffer.stx_attributes & STATX_ATTR_MOUNT_ROOT);
#endif
    return {facts, 0};
}

// A relative path is refused because AT_FDCWD would resolve it against the current directory.
// Crossing mounts is allowed here, unlike in openBeneath, so a folder on a separately mounted disk
// can be opened. O_PATH yields a handle for further lookups, not for reading entries.
std::pair<UninstallFiles::Descriptor, int> UninstallFiles::openFolderPath(const QByteArray& path) {
    if (!path.startsWith('/'))
        return {Descriptor(), EINVAL};
    struct open_how how {};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.constData(), &how, sizeof how);
    if (fd < 0)
        return {Descriptor(), errno};
    return {Descriptor(int(fd)), 0};
}

std::pair<UninstallFiles::Descriptor, int> UninstallFiles::openBeneath(int folder, const QByteArray& relative,
                                                                       int flags) {
    if (relative.isEmpty() || relative.startsWith('/'))
        return {Descriptor(), EINVAL};
    struct open_how how {};
    how.flags = quint64(flags | O_CLOEXEC);
    // The kernel enforces these during the lookup itself, leaving no gap between check and open. A
    // ".." that climbs out of the folder or a mount point on the way fails with EXDEV, a link on
    // the way with ELOOP.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
    const long fd = ::syscall(SYS_openat2, folder, relative.constData(), &how, sizeof how);
    if (fd < 0)
        return {Descriptor(), errno};
    return {Descriptor(int(fd)), 0};
}

// A failed fstatfs answers true, so a file system that cannot be identified is treated like a
// remote one.
bool UninstallFiles::isRemote(int fd) {
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0)
        return true;
    for (long magic : remoteMagics)
        if (long(info.f_type) == magic)
            return true;
    return false;
}

QSet<QByteArray> UninstallFiles::mountPoints(const QByteArray& mountInfoPath) {
    QSet<QByteArray> points;
    QFile file(QFile::decodeName(mountInfoPath));
    if (!file.open(QIODevice::ReadOnly))
        return points;
    // mountinfo: id parent major:minor root mount-point options ...
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The fifth field is the mount point: "36 35 98:0 / /mnt rw" gives "/mnt". Splitting on
        // spaces works because spaces inside a path are escaped. Shorter lines, such as the empty
        // one after the last newline, are skipped.
        if (fields.size() > 4)
            points.insert(unescapeMountPath(fields[4]));
    }
    return points;
}

// Follows links, unlike the open calls above. realpath allocates the result when given a null
// buffer, so it is copied and then freed here.
std::optional<QByteArray> UninstallFiles::canonical(const QByteArray& path) {
    char* resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        return std::nullopt;
    QByteArray result(resolved);
    ::free(resolved);
    return result;
}

// Seconds are widened to 64 bits before multiplying: 2 s and 5 ns give 2000000005. The value
// counts from boot, so it suits measuring spans, not dates.
qint64 UninstallFiles::boottimeNow() {
    timespec now {};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// 0 means root, also when the program was started through sudo.
quint32 UninstallFiles::effectiveUser() { return quint32(::geteuid()); }

} // namespace talvorn
