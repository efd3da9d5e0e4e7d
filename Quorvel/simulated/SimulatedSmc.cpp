/*
 * Answers SMC key requests in process from a map of keys, alongside a small battery and fan model.
 * A connection forwards each request to serve(), which first brings the model up to the injected
 * clock, then logs the request, applies the key's scripted fault and finally the key's own access
 * rules. Whether charging is held, the adapter cut or a fan forced is read back from the stored
 * key bytes, so a write shapes the model from the next advance() on. Code that changes a condition
 * the model depends on must call advance() first, or time already elapsed is counted under the new
 * condition.
 */
#include "Quorvel/simulated/SimulatedSmc.h"

#include "Quorvel/SmcAccess.h"

#include <cmath>

namespace quorvel {

namespace {

// Can outlive the controller: once m_alive has expired, m_smc dangles, so both the call and the
// destructor test the flag before touching it.
class SimulatedConnection final : public SmcConnection {
public:
    SimulatedConnection(SimulatedSmc& smc, std::weak_ptr<bool> alive)
        : m_smc(smc)
        , m_alive(std::move(alive)) {}
    ~SimulatedConnection() override {
        if (!m_alive.expired())
            m_smc.closed();
    }
    std::optional<SmcKeyData> call(const SmcKeyData& request) override {
        if (m_alive.expired())
            return std::nullopt;
        return m_smc.serve(request);
    }

private:
    SimulatedSmc& m_smc;
    std::weak_ptr<bool> m_alive;
};

QByteArray byte(std::uint8_t value) { return QByteArray(1, char(value)); }

// Signed fixed point with 8 fraction bits, high byte first: 42 becomes 42 * 256 = 10752, the bytes
// 2A 00. Values from 128 up do not fit and wrap to negative.
QByteArray sp78(double celsius) {
    const auto raw = std::uint16_t(std::int16_t(std::lround(celsius * 256.0)));
    const char bytes[2] = {char(raw >> 8), char(raw)};
    return QByteArray(bytes, 2);
}

} // namespace

SimulatedSmc::SimulatedSmc(Machine machine, std::function<double()> continuous, std::function<QDateTime()> wall)
    : m_machine(std::move(machine))
    , m_continuous(std::move(continuous))
    , m_wall(std::move(wall))
    , m_percentage(m_machine.percentage) {
    // The clock may start anywhere; taking its reading here keeps the first advance() from
    // counting time before construction.
    m_lastAdvance = m_continuous();
    // The scheme only decides which keys exist; chargeInhibited() and adapterCut() later look for
    // those keys instead of the scheme. In the attributes serve() tests two bits: 0x80 allows
    // reading and 0x40 writing, so 0xD0 and 0xC0 allow both and 0x80 alone is read-only.
    switch (m_machine.charge) {
    case ChargeScheme::chte:
        defineKey(QStringLiteral("CHTE"), 4, QStringLiteral("ui32"), 0xD0, QByteArray(4, '\0'));
        defineKey(QStringLiteral("CHIE"), 1, QStringLiteral("hex_"), 0xD0, byte(0));
        break;
    case ChargeScheme::pair:
        defineKey(QStringLiteral("CH0B"), 1, QStringLiteral("ui8 "), 0xD0, byte(0));
        defineKey(QStringLiteral("CH0C"), 1, QStringLiteral("ui8 "), 0xD0, byte(0));
        break;
    case ChargeScheme::none:
        break;
    }
    if (m_machine.fans > 0) {
        defineKey(QStringLiteral("FNum"), 1, QStringLiteral("ui8 "), 0x80, byte(std::uint8_t(m_machine.fans)));
        const int speedSize = m_machine.speedType == QLatin1String("fpe2") ? 2 : 4;
        for (int n = 0; n < m_machine.fans; ++n) {
            const auto speedKey = [&](const char* suffix, std::uint8_t attributes, double value) {
                const QString key = QStringLiteral("F%1%2").arg(n).arg(QLatin1String(suffix));
                // The key must exist before its speed is set, because setSpeedValue() takes the
                // type and size from the entry and ignores a key that is missing.
                defineKey(key, speedSize, m_machine.speedType, attributes, QByteArray(speedSize, '\0'));
                setSpeedValue(key, value);
            };
            speedKey("Mn", 0x80, m_machine.fanMinimum);
            speedKey("Mx", 0x80, m_machine.fanMaximum);
            speedKey("Ac", 0x80, m_machine.automaticSpeed);
            speedKey("Tg", 0xC0, m_machine.automaticSpeed);
            if (m_machine.fanMode == FanMode::modeKeys)
                defineKey(QStringLiteral("F%1md").arg(n), 1, QStringLiteral("ui8 "), 0xC0, byte(0));
            m_fans.push_back({m_machine.automaticSpeed, false});
        }
        if (m_machine.fanMode == FanMode::forceBits)
            defineKey(QStringLiteral("FS! "), 2, QStringLiteral("ui16"), 0xC0, QByteArray(2, '\0'));
        if (m_machine.testKey)
            defineKey(QStringLiteral("Ftst"), 1, QStringLiteral("ui8 "), 0xC0, byte(0));
    }
    // With the default 30 degrees these read 42 and 50. setTemperature() repeats the same offsets,
    // so change both places together.
    defineKey(QStringLiteral("TC0P"), 2, QStringLiteral("sp78"), 0x80, sp78(m_machine.temperatureCelsius + 12));
    defineKey(QStringLiteral("Tp00"), 2, QStringLiteral("sp78"), 0x80, sp78(m_machine.temperatureCelsius + 20));
}

// Connections test whether the flag has expired, not its value; that happens as m_alive, the last
// declared member, is destroyed right after this body.
SimulatedSmc::~SimulatedSmc() { *m_alive = false; }

std::unique_ptr<SmcConnection> SimulatedSmc::open() {
    if (!m_present || m_openFails)
        return nullptr;
    ++m_open;
    return std::make_unique<SimulatedConnection>(*this, m_alive);
}

// Replaces an existing entry whole. `value` should be `size` bytes long: serve() checks requests
// against `size` but answers a read with `value` as it is.
void SimulatedSmc::defineKey(const QString& key, int size, const QString& type, std::uint8_t attributes,
                             const QByteArray& value) {
    m_keys[key] = Key{size, type, attributes, value};
}

std::optional<QByteArray> SimulatedSmc::value(const QString& key) const {
    const auto it = m_keys.find(key);
    if (it == m_keys.end())
        return std::nullopt;
    return it->second.value;
}

// Bypasses attributes, faults and the call log, and does nothing for an undefined key.
void SimulatedSmc::setValue(const QString& key, const QByteArray& value) {
    if (auto it = m_keys.find(key); it != m_keys.end())
        it->second.value = value;
}

double SimulatedSmc::speedValue(const QString& key) const {
    const auto it = m_keys.find(key);
    if (it == m_keys.end())
        return 0;
    return SmcAccess::decode(it->second.value, it->second.type).value_or(0);
}

void SimulatedSmc::setSpeedValue(const QString& key, double value) {
    auto it = m_keys.find(key);
    if (it == m_keys.end())
        return;
    // A speed that cannot be encoded in the key's type leaves the previous bytes in place.
    if (const auto bytes = SmcAccess::encode(value, it->second.type, it->second.size))
        it->second.value = *bytes;
}

bool SimulatedSmc::fanForced(int fan) const {
    if (m_machine.fanMode == FanMode::modeKeys)
        return value(QStringLiteral("F%1md").arg(fan)).value_or(QByteArray(1, 0)).at(0) == 1;
    const QByteArray bits = value(QStringLiteral("FS! ")).value_or(QByteArray(2, 0));
    // One big-endian mask covers all fans, bit n for fan n: the bytes 00 02 force fan 1 only.
    const auto set = std::uint16_t(std::uint8_t(bits[0]) << 8 | std::uint8_t(bits[1]));
    return (set >> fan) & 1u;
}

bool SimulatedSmc::chargeInhibited() const {
    // CHTE decides alone when it is defined; CH0B is consulted only without it. With neither key
    // charging is never held.
    if (const auto chte = value(QStringLiteral("CHTE")))
        return chte->at(0) == 1;
    if (const auto b = value(QStringLiteral("CH0B")))
        return b->at(0) == 2;
    return false;
}

bool SimulatedSmc::adapterCut() const {
    const auto chie = value(QStringLiteral("CHIE"));
    return chie && chie->at(0) == 8;
}

void SimulatedSmc::advance() {
    const double now = m_continuous();
    double dt = now - m_lastAdvance;
    // A clock that steps back or gives a non-finite reading counts as no time passed, and counting
    // resumes from the new reading.
    if (!std::isfinite(dt) || dt < 0)
        dt = 0;
    m_lastAdvance = now;
    // Battery: about 3 % a minute on the charger, 2 % a minute on the battery.
    const bool external = m_machine.pluggedIn && !adapterCut();
    // On external power with charging inhibited neither branch runs, so the percentage holds
    // still.
    if (external && !chargeInhibited())
        m_percentage = std::min(100.0, m_percentage + dt * 0.05);
    else if (!external)
        m_percentage = std::max(0.0, m_percentage - dt * 0.033);
    // Fans follow their target with a one-second lag; the system sets the target while not forced.
    for (int n = 0; n < int(m_fans.size()); ++n) {
        const QString target = QStringLiteral("F%1Tg").arg(n);
        // A target written while the fan is not forced is overwritten here at the next request,
        // even one that only reads it back; force the fan first.
        if (!fanForced(n))
            setSpeedValue(target, m_machine.automaticSpeed);
        FanState& fan = m_fans[size_t(n)];
        // The exponential step gives the same result however the time is split between calls. From
        // 1800 towards 6000, one second covers about 63 % of the gap and reaches roughly 4455. The
        // speed is kept in FanState as a double, so rounding in the key's encoding does not build
        // up.
        if (!fan.stalled)
            fan.actual += (speedValue(target) - fan.actual) * (1.0 - std::exp(-dt / 1.0));
        setSpeedValue(QStringLiteral("F%1Ac").arg(n), fan.actual);
    }
}

// An empty result means the call itself failed; a refusal is a reply with a non-zero result byte.
std::optional<SmcKeyData> SimulatedSmc::serve(const SmcKeyData& request) {
    advance();
    const QString key = SmcKeyData::textOfCode(request.key());
    // Logged before any fault or check, so failed and refused requests appear too. A data size
    // above 32 is logged with empty data.
    m_calls.append({key, request.command(), request.data(request.dataSize() <= 32 ? request.dataSize() : 0)});
    const Fault fault = m_faults.contains(key) ? m_faults.at(key) : Fault{};
    if (fault.callFails)
        return std::nullopt;
    SmcKeyData reply = request;
    // A scripted result wins over the key's own rules, applies to every command and is returned
    // even for an undefined key.
    if (fault.result != 0) {
        reply.setResult(fault.result);
        return reply;
    }
    auto it = m_keys.find(key);
    if (it == m_keys.end()) {
        reply.setResult(0x84); // key not found
        return reply;
    }
    Key& entry = it->second;
    switch (request.command()) {
    case SmcKeyData::keyInformation:
        reply.setDataSize(std::uint8_t(entry.size));
        reply.setDataType(entry.type);
        reply.setAttributes(entry.attributes);
        return reply;
    case SmcKeyData::readBytes:
        // The size must match exactly, so a caller needs the size from keyInformation before it
        // reads or writes.
        if ((entry.attributes & 0x80) == 0 || request.dataSize() != entry.size) {
            reply.setResult(0x85);
            return reply;
        }
        reply.setData(entry.value);
        return reply;
    case SmcKeyData::writeBytes: {
        if ((entry.attributes & 0x40) == 0 || request.dataSize() != entry.size || fault.writesFail) {
            reply.setResult(0x86);
            return reply;
        }
        const QByteArray data = request.data(entry.size);
        const bool modeKey = key.size() == 4 && key.startsWith(QLatin1Char('F')) && key.endsWith(QLatin1String("md"));
        // Only switching a fan to forced is held back; writing 0 passes. If Ftst is not defined it
        // counts as 0, so the switch is refused every time.
        if (modeKey && data.at(0) == 1 && m_machine.modeNeedsTestKey &&
            value(QStringLiteral("Ftst")).value_or(QByteArray(1, 0)).at(0) != 1) {
            reply.setResult(0x82);
            return reply;
        }
        // An ignored write is still answered like a successful one; only reading the key back
        // shows the old value.
        if (!fault.ignoreWrites)
            entry.value = data;
        return reply;
    }
    default:
        reply.setResult(0x8A);
        return reply;
    }
}

void SimulatedSmc::setPluggedIn(bool plugged) {
    advance();
    m_machine.pluggedIn = plugged;
}

void SimulatedSmc::setTemperature(int celsius) {
    advance();
    m_machine.temperatureCelsius = celsius;
    setValue(QStringLiteral("TC0P"), sp78(celsius + 12));
    setValue(QStringLiteral("Tp00"), sp78(celsius + 20));
}

void SimulatedSmc::setPercentage(double percentage) {
    advance();
    // Stored as given: advance() caps it at 100 only while charging and at 0 only while
    // discharging.
    m_percentage = percentage;
}

void SimulatedSmc::setFanStalled(int fan, bool stalled) {
    advance();
    if (fan >= 0 && fan < int(m_fans.size()))
        m_fans[size_t(fan)].stalled = stalled;
}

talvorn::BatterySnapshot SimulatedSmc::battery() {
    advance();
    talvorn::BatterySnapshot snapshot;
    const QDateTime now = m_wall();
    snapshot.capturedAt = now;
    // Cutting the adapter with CHIE while plugged in reports battery power and -800 mA, yet
    // adapterPhysicallyConnected stays true.
    const bool external = m_machine.pluggedIn && !adapterCut();
    const bool charging = external && !chargeInhibited() && m_percentage < 100;
    // Rounded for display while the other fields use the exact value: 99.6 reads as 100 and is
    // still charging.
    snapshot.percentage = int(std::lround(m_percentage));
    snapshot.isPresent = true;
    snapshot.isExternalPower = external;
    snapshot.isCharging = charging;
    snapshot.currentMilliamps = charging ? 1500 : external ? 0 : -800;
    snapshot.temperatureCelsius = m_machine.temperatureCelsius;
    snapshot.hardwareIsCharging = charging;
    snapshot.adapterPhysicallyConnected = m_machine.pluggedIn;
    snapshot.hardwareFullyCharged = external && m_percentage >= 100;
    // The controller refreshes its reading every period, on the continuous clock's grid.
    const double period = std::max(m_machine.batteryUpdatePeriod, 0.001);
    const double continuous = m_continuous();
    // Time since the last refresh: with a period of 60 and a clock at 130.5 this is 10.5, so the
    // reading is dated 10500 ms before now. Negative or non-finite clocks count as just refreshed.
    const double sinceUpdate = std::isfinite(continuous) ? std::fmod(std::max(continuous, 0.0), period) : 0;
    snapshot.hardwareUpdatedAt = now.addMSecs(-qint64(sinceUpdate * 1000));
    snapshot.voltageMillivolts = 12600;
    snapshot.sourceName = QStringLiteral("Simulated battery");
    return snapshot;
}

} // namespace quorvel
