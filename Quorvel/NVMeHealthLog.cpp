/*
 * Answers a request for a disk's health log by finding the NVMe controller behind the disk in
 * sysfs and sending it an admin command. The handler checks the name, resolves the device link,
 * gathers the candidate controllers and asks them in turn until one delivers a full page. Each
 * outcome, failures included, is returned as an encoded reply. The sending function is injected
 * with the root folder, so the search can run against another folder tree.
 */
#include "Quorvel/NVMeHealthLog.h"

#include "shared/DriveHealthLogReply.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/nvme_ioctl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace quorvel {

namespace {

using talvorn::DriveHealthLogReply;

constexpr std::uint8_t getLogPage = 0x02;
constexpr std::uint32_t healthLog = 0x02;
// The all-ones namespace asks for the log of the controller as a whole, not of a single namespace.
constexpr std::uint32_t everyNamespace = 0xFFFFFFFF;
constexpr std::uint32_t commandMilliseconds = 2000;

// The flag separates the two kinds of refusal: true when there is no valid disk or controller to
// ask, false when a controller was asked and gave no page.
QByteArray unsupported(const QString& message) { return DriveHealthLogReply{std::nullopt, message, true}.encode(); }
QByteArray failed(const QString& message) { return DriveHealthLogReply{std::nullopt, message, false}.encode(); }

bool isController(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^nvme\\d{1,4}$"));
    return pattern.match(name).hasMatch();
}

} // namespace

NVMeHealthLog::NVMeHealthLog(Services services) : m_services(std::move(services)) {}

int NVMeHealthLog::sendGetHealthLog(const QByteArray& device, QByteArray& page) {
    // The last path component must not be a symbolic link, or the open fails.
    const int fd = ::open(device.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -errno;
    page = QByteArray(DriveHealthLogReply::pageBytes, '\0');
    nvme_admin_cmd command{};
    command.opcode = getLogPage;
    command.nsid = everyNamespace;
    command.addr = reinterpret_cast<std::uintptr_t>(page.data());
    // For 512 bytes this makes 128 dwords, so the command's dword 10 comes to 0x007F0002.
    command.data_len = std::uint32_t(page.size());
    // Dwords to fetch, less one, in the upper half; the log's identifier in the lowest byte.
    command.cdw10 = ((std::uint32_t(page.size() / 4) - 1) << 16) | healthLog;
    command.timeout_ms = commandMilliseconds;
    const int status = ::ioctl(fd, NVME_IOCTL_ADMIN_CMD, &command);
    // Saved before the close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    return status < 0 ? -error : status;
}

QByteArray NVMeHealthLog::handle(const QByteArray& request) const {
    static const QRegularExpression diskName(QStringLiteral("^nvme\\d{1,4}n\\d{1,4}$"));
    const QString disk = QString::fromLatin1(request);
    // The pattern admits no slash or dot, so the name cannot lead out of /sys/block; partitions
    // such as nvme0n1p1 are refused as well.
    if (request.size() > 16 || !diskName.match(disk).hasMatch())
        return unsupported(QStringLiteral("This is not the name of an NVMe disk."));
    // A root of "/" becomes empty here, so the joined paths start with a single slash.
    const QString root = m_services.root.endsWith(QLatin1Char('/')) ? m_services.root.chopped(1) : m_services.root;
    // The canonical path is empty when the link leads nowhere, which covers a disk that has been
    // removed.
    const QString device = QFileInfo(root + QStringLiteral("/sys/block/") + disk + QStringLiteral("/device")).canonicalFilePath();
    if (device.isEmpty())
        return unsupported(QStringLiteral("The disk %1 is not connected.").arg(disk));
    QStringList controllers;
    // The last folder of the resolved path tells the two layouts apart: nvme0 is the controller
    // itself, nvme-subsys0 a subsystem holding one or more.
    const QString folder = QFileInfo(device).fileName();
    if (isController(folder)) {
        controllers.append(folder);
    } else if (folder.startsWith(QStringLiteral("nvme-subsys"))) {
        // With the kernel's multipath the disk belongs to its subsystem: any live controller of it answers.
        for (const QString& entry : QDir(device).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name))
            if (isController(entry))
                controllers.append(entry);
    }
    if (controllers.isEmpty())
        return unsupported(QStringLiteral("The disk %1 has no NVMe controller to ask.").arg(disk));
    int status = 0;
    // A controller that fails does not end the search. If none delivers, the message reports the
    // status of the last one asked.
    for (const QString& controller : controllers) {
        QByteArray page;
        status = m_services.getHealthLog(QFile::encodeName(root + QStringLiteral("/dev/") + controller), page);
        if (status == 0 && page.size() == DriveHealthLogReply::pageBytes)
            return DriveHealthLogReply{page, {}, false}.encode();
    }
    // The sign tells who refused: negative is an errno from the system, otherwise the number is
    // the controller's own status, shown in hexadecimal.
    if (status < 0)
        return failed(QStringLiteral("The NVMe controller of %1 could not be asked: %2.")
                          .arg(disk, QString::fromLocal8Bit(::strerror(-status))));
    return failed(QStringLiteral("The NVMe controller of %1 refused to give its health log (status 0x%2).")
                      .arg(disk)
                      .arg(status, 0, 16));
}

} // namespace quorvel
