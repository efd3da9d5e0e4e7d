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

    // NFS, SMB and other remote filesystems: a stat may hang for as long as the server is gone.
    bool isNetwork() const;
    // Filesystems whose content is not stored on a volume of its own (memory, kernel views, unions,
    // user-space filesystems without a remote source): they give no lasting identity.
    bool isVolatile() const;
};

// The mount table as `/proc/self/mountinfo` under `root` gives it, and the volume names the folder
// references rely on. Reading it touches no mounted filesystem, so nothing is mounted on demand.
class MountTable final {
public:
    static MountTable read(const QString& root = QStringLiteral("/"));
    static MountTable parse(const QByteArray& mountinfo);

    const std::vector<MountEntry>& entries() const { return m_entries; }
    const MountEntry* byId(quint64 mountId) const;
    // The innermost mount whose mount point holds `path` (an absolute, link-free path).
    const MountEntry* containing(const QString& path) const;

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
