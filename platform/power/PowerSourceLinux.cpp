#include "platform/power/PowerSourceLinux.h"

#include <QDBusAbstractInterface>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QUuid>
#include <cmath>

namespace talvorn::platform {
namespace {

const QString upowerService = QStringLiteral("org.freedesktop.UPower");
const QString upowerPath = QStringLiteral("/org/freedesktop/UPower");
const QString displayDevicePath = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");

class UPowerPropertiesProxy final : public QDBusAbstractInterface {
    Q_OBJECT
public:
    UPowerPropertiesProxy(const QString& path, const QDBusConnection& connection)
        : QDBusAbstractInterface(upowerService, path, "org.freedesktop.DBus.Properties", connection, nullptr) {}

Q_SIGNALS:
    void PropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
};

} // namespace

struct PowerSourceLinux::UPower {
    QDBusConnection connection;
    QString privateName;
    std::unique_ptr<UPowerPropertiesProxy> manager;
    std::unique_ptr<UPowerPropertiesProxy> displayDevice;
    QVariantMap managerValues;
    QVariantMap deviceValues;
    std::unique_ptr<QObject> context = std::make_unique<QObject>();

    explicit UPower(const QString& address)
        : connection(address.isEmpty()
                         ? QDBusConnection::systemBus()
                         : QDBusConnection::connectToBus(address, QStringLiteral("talvorn-upower-") +
                                                                      QUuid::createUuid().toString(QUuid::WithoutBraces))) {
        if (!address.isEmpty())
            privateName = connection.name();
        if (!connection.isConnected())
            return;
        manager = std::make_unique<UPowerPropertiesProxy>(upowerPath, connection);
        displayDevice = std::make_unique<UPowerPropertiesProxy>(displayDevicePath, connection);
        QObject::connect(manager.get(), &UPowerPropertiesProxy::PropertiesChanged, context.get(),
                         [this](const QString&, const QVariantMap& changed, const QStringList&) {
                             merge(managerValues, changed);
                         });
        QObject::connect(displayDevice.get(), &UPowerPropertiesProxy::PropertiesChanged, context.get(),
                         [this](const QString&, const QVariantMap& changed, const QStringList&) {
                             merge(deviceValues, changed);
                         });
        fetch(upowerPath, QStringLiteral("org.freedesktop.UPower"), managerValues);
        fetch(displayDevicePath, QStringLiteral("org.freedesktop.UPower.Device"), deviceValues);
    }

    ~UPower() {
        context.reset();
        manager.reset();
        displayDevice.reset();
        if (!privateName.isEmpty())
            QDBusConnection::disconnectFromBus(privateName);
    }

    static void merge(QVariantMap& values, const QVariantMap& changed) {
        for (auto it = changed.begin(); it != changed.end(); ++it)
            values.insert(it.key(), it.value());
    }

    void fetch(const QString& path, const QString& interface, QVariantMap& values) {
        QDBusMessage call = QDBusMessage::createMethodCall(upowerService, path,
                                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("GetAll"));
        call.setArguments({interface});
        auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(call), context.get());
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context.get(),
                         [&values, watcher] {
                             watcher->deleteLater();
                             QDBusPendingReply<QVariantMap> reply = *watcher;
                             if (reply.isValid()) {
                                 // A change signal that came first is newer than this answer.
                                 QVariantMap fetched = reply.value();
                                 merge(fetched, values);
                                 values = fetched;
                             }
                         });
    }

    std::optional<PowerSupplyReading> reading() const {
        if (!managerValues.contains(QStringLiteral("OnBattery")))
            return std::nullopt;
        PowerSupplyReading reading;
        reading.isExternalPower = !managerValues.value(QStringLiteral("OnBattery")).toBool();
        if (deviceValues.contains(QStringLiteral("IsPresent"))) {
            // The display device is the composite of the system batteries (type 2); peripherals never
            // take part in it.
            const bool battery = deviceValues.value(QStringLiteral("IsPresent")).toBool() &&
                                 deviceValues.value(QStringLiteral("Type")).toUInt() == 2;
            reading.isPresent = battery;
            if (battery && deviceValues.contains(QStringLiteral("Percentage")))
                reading.percentage =
                    int(std::lround(std::clamp(deviceValues.value(QStringLiteral("Percentage")).toDouble(), 0.0, 100.0)));
            if (battery && deviceValues.contains(QStringLiteral("State")))
                reading.isCharging = deviceValues.value(QStringLiteral("State")).toUInt() == 1;
        }
        return reading;
    }
};

PowerSourceLinux::PowerSourceLinux(PowerBuses buses, QString sysRoot)
    : m_sysfs(std::move(sysRoot))
    , m_upower(std::make_unique<UPower>(buses.system)) {}

PowerSourceLinux::~PowerSourceLinux() = default;

PowerSupplyReading PowerSourceLinux::read() const {
    if (auto reading = m_upower->reading()) {
        // UPower's display device can lag behind a just-plugged battery; fill what it lacks from sysfs.
        if (!reading->isPresent) {
            const PowerSupplyReading sysfs = m_sysfs.read();
            reading->isPresent = sysfs.isPresent;
            reading->percentage = sysfs.percentage;
            reading->isCharging = sysfs.isCharging;
        }
        return *reading;
    }
    return m_sysfs.read();
}

bool PowerSourceLinux::isThermallyCritical() const {
    return m_sysfs.isThermallyCritical();
}

} // namespace talvorn::platform

#include "PowerSourceLinux.moc"
