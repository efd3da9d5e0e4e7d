#include "platform/files/MountTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

namespace talvorn::platform {

namespace {

// mountinfo escapes space, tab, newline and backslash as three octal digits.
QString unescaped(const QByteArray& field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && value < 256) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QFile::decodeName(out);
}

std::optional<QString> fsidOf(const QString& path) {
    struct statfs facts {};
    if (::statfs(QFile::encodeName(path).constData(), &facts) != 0)
        return std::nullopt;
    quint32 words[2];
    static_assert(sizeof(words) == sizeof(facts.f_fsid));
    std::memcpy(words, &facts.f_fsid, sizeof(words));
    if (words[0] == 0 && words[1] == 0)
        return std::nullopt;
    return QStringLiteral("%1%2").arg(words[0], 8, 16, QLatin1Char('0')).arg(words[1], 8, 16, QLatin1Char('0'));
}

// The mount table's name of a filesystem type, for an entry the table does not list. The kinds the
// entries' rules tell apart; any other is a local filesystem of unknown kind.
QString typeName(unsigned long magic) {
    struct Kind {
        unsigned long magic;
        const char* name;
    };
    static constexpr Kind kinds[] = {
        {0xEF53, "ext4"},          {0x58465342, "xfs"},     {0x9123683E, "btrfs"},    {0xF2F52010, "f2fs"},
        {0x2FC12FC1, "zfs"},       {0x4D44, "vfat"},        {0x2011BAB0, "exfat"},    {0x01021994, "tmpfs"},
        {0x858458F6, "ramfs"},     {0x794C7630, "overlay"}, {0x73717368, "squashfs"}, {0x6969, "nfs"},
        {0xFF534D42, "cifs"},      {0xFE534D42, "smb3"},    {0x01021997, "9p"},       {0x65735546, "fuse"},
        {0x00C36400, "ceph"},
    };
    for (const Kind& kind : kinds)
        if (kind.magic == (magic & 0xFFFFFFFFul))
            return QString::fromLatin1(kind.name);
    return {};
}

} // namespace

bool MountEntry::isNetwork() const {
    static const QStringList types{QStringLiteral("nfs"),  QStringLiteral("nfs4"),       QStringLiteral("cifs"),
                                   QStringLiteral("smb3"), QStringLiteral("smbfs"),      QStringLiteral("ncpfs"),
                                   QStringLiteral("9p"),   QStringLiteral("fuse.sshfs"), QStringLiteral("afs"),
                                   QStringLiteral("ceph"), QStringLiteral("glusterfs"),  QStringLiteral("davfs")};
    return types.contains(fsType);
}

bool MountEntry::isVolatile() const {
    static const QStringList types{
        QStringLiteral("tmpfs"),   QStringLiteral("ramfs"),    QStringLiteral("overlay"),  QStringLiteral("proc"),
        QStringLiteral("sysfs"),   QStringLiteral("devtmpfs"), QStringLiteral("devpts"),   QStringLiteral("cgroup"),
        QStringLiteral("cgroup2"), QStringLiteral("autofs"),   QStringLiteral("squashfs"), QStringLiteral("debugfs"),
        QStringLiteral("tracefs"), QStringLiteral("securityfs"), QStringLiteral("mqueue"), QStringLiteral("hugetlbfs"),
        QStringLiteral("fusectl"), QStringLiteral("configfs"), QStringLiteral("pstore"),   QStringLiteral("bpf"),
        QStringLiteral("binfmt_misc"), QStringLiteral("nsfs"), QStringLiteral("efivarfs")};
    if (types.contains(fsType))
        return true;
    return (fsType == QLatin1String("fuse") || fsType.startsWith(QLatin1String("fuse."))) && !isNetwork();
}

MountTable MountTable::read(const QString& root) {
    QFile file(QDir(root).filePath(QStringLiteral("proc/self/mountinfo")));
    MountTable table;
    if (file.open(QIODevice::ReadOnly))
        table = parse(file.readAll());
    const bool rootListed = std::any_of(table.m_entries.begin(), table.m_entries.end(),
                                        [](const MountEntry& entry) { return entry.mountPoint == QLatin1String("/"); });
    if (!rootListed)
        if (auto entry = rootEntry())
            // First, so a mount listed at "/" after all would still be the innermost.
            table.m_entries.insert(table.m_entries.begin(), std::move(*entry));
    return table;
}

