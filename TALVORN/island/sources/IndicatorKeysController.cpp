/*
 * Grabs the volume and brightness keys while they are wanted and have something to act on, and
 * turns each press into a new level for the audio output, the panel's backlight or an external
 * monitor. start() looks up the output and the brightness routes, and both lead to regrab(), which
 * decides what to hold and retries after a refusal. Presses become jobs on a one-thread pool, and
 * their results return through the application's event queue to onChange. m_generation changes at
 * every effective start and stop, so an output answer from an earlier run is ignored.
 */
#include "TALVORN/island/sources/IndicatorKeysController.h"

#include "TALVORN/kit/QueuedContinuation.h"
#include "platform/power/ContinuousClock.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

// Differences up to this size count as no change, so rounding noise in a level does not cause a
// write.
constexpr double volumeWriteTolerance = 0.0001;

} // namespace

// Holds one clock wakeup, either for retrying a refused grab or for the next read of the automatic
// brightness setting.
class IndicatorKeysWaiting {
public:
    std::unique_ptr<platform::ContinuousClock::Wakeup> wakeup;
};

// Touched only by jobs on m_worker, whose single thread makes a lock unnecessary. Jobs share
// ownership of it.
struct IndicatorKeysController::WorkerState {
    // The level an emulated mute will restore; empty when there is none to restore.
    std::optional<double> mutedLevel;
    // Each monitor's brightness as last written and its maximum, by monitor id: a monitor is read
    // only for its first step.
    QHash<QString, MonitorBrightness::Level> ddcLevels;
};

// Moves to the next point of a grid of 16 steps, or 64 when fine, rather than adding a fixed
// amount. From 0.31 up, 4.96 steps becomes 5, which is 0.3125; another press gives 6, which is
// 0.375.
double IndicatorKeysController::levelStep(double level, bool up, bool fine) {
    const double steps = fine ? 64 : 16;
    // A level above 1 counts as the top of the grid, so a step down from 1.4 gives 15/16.
    const double x = level <= 0 ? 0 : level > 1 ? steps : level * steps;
    // The small tolerance treats a level just beside a grid point as being on it. Without it,
    // 4.9999999 steps would go up to 5 and the press would seem to do nothing.
    const double k = up ? std::floor(x + 0.000001) + 1 : std::ceil(x - 0.000001) - 1;
    return std::clamp(k / steps, 0.0, 1.0);
}

// Works out a press from the level just read and the remembered one, without writing anything. The
// caller performs the writes named in the outcome and stores its mutedLevel, so leaving that field
// empty forgets the old one.
IndicatorKeysController::Outcome IndicatorKeysController::volumeKey(const platform::AudioSystem::OutputLevel& now,
                                                                    Key key, bool fine,
                                                                    std::optional<double> mutedLevel) {
    // An emulated mute holds only while the output stays at 0; a level set elsewhere ends it.
    if (now.level > 0)
        mutedLevel.reset();
    // Without a mute switch, silence is the mute.
    const bool muted = now.canMute ? now.muted : (mutedLevel.has_value() || now.level <= 0);
    Outcome out;
    switch (key) {
    case Key::volumeUp:
    case Key::volumeDown: {
        const bool up = key == Key::volumeUp;
        out.level = levelStep(now.level, up, fine);
        // Volume up also ends a mute. Volume down keeps one, and reaching 0 counts as muted.
        out.muted = up ? false : (muted || out.level <= 0);
        break;
    }
    case Key::mute:
        // Unmuting at level 0 would stay silent, so the remembered level comes back, or one step
        // of 1/16 when none is known.
        if (muted && now.level <= 0) {
            out.level = mutedLevel.value_or(1.0 / 16);
            out.muted = false;
        } else {
            out.level = now.level;
            out.muted = !muted;
        }
        break;
    case Key::brightnessUp:
    case Key::brightnessDown:
        out.level = now.level;
        out.muted = muted;
        return out;
    }
    if (now.canMute) {
        if (std::abs(out.level - now.level) > volumeWriteTolerance)
            out.writeVolume = out.level;
        if (out.muted != now.muted)
            out.writeMute = out.muted;
        return out;
    }
    // No mute switch: muting writes 0 and remembers the level for the next press.
    if (out.muted && out.level > 0) {
        // Mute at 0.5 writes 0 and remembers 0.5. The next press reads 0, counts that as muted and
        // writes 0.5 back.
        out.mutedLevel = out.level;
        out.level = 0;
    } else if (out.muted) {
        // Already silent, as after volume down during an emulated mute: the remembered level is
        // carried on.
        out.mutedLevel = mutedLevel;
    }
    if (std::abs(out.level - now.level) > volumeWriteTolerance)
        out.writeVolume = out.level;
    return out;
}

