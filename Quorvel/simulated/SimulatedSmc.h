#pragma once

#include "Quorvel/SmcService.h"
#include "shared/BatterySnapshot.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quorvel {

// An in-process controller for tests and the test host (never the installed helper): a key catalogue
// like a real machine's (charge keys CHTE/CHIE or CH0B/CH0C, FNum and per-fan keys with mode keys or
// force bits, the test key, temperatures), a battery and fans that move on the injected clock, and faults
// per key. Every call is logged.
class SimulatedSmc final : public SmcService {
public:
    enum class ChargeScheme { chte, pair, none };
    enum class FanMode { modeKeys, forceBits };

    struct Machine {
        ChargeScheme charge = ChargeScheme::chte;
        int fans = 2;
        FanMode fanMode = FanMode::modeKeys;
        bool testKey = false;
        // The first write of 1 to a mode key is refused until the test key is set.
        bool modeNeedsTestKey = false;
        QString speedType = QStringLiteral("flt ");
        double fanMinimum = 1200;
        double fanMaximum = 6000;
        double automaticSpeed = 1800;
        double percentage = 60;
        bool pluggedIn = true;
        int temperatureCelsius = 30;
        // How often the battery controller refreshes its reading, in seconds.
        double batteryUpdatePeriod = 1;
    };

    struct Fault {
        bool callFails = false;   // the call itself fails
        std::uint8_t result = 0;  // a non-zero result byte
        bool ignoreWrites = false; // writes succeed but do not change the value
        bool writesFail = false;   // writes answer with a non-zero result byte
    };

    struct Call {
        QString key;
        std::uint8_t command;
        QByteArray data;
    };

    SimulatedSmc(Machine machine, std::function<double()> continuous, std::function<QDateTime()> wall);
    ~SimulatedSmc() override;

    bool exists() override { return m_present; }
    std::unique_ptr<SmcConnection> open() override;

    // Scripting.
    void setPresent(bool present) { m_present = present; }
    void setOpenFails(bool fails) { m_openFails = fails; }
    void setFault(const QString& key, Fault fault) { m_faults[key] = fault; }
    void clearFault(const QString& key) { m_faults.erase(key); }
    void defineKey(const QString& key, int size, const QString& type, std::uint8_t attributes, const QByteArray& value);
    void removeKey(const QString& key) { m_keys.erase(key); }
    std::optional<QByteArray> value(const QString& key) const;
    void setValue(const QString& key, const QByteArray& value);
    void setPluggedIn(bool plugged);
    void setTemperature(int celsius);
    void setPercentage(double percentage);
    // A fan that ignores its target, as a stuck fan would.
    void setFanStalled(int fan, bool stalled);

    // The battery as the helper's reader sees it, advanced to the clock's present.
    talvorn::BatterySnapshot battery();
    const QList<Call>& calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }
    int openConnections() const { return m_open; }

    // Used by the connection.
    std::optional<SmcKeyData> serve(const SmcKeyData& request);
    void closed() { --m_open; }

private:
    struct Key {
        int size;
        QString type;
        std::uint8_t attributes;
        QByteArray value;
    };
    struct FanState {
        double actual = 0;
        bool stalled = false;
    };

    void advance();
    double speedValue(const QString& key) const;
    void setSpeedValue(const QString& key, double value);
    bool fanForced(int fan) const;
    bool chargeInhibited() const;
    bool adapterCut() const;

    Machine m_machine;
    std::function<double()> m_continuous;
    std::function<QDateTime()> m_wall;
    std::map<QString, Key> m_keys;
    std::map<QString, Fault> m_faults;
    std::vector<FanState> m_fans;
    double m_percentage;
    double m_lastAdvance = 0;
    bool m_present = true;
    bool m_openFails = false;
    int m_open = 0;
    QList<Call> m_calls;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace quorvel
