#include "platform/files/MountTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <sys/statfs.h>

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
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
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
        if (entry.mountId == mountId)
            return &entry;
    return nullptr;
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
