/*
 * Reads file identities with statx and renames one file at a time inside an open folder, refusing
 * to go on when the file, its folder or the target name is not as expected. makeEntry records who
 * the file and its folder are; withParentDirectory later finds that folder again, proves it by
 * identity and hands its descriptor and volume to the caller's work. The work is where
 * verifyBeforeRename, rename and currentOutcome belong, since they take that descriptor and look
 * names up relative to it. No state is kept between these calls beyond the folder library's
 * object, so the entry carries all that is needed to undo a rename later.
 */
#include "TALVORN/files/rename/SystemRenameFiles.h"

#include "platform/files/FileDescriptor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace talvorn::files {

namespace {

using Code = RenameError::Code;

RenameError failure(Code code, int number = 0) { return RenameError::make(code, std::int32_t(number)); }

// A link or a device leaves both flags false. The volume inside `identity` is not filled by
// factsAt; callers add it before they compare or store the identity.
struct Facts {
    bool regular = false;
    bool directory = false;
    RenameIdentity identity;
};

// Without following a link at the last component; the birth time is 0 where the filesystem keeps none.
std::optional<Facts> factsAt(int folder, const QByteArray& name, int flags = AT_SYMLINK_NOFOLLOW) {
    struct statx facts {};
    // The flags decide what is read: by default the name itself, links included, while
    // withParentDirectory passes an empty name with AT_EMPTY_PATH to read the open descriptor.
    if (::statx(folder, name.constData(), flags | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME, &facts) != 0)
        return std::nullopt;
    Facts read;
    read.regular = S_ISREG(facts.stx_mode);
    read.directory = S_ISDIR(facts.stx_mode);
    read.identity.inode = facts.stx_ino;
    // The kernel sets this bit only when it really filled in the birth time, so the fields are not
    // read otherwise.
    if (facts.stx_mask & STATX_BTIME) {
        read.identity.birthSeconds = facts.stx_btime.tv_sec;
        read.identity.birthNanoseconds = facts.stx_btime.tv_nsec;
    }
    read.identity.size = qint64(facts.stx_size);
    read.identity.modifiedSeconds = facts.stx_mtime.tv_sec;
    read.identity.modifiedNanoseconds = facts.stx_mtime.tv_nsec;
    return read;
}

using Descriptor = platform::FileDescriptor;

} // namespace

SystemRenameFiles::SystemRenameFiles(FolderAccess::Options folders) : m_folders(std::move(folders)) {}

RenameVolumeSupport SystemRenameFiles::volumeSupport(int folder) {
    struct statfs facts {};
    if (::fstatfs(folder, &facts) != 0)
        return {};
    RenameVolumeSupport support;
    switch (static_cast<unsigned long>(facts.f_type)) {
    case EXT4_SUPER_MAGIC: // ext2, ext3 and ext4 share it
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
        support.exclusiveRename = true;
        support.lastingInodes = true;
        support.caseSensitive = true;
        break;
    default:
        // FAT and exFAT make inodes up at each mount and fold case; network and user-space
        // filesystems promise neither.
        return {};
    }
    // A casefolded folder (ext4, F2FS) ignores case in its names.
    int flags = 0;
    // When the flags can't be read the ioctl fails and the folder keeps the case sensitivity set
    // above.
    if (::ioctl(folder, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL))
        support.caseSensitive = false;
    return support;
}

std::expected<void, RenameError> SystemRenameFiles::ensureDestinationIsFree(int folder, const QString& name) {
    struct stat facts {};
    // Links are not followed, so even a link that points nowhere takes the name. In a casefolded
    // folder "A.txt" is taken while "a.txt" stands there.
    if (::fstatat(folder, QFile::encodeName(name).constData(), &facts, AT_SYMLINK_NOFOLLOW) == 0)
        return std::unexpected(failure(Code::collision));
    // Only ENOENT proves the name free. Any other error, such as a denied search of the folder, is
    // passed on with its number.
    if (errno == ENOENT)
        return {};
    return std::unexpected(failure(Code::system, errno));
}

