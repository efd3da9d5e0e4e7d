/*
 * Lists Bluetooth devices and their battery levels with a single GetManagedObjects call to BlueZ.
 * devices() queues a job on a one-thread pool; the job opens its own bus connection, decodes the
 * reply with managedObjects(), picks out the devices with devicesFrom() and closes the connection.
 * If a step fails, the future delivers an empty list and no error.
 */
#include "platform/power/BluetoothBatteriesBlueZ.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn::platform {

namespace {

const QString deviceInterface = QStringLiteral("org.bluez.Device1");
const QString batteryInterface = QStringLiteral("org.bluez.Battery1");

// a{oa{sa{sv}}}, read by hand so no metatype registration is needed.
QMap<QString, QMap<QString, QVariantMap>> managedObjects(const QDBusArgument& argument) {
    // Maps object path to interface name to properties. atEnd() refers to the container opened
    // last, so each begin call needs its matching end before the outer loop can go on.
    QMap<QString, QMap<QString, QVariantMap>> objects;
    argument.beginMap();
    while (!argument.atEnd()) {
        QDBusObjectPath path;
        QMap<QString, QVariantMap> interfaces;
        argument.beginMapEntry();
        argument >> path;
        argument.beginMap();
        while (!argument.atEnd()) {
            QString name;
            QVariantMap properties;
            argument.beginMapEntry();
            argument >> name >> properties;
            argument.endMapEntry();
            interfaces.insert(name, properties);
        }
        argument.endMap();
        argument.endMapEntry();
        objects.insert(path.path(), interfaces);
    }
    argument.endMap();
    return objects;
}

} // namespace

BluetoothBatteriesBlueZ::BluetoothBatteriesBlueZ(QString busAddress)
    : m_busAddress(std::move(busAddress)) {
    // With one thread, overlapping requests run one after another.
    m_executor.setMaxThreadCount(1);
}

// Waits for running and queued jobs, so destruction can block for as long as their D-Bus calls
// take.
BluetoothBatteriesBlueZ::~BluetoothBatteriesBlueZ() { m_executor.waitForDone(); }

QList<BluetoothBatteryDevice> BluetoothBatteriesBlueZ::devicesFrom(const QMap<QString, QMap<QString, QVariantMap>>& objects) {
    QList<BluetoothBatteryDevice> devices;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        const auto device = it->constFind(deviceInterface);
        // BlueZ also exports objects that are not devices, such as adapters; these lack Device1
        // and are skipped.
        if (device == it->cend())
            continue;
        BluetoothBatteryDevice entry;
        entry.address = device->value(QStringLiteral("Address")).toString();
        entry.name = device->value(QStringLiteral("Alias")).toString();
        // Alias is the name the user may have set, so it comes first, with Name as the fallback.
        if (entry.name.isEmpty())
            entry.name = device->value(QStringLiteral("Name")).toString();
        entry.connected = device->value(QStringLiteral("Connected")).toBool();
        const auto battery = it->constFind(batteryInterface);
        // A device without Battery1 is still listed, with an empty percentage.
        if (battery != it->cend()) {
            bool ok = false;
            const QVariant value = battery->value(QStringLiteral("Percentage"));
            const int level = value.toInt(&ok);
            // 0 and 100 are kept, 101 is not; the validity test keeps a missing property from
            // passing as 0.
            if (value.isValid() && ok && level >= 0 && level <= 100)
                entry.percentage = level;
        }
        // The address identifies a device, so an entry without one is dropped.
        if (!entry.address.isEmpty())
            devices.append(entry);
    }
    return devices;
}

QFuture<QList<BluetoothBatteryDevice>> BluetoothBatteriesBlueZ::devices() {
    // The job captures a copy of the address and not `this`, so it shares no member with the
    // calling thread.
    return QtConcurrent::run(&m_executor, [address = m_busAddress]() -> QList<BluetoothBatteryDevice> {
        // A unique name keeps connectToBus() from returning a connection that another job or
        // object already holds.
        const QString name = QStringLiteral("talvorn-bluez-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QList<BluetoothBatteryDevice> result;
        {
            // This handle lives in an inner block so that it is gone before disconnectFromBus()
            // below; a handle still alive would keep the connection open.
            QDBusConnection connection =
                address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, name)
                                  : QDBusConnection::connectToBus(address, name);
            if (connection.isConnected()) {
                const QDBusMessage call = QDBusMessage::createMethodCall(
                    QStringLiteral("org.bluez"), QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                    QStringLiteral("GetManagedObjects"));
                const QDBusMessage reply = connection.call(call, QDBus::Block, timeoutMilliseconds);
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                    reply.arguments().first().canConvert<QDBusArgument>())
                    result = devicesFrom(managedObjects(reply.arguments().first().value<QDBusArgument>()));
            }
        }
        // Runs after a failed connection too, because the name is registered either way and would
        // otherwise pile up with each request.
        QDBusConnection::disconnectFromBus(name);
        return result;
    });
}

} // namespace talvorn::platform
