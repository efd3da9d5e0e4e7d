#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace talvorn::platform {

// One line of the kernel's mount table.
struct MountEntry {
    quint64 mountId = 0;
    quint32 major = 0;
    quint32 minor = 0;
    QString mountPoint;
    QString fsType;
    QString source;
    // False for the root's entry that `MountTable::read` makes up where the table lists no mount at
    // "/" (a chroot whose root is no mount point of its own): its mount id is no real one.
    bool listed = true;

    // NFS, SMB and other remote filesystems: a stat may hang for as long as the server is gone.
    bool isNetwork() const;
    // Filesystems whose content is not stored on a volume of its own (memory, kernel views, unions,
    // user-space filesystems without a remote source): they give no lasting identity.
    bool isVolatile() const;
};

// The mount table as `/proc/self/mountinfo` under `root` gives it, and the volume names the folder
// references rely on. Reading it touches no mounted filesystem, so nothing is mounted on demand.
//
// The kernel leaves out every mount whose mount point lies outside the process's root, so in a chroot
// the mount that holds the root itself is missing. `read` then adds an entry for "/", made from the
// root's own device number and filesystem type: a path that no listed mount holds is on the volume of
// the root, never on none.
class MountTable final {
public:
    static MountTable read(const QString& root = QStringLiteral("/"));
    static MountTable parse(const QByteArray& mountinfo);

    const std::vector<MountEntry>& entries() const { return m_entries; }
    const MountEntry* byId(quint64 mountId) const;
    // The innermost mount whose mount point holds `path` (an absolute, link-free path).
    const MountEntry* containing(const QString& path) const;
    // The mount of an item at `path` whose `statx` gave `mountId` (nothing where the kernel gave none)
    // and the device numbers `major`:`minor`: the mount of that id; else, where the id is not listed,
    // the innermost listed mount of the same device that holds the path (a bind mount); else the
    // innermost mount that holds it, the root's entry last.
    const MountEntry* mountOf(const QString& path, std::optional<quint64> mountId, quint32 major, quint32 minor) const;
    // The entry for "/" made from the root's device number and filesystem type; `read` adds it where
    // the table has no "/" of its own.
    static std::optional<MountEntry> rootEntry();

    // The lasting name of the volume a mount shows: the filesystem UUID where the system lists one,
    // else the filesystem id the kernel reports for the mount point; "type:source" for a network
    // filesystem. Nothing for a volatile filesystem. A btrfs subvolume is told apart by the caller
    // (see `volumeOf`).
    std::optional<QString> volumeName(const MountEntry& entry) const;
    // The volume of the item at `path` on `entry`: `volumeName`, followed for btrfs by "/" and the
    // filesystem id of the subvolume holding `path`.
    std::optional<QString> volumeOf(const MountEntry& entry, const QString& path) const;

    void setUuidFolder(const QString& folder) { m_uuidFolder = folder; }

private:
    std::vector<MountEntry> m_entries;
    QString m_uuidFolder = QStringLiteral("/dev/disk/by-uuid");
};

} // namespace talvorn::platform
