#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace talvorn::platform {

// One physical disk's cumulative transfer as the block layer counts it.
struct DiskCounter {
    // "<devnum>:<diskseq>": the same disk keeps it while attached, a replaced one gets another.
    QString id;
    // The model the device reports, else the kernel's name.
    QString name;
    // The kernel's name of the whole disk ("nvme0n1", "sda").
    QString bsdName;
    bool isExternal = false;
    std::optional<quint64> bytesRead;
    std::optional<quint64> bytesWritten;

    // The model, " · ", the kernel's name; a disk that reports no model is named by the kernel alone,
    // said once, not twice.
    QString shownName() const { return name == bsdName || name.isEmpty() ? bsdName : name + QStringLiteral(" \u00B7 ") + bsdName; }

    friend bool operator==(const DiskCounter&, const DiskCounter&) = default;
};

struct DiskCounters {
    static constexpr qsizetype mostDisks = 64;

    QList<DiskCounter> devices;
    // Whole-disk lines of /proc/diskstats that are no physical disk the user owns (loop, zram, dm,
    // md devices and disks without a device behind them).
    int unclassifiedDevices = 0;
    // More disks than mostDisks: the rest are left out.
    bool isTruncated = false;

    friend bool operator==(const DiskCounters&, const DiskCounters&) = default;
};

} // namespace talvorn::platform
