/*
 * Answers setting calls from a list of devices the test builds. The per-device getters and setters
 * go through the private read() and write(), which look the device up by id and turn a non-empty
 * reason, an absent device or its refusal flags into errors. Tests may also alter a device through
 * the pointer from device(), which bypasses those checks and the log.
 */
#pragma once

#include "platform/input/PointerDevices.h"

#include <QHash>
#include <QList>

namespace talvorn::platform {

// Scripted mice and touchpads: each device has an acceleration profile and a click method or not, and
// may refuse writes or fail to be read. Every write that took effect is logged.
class FakePointerDevices final : public PointerDevices {
public:
    struct Device {
        PointerDevice device;
        // Nullopt means the device lacks the setting: reading gives nullopt without an error, and
        // writing is refused.
        std::optional<QList<quint8>> accelerationProfile;
        std::optional<QList<quint8>> clickMethod;
        bool unreadable = false;
        bool refusesWrites = false;
        std::optional<QList<quint8>> naturalScrolling = std::nullopt;
    };
    struct Write {
        qint32 device;
        // False for both click method and natural scrolling writes; naturalScrolling below tells
        // them apart.
        bool acceleration;
        QList<quint8> flags;
        bool naturalScrolling = false;
    };

    bool canConfigure() const override { return m_reason.isEmpty(); }
    QString unsupportedReason() const override { return m_reason; }
    // Lists unreadable devices too; only a reason makes the list itself fail.
    std::expected<QList<PointerDevice>, PlatformError> devices() const override {
        if (!m_reason.isEmpty())
            return std::unexpected(PlatformError{m_reason});
        QList<PointerDevice> list;
        for (const Device& device : m_devices)
            list.append(device.device);
        return list;
    }
    std::expected<std::optional<QList<quint8>>, PlatformError> accelerationProfile(qint32 id) const override {
        return read(id, true);
    }
    std::expected<void, PlatformError> setAccelerationProfile(qint32 id, const QList<quint8>& flags) override {
        return write(id, true, flags);
    }
    std::expected<std::optional<QList<quint8>>, PlatformError> clickMethod(qint32 id) const override {
        return read(id, false);
    }
    std::expected<void, PlatformError> setClickMethod(qint32 id, const QList<quint8>& flags) override {
        return write(id, false, flags);
    }
    std::expected<std::optional<QList<quint8>>, PlatformError> naturalScrolling(qint32 id) const override {
        return read(id, false, &Device::naturalScrolling);
    }
    std::expected<void, PlatformError> setNaturalScrolling(qint32 id, const QList<quint8>& flags) override {
        return write(id, false, flags, &Device::naturalScrolling);
    }

    void setUnsupportedReason(QString reason) { m_reason = std::move(reason); }
    void add(Device device) { m_devices.append(std::move(device)); }
    void unplug(qint32 id) {
        m_devices.removeIf([id](const Device& device) { return device.device.id == id; });
    }
    // The pointer goes into m_devices, so add() or unplug() may leave it dangling; look the device
    // up again after either.
    Device* device(qint32 id) {
        for (Device& device : m_devices) {
            if (device.device.id == id)
                return &device;
        }
        return nullptr;
    }
    const QList<Write>& writes() const { return m_writes; }

private:
    using Setting = std::optional<QList<quint8>> Device::*;
    std::expected<std::optional<QList<quint8>>, PlatformError> read(qint32 id, bool acceleration,
                                                                    Setting setting = nullptr) const {
        if (!m_reason.isEmpty())
            return std::unexpected(PlatformError{m_reason});
        // device() is not const, so the cast lets this const method share the lookup; the device
        // is only read.
        const Device* found = const_cast<FakePointerDevices*>(this)->device(id);
        if (!found)
            return std::unexpected(PlatformError{QStringLiteral("The input device %1 is no longer connected.").arg(id)});
        if (found->unreadable)
            return std::unexpected(PlatformError{QStringLiteral("The input device %1 could not be read.").arg(id)});
        if (setting)
            return found->*setting;
        return acceleration ? found->accelerationProfile : found->clickMethod;
    }
    std::expected<void, PlatformError> write(qint32 id, bool acceleration, const QList<quint8>& flags,
                                             Setting setting = nullptr) {
        if (!m_reason.isEmpty())
            return std::unexpected(PlatformError{m_reason});
        Device* found = device(id);
        if (!found)
            return std::unexpected(PlatformError{QStringLiteral("The input device %1 is no longer connected.").arg(id)});
        // A reference into the device, so the assignment below changes what the next read returns.
        std::optional<QList<quint8>>& value =
            setting ? found->*setting : (acceleration ? found->accelerationProfile : found->clickMethod);
        // The flags must match the stored number: a device holding {1, 0} refuses {1} and {1, 0,
        // 0}. The unreadable flag is not consulted, so such a device can still take a write.
        if (found->refusesWrites || !value || value->size() != flags.size())
            return std::unexpected(PlatformError{QStringLiteral("The input device %1 refused the setting.").arg(id)});
        value = flags;
        // The last field is true only for natural scrolling: setNaturalScrolling(4, {1}) appends
        // {4, false, {1}, true}.
        m_writes.append({id, acceleration, flags, setting != nullptr});
        return {};
    }

    QString m_reason;
    QList<Device> m_devices;
    QList<Write> m_writes;
};

} // namespace talvorn::platform
