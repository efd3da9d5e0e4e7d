/*
 * Judges whether a file sits on internal storage by collecting facts about its volume and then
 * deciding on them. failure resolves the path, facts asks stat, statfs and sysfs, and decide turns
 * the answers into a failure or none. facts returns early whenever a step cannot be completed,
 * leaving the later facts absent, and decide treats an absent fact as unverified, so a gap in the
 * evidence does not pass as internal storage.
 */
#include "shared/HardwareRuntimeLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

namespace talvorn {

namespace {

// File systems whose data does not live on a disk of this computer.
bool remoteFileSystem(unsigned long type) {
    // The cases are compared with the f_type number that statfs reports; a type not listed counts
    // as local.
    switch (type) {
    case 0x6969:     // NFS
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x517B:     // SMB
    case 0x65735546: // FUSE
    case 0x564C:     // NCP
    case 0x01021997: // 9P
    case 0x73757245: // Coda
    case 0x00C36400: // Ceph
        return true;
    default:
        return false;
    }
}

// The sysfs value ends with a newline, so trimming is what lets "1\n" compare equal to "1". The
// caller needs only a short value, hence the small read limit.
std::optional<QString> readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.read(256)).trimmed();
}

} // namespace

QString HardwareRuntimeLocation::description(Failure failure) {
    if (failure == Failure::externalStorage)
        return QStringLiteral("Hardware control requires TALVORN and its background service on this computer\u2019s "
                              "internal storage. Quit TALVORN and reopen an installed copy from the internal drive.");
    return QStringLiteral("TALVORN could not verify that its executable and background service are on internal "
                          "storage. Quit TALVORN and reopen an installed copy from the internal drive.");
}

// Comparing an absent optional with true or false gives unequal, so the external test fires only
// on known facts. The order matters: removable true with internal absent gives externalStorage,
// while removable false with internal absent falls through to unverifiedStorage.
std::optional<HardwareRuntimeLocation::Failure> HardwareRuntimeLocation::decide(const VolumeFacts& facts) {
    if (facts.regularFile != true)
        return Failure::unverifiedStorage;
    if (facts.ejectable == true || facts.removable == true || facts.internal == false || facts.local == false)
        return Failure::externalStorage;
    if (!facts.ejectable || !facts.removable || !facts.internal || !facts.local)
        return Failure::unverifiedStorage;
    return std::nullopt;
}

HardwareRuntimeLocation::VolumeFacts HardwareRuntimeLocation::facts(const QString& path, const QString& sysRoot) {
    VolumeFacts facts;
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return facts;
    facts.regularFile = S_ISREG(status.st_mode);
    struct statfs volume {};
    if (::statfs(QFile::encodeName(path).constData(), &volume) == 0) {
        // A remote file system settles the matter, so the disk lookup is skipped. If statfs fails,
        // local stays absent and the lookup goes on, since it may still find a definite external
        // sign.
        facts.local = !remoteFileSystem(static_cast<unsigned long>(volume.f_type));
        if (*facts.local == false)
            return facts;
    }
    const unsigned int major = ::major(status.st_dev);
    const unsigned int minor = ::minor(status.st_dev);
    if (major == 0)
        return facts; // an anonymous device: overlay, tmpfs, a container's root
    // The entry is a symbolic link named by device number, such as 8:1. Resolving it gives the
    // real device folder, whose path shows the buses it hangs from; the bus test below depends on
    // that.
    QString device = QFileInfo(QStringLiteral("%1/sys/dev/block/%2:%3").arg(sysRoot).arg(major).arg(minor)).canonicalFilePath();
    if (device.isEmpty())
        return facts;
    // Through device-mapper and RAID layers down to the first disk below them.
    for (int depth = 0; depth < 8; ++depth) {
        const QStringList slaves = QDir(device + QStringLiteral("/slaves")).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
        if (slaves.isEmpty())
            break;
        const QString next = QFileInfo(device + QStringLiteral("/slaves/") + slaves.first()).canonicalFilePath();
        if (next.isEmpty())
            return facts;
        device = next;
    }
    // A partition's own folder has a "partition" file; its disk is the folder above.
    QString disk = device;
    if (QFileInfo::exists(device + QStringLiteral("/partition")))
        disk = QFileInfo(device).path();
    // The flag is read from the disk's folder, since a partition's folder does not have one.
    const auto removable = readText(disk + QStringLiteral("/removable"));
    if (!removable)
        return facts;
    facts.removable = *removable == QLatin1String("1");
    const QString lower = disk.toLower();
    // Needed besides the removable flag because many USB hard drives report 0 there, though their
    // path still runs through a USB bus.
    const bool bus = lower.contains(QLatin1String("/usb")) || lower.contains(QLatin1String("/mmc")) ||
                     lower.contains(QLatin1String("thunderbolt")) || lower.contains(QLatin1String("/firewire"));
    facts.ejectable = bus;
    facts.internal = !bus;
    return facts;
}

std::optional<HardwareRuntimeLocation::Failure> HardwareRuntimeLocation::failure(const std::optional<QString>& path,
                                                                                  const QString& sysRoot) {
    // A relative path is refused because its meaning would depend on the current working
    // directory.
    if (!path || path->isEmpty() || !QDir::isAbsolutePath(*path))
        return Failure::unverifiedStorage;
    const QString resolved = QFileInfo(*path).canonicalFilePath();
    if (resolved.isEmpty())
        return Failure::unverifiedStorage;
    return decide(facts(resolved, sysRoot));
}

} // namespace talvorn
