#pragma once

#include "platform/displays/ExtraBrightnessHardware.h"
#include "platform/power/ContinuousClock.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace talvorn {

namespace platform {
class Defaults;
}

// Extra brightness: the built-in screen made brighter than its keys allow by its HDR headroom, the
// transfer tables multiplied by a gain of at most 2.5 that follows the headroom granted now, refreshed
// every 2 seconds and after a wake; off at 20 % battery or less away from AC power. Always off at
// start; the stored level only sets the slider. Switching off, and quitting, write back the tables it
// read when switching on, and only those: another tool's night light or calibration stays. Main thread.
class ExtraBrightnessController final : public QObject {
    Q_OBJECT

public:
    static constexpr QLatin1StringView levelKey{"talvorn.display.extraBrightness.v1"};
    static constexpr double lowest = 1.0;
    static constexpr double highest = 2.5;
    static constexpr double switchOnLevel = 1.4;
    static constexpr std::chrono::seconds watchPeriod{2};
    static constexpr int lowBattery = 20;

    struct Dependencies {
        platform::ExtraBrightnessHardware& hardware;
        platform::Defaults& defaults;
        platform::ContinuousClock& clock;
    };

    explicit ExtraBrightnessController(Dependencies dependencies, QObject* parent = nullptr);
    ~ExtraBrightnessController() override;

    double level() const { return m_level; }
    bool active() const { return m_active; }
    const std::optional<QString>& note() const { return m_note; }
    // Whether a screen with headroom exists now: the Displays page shows the card only then.
    bool hasHeadroomScreen() const { return m_deps.hardware.headroomScreen().has_value(); }

    void setLevel(double value);
    void turnOn();
    void turnOff();
    void applyGain();
    // The machine woke: the granted headroom may differ.
    void didWake();
    // Puts the saved tables back, whatever the state.
    void prepareForQuit();

signals:
    void changed();

private:
    void watch();
    void restoreTables();

    Dependencies m_deps;
    double m_level = lowest;
    bool m_active = false;
    std::optional<QString> m_note;
    std::optional<quint32> m_display;
    std::optional<platform::ExtraBrightnessHardware::TransferTables> m_original;
    std::unique_ptr<platform::ExtraBrightnessHardware::PixelWindow> m_window;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_watch;
};

} // namespace talvorn
