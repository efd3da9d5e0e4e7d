/*
 * Switches touchpads to the click-finger method and gives the earlier one back at the end. start()
 * records a device in m_originals only once its write succeeded, and stop() walks that table, so
 * devices it never changed are not touched. The destructor runs stop() too, which is why the
 * devices object has to be alive until then.
 */
#include "TALVORN/devices/input/TrackpadFingers.h"

#include "platform/input/PointerDevices.h"

#include <QLoggingCategory>

namespace talvorn {

namespace {

Q_LOGGING_CATEGORY(fingersLog, "talvorn.input.trackpad")

} // namespace

TrackpadFingers::TrackpadFingers(platform::PointerDevices& devices)
    : m_devices(devices) {}

// Restoring on the way out: the setting is the session's and outlives this process otherwise.
TrackpadFingers::~TrackpadFingers() {
    stop();
}

const QList<quint8>& TrackpadFingers::clickFinger() {
    static const QList<quint8> flags{0, 1};
    return flags;
}

void TrackpadFingers::start() {
    if (m_started)
        return;
    // Set before the devices are listed: after a failed listing, another start() does nothing
    // until stop() was called.
    m_started = true;
    const auto list = m_devices.devices();
    if (!list) {
        qCInfo(fingersLog) << "No touchpads to change:" << list.error().message;
        return;
    }
    for (const platform::PointerDevice& device : *list) {
        if (!device.isTouchpad)
            continue;
        const auto method = m_devices.clickMethod(device.id);
        // A touchpad already on click-finger is not recorded, so stop() leaves it there.
        if (!method || !*method || **method == clickFinger())
            continue;
        if (const auto written = m_devices.setClickMethod(device.id, clickFinger()); written)
            m_originals.insert(device.id, **method);
        else
            qCInfo(fingersLog) << "Click method not changed:" << written.error().message;
    }
}

void TrackpadFingers::stop() {
    if (!m_started)
        return;
    m_started = false;
    for (auto it = m_originals.cbegin(); it != m_originals.cend(); ++it) {
        // A method the user chose since start() is theirs now.
        const auto now = m_devices.clickMethod(it.key());
        if (!now || !*now || **now != clickFinger())
            continue;
        if (const auto written = m_devices.setClickMethod(it.key(), it.value()); !written)
            qCInfo(fingersLog) << "Click method not restored:" << written.error().message;
    }
    // Emptied even if a restore failed; the next start() records the methods afresh.
    m_originals.clear();
}

} // namespace talvorn