QList<BrightnessRoute> IndicatorKeysController::brightnessRoutes(const QList<Screen>& screens,
                                                                  const std::optional<QString>& builtIn, bool automatic,
                                                                  const QList<std::shared_ptr<MonitorBrightness>>& monitors) {
    // While the desktop follows the light sensor, a step of ours would be undone at its next reading.
    const bool panel = builtIn && !automatic;
    // With no screens known, the panel gets a route with an empty screen name, which
    // brightnessPressed accepts wherever the pointer is.
    if (screens.isEmpty())
        return panel ? QList<BrightnessRoute>{BrightnessRoute{BrightnessRoute::Kind::backlight, {}, *builtIn, {}}}
                     : QList<BrightnessRoute>{};
    // With exactly one external screen and one monitor, the two are paired below even if their
    // names do not match.
    const auto needsDdc = std::count_if(screens.begin(), screens.end(), [](const Screen& s) { return !s.builtIn; });
    QList<BrightnessRoute> routes;
    for (const Screen& screen : screens) {
        if (screen.builtIn) {
            if (panel)
                routes.append({BrightnessRoute::Kind::backlight, screen.name, *builtIn, {}});
            continue;
        }
        // The monitor's id is its connector on its card ("card0-DP-1").
        const auto match = std::find_if(monitors.begin(), monitors.end(), [&](const std::shared_ptr<MonitorBrightness>& m) {
            // The leading dash keeps screen "DP-1" from matching a monitor whose id ends in
            // "eDP-1".
            return m->id().endsWith(QLatin1Char('-') + screen.name) || m->name() == screen.name;
        });
        if (match != monitors.end())
            routes.append({BrightnessRoute::Kind::ddc, screen.name, {}, *match});
        else if (needsDdc == 1 && monitors.size() == 1)
            routes.append({BrightnessRoute::Kind::ddc, screen.name, {}, monitors.first()});
    }
    return routes;
}

