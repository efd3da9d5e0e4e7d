#pragma once

#include "platform/sensors/HardwareSnapshot.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <expected>
#include <functional>
#include <optional>

namespace talvorn::platform {

// One physical disk as the disk activity counter names it.
struct DriveIdentity {
    QString id;      // "<devnum>:<diskseq>"
    QString name;    // the model
    QString bsdName; // the kernel's name of the whole disk
};

// The health of one drive under `<root>/sys/block`. The disk must still be the one the counter saw (the
// diskseq in its id); an NVMe disk's SMART / Health log and an ATA disk's SMART verdict come from the
// sources given, since both need privileges the application does not hold: the NVMe log needs
// CAP_SYS_ADMIN and the ATA verdict CAP_SYS_RAWIO. A source that answers none leaves the drive
// "unsupported" (with `healthReaderMissing` when no reader of its health is installed); one that fails
// makes it "failed". The disk's temperature comes with it where the kernel
// has a monitor of the disk ("drivetemp") or of its NVMe controller ("nvme"), whatever the sources answer. Runs on the statistics sampler's executor.
class DriveHealthReader final {
public:
    // `noReader`: nothing on this computer can read the drive's health for an unprivileged program.
    enum class SourceFailure { unsupported, failed, noReader };
    struct Sources {
        // The 512-byte log page of the NVMe controller of the disk named (e.g. "nvme0n1").
        std::function<std::expected<QByteArray, SourceFailure>(const QString& disk)> nvmeLog;
        // Whether the ATA disk named (e.g. "sda") reports a SMART threshold exceeded.
        std::function<std::expected<bool, SourceFailure>(const QString& disk)> ataVerdict;
    };

    DriveHealthReader(QString root, Sources sources);

    DriveHealthReading read(const DriveIdentity& drive, const std::atomic_bool* cancelled = nullptr) const;

    // The counter identity of the disk `bsdName` as the system shows it now; none when it is gone.
    std::optional<DriveIdentity> identity(const QString& bsdName) const;

private:
    QString m_root;
    Sources m_sources;
};

} // namespace talvorn::platform