bool SystemRenameFiles::matches(int folder, const QString& volume, const RenameEntry& entry, const QString& name) {
    auto facts = factsAt(folder, QFile::encodeName(name));
    if (!facts || !facts->regular)
        return false;
    // statx facts hold no volume in the form the entry stores, so the caller's is put in first;
    // without it the comparison would be made against an unset volume.
    facts->identity.volume = volume;
    return facts->identity == entry.identity;
}

std::expected<RenameEntry, RenameError> SystemRenameFiles::makeEntry(const QString& path, const QString& proposedName) {
    if (!path.startsWith(QLatin1Char('/')))
        return std::unexpected(failure(Code::chooseFiles));
    // A link to a regular file is read as a link here and so refused below, not replaced by its
    // target.
    const auto file = factsAt(AT_FDCWD, QFile::encodeName(path));
    if (!file)
        return std::unexpected(failure(Code::unavailable));
    // Folders, links and devices are not renamed here: only a regular file the user chose.
    if (!file->regular)
        return std::unexpected(failure(Code::chooseFiles));
    const QFileInfo chosen(path);
    // Links are resolved in the folder part only. With "/link" pointing to "/data", "/link/a.txt"
    // gives the parent "/data" and the name "a.txt". withParentDirectory compares the folder it
    // finds with this resolved path.
    const QString parent = QFileInfo(chosen.absolutePath()).canonicalFilePath();
    if (parent.isEmpty())
        return std::unexpected(failure(Code::unavailable));
    const auto reference = m_folders.makeReference(parent);
    if (!reference)
        return std::unexpected(failure(Code::unavailable));
    const auto folder = factsAt(AT_FDCWD, QFile::encodeName(parent));
    if (!folder || !folder->directory)
        return std::unexpected(failure(Code::unavailable));

    RenameEntry entry;
    entry.id = QUuid::createUuid();
    entry.parentPath = parent;
    entry.parentBookmark = reference->bookmark;
    entry.parentIdentity = folder->identity;
    // File and folder take the same volume from the folder's reference. It is the value
    // withParentDirectory later gives to the work, and matches compares the file against it.
    entry.parentIdentity.volume = reference->identity.volume;
    entry.identity = file->identity;
    entry.identity.volume = reference->identity.volume;
    entry.originalName = chosen.fileName();
    entry.proposedName = proposedName;
    Descriptor descriptor = Descriptor::openFolder(parent);
    // A folder that can't be opened counts as one without support. The entry is still returned,
    // with its issue set, instead of an error.
    const RenameVolumeSupport support = descriptor.get() >= 0 ? volumeSupport(descriptor.get()) : RenameVolumeSupport{};
    if (!support.exclusiveRename || !support.lastingInodes)
        entry.issue = RenameError::messageOf(Code::unsupported);
    return entry;
}

std::expected<void, RenameError> SystemRenameFiles::withParentDirectory(const RenameEntry& entry, const FolderWork& work) {
    if (!entry.isValid())
        return std::unexpected(failure(Code::invalidReceipt));
    // The reference is rebuilt from the entry alone, so a folder can be found again without the
    // object that made the entry.
    const SavedFolderReference reference{entry.parentBookmark, entry.parentPath,
                                         FolderIdentity{entry.parentIdentity.volume, entry.parentIdentity.inode,
                                                        entry.parentIdentity.birthSeconds,
                                                        entry.parentIdentity.birthNanoseconds}};
    const auto found = m_folders.resolve(reference);
    // A folder known to be another one stays `changed`; every other reason for not finding it
    // becomes `unavailable`.
    if (!found)
        return std::unexpected(failure(found.error() == FolderFavoritesError::changed ? Code::changed : Code::unavailable));
    // Found elsewhere (renamed or moved near its old place): the preview's paths no longer hold.
    if (QDir::cleanPath(*found) != entry.parentPath)
        return std::unexpected(failure(Code::changed));
    Descriptor folder = Descriptor::openFolder(entry.parentPath);
    if (folder.get() < 0)
        return std::unexpected(failure(Code::system, errno));
    // Asked again although makeEntry did so: another filesystem may have been mounted at the path
    // since, and an entry that carries an issue could still arrive here.
    const RenameVolumeSupport support = volumeSupport(folder.get());
    if (!support.exclusiveRename || !support.lastingInodes)
        return std::unexpected(failure(Code::unsupported));
    // The descriptor's own folder, in case another was put at the path since it was found. Its size
    // and modification time move with every name changed inside it and are not compared.
    const auto facts = factsAt(folder.get(), QByteArray(""), AT_EMPTY_PATH);
    if (!facts || facts->identity.inode != entry.parentIdentity.inode ||
        facts->identity.birthSeconds != entry.parentIdentity.birthSeconds ||
        facts->identity.birthNanoseconds != entry.parentIdentity.birthNanoseconds)
        return std::unexpected(failure(Code::changed));
    // The descriptor belongs to this call and is closed when it returns, so the work must not keep
    // it.
    return work(folder.get(), entry.parentIdentity.volume);
}

