#pragma once

#include "platform/power/PowerBuses.h"
#include "platform/power/SystemReadings.h"

#include <memory>

namespace talvorn::platform {

// The readings on Linux: processor ticks from /proc/stat, volumes from /proc/self/mountinfo with
// statvfs, interfaces and addresses from getifaddrs, USB devices from /sys/bus/usb/devices, Bluetooth
// devices from BlueZ on the system bus, idle time from the desktop's idle monitor on the session bus
// (GNOME's Mutter, else the freedesktop screen saver), else from the X server's MIT-SCREEN-SAVER
// extension, on a connection of the readings' own (they are taken off the main thread). No session service names the default audio
// output without an audio library TALVORN does not link, so that reading is always absent here.
// Files are read under a root folder (default "/"), so tests run on fixture trees.
class SystemReadingsLinux final : public SystemReadings {
public:
    // `display` is the X display whose idle time counts; empty asks no X server.
    explicit SystemReadingsLinux(PowerBuses buses = {}, QString root = QStringLiteral("/"),
                                 QByteArray display = qgetenv("DISPLAY"));
    ~SystemReadingsLinux() override;

    double uptime() const override;
    std::optional<QList<ProcessorTicks>> processorTicks() const override;
    std::optional<double> idleSeconds() const override;
    std::optional<QList<Device>> volumes() const override;
    std::optional<QSet<QString>> activeInterfaces() const override;
    std::optional<QSet<QString>> localAddresses() const override;
    std::optional<QList<Device>> usbDevices(const Cancelled& cancelled) const override;
    std::optional<QList<Device>> bluetoothDevices() const override;
    std::optional<Device> audioOutput() const override;

    // The per-processor lines of a /proc/stat text ("cpu0 …", not the "cpu" total): user, nice,
    // system (with irq, softirq and steal) and idle (with iowait). None without such lines.
    static std::optional<QList<ProcessorTicks>> parseProcessorTicks(const QByteArray& stat);
    struct Mount {
        QString path;
        QString source;
        QString type;
        friend bool operator==(const Mount&, const Mount&) = default;
    };
    // The mounts of a mountinfo text that a user sees as volumes: block devices at "/" or under
    // /media, /run/media and /mnt, without read-only images (squashfs) and layered or memory file
    // systems; each mount path once, ordered by path.
    static QList<Mount> parseVolumes(const QByteArray& mountinfo);

private:
    struct XIdle;

    std::optional<double> xIdleSeconds() const;

    PowerBuses m_buses;
    QString m_root;
    std::unique_ptr<XIdle> m_xIdle;
};

} // namespace talvorn::platform
