#pragma once

#include "platform/audio/AudioSystem.h"
#include "platform/audio/WatchRestart.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {
class Backlight;
class ContinuousClock;
class KeyboardState;
} // namespace talvorn::platform

namespace talvorn {

// Tells a brightness key's step from the slow drift of automatic brightness: a change of at least
// `stepThreshold` within `window` seconds is a step, and once one shows, every change within
// `showingTime` is reported and keeps it up. Times are seconds of the continuous clock.
struct BrightnessSteps {
    static constexpr double window = 0.35;
    static constexpr double stepThreshold = 0.04;
    static constexpr double showingTime = 1.5;

    struct Anchor {
        double value = 0;
        double at = 0;
        friend bool operator==(const Anchor&, const Anchor&) = default;
    };
    // The level at the start of the current short window, and when that window began.
    std::optional<Anchor> anchor;
    std::optional<double> last;
    double showingUntil = 0;

    // Whether the change to `level` at `now` is to be shown.
    bool step(double level, double now);

    friend bool operator==(const BrightnessSteps&, const BrightnessSteps&) = default;
};

// The island's passive watch of four levels: the default output's volume and mute, the built-in
// panel's brightness and Caps Lock. It takes nothing from anyone: it hears the sound server, the
// kernel's backlight events and the keyboard's lock state, and reports each change that matters once
// through onChange. Main thread; the sound server's watch is opened on the thread pool, and opened
// again by itself when the server went away or was not there yet.
class IslandLevels final : public QObject {
    Q_OBJECT

public:
    struct Change {
        enum class Kind { volume, brightness, capsLock };
        Kind kind = Kind::volume;
        // 0 to 1, for volume and brightness.
        double level = 0;
        bool muted = false;
        // Caps Lock's state.
        bool on = false;

        static Change volume(double level, bool muted) { return {Kind::volume, level, muted, false}; }
        static Change brightness(double level) { return {Kind::brightness, level, false, false}; }
        static Change capsLock(bool on) { return {Kind::capsLock, 0, false, on}; }
        friend bool operator==(const Change&, const Change&) = default;
    };

    // What it listens to; each may be null: that level is never reported.
    struct Sources {
        std::shared_ptr<platform::AudioSystem> audio;
        platform::KeyboardState* keyboard = nullptr;
        platform::Backlight* backlight = nullptr;
    };

    // A step of the volume smaller than this is the server re-telling the same level.
    static constexpr double volumeThreshold = 0.005;

    IslandLevels(platform::ContinuousClock& clock, Sources sources, QObject* parent = nullptr);
    ~IslandLevels() override;

    std::function<void(const Change&)> onChange;

    // Both may be called any number of times: a second start changes nothing.
    void start();
    void stop();
    bool isStarted() const { return m_started; }

    // Whether the sound server's watch stands (it is opened after start returns).
    bool watchesVolume() const { return m_volumeWatch != nullptr; }

private:
    void openVolumeWatch();
    void volumeWatchLost();
    void volumeRead(const platform::AudioSystem::OutputLevel& reading);
    void capsLockSwitched(bool on);
    void backlightChanged(const QString& name);
    void report(const Change& change);

    platform::ContinuousClock& m_clock;
    Sources m_sources;
    bool m_started = false;
    // Counts starts and stops, so a watch that opens after its start was undone is dropped.
    quint64 m_generation = 0;
    std::unique_ptr<platform::AudioSystem::DeviceWatch> m_volumeWatch;
    bool m_volumeWatchOpening = false;
    platform::WatchRestart m_volumeRewatch;
    // The output read last and its reading; a reading of another output is a switch, not a step.
    std::optional<platform::AudioSystem::OutputLevel> m_last;
    bool m_capsLock = false;
    std::unique_ptr<class IslandLevelsWatches> m_watches;
    std::optional<QString> m_brightnessDisplay;
    BrightnessSteps m_brightness;
};

} // namespace talvorn
