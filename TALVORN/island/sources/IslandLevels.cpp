/*
 * Turns volume, brightness and Caps Lock readings into onChange calls, with a filter for each
 * source: volume is compared with the previous reading of the same sink, brightness goes through a
 * step detector, Caps Lock is compared with the stored state. start sets up the keyboard and
 * backlight watches directly and sends the opening of the volume watch to the thread pool, whose
 * result returns to the main thread. The generation number ties that result to its start, so one
 * that arrives after stop is discarded.
 */
#include "TALVORN/island/sources/IslandLevels.h"

#include "TALVORN/kit/QueuedContinuation.h"
#include "platform/backlight/Backlight.h"
#include "platform/keyboard/KeyboardState.h"
#include "platform/power/ContinuousClock.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

namespace talvorn {

// With last at 0.50, a level of 0.52 at 10.0 s anchors 0.50 and differs by 0.02, so nothing shows;
// 0.55 at 10.2 s differs by 0.05 from the same anchor, so it shows until 11.7 s.
bool BrightnessSteps::step(double level, double now) {
    if (now < showingUntil) {
        showingUntil = now + showingTime;
        last = level;
        return true;
    }
    // The anchor takes the level before this change, so a single jump counts in full. Without an
    // earlier level the difference is zero and the first call just records it.
    if (!anchor || now - anchor->at > window)
        anchor = Anchor{last.value_or(level), now};
    if (std::abs(level - anchor->value) < stepThreshold) {
        last = level;
        return false;
    }
    showingUntil = now + showingTime;
    anchor.reset();
    last = level;
    return true;
}

// The watches that belong to one start, dropped together by stop.
class IslandLevelsWatches {
public:
    std::unique_ptr<platform::KeyboardState::Watch> capsLock;
    std::unique_ptr<platform::Backlight::Watch> backlight;
};

IslandLevels::IslandLevels(platform::ContinuousClock& clock, Sources sources, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_sources(std::move(sources))
    , m_volumeRewatch([this] {
        if (m_started)
            openVolumeWatch();
    })
    , m_capsLock(m_sources.keyboard && m_sources.keyboard->isCapsLockOn()) {}

// Defined here, where IslandLevelsWatches is complete, because the unique_ptr must be able to
// delete it.
IslandLevels::~IslandLevels() { stop(); }

void IslandLevels::start() {
    if (m_started)
        return;
    m_started = true;
    ++m_generation;
    m_watches = std::make_unique<IslandLevelsWatches>();

    openVolumeWatch();

    if (m_sources.keyboard)
        m_watches->capsLock = m_sources.keyboard->watchCapsLock([this](bool on) { capsLockSwitched(on); });

    if (platform::Backlight* backlight = m_sources.backlight) {
        if (const std::optional<QString> name = backlight->builtIn()) {
            m_watches->backlight = backlight->watch([this](const QString& changed) { backlightChanged(changed); });
            if (m_watches->backlight) {
                m_brightnessDisplay = name;
                m_brightness = {};
                // Seeds the detector, so the first key press is measured from the level at start.
                if (const auto level = backlight->level(*name))
                    m_brightness.last = *level;
            }
        }
    }
}

void IslandLevels::openVolumeWatch() {
    const std::shared_ptr<platform::AudioSystem> audio = m_sources.audio;
    if (!audio || m_volumeWatch || m_volumeWatchOpening)
        return;
    m_volumeWatchOpening = true;
    const quint64 generation = m_generation;
    platform::AudioSystem::OutputLevelHandlers handlers;
    handlers.context = this;
    handlers.changed = [this](const platform::AudioSystem::OutputLevel& level) { volumeRead(level); };
    handlers.ended = [this, generation](const platform::PlatformError&) {
        if (generation == m_generation)
            volumeWatchLost();
    };
    // Opening the watch may wait for the server; it comes back to the main thread, where a watch
    // whose start was undone meanwhile is dropped (continued on qApp: this object may be gone).
    using Opened =
        std::shared_ptr<std::expected<std::unique_ptr<platform::AudioSystem::DeviceWatch>, platform::PlatformError>>;
    // The expected holds a unique_ptr and cannot be copied; behind a shared_ptr the result can be,
    // and the watch can still be moved out of it.
    thenQueued(QtConcurrent::run([audio, handlers]() -> Opened {
                   return std::make_shared<Opened::element_type>(
                       audio->watchOutputLevel(handlers, platform::AudioSystem::defaultTimeout));
               }),
               qApp, [self = QPointer(this), generation](const Opened& opened) {
                   // Closed here rather than whenever the future lets go of its result.
                   std::unique_ptr<platform::AudioSystem::DeviceWatch> watch;
                   if (*opened)
                       watch = std::move(**opened);
                   // Returns before touching m_volumeWatchOpening: after a stop and a new start,
                   // that flag belongs to the newer opening.
                   if (!self || generation != self->m_generation)
                       return;
                   self->m_volumeWatchOpening = false;
                   if (!watch)
                       return self->volumeWatchLost();
                   self->m_volumeWatch = std::move(watch);
                   self->m_volumeRewatch.opened();
               });
}

// The server went away (or was not there yet): the first reading once it answers again is where the
// island stands, not a step from what the old server had.
void IslandLevels::volumeWatchLost() {
    m_volumeWatch.reset();
    m_last.reset();
    if (m_started)
        m_volumeRewatch.lost();
}

void IslandLevels::stop() {
    if (!m_started)
        return;
    m_started = false;
    ++m_generation;
    // An opening may still be running on the pool; clearing the flag lets the next start open its
    // own.
    m_volumeWatchOpening = false;
    m_volumeRewatch.stop();
    m_volumeWatch.reset();
    m_last.reset();
    m_watches.reset();
    m_brightnessDisplay.reset();
}

void IslandLevels::volumeRead(const platform::AudioSystem::OutputLevel& reading) {
    if (!m_started)
        return;
    // The first reading, and the first of another default output, are where the island stands.
    const bool sameOutput = m_last && m_last->sink == reading.sink;
    // The 1e-9 allows for rounding, as a step of exactly the threshold may come out a hair
    // smaller.
    if (sameOutput && (reading.muted != m_last->muted ||
                       std::abs(reading.level - m_last->level) >= volumeThreshold - 1e-9))
        report(Change::volume(reading.level, reading.muted));
    // Stored even when not reported, so small steps do not add up: 0.500, 0.503, 0.506 reports
    // nothing.
    m_last = reading;
}

void IslandLevels::capsLockSwitched(bool on) {
    if (on == m_capsLock)
        return;
    m_capsLock = on;
    report(Change::capsLock(on));
}

void IslandLevels::backlightChanged(const QString& name) {
    if (!m_brightnessDisplay || name != *m_brightnessDisplay)
        return;
    const auto level = m_sources.backlight->level(name);
    // An unreadable or out-of-range level is dropped before it can alter the detector's last level
    // or anchor.
    if (!level || *level < 0 || *level > 1)
        return;
    const double now = std::chrono::duration<double>(m_clock.continuousNow()).count();
    if (m_brightness.step(*level, now))
        report(Change::brightness(*level));
}

void IslandLevels::report(const Change& change) {
    if (onChange)
        onChange(change);
}

} // namespace talvorn