IndicatorKeysController::IndicatorKeysController(platform::ContinuousClock& clock,
                                                 std::shared_ptr<platform::AudioSystem> audio,
                                                 platform::IndicatorKeys* keys, platform::Backlight* backlight,
                                                 Displays displays, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_audio(std::move(audio))
    , m_keys(keys)
    , m_backlight(backlight)
    , m_displays(std::move(displays))
    , m_workerState(std::make_shared<WorkerState>()) {
    // One job at a time: presses are applied in the order they were taken.
    m_worker.setMaxThreadCount(1);
}

IndicatorKeysController::~IndicatorKeysController() {
    stop();
    // Brightness jobs use the raw backlight pointer, so no job may still be running once this
    // object is gone.
    m_worker.waitForDone();
}

void IndicatorKeysController::start() {
    if (m_wanted)
        return;
    m_wanted = true;
    // Raised before refreshOutput(), which captures the number for its answer.
    ++m_generation;
    refreshOutput();
    readAutomatic();
    // Routes and the output flag survive a stop(), so readAutomatic() may find nothing changed and
    // not regrab. This call takes the keys again in that case.
    regrab();
}

// Schedules itself again after each automaticPoll until stop() drops the wakeup. The same poll
// picks up screens and monitors that have changed, through rebuildRoutes().
void IndicatorKeysController::readAutomatic() {
    if (!m_backlight && !m_displays.monitors)
        return;
    // A setting that cannot be read counts as not automatic, which leaves the panel adjustable.
    if (m_backlight)
        m_automatic = m_backlight->automaticBrightness().value_or(false);
    rebuildRoutes();
    m_automaticPoll = std::make_unique<IndicatorKeysWaiting>();
    m_automaticPoll->wakeup = m_clock.wakeAt(m_clock.continuousNow() + automaticPoll, [this] {
        // Moved out first because readAutomatic() assigns a new wakeup to the member, which would
        // otherwise destroy the one whose callback is running.
        std::shared_ptr<IndicatorKeysWaiting> fired = std::move(m_automaticPoll);
        QTimer::singleShot(0, this, [fired] {});
        readAutomatic();
    });
}

void IndicatorKeysController::rebuildRoutes() {
    const QList<Screen> screens = m_displays.screens ? m_displays.screens() : QList<Screen>{};
    m_lastScreenCount = screens.size();
    QStringList external;
    for (const Screen& screen : screens)
        if (!screen.builtIn)
            external.append(screen.name);
    // A monitor plugged in since the last look is found by the displays tool; its route comes with a
    // later rebuild.
    if (external != m_lookedForMonitors) {
        m_lookedForMonitors = external;
        if (!external.isEmpty() && m_displays.lookForMonitors)
            m_displays.lookForMonitors();
    }
    const QList<std::shared_ptr<MonitorBrightness>> monitors =
        m_displays.monitors ? m_displays.monitors() : QList<std::shared_ptr<MonitorBrightness>>{};
    QList<BrightnessRoute> routes =
        brightnessRoutes(screens, m_backlight ? m_backlight->builtIn() : std::nullopt, m_automatic, monitors);
    // Unchanged routes leave the current grab alone; otherwise each poll would go through
    // regrab().
    if (routes == m_routes)
        return;
    m_routes = std::move(routes);
    regrab();
}

void IndicatorKeysController::stop() {
    if (!m_wanted)
        return;
    m_wanted = false;
    ++m_generation;
    m_waiting.reset();
    m_automaticPoll.reset();
    m_grab.reset();
    m_heldKeys.clear();
    m_askedKeys.clear();
    setState(State::off);
}

void IndicatorKeysController::setShowing(bool showing) {
    if (showing == m_showing)
        return;
    m_showing = showing;
    regrab();
}

void IndicatorKeysController::setState(State state) {
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

void IndicatorKeysController::refreshOutput() {
    if (!m_audio)
        return;
    // The query may take up to its timeout, so it runs on the worker.
    thenQueued(QtConcurrent::run(
                   &m_worker,
                   [audio = m_audio] {
                       return audio->defaultOutputLevel(platform::AudioSystem::defaultTimeout).has_value();
                   }),
               qApp, [self = QPointer(this), generation = m_generation](bool hasOutput) {
                   if (!self || generation != self->m_generation)
                       return;
                   self->m_volume = hasOutput;
                   self->regrab();
               });
}

// Brings the held keys in line with what is wanted now. It can be called after any change, since
// it returns early when nothing differs.
void IndicatorKeysController::regrab() {
    if (!m_wanted || !m_keys)
        return;
    QList<Key> wanted;
    if (m_showing && m_volume)
        wanted = {Key::volumeUp, Key::volumeDown, Key::mute};
    if (m_showing && !m_routes.isEmpty())
        wanted << Key::brightnessUp << Key::brightnessDown;
    // Compares with the keys asked for, not those held, so a grab that fell back to the volume
    // keys is not dropped and retried at each call. After a refusal the state is not working, so a
    // call does try again.
    if (wanted == m_askedKeys && (m_grab || wanted.isEmpty()) && m_state == State::working)
        return;
    m_waiting.reset();
    // The old grab goes before the new one is requested, so this object never competes with itself
    // for a key.
    m_grab.reset();
    m_heldKeys.clear();
    m_askedKeys = wanted;
    // Having nothing to grab is a normal state and not a refusal, so no retry is scheduled.
    if (wanted.isEmpty()) {
        setState(State::working);
        return;
    }
    const auto press = [this](const platform::IndicatorKeys::Press& press) { pressed(press); };
    auto grab = m_keys->grab(wanted, press);
    // The desktop's power manager may hold the brightness keys alone: the volume keys are still ours.
    if (!grab && wanted.contains(Key::brightnessUp) && wanted.contains(Key::volumeUp)) {
        const QList<Key> volume{Key::volumeUp, Key::volumeDown, Key::mute};
        grab = m_keys->grab(volume, press);
        if (grab)
            wanted = volume;
    }
    if (grab) {
        m_grab = std::move(*grab);
        m_heldKeys = wanted;
        setState(State::working);
        return;
    }
    setState(State::needsAccess);
    // The desktop may let the keys go (its own volume keys switched off): try again now and then.
    m_waiting = std::make_unique<IndicatorKeysWaiting>();
    m_waiting->wakeup = m_clock.wakeAt(m_clock.continuousNow() + retryInterval, [this] {
        // The wait that is calling is let go after its call, not from within it.
        std::shared_ptr<IndicatorKeysWaiting> fired = std::move(m_waiting);
        QTimer::singleShot(0, this, [fired] {});
        regrab();
    });
}

void IndicatorKeysController::pressed(const platform::IndicatorKeys::Press& press) {
    if (press.key == Key::brightnessUp || press.key == Key::brightnessDown) {
        brightnessPressed(press);
        return;
    }
    // Holding mute switches it once.
    if (!m_audio || (press.key == Key::mute && press.repeat))
        return;
    // The setting is read at the press, so a change on the desktop counts from the next key.
    const bool click = press.key != Key::mute && m_sound && m_sound->enabled() != press.shift;
    thenQueued(QtConcurrent::run(
                   &m_worker,
                   [audio = m_audio, state = m_workerState, press]() -> std::optional<IslandLevels::Change> {
                       // The level is read inside the job, so the second of two quick presses
                       // starts from what the first one wrote.
                       const auto now = audio->defaultOutputLevel(platform::AudioSystem::defaultTimeout);
                       if (!now)
                           return std::nullopt;
                       const Outcome out = volumeKey(*now, press.key, press.fine, state->mutedLevel);
                       // When the volume write fails, the job ends before mutedLevel is replaced,
                       // and no change is reported.
                       if (out.writeVolume && !audio->setOutputVolume(now->sink, *out.writeVolume,
                                                                      platform::AudioSystem::defaultTimeout))
                           return std::nullopt;
                       if (out.writeMute)
                           (void)audio->setOutputMute(now->sink, *out.writeMute,
                                                      platform::AudioSystem::defaultTimeout);
                       state->mutedLevel = out.mutedLevel;
                       return IslandLevels::Change::volume(out.level, out.muted);
                   }),
               qApp, [self = QPointer(this), click](const std::optional<IslandLevels::Change>& change) {
                   if (!self || !change)
                       return;
                   if (self->onChange)
                       self->onChange(*change);
                   if (click && !change->muted && self->m_sound)
                       self->m_sound->play();
               });
}

void IndicatorKeysController::brightnessPressed(const platform::IndicatorKeys::Press& press) {
    const std::optional<QString> pointer = m_displays.underPointer ? m_displays.underPointer() : std::nullopt;
    // The route is chosen on this side and copied into the job, so a later rebuild cannot alter a
    // press already taken. With several named screens and no known pointer position, no route
    // matches.
    const auto route = std::find_if(m_routes.begin(), m_routes.end(), [&](const BrightnessRoute& r) {
        // With one screen only, it is the one meant wherever the pointer is.
        return r.screen.isEmpty() || (pointer ? r.screen == *pointer : m_lastScreenCount == 1);
    });
    if (route == m_routes.end() || (route->kind == BrightnessRoute::Kind::backlight && !m_backlight))
        return;
    thenQueued(QtConcurrent::run(&m_worker,
                                 [backlight = m_backlight, state = m_workerState, route = *route,
                                  up = press.key == Key::brightnessUp,
                                  fine = press.fine]() -> std::optional<IslandLevels::Change> {
                                     if (route.kind == BrightnessRoute::Kind::ddc)
                                         return ddcStep(*route.monitor, state->ddcLevels, up, fine);
                                     const std::expected<double, platform::PlatformError> now =
                                         backlight->level(route.name);
                                     if (!now)
                                         return std::nullopt;
                                     const double level = levelStep(*now, up, fine);
                                     if (!backlight->setLevel(route.name, level))
                                         return std::nullopt;
                                     return IslandLevels::Change::brightness(level);
                                 }),
               qApp, [self = QPointer(this)](const std::optional<IslandLevels::Change>& change) {
                   if (self && change && self->onChange)
                       self->onChange(*change);
               });
}

std::optional<IslandLevels::Change> IndicatorKeysController::ddcStep(MonitorBrightness& monitor,
                                                                     QHash<QString, MonitorBrightness::Level>& levels, bool up,
                                                                     bool fine) {
    // The cache first: later steps start from the value last written, not from a slow read.
    std::optional<MonitorBrightness::Level> now;
    if (const auto cached = levels.constFind(monitor.id()); cached != levels.constEnd())
        now = *cached;
    else
        now = monitor.brightness();
    // The maximum is a divisor below, so a monitor reporting 0 is left alone.
    if (!now || now->maximum <= 0)
        return std::nullopt;
    // A monitor's few levels may round a step back onto the value it has (31 of 100 is 0.31, a step
    // up is 0.3125, 31 again): then the next grid point, so every press moves it until an end.
    double level = double(now->value) / now->maximum;
    int target = now->value;
    // From 31 of 100 up, the first pass gives 31 again; the second goes to 0.375, which rounds to
    // 38. The guard allows 64 passes, as many as the fine grid has steps.
    for (int guard = 0; target == now->value && guard < 64; ++guard) {
        const double next = levelStep(level, up, fine);
        // The level is already at 0 or 1 and cannot go further.
        if (next == level)
            break;
        level = next;
        target = int(std::lround(level * now->maximum));
    }
    if (target == now->value)
        return std::nullopt;
    if (!monitor.setBrightness(target))
        return std::nullopt;
    // Stored only after a successful write, so a failed one leaves the cache as it was.
    levels.insert(monitor.id(), MonitorBrightness::Level{target, now->maximum});
    // Reports the value the monitor was given, 0.38 in the case above, not the grid point 0.375.
    return IslandLevels::Change::brightness(double(target) / now->maximum);
}

} // namespace talvorn
