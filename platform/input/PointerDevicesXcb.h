#pragma once

#include "platform/input/PointerDevices.h"

#include <memory>

namespace talvorn::platform {

class XcbEventDispatcher;

// The devices' libinput properties through XInput 2 on the session's shared X connection: "libinput
// Accel Profile Enabled", "libinput Click Method Enabled" and "libinput Natural Scrolling Enabled" (a
// touchpad is a device with "libinput Tapping Enabled"). Devices of other drivers have neither and are not listed.
class PointerDevicesXcb final : public PointerDevices {
public:
    // `x` null, lost, or a server without XInput 2: nothing can be configured.
    explicit PointerDevicesXcb(std::shared_ptr<XcbEventDispatcher> x);
    ~PointerDevicesXcb() override;

    bool canConfigure() const override;
    QString unsupportedReason() const override;
    std::expected<QList<PointerDevice>, PlatformError> devices() const override;
    std::expected<std::optional<QList<quint8>>, PlatformError> accelerationProfile(qint32 device) const override;
    std::expected<void, PlatformError> setAccelerationProfile(qint32 device, const QList<quint8>& flags) override;
    std::expected<std::optional<QList<quint8>>, PlatformError> clickMethod(qint32 device) const override;
    std::expected<void, PlatformError> setClickMethod(qint32 device, const QList<quint8>& flags) override;
    std::expected<std::optional<QList<quint8>>, PlatformError> naturalScrolling(qint32 device) const override;
    std::expected<void, PlatformError> setNaturalScrolling(qint32 device, const QList<quint8>& flags) override;

private:
    enum Property { accelProfile, clickMethodProperty, tapping, naturalScrollingProperty, propertyCount };
    std::optional<PlatformError> unavailable() const;
    std::expected<std::optional<QList<quint8>>, PlatformError> read(qint32 device, Property property) const;
    std::expected<void, PlatformError> write(qint32 device, Property property, const QList<quint8>& flags);

    std::shared_ptr<XcbEventDispatcher> m_x;
    bool m_usable = false;
    quint32 m_atoms[propertyCount] = {};
};

} // namespace talvorn::platform
