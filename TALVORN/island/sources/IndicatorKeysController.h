#pragma once

#include "TALVORN/island/sources/IslandLevels.h"
#include "TALVORN/vocabulary/MonitorBrightness.h"
#include "platform/audio/AudioSystem.h"
#include "platform/backlight/Backlight.h"
#include "platform/feedbacksound/FeedbackSound.h"
#include "platform/indicatorkeys/IndicatorKeys.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {
class ContinuousClock;
} // namespace talvorn::platform

namespace talvorn {

// How one display's brightness is stepped: the built-in panel through its kernel backlight, an
// external monitor through DDC/CI.
struct BrightnessRoute {
    enum class Kind { backlight, ddc };
    Kind kind = Kind::backlight;
    // The connector of the screen it serves ("eDP-1"); empty: the only display.
    QString screen;
    // The backlight's kernel name ("intel_backlight"), for a backlight route.
    QString name;
    // For a DDC route.
    std::shared_ptr<MonitorBrightness> monitor;
    friend bool operator==(const BrightnessRoute&, const BrightnessRoute&) = default;
};

// One screen as the brightness routes see it.
struct IndicatorScreen {
    // The connector ("DP-1").
    QString name;
    bool builtIn = false;
};
// The displays whose brightness keys may be served, and the monitors reachable over DDC.
struct IndicatorDisplays {
    // The screens now; null: the built-in panel is the only display.
    std::function<QList<IndicatorScreen>()> screens = {};
    // The connector of the screen under the pointer; none over no screen.
    std::function<std::optional<QString>()> underPointer = {};
    // The external monitors the displays tool found; null: no DDC routes.
    std::function<QList<std::shared_ptr<MonitorBrightness>>()> monitors = {};
    // Has the displays tool look for monitors again (off the main thread): an external screen came.
    std::function<void()> lookForMonitors = {};
};

// The volume, mute and brightness keys, taken from the desktop while the island can show their level:
// each press is applied on a serial worker (volume to the default output, brightness along its route)
// and its new level reported through onChange. The brightness keys are taken only while a route
// exists: the built-in panel has none while the desktop sets its brightness automatically, which is
// read again every four seconds, and the routes with it.
// A key is held only while it would be taken (X cannot hand a grabbed key on), so the desktop keeps
// its own keys while the island is open or hidden. When another program holds them the state is
// needsAccess, and taking them is tried again every two seconds. Main thread.
class IndicatorKeysController final : public QObject {
    Q_OBJECT

public:
    enum class State { off, needsAccess, working };
    using Key = platform::IndicatorKeys::Key;

    // A level step: 16 to the whole range, 64 when fine; a level off the grid goes to the next grid
    // point in the key's direction.
    static double levelStep(double level, bool up, bool fine);

    // What one volume or mute key does to the output as read.
    struct Outcome {
        double level = 0;
        bool muted = false;
        std::optional<double> writeVolume;
        std::optional<bool> writeMute;
        // An output without a mute of its own is muted by volume 0; the level it had comes back with
        // the next mute press.
        std::optional<double> mutedLevel;
        friend bool operator==(const Outcome&, const Outcome&) = default;
    };
    static Outcome volumeKey(const platform::AudioSystem::OutputLevel& now, Key key, bool fine,
                             std::optional<double> mutedLevel);

    static constexpr std::chrono::seconds retryInterval{2};
    static constexpr std::chrono::seconds automaticPoll{4};

    using Screen = IndicatorScreen;
    using Displays = IndicatorDisplays;

    // The routes of the displays: the built-in panel's backlight unless the desktop adjusts it; an
    // external screen the monitor on its connector (or of its name), or, when one screen alone needs
    // DDC and one monitor alone answers, that monitor. No screens known: the panel alone.
    static QList<BrightnessRoute> brightnessRoutes(const QList<Screen>& screens, const std::optional<QString>& builtIn,
                                                   bool automatic, const QList<std::shared_ptr<MonitorBrightness>>& monitors);

    // `backlight` null: no route to the built-in panel. A press over a display without a route is not
    // applied (the key was taken all the same: X cannot hand it on).
    IndicatorKeysController(platform::ContinuousClock& clock, std::shared_ptr<platform::AudioSystem> audio,
                            platform::IndicatorKeys* keys, platform::Backlight* backlight = nullptr,
                            Displays displays = {}, QObject* parent = nullptr);
    ~IndicatorKeysController() override;

    std::function<void(const IslandLevels::Change&)> onChange;

    // The click a volume key plays when the desktop wants it (Shift inverts that), unless the output is
    // muted then; null: silent.
    void setFeedbackSound(platform::FeedbackSound* sound) { m_sound = sound; }

    void start();
    void stop();
    // Whether the island is on screen in a form that shows a level.
    void setShowing(bool showing);
    State state() const { return m_state; }
    // The keys held now.
    const QList<Key>& held() const { return m_heldKeys; }
    const QList<BrightnessRoute>& routes() const { return m_routes; }
    // The desktop sets the panel's brightness by itself (unreadable counts as off).
    bool automatic() const { return m_automatic; }

signals:
    void stateChanged();

private:
    void refreshOutput();
    void regrab();
    void setState(State state);
    void pressed(const platform::IndicatorKeys::Press& press);
    void brightnessPressed(const platform::IndicatorKeys::Press& press);
    // Reads the automatic setting, rebuilds the routes and looks again in four seconds.
    void readAutomatic();
    void rebuildRoutes();
    // One step of a monitor's brightness over DDC, on the worker; none when it did not answer or take it.
    static std::optional<IslandLevels::Change> ddcStep(MonitorBrightness& monitor, QHash<QString, MonitorBrightness::Level>& levels,
                                                       bool up, bool fine);

    platform::ContinuousClock& m_clock;
    std::shared_ptr<platform::AudioSystem> m_audio;
    platform::IndicatorKeys* m_keys;
    platform::Backlight* m_backlight;
    platform::FeedbackSound* m_sound = nullptr;
    Displays m_displays;
    // The external screens the monitors were last looked for with.
    QStringList m_lookedForMonitors;
    qsizetype m_lastScreenCount = 0;
    QList<BrightnessRoute> m_routes;
    bool m_automatic = false;
    std::unique_ptr<class IndicatorKeysWaiting> m_automaticPoll;
    State m_state = State::off;
    bool m_wanted = false;
    bool m_showing = false;
    // The default output has a volume to set.
    bool m_volume = false;
    quint64 m_generation = 0;
    std::unique_ptr<platform::IndicatorKeys::Grab> m_grab;
    QList<Key> m_heldKeys;
    // What the last grab asked for; the keys held may be fewer.
    QList<Key> m_askedKeys;
    std::unique_ptr<class IndicatorKeysWaiting> m_waiting;
    // The worker's own state: touched only by its jobs, one after the other.
    struct WorkerState;
    std::shared_ptr<WorkerState> m_workerState;
    QThreadPool m_worker;
};

} // namespace talvorn
