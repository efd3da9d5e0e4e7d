/*
 * Turns a folder path into a reference that can be stored, and later turns that reference back
 * into the path where the same folder is now. Saving resolves links, reads inode, birth time and
 * mount through statx and the mount table, and joins them into an identity. Resolving takes the
 * path from the bookmark, checks that the saved volume is mounted, and accepts a candidate only
 * when its freshly computed identity equals the saved one. Both directions go through identityAt,
 * so a change to how an identity is built makes earlier references stop matching.
 */
#include "TALVORN/files/favorites/FolderAccess.h"

#include "TALVORN/output/ExactJson.h"
#include "platform/files/MountTable.h"
#include "platform/files/MovedItemSearch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <future>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace talvorn {

namespace {

using platform::MountEntry;
using platform::MountTable;
using E = FolderFavoritesError;

// bookmarkPath refuses bytes without this prefix, so changing it makes bookmarks already stored
// unreadable.
const QByteArray bookmarkMagic = QByteArrayLiteral("TVBK1");

} // namespace

QByteArray FolderAccess::bookmarkFor(const QString& path) {
    return bookmarkMagic + "{\"path\":" + ExactJson::quoted(path) + '}';
}

// Checks the prefix, then the JSON, then that "path" is a string starting with a slash; the first
// check that fails gives nullopt.
std::optional<QString> FolderAccess::bookmarkPath(const QByteArray& bookmark) {
    if (!bookmark.startsWith(bookmarkMagic))
        return std::nullopt;
    const auto json = ExactJson::parse(bookmark.mid(bookmarkMagic.size()));
    if (!json || json->type != ExactJson::Type::object)
        return std::nullopt;
    const auto path = json->object.find(QStringLiteral("path"));
    if (path == json->object.end() || path->second.type != ExactJson::Type::string
        || !path->second.string.startsWith(QLatin1Char('/')))
        return std::nullopt;
    return path->second.string;
}

namespace {

// hasMountId and hasBirth tell whether the kernel supplied those values; the fields they guard
// mean nothing when the flag is false.
struct Facts {
    quint64 inode = 0;
    quint64 mountId = 0;
    bool hasMountId = false;
    quint32 deviceMajor = 0;
    quint32 deviceMinor = 0;
    bool isDirectory = false;
    bool hasBirth = false;
    qint64 birthSeconds = 0;
    qint64 birthNanoseconds = 0;
};

std::optional<Facts> factsOf(const QString& path) {
    struct statx facts {};
    // A link is described as itself, so one put in a folder's place is not a directory and fails
    // in identityAt. AT_NO_AUTOMOUNT keeps the query from mounting anything at the last component.
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_INO | STATX_BTIME | STATX_MNT_ID, &facts)
        != 0)
        return std::nullopt;
    Facts out;
    out.inode = facts.stx_ino;
    out.isDirectory = S_ISDIR(facts.stx_mode);
    // statx can succeed without supplying each field asked for; stx_mask says which ones it
    // filled.
    out.hasMountId = (facts.stx_mask & STATX_MNT_ID) != 0;
    out.mountId = facts.stx_mnt_id;
    out.deviceMajor = facts.stx_dev_major;
    out.deviceMinor = facts.stx_dev_minor;
    out.hasBirth = (facts.stx_mask & STATX_BTIME) != 0;
    out.birthSeconds = facts.stx_btime.tv_sec;
    out.birthNanoseconds = facts.stx_btime.tv_nsec;
    return out;
}

// A mount the table does not list (in a chroot, the one holding the root) is found by the folder's
// device number, then as the innermost listed mount holding its path, the root's last.
const MountEntry* mountOf(const MountTable& table, const Facts& facts, const QString& path) {
    return table.mountOf(path, facts.hasMountId ? std::optional<quint64>(facts.mountId) : std::nullopt,
                         facts.deviceMajor, facts.deviceMinor);
}

// The volume part that names the filesystem, without a btrfs subvolume's own id.
QString baseVolume(const QString& volume) {
    // A local volume "1234-ABCD/257" becomes "1234-ABCD"; one without a slash is returned whole.
    const qsizetype slash = volume.indexOf(QLatin1Char('/'));
    // "nfs4:server:/export" keeps its slashes: only the subvolume suffix of a local name is cut.
    if (slash < 0 || (volume.contains(QLatin1Char(':')) && !volume.startsWith(QLatin1String("fsid:"))))
        return volume;
    return volume.left(slash);
}

// Builds the identity of a readable folder. A relative path, something other than a folder, or a
// folder that may not be listed and entered gives chooseFolder; missing facts, mount, birth time
// or volume give identityUnavailable.
std::expected<FolderIdentity, E> identityAt(const MountTable& table, const QString& path) {
    if (!path.startsWith(QLatin1Char('/')))
        return std::unexpected(E::chooseFolder);
    const auto facts = factsOf(path);
    if (!facts || !facts->isDirectory)
        return std::unexpected(facts ? E::chooseFolder : E::identityUnavailable);
    // Read permission lists the folder and execute permission enters it. AT_EACCESS tests the
    // effective user, the one later file calls run as.
    if (::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), R_OK | X_OK, AT_EACCESS) != 0)
        return std::unexpected(E::chooseFolder);
    const MountEntry* mount = mountOf(table, *facts, path);
    if (!mount || !facts->hasBirth)
        return std::unexpected(E::identityUnavailable);
    const auto volume = table.volumeOf(*mount, path);
    if (!volume)
        return std::unexpected(E::identityUnavailable);
    FolderIdentity identity{*volume, facts->inode, facts->birthSeconds, facts->birthNanoseconds};
    if (!identity.isValid())
        return std::unexpected(E::identityUnavailable);
    return identity;
}

} // namespace

