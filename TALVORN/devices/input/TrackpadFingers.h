#pragma once

#include <QHash>
#include <QList>
#include <QtGlobal>

namespace talvorn {

namespace platform {
class PointerDevices;
} // namespace platform

// Makes a click with three fingers on a touchpad a middle click. The touchpad driver counts the fingers
// (its click-finger method: one finger clicks left, two right, three middle), so no finger count ever
// reaches the application: the middle click arrives as one. start() switches every touchpad to that
// method and stop() puts back the method each one had, unless someone changed it meanwhile.
//
// Main thread. Calling start() or stop() twice is harmless.
class TrackpadFingers final {
public:
    // `devices` must outlive this.
    explicit TrackpadFingers(platform::PointerDevices& devices);
    ~TrackpadFingers();
    TrackpadFingers(const TrackpadFingers&) = delete;
    TrackpadFingers& operator=(const TrackpadFingers&) = delete;

    static const QList<quint8>& clickFinger();

    void start();
    void stop();
    bool isStarted() const { return m_started; }

private:
    platform::PointerDevices& m_devices;
    bool m_started = false;
    // The method each touchpad had before start(), by device id.
    QHash<qint32, QList<quint8>> m_originals;
};

} // namespace talvorn