std::optional<MountEntry> MountTable::rootEntry() {
    struct stat facts {};
    struct statfs volume {};
    if (::stat("/", &facts) != 0 || ::statfs("/", &volume) != 0)
        return std::nullopt;
    MountEntry entry;
    entry.major = ::major(facts.st_dev);
    entry.minor = ::minor(facts.st_dev);
    entry.mountPoint = QStringLiteral("/");
    entry.fsType = typeName(static_cast<unsigned long>(volume.f_type));
    entry.listed = false;
    return entry;
}

MountTable MountTable::parse(const QByteArray& mountinfo) {
    MountTable table;
    for (const QByteArray& line : mountinfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype separator = fields.indexOf("-");
        if (fields.size() < 7 || separator < 6 || separator + 2 >= fields.size())
            continue;
        MountEntry entry;
        entry.mountId = fields[0].toULongLong();
        const QList<QByteArray> device = fields[2].split(':');
        if (device.size() != 2)
            continue;
        entry.major = device[0].toUInt();
        entry.minor = device[1].toUInt();
        entry.mountPoint = unescaped(fields[4]);
        entry.fsType = unescaped(fields[separator + 1]);
        entry.source = unescaped(fields[separator + 2]);
        table.m_entries.push_back(std::move(entry));
    }
    return table;
}

const MountEntry* MountTable::byId(quint64 mountId) const {
    for (const MountEntry& entry : m_entries)
        if (entry.listed && entry.mountId == mountId)
            return &entry;
    return nullptr;
}

const MountEntry* MountTable::mountOf(const QString& path, std::optional<quint64> mountId, quint32 major,
                                      quint32 minor) const {
    if (mountId)
        if (const MountEntry* entry = byId(*mountId))
            return entry;
    const MountEntry* sameDevice = nullptr;
    for (const MountEntry& entry : m_entries) {
        const QString& point = entry.mountPoint;
        const bool inside = path == point || point == QLatin1String("/")
                            || (path.startsWith(point) && path.size() > point.size() && path[point.size()] == QLatin1Char('/'));
        if (inside && entry.major == major && entry.minor == minor
            && (!sameDevice || point.size() >= sameDevice->mountPoint.size()))
            sameDevice = &entry;
    }
    return sameDevice ? sameDevice : containing(path);
}

const MountEntry* MountTable::containing(const QString& path) const {
    const MountEntry* best = nullptr;
    // Later lines mount over earlier ones at the same point.
    for (const MountEntry& entry : m_entries) {
        const QString& point = entry.mountPoint;
        const bool inside = path == point || point == QLatin1String("/")
                            || (path.startsWith(point) && path.size() > point.size() && path[point.size()] == QLatin1Char('/'));
        if (inside && (!best || point.size() >= best->mountPoint.size()))
            best = &entry;
    }
    return best;
}

std::optional<QString> MountTable::volumeName(const MountEntry& entry) const {
    if (entry.isVolatile())
        return std::nullopt;
    if (entry.isNetwork())
        return entry.fsType + QLatin1Char(':') + entry.source;
    if (entry.source.startsWith(QLatin1Char('/'))) {
        const QString device = QFileInfo(entry.source).canonicalFilePath();
        const QDir uuids(m_uuidFolder);
        for (const QFileInfo& link : uuids.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
            if (!device.isEmpty() && link.canonicalFilePath() == device)
                return link.fileName();
        }
    } else if (!entry.listed) {
        // No source to go by: the block device whose number the root's filesystem gives.
        const dev_t number = ::makedev(entry.major, entry.minor);
        const QDir uuids(m_uuidFolder);
        for (const QFileInfo& link : uuids.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
            struct stat device {};
            if (::stat(QFile::encodeName(link.filePath()).constData(), &device) == 0 && S_ISBLK(device.st_mode)
                && device.st_rdev == number)
                return link.fileName();
        }
    }
    if (const auto fsid = fsidOf(entry.mountPoint))
        return QStringLiteral("fsid:") + *fsid;
    return std::nullopt;
}

std::optional<QString> MountTable::volumeOf(const MountEntry& entry, const QString& path) const {
    auto name = volumeName(entry);
    if (!name || entry.fsType != QLatin1String("btrfs"))
        return name;
    const auto subvolume = fsidOf(path);
    if (!subvolume)
        return std::nullopt;
    return *name + QLatin1Char('/') + *subvolume;
}

} // namespace talvorn::platform