std::expected<void, RenameError> SystemRenameFiles::verifyBeforeRename(int folder, const QString& volume,
                                                                       const RenameEntry& entry) {
    // Makes the checks of a forward rename without changing anything. A changed file is reported
    // before a taken name.
    if (!matches(folder, volume, entry, entry.originalName))
        return std::unexpected(failure(Code::changed));
    return ensureDestinationIsFree(folder, entry.proposedName);
}

std::expected<void, RenameError> SystemRenameFiles::rename(int folder, const QString& volume, const RenameEntry& entry,
                                                           bool back) {
    // Undoing runs the same steps with the names swapped: for "a.txt" renamed to "b.txt", back
    // makes "b.txt" the source and "a.txt" the target.
    const QString& source = back ? entry.proposedName : entry.originalName;
    const QString& target = back ? entry.originalName : entry.proposedName;
    if (!matches(folder, volume, entry, source))
        return std::unexpected(failure(Code::changed));
    if (auto free = ensureDestinationIsFree(folder, target); !free)
        return free;
    // Never plain rename(): a name made between the check and here would be replaced.
    if (::renameat2(folder, QFile::encodeName(source).constData(), folder, QFile::encodeName(target).constData(),
                    RENAME_NOREPLACE) != 0) {
        // errno is copied at once, before building an error can overwrite it.
        const int number = errno;
        if (number == EEXIST)
            return std::unexpected(failure(Code::collision));
        // The kernel answers EINVAL when the filesystem doesn't know the no-replace flag.
        if (number == EINVAL)
            return std::unexpected(failure(Code::unsupported));
        return std::unexpected(failure(Code::system, number));
    }
    // Another file may have taken the source name between the first check and the rename. A
    // `changed` from here comes after a name has already moved, unlike the one above, so
    // currentOutcome is what tells where the file stands.
    if (!matches(folder, volume, entry, target))
        return std::unexpected(failure(Code::changed));
    return {};
}

// Found only as "a.txt" the file is undone, only as "b.txt" it is renamed, and under both or
// neither it is uncertain. A different file at the proposed name doesn't count as a match, so the
// answer is still undone while the original stands.
RenameOutcome SystemRenameFiles::currentOutcome(int folder, const QString& volume, const RenameEntry& entry) {
    const bool original = matches(folder, volume, entry, entry.originalName);
    const auto proposed = factsAt(folder, QFile::encodeName(entry.proposedName));
    const bool regularThere = proposed && proposed->regular;
    const bool proposedMatches = matches(folder, volume, entry, entry.proposedName);
    if (original)
        // Under both names (a second link, or one name differing only in case where case is
        // ignored) nobody can tell which stands.
        return regularThere && proposedMatches ? RenameOutcome::uncertain : RenameOutcome::undone;
    return regularThere && proposedMatches ? RenameOutcome::renamed : RenameOutcome::uncertain;
}

bool SystemRenameFiles::supportsCaseSensitiveNames(const QString& folder) {
    Descriptor descriptor(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Filesystems outside the list in volumeSupport also answer false, whatever their real
    // behaviour, as does a path that is no folder or can't be opened.
    return descriptor.get() >= 0 && volumeSupport(descriptor.get()).caseSensitive;
}

} // namespace talvorn::files
