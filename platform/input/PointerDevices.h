#pragma once

#include "platform/PlatformError.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <expected>
#include <optional>

namespace talvorn::platform {

// One mouse or touchpad that the session's input driver lets us configure.
struct PointerDevice {
    // The server's id for the device; valid until it is unplugged.
    qint32 id = 0;
    // The device's name, the same after a replug or a restart: what saved settings are keyed by.
    QString name;
    bool isTouchpad = false;

    friend bool operator==(const PointerDevice&, const PointerDevice&) = default;
};

// The configuration of the session's mice and touchpads as the input driver (libinput) offers it: a
// flag per choice, exactly one set. An acceleration profile is {adaptive, flat} (a third flag, custom,
// on newer drivers); a click method is {button areas, click finger}; natural scrolling is {on}. A
// value is read and written whole, so a saved one goes back exactly as it was.
//
// Main thread. Changes take effect for the whole session at once, and last until the session ends or
// someone changes them again.
class PointerDevices {
public:
    virtual ~PointerDevices() = default;

    // False where no device can be configured (no X11 session, no XInput); every call then fails with
    // unsupportedReason().
    virtual bool canConfigure() const = 0;
    virtual QString unsupportedReason() const = 0;

    // The devices now present that have an acceleration profile or a click method to configure.
    virtual std::expected<QList<PointerDevice>, PlatformError> devices() const = 0;

    // Nothing when the device has no such setting.
    virtual std::expected<std::optional<QList<quint8>>, PlatformError> accelerationProfile(qint32 device) const = 0;
    virtual std::expected<void, PlatformError> setAccelerationProfile(qint32 device, const QList<quint8>& flags) = 0;
    virtual std::expected<std::optional<QList<quint8>>, PlatformError> clickMethod(qint32 device) const = 0;
    virtual std::expected<void, PlatformError> setClickMethod(qint32 device, const QList<quint8>& flags) = 0;
    // Scrolling that moves the content with the wheel (or the fingers) rather than the view; both axes.
    virtual std::expected<std::optional<QList<quint8>>, PlatformError> naturalScrolling(qint32 device) const = 0;
    virtual std::expected<void, PlatformError> setNaturalScrolling(qint32 device, const QList<quint8>& flags) = 0;
};

} // namespace talvorn::platform
