#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace talvorn::platform {

// What the system conditions of keep-awake rules read of the machine, one reading at a time. Every
// call blocks (files, the bus) and may be made from any thread; callers keep them off the main thread.
// A reading that fails, is not offered by this session or is not permitted is absent, never empty.
class SystemReadings {
public:
    // Tick counters of one processor, cut to 32 bits: differences are taken modulo 2^32, which stays
    // exact over any interval shorter than the counters need to wrap.
    struct ProcessorTicks {
        quint32 user = 0;
        quint32 system = 0;
        quint32 idle = 0;
        quint32 nice = 0;
        friend bool operator==(const ProcessorTicks&, const ProcessorTicks&) = default;
    };
    // A device or place: `id` is what a condition compares, `name` what the user reads.
    struct Device {
        QString id;
        QString name;
        friend bool operator==(const Device&, const Device&) = default;
    };
    using Cancelled = std::function<bool()>;

    static constexpr int mostUsbDevices = 1024;

    virtual ~SystemReadings() = default;

    // Seconds since boot, time asleep left out.
    virtual double uptime() const = 0;
    // One entry per processor, in the kernel's order.
    virtual std::optional<QList<ProcessorTicks>> processorTicks() const = 0;
    // Seconds since the user last touched a key or the pointer.
    virtual std::optional<double> idleSeconds() const = 0;
    // Local file systems the user sees ("/" and removable or mounted media), ordered by mount path;
    // `id` is the mount path.
    virtual std::optional<QList<Device>> volumes() const = 0;
    // Names of the interfaces that are up and running, loopback left out.
    virtual std::optional<QSet<QString>> activeInterfaces() const = 0;
    // Numeric addresses (IPv4 and IPv6, zone index dropped) of the interfaces that are up, loopback
    // included.
    virtual std::optional<QSet<QString>> localAddresses() const = 0;
    // Connected USB devices as "vvvv:pppp" (lower-case hexadecimal), the first of identical ones
    // only, at most mostUsbDevices looked at; absent once `cancelled` said so.
    virtual std::optional<QList<Device>> usbDevices(const Cancelled& cancelled) const = 0;
    // Paired devices that are connected, `id` the lower-case address.
    virtual std::optional<QList<Device>> bluetoothDevices() const = 0;
    // The default audio output, `id` its stable name.
    virtual std::optional<Device> audioOutput() const = 0;
};

} // namespace talvorn::platform