std::expected<FolderIdentity, FolderFavoritesError> FolderAccess::identity(const QString& path) const {
    // The mount table is read anew on each call, since volumes can come and go in between.
    MountTable table = MountTable::read(m_options.procRoot);
    table.setUuidFolder(m_options.uuidFolder);
    return identityAt(table, path);
}

std::expected<SavedFolderReference, FolderFavoritesError> FolderAccess::makeReference(const QString& path,
                                                                                      std::stop_token stop) {
    if (stop.stop_requested())
        return std::unexpected(E::cancelled);
    if (!path.startsWith(QLatin1Char('/')))
        return std::unexpected(E::chooseFolder);
    // A link the user chose is saved as the folder it leads to.
    const QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        return std::unexpected(E::chooseFolder);
    // The identity is taken from the resolved target: identityAt does not follow a final link and
    // would refuse the path as no folder.
    auto identity = this->identity(target);
    if (!identity)
        return std::unexpected(identity.error());
    SavedFolderReference reference{bookmarkFor(target), target, *identity};
    if (!reference.isValid())
        return std::unexpected(E::identityUnavailable);
    if (stop.stop_requested())
        return std::unexpected(E::cancelled);
    return reference;
}

// Tries the saved path first, then its surroundings, and returns a path only if the whole identity
// matches there.
std::expected<QString, FolderFavoritesError> FolderAccess::find(const QString& path, const FolderIdentity& saved) const {
    MountTable table = MountTable::read(m_options.procRoot);
    table.setUuidFolder(m_options.uuidFolder);
    // One table serves each candidate, so a search over many entries reads the mounts once.
    const auto matches = [&](const QString& candidate) {
        const auto found = identityAt(table, candidate);
        return found && *found == saved;
    };
    bool replaced = false;
    if (const auto facts = factsOf(path)) {
        // The inode comparison is cheap and rules out most strangers. It is not proof, since inode
        // numbers repeat across filesystems and are reused after deletion, so the full identity
        // decides.
        if (facts->inode == saved.inode && matches(path))
            return path;
        replaced = true;
    }
    // A folder renamed or moved near its old place: the same inode there, then its whole identity.
    if (auto moved = platform::findMovedNearby(path, saved.inode, matches))
        return *moved;
    // Something else at the old path means changed; nothing readable there means unavailable.
    return std::unexpected(replaced ? E::changed : E::unavailable);
}

std::expected<QString, FolderFavoritesError> FolderAccess::resolve(const SavedFolderReference& reference,
                                                                   std::stop_token stop) {
    if (stop.stop_requested())
        return std::unexpected(E::cancelled);
    if (!reference.isValid())
        return std::unexpected(E::invalidLibrary);
    const auto path = bookmarkPath(reference.bookmark);
    if (!path)
        return std::unexpected(E::unavailable);
    // The saved volume must be mounted before its path is touched: a missing disk is unavailable,
    // and an automount point is never triggered.
    MountTable table = MountTable::read(m_options.procRoot);
    table.setUuidFolder(m_options.uuidFolder);
    // Only the filesystem part is compared here; find later compares the volume in full, including
    // the subvolume.
    const QString savedBase = baseVolume(reference.identity.volume);
    const MountEntry* mount = nullptr;
    for (const MountEntry& entry : table.entries()) {
        const auto name = table.volumeName(entry);
        // With several matching mounts the last one wins. It only decides between the network and
        // local branch, because find looks up the mount of each candidate itself.
        if (name && *name == savedBase)
            mount = &entry;
    }
    if (!mount)
        return std::unexpected(E::unavailable);
    std::expected<QString, E> result = std::unexpected(E::unavailable);
    if (mount->isNetwork()) {
        // Both this function and the thread may be the last to use the task, so they share its
        // ownership. The future of a packaged_task does not block when destroyed, so returning on
        // timeout is immediate.
        auto task = std::make_shared<std::packaged_task<std::expected<QString, E>()>>(
            [self = *this, path = *path, identity = reference.identity] { return self.find(path, identity); });
        auto future = task->get_future();
        // Left to finish on its own when the server never answers; it holds only copies.
        std::thread([task] { (*task)(); }).detach();
        if (future.wait_for(m_options.networkTimeout) != std::future_status::ready)
            return std::unexpected(E::unavailable);
        result = future.get();
    } else {
        result = find(*path, reference.identity);
    }
    // A stop request does not interrupt a lookup under way; it is noticed here, and the path found
    // is then dropped.
    if (stop.stop_requested())
        return std::unexpected(E::cancelled);
    return result;
}

} // namespace talvorn
