/*
 * Reads the system battery's facts from UPower through blocking D-Bus calls. read() fetches the
 * manager's properties, lists the devices and stops at the first battery that powers the system;
 * factsFrom() then turns the two property maps into facts without touching the bus. Bus holds the
 * connection and reduces each failed call to an empty optional. A property that is missing or does
 * not convert likewise stays empty, so it cannot be mistaken for a real zero.
 */
#include "platform/power/BatteryUPowerClient.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QUuid>

namespace talvorn::platform {

namespace {

const QString service = QStringLiteral("org.freedesktop.UPower");
const QString managerPath = QStringLiteral("/org/freedesktop/UPower");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

std::optional<double> number(const QVariantMap& map, const char* key) {
    const QVariant value = map.value(QLatin1String(key));
    bool ok = false;
    const double result = value.toDouble(&ok);
    return value.isValid() && ok ? std::optional(result) : std::nullopt;
}

std::optional<qint64> integer(const QVariantMap& map, const char* key) {
    const QVariant value = map.value(QLatin1String(key));
    bool ok = false;
    const qint64 result = value.toLongLong(&ok);
    return value.isValid() && ok ? std::optional(result) : std::nullopt;
}

// Requires a real bool, because toBool() would turn a missing value into false.
std::optional<bool> flag(const QVariantMap& map, const char* key) {
    const QVariant value = map.value(QLatin1String(key));
    return value.typeId() == QMetaType::Bool ? std::optional(value.toBool()) : std::nullopt;
}

// The positive value, or nothing for UPower's 0 ("unknown").
template <typename T> std::optional<T> known(std::optional<T> value) {
    return value && *value > 0 ? value : std::nullopt;
}

} // namespace

// Wraps either the process-wide system bus connection or one opened for the given address.
// connectToBus() returns the existing connection when a name is already in use, so the UUID gives
// each client its own.
struct BatteryUPowerClient::Bus {
    QDBusConnection connection;
    QString privateName;

    explicit Bus(const QString& address)
        : connection(address.isEmpty() ? QDBusConnection::systemBus()
                                       : QDBusConnection::connectToBus(address, QStringLiteral("talvorn-upower-") +
                                                                                    QUuid::createUuid().toString(QUuid::WithoutBraces))) {
        if (!address.isEmpty())
            privateName = connection.name();
    }
    // Closes only a connection opened here. The system bus connection is shared with the rest of
    // the process, and for it privateName is empty.
    ~Bus() {
        if (!privateName.isEmpty())
            QDBusConnection::disconnectFromBus(privateName);
    }

    // An error reply and a timeout both give nullopt, while a successful reply without arguments
    // gives an empty list; callers check for both before they use first().
    std::optional<QList<QVariant>> call(const QString& path, const QString& interface, const QString& method,
                                        const QVariantList& arguments) const {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        const QDBusMessage reply = connection.call(message, QDBus::Block, timeoutMilliseconds);
        if (reply.type() != QDBusMessage::ReplyMessage)
            return std::nullopt;
        return reply.arguments();
    }

    std::optional<QVariantMap> properties(const QString& path, const QString& interface) const {
        const auto reply = call(path, propertiesInterface, QStringLiteral("GetAll"), {interface});
        if (!reply || reply->isEmpty())
            return std::nullopt;
        QVariantMap map;
        const QVariant first = reply->first();
        // The dictionary can arrive still marshalled or already as a map, so both forms are
        // accepted.
        if (first.canConvert<QDBusArgument>())
            first.value<QDBusArgument>() >> map;
        else
            map = first.toMap();
        // Values still wrapped in QDBusVariant are unwrapped, so that number(), integer() and
        // flag() see the plain type.
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (it->canConvert<QDBusVariant>())
                *it = it->value<QDBusVariant>().variant();
        }
        return map;
    }
};

BatteryUPowerClient::BatteryUPowerClient(const QString& busAddress)
    : m_bus(std::make_unique<Bus>(busAddress)) {}

BatteryUPowerClient::~BatteryUPowerClient() = default;

// onBattery comes from the manager and is set even when there is no battery; the other facts then
// keep their defaults.
BatteryUPowerFacts BatteryUPowerClient::factsFrom(const QVariantMap& manager, const std::optional<QVariantMap>& battery) {
    BatteryUPowerFacts facts;
    facts.onBattery = flag(manager, "OnBattery");
    if (!battery)
        return facts;
    const QVariantMap& d = *battery;
    // An empty optional equals neither 2 nor true, so a device that lacks one of these properties
    // is rejected too.
    if (integer(d, "Type") != 2 || flag(d, "PowerSupply") != true)
        return facts;
    facts.hasBattery = true;
    facts.nativePath = d.value(QStringLiteral("NativePath")).toString();
    facts.isPresent = flag(d, "IsPresent");
    const auto state = integer(d, "State");
    // Only 1 to 6 are kept: a State of 2 is stored as 2, while 0 or 7 leaves the field empty.
    if (state && *state >= 1 && *state <= 6)
        facts.state = int(*state);
    // Percentage, EnergyRate and Energy skip known(), because 0 is a possible reading for them: a
    // Percentage of 0 stays 0, while a TimeToEmpty of 0 becomes empty.
    facts.percentage = number(d, "Percentage");
    facts.timeToEmptySeconds = known(integer(d, "TimeToEmpty"));
    facts.timeToFullSeconds = known(integer(d, "TimeToFull"));
    facts.voltage = known(number(d, "Voltage"));
    facts.energyRate = number(d, "EnergyRate");
    facts.energyWh = number(d, "Energy");
    facts.energyFullWh = known(number(d, "EnergyFull"));
    facts.energyFullDesignWh = known(number(d, "EnergyFullDesign"));
    // Only an exact 0 is dropped. known() would also lose readings below zero, such as -5.
    if (const auto temperature = number(d, "Temperature"); temperature && *temperature != 0)
        facts.temperature = temperature;
    facts.chargeCycles = known(integer(d, "ChargeCycles"));
    facts.updateTime = known(integer(d, "UpdateTime"));
    return facts;
}

// Returns nothing only when the bus is not connected or the manager does not answer. Failures
// after that still return the manager's facts, without a battery.
std::optional<BatteryUPowerFacts> BatteryUPowerClient::read() const {
    if (!m_bus->connection.isConnected())
        return std::nullopt;
    const auto manager = m_bus->properties(managerPath, service);
    if (!manager)
        return std::nullopt;
    const auto devices = m_bus->call(managerPath, service, QStringLiteral("EnumerateDevices"), {});
    if (!devices || devices->isEmpty())
        return factsFrom(*manager, std::nullopt);
    QList<QDBusObjectPath> paths;
    const QVariant list = devices->first();
    if (list.canConvert<QDBusArgument>())
        list.value<QDBusArgument>() >> paths;
    for (const QDBusObjectPath& path : paths) {
        const auto device = m_bus->properties(path.path(), service + QStringLiteral(".Device"));
        // One failed device ends the walk, so a stalled daemon does not cost a full timeout for
        // each remaining device.
        if (!device)
            return factsFrom(*manager, std::nullopt);
        // The first match wins and later devices are not read. PowerSupply keeps out the batteries
        // of peripherals such as a wireless mouse.
        if (integer(*device, "Type") == 2 && flag(*device, "PowerSupply") == true)
            return factsFrom(*manager, device);
    }
    return factsFrom(*manager, std::nullopt);
}

} // namespace talvorn::platform
