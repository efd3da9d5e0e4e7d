#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace quorvel {

// Reads the NVMe SMART / Health log (log page 0x02, 512 bytes) of one disk for the application, which
// may not send the controller admin commands itself (the kernel asks for CAP_SYS_ADMIN). The request
// names the disk only ("nvme0n1"); the controller is found under `<root>/sys/block/<disk>/device`,
// through its subsystem when the kernel's multipath is on, so no path of the caller's ever reaches the
// file system. Read-only: the command fetches a log page and changes nothing. Any thread.
class NVMeHealthLog final {
public:
    struct Services {
        QString root = QStringLiteral("/");
        // Sends Get Log Page 0x02 for every namespace to the controller at `device` ("/dev/nvme0") and
        // fills `page`; 0 on success, a negative errno or the command's positive NVMe status otherwise.
        std::function<int(const QByteArray& device, QByteArray& page)> getHealthLog = sendGetHealthLog;
    };

    explicit NVMeHealthLog(Services services);

    // One request's payload to its reply (a DriveHealthLogReply).
    QByteArray handle(const QByteArray& request) const;

    // NVME_IOCTL_ADMIN_CMD on the controller's character device.
    static int sendGetHealthLog(const QByteArray& device, QByteArray& page);

private:
    Services m_services;
};

} // namespace quorvel
