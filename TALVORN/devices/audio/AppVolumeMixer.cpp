/*
 * Holds the on/off switch and the level of each application, saves them as JSON in the defaults,
 * and turns them into requests the engine carries out one pass at a time. A change of settings is
 * saved and signalled, then refresh() asks for a pass and updateMonitoring() decides whether the
 * timer and the stream watch should run. runPass() snapshots the state, and its continuation
 * publishes the outcome and runs again if another pass was asked for meanwhile. The engine is left
 * alone until start(), which has earlier leftovers put back before the first pass. Quitting takes
 * prepareForQuit() first, then finishForQuit().
 */
#include "TALVORN/devices/audio/AppVolumeMixer.h"

#include "TALVORN/kit/QueuedContinuation.h"
#include "platform/defaults/Defaults.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <utility>

namespace talvorn {

const QString AppVolumeMixer::key = QStringLiteral("talvorn.audio.appVolume.v1");
// Also compared with m_issue to tell this issue from the engine's; the 64 KB is maxStoredBytes.
const QString AppVolumeMixer::tooLargeIssue = QStringLiteral(
    "This volume can't be kept: the saved levels would grow past 64 KB. Reset the levels of applications you no "
    "longer use, then try again.");

namespace {

// A process number is no lasting name: the next process to get it is another program.
bool sessionOnly(const QString& bundleID) {
    return bundleID.startsWith(QLatin1String("pid."));
}

// Counts UTF-8 bytes, not characters: 300 two-byte letters make 600 bytes and exceed the 512
// allowed.
bool keyUsable(const QString& bundleID) {
    const qsizetype bytes = bundleID.toUtf8().size();
    return bytes > 0 && bytes <= AppVolumeMixer::maxKeyBytes;
}

} // namespace

// A mixer that does not wait is one that starts at once.
AppVolumeMixer::AppVolumeMixer(std::shared_ptr<AppVolumeOperating> engine, platform::Defaults* defaults,
                               bool supported, QObject* parent)
    : AppVolumeMixer(std::move(engine), defaults, Waiting{[supported] { return supported; }}, parent) {
    // changed() is emitted in here, before an owner can have connected to it, so the owner has to
    // read the first state itself.
    start();
}

// A missing `supported` becomes a function that says yes, because a non-empty m_waiting is also
// the mark that the mixer has not started.
AppVolumeMixer::AppVolumeMixer(std::shared_ptr<AppVolumeOperating> engine, platform::Defaults* defaults,
                               Waiting waiting, QObject* parent)
    : QObject(parent)
    , m_engine(std::move(engine))
    , m_defaults(defaults)
    , m_supported(false)
    , m_waiting(waiting.supported ? std::move(waiting.supported) : [] { return true; })
    , m_relisten([this] {
        // Set first, so that updateMonitoring() lets this one ask through although a restart is
        // under way.
        m_relistenDue = true;
        updateMonitoring();
    }) {
    m_timer.setInterval(refreshInterval);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &AppVolumeMixer::refresh);
}

void AppVolumeMixer::start() {
    if (!m_waiting || m_terminating)
        return;
    // The exchange empties m_waiting before the question is asked, which makes start() work once
    // only. load() needs the answer, so it comes after.
    m_supported = std::exchange(m_waiting, {})();
    load();
    // What an earlier run left changed is put back first, whether on or off; the first pass follows.
    m_puttingBack = true;
    QPointer<AppVolumeMixer> self(this);
    // Without an engine a ready future takes the same path, so m_puttingBack is cleared in either
    // case. The continuation runs on the application object and may outlive the mixer, hence the
    // QPointer.
    thenQueued(m_engine ? m_engine->putBackLeftovers() : QtFuture::makeReadyFuture(), qApp, [self] {
        if (!self)
            return;
        // Cleared before refresh(), since runPass() would otherwise only note the pass as pending.
        self->m_puttingBack = false;
        self->refresh();
        self->updateMonitoring();
    });
    emit changed();
}

AppVolumeMixer::~AppVolumeMixer() = default;

// Members are assigned only at the end, so a record that fails a check leaves the defaults
// standing. A level that is no number rejects the whole record; an unusable key or a level outside
// 0 to 2 loses only that entry.
void AppVolumeMixer::load() {
    if (!m_defaults)
        return;
    const std::optional<QByteArray> data = m_defaults->data(key);
    if (!data || data->size() > maxStoredBytes)
        return;
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &parsed);
    if (parsed.error != QJsonParseError::NoError || !document.isObject())
        return;
    const QJsonObject object = document.object();
    const QJsonValue enabled = object.value(QStringLiteral("enabled"));
    const QJsonValue levels = object.value(QStringLiteral("levels"));
    if (!enabled.isBool() || !levels.isObject())
        return;
    QHash<QString, float> kept;
    const QJsonObject levelObject = levels.toObject();
    for (auto it = levelObject.begin(); it != levelObject.end(); ++it) {
        if (!it.value().isDouble())
            return;
        const double level = it.value().toDouble();
        if (!keyUsable(it.key()) || sessionOnly(it.key()) || !(level >= 0.0 && level <= 2.0))
            continue;
        kept.insert(it.key(), float(level));
    }
    // A stored "on" is ignored in a session without support, but stays stored until the next save.
    m_enabled = m_supported && enabled.toBool();
    m_levels = std::move(kept);
}

// False means the record is too large, and then nothing is written. Levels of "pid." keys are left
// out and do not count towards the size.
bool AppVolumeMixer::save(bool enabled, const QHash<QString, float>& levels) {
    if (!m_defaults)
        return true;
    QJsonObject levelObject;
    for (auto it = levels.begin(); it != levels.end(); ++it) {
        if (!sessionOnly(it.key()))
            levelObject.insert(it.key(), double(it.value()));
    }
    const QByteArray data =
        QJsonDocument(QJsonObject{{QStringLiteral("enabled"), enabled}, {QStringLiteral("levels"), levelObject}})
            .toJson(QJsonDocument::Compact);
    // The loader reads no more than this: a larger record would be stored only to be dropped whole at
    // the next start.
    if (data.size() > maxStoredBytes)
        return false;
    (void)m_defaults->setValue(key, data);
    return true;
}

void AppVolumeMixer::setIssue(std::optional<QString> issue) {
    if (m_issue == issue)
        return;
    m_issue = std::move(issue);
    emit changed();
}

void AppVolumeMixer::setEnabled(bool enabled) {
    if (enabled == m_enabled || (enabled && !m_supported))
        return;
    m_enabled = enabled;
    save(m_enabled, m_levels);
    if (!enabled) {
        // Handed to the next pass as dropAll. That pass still has to run although the mixer is now
        // off, because it lets go of what is in place.
        m_dropRequested = true;
        m_issue.reset();
    }
    emit changed();
    refresh();
    updateMonitoring();
}

// A level within 0.02 of normal is removed rather than stored: 1.01 drops the entry, 0.95 is kept.
// The edit is made on a copy, so a save that is refused leaves m_levels as it was.
void AppVolumeMixer::setLevel(const AudioAppActivity& app, float level) {
    if (m_terminating || !keyUsable(app.bundleID))
        return;
    const float clamped = AppVolumeTap::clampedGain(level);
    QHash<QString, float> levels = m_levels;
    if (std::fabs(clamped - 1.0f) < normalTolerance)
        levels.remove(app.bundleID);
    else
        levels.insert(app.bundleID, clamped);
    if (!save(m_enabled, levels)) {
        setIssue(tooLargeIssue);
        return;
    }
    // Passed on once as forgetStalls, and only for a level that was accepted.
    m_forgiven.append(app.bundleID);
    // This save fitted, so a "too large" issue is settled; an issue from the engine stays.
    const bool issueWasTooLarge = m_issue == tooLargeIssue;
    m_levels = std::move(levels);
    if (issueWasTooLarge)
        m_issue.reset();
    emit changed();
    refresh();
    updateMonitoring();
}

float AppVolumeMixer::level(const AudioAppActivity& app) const {
    return m_levels.value(app.bundleID, 1.0f);
}

void AppVolumeMixer::refresh() {
    runPass();
}

void AppVolumeMixer::beginWatching() {
    ++m_watching;
    refresh();
    updateMonitoring();
}

void AppVolumeMixer::endWatching() {
    // Held at zero, so that one end too many does not cancel a later begin.
    m_watching = std::max(0, m_watching - 1);
    updateMonitoring();
}

void AppVolumeMixer::resetLevels() {
    m_levels.clear();
    save(m_enabled, m_levels);
    // With the levels gone the next pass is told to drop everything; the on/off switch is
    // untouched.
    m_dropRequested = true;
    if (m_issue == tooLargeIssue)
        m_issue.reset();
    emit changed();
    refresh();
    updateMonitoring();
}

// Counts the readers of each key, and only the first asks for a pass. Two views of one application
// count 1, then 2; the first to end leaves 1 and changes nothing, the second reaches 0.
void AppVolumeMixer::beginMetering(const QString& bundleID) {
    if (m_meterReaders[bundleID]++ > 0)
        return;
    refresh();
    updateMonitoring();
}

void AppVolumeMixer::endMetering(const QString& bundleID) {
    const auto found = m_meterReaders.find(bundleID);
    if (found == m_meterReaders.end() || --*found > 0)
        return;
    // Erased rather than left at zero, because isMetering() and runPass() go by which keys are
    // present.
    m_meterReaders.erase(found);
    refresh();
    updateMonitoring();
}

std::optional<float> AppVolumeMixer::peak(const QString& bundleID) const {
    std::optional<float> loudest;
    const qint64 now = platform::AudioSystem::PeakLevel::nowMs();
    for (const auto& level : m_meters.value(keyFor(bundleID))) {
        if (const std::optional<float> heard = level->level(now))
            loudest = std::max(loudest.value_or(0.0f), *heard);
    }
    return loudest;
}

QString AppVolumeMixer::keyFor(const QString& applicationID) const {
    for (const AudioAppActivity& app : m_apps) {
        if (sameApplication(app.bundleID, applicationID))
            return app.bundleID;
    }
    return applicationID;
}

// May be called after any change of state, as it acts only where what is wanted differs from what
// runs. Watching alone needs the timer but not the stream watch; metering, or being on with at
// least one level, needs both.
void AppVolumeMixer::updateMonitoring() {
    if (m_waiting)
        return;
    // A meter starts when its stream does, so a stream that comes is heard of at once.
    const bool listen = m_engine && !m_terminating && ((m_enabled && !m_levels.isEmpty()) || isMetering());
    if (!listen)
        m_relisten.stop();
    // Ending the watch may be asked at any time. While a restart is pending, starting it must wait
    // for the restart's own callback; the short-circuit leaves m_relistenDue unconsumed in the
    // other cases.
    const bool mayAsk = !listen || !m_relisten.isRestarting() || std::exchange(m_relistenDue, false);
    if (listen != m_listenerWanted && mayAsk) {
        m_listenerWanted = listen;
        QPointer<AppVolumeMixer> self(this);
        const auto changed = [self] {
            if (self)
                self->refresh();
        };
        // A lost server ends the watch: the engine lets go of it and a new one is asked for after the
        // restart's pause, again and again until the server answers; the timed refresh, which puts the
        // levels on the streams the server has now, goes on meanwhile.
        const auto ended = [self] {
            if (!self || !self->m_engine)
                return;
            // Reset so that the next permitted updateMonitoring() sees a difference and asks
            // again.
            self->m_listenerWanted = false;
            self->m_listening = false;
            self->m_serverLost = true;
            (void)self->m_engine->listen(false, {}, {}, {});
            self->m_relisten.lost();
        };
        // The answer to an ask that has since been reversed is dropped.
        thenQueued(m_engine->listen(listen, this, changed, ended), qApp, [self, listen](bool listening) {
            if (!self || self->m_listenerWanted != listen)
                return;
            self->m_listening = listening;
            if (!listen)
                return;
            // Refused (no server): asked again after the restart's next pause.
            if (listening) {
                self->m_relisten.opened();
            } else {
                self->m_listenerWanted = false;
                self->m_relisten.lost();
            }
        });
    }
    const bool wanted =
        m_engine && !m_terminating && (m_watching > 0 || isMetering() || (m_enabled && !m_levels.isEmpty()));
    // start() on a running QTimer would begin its interval anew, and since this runs after each
    // pass the next tick would be pushed back.
    if (wanted && !m_timer.isActive())
        m_timer.start();
    else if (!wanted)
        m_timer.stop();
}

void AppVolumeMixer::runPass() {
    // A waiting mixer asks the sound server nothing, not even at a quit: an earlier run's volumes are
    // the journal's to put back.
    if (!m_engine || m_waiting)
        return;
    // Only one pass runs at a time. However many calls arrive meanwhile, they collapse into one
    // further pass, which takes the state as it is by then.
    if (m_running || m_puttingBack) {
        m_pending = true;
        return;
    }
    m_pending = false;
    AppVolumeRequest request;
    request.enabled = m_enabled;
    request.levels = m_levels;
    // These one-time requests are taken only past the checks above, so one made during a pass
    // waits for the next and is sent once.
    request.forgetStalls = std::exchange(m_forgiven, {});
    request.serverLost = std::exchange(m_serverLost, false);
    request.quitting = m_terminating;
    request.dropAll = std::exchange(m_dropRequested, false);
    // A quitting pass asks for no meters. Otherwise the empty key stands for every application and
    // the rest are sent by name.
    if (!m_terminating) {
        request.meterAll = m_meterReaders.contains(QString());
        for (auto it = m_meterReaders.cbegin(); it != m_meterReaders.cend(); ++it) {
            if (!it.key().isEmpty())
                request.meterApps << it.key();
        }
    }
    m_running = true;
    QPointer<AppVolumeMixer> self(this);
    // Continued on the application object: the mixer may go before the pass ends.
    thenQueued(m_engine->pass(request), qApp, [self, request](const AppVolumeOutcome& outcome) {
        if (!self)
            return;
        // Cleared first, so that runPass() can start the follow-up from in here.
        self->m_running = false;
        bool publish = false;
        // A meter nobody reads any more goes with the pass that no longer asked for it.
        self->m_meters = outcome.meters;
        // A pass that did not list the applications leaves the last list standing.
        if (outcome.listed && outcome.apps != self->m_apps) {
            self->m_apps = outcome.apps;
            publish = true;
        }
        // An issue told by a pass that ran for an earlier state (switched off since) is old news.
        if (outcome.issue && request.enabled == self->m_enabled && !self->m_terminating && self->m_enabled &&
            self->m_issue != *outcome.issue && self->m_issue != tooLargeIssue) {
            self->m_issue = *outcome.issue;
            publish = true;
        }
        if (publish)
            emit self->changed();
        self->updateMonitoring();
        if (self->m_pending) {
            self->runPass();
        } else {
            // Reached only when nothing is pending, so a quit's callback also waits for the
            // quitting pass. The list is emptied before the calls, and a callback may destroy the
            // mixer, which is why self is tested again below.
            for (auto& done : std::exchange(self->m_whenIdle, {}))
                done();
        }
        if (self)
            emit self->passFinished();
    });
}

void AppVolumeMixer::prepareForQuit() {
    if (m_terminating)
        return;
    // Set first, because updateMonitoring() then ends the watch and runPass() marks its request as
    // quitting. If a pass is running, the quitting one follows it.
    m_terminating = true;
    m_timer.stop();
    updateMonitoring();
    runPass();
}

void AppVolumeMixer::finishForQuit(std::function<void()> done, std::chrono::milliseconds limit) {
    // Shared by the time limit and the putting back: whichever comes first empties the function
    // before calling it, so `done` runs once at most.
    auto once = std::make_shared<std::function<void()>>(std::move(done));
    const auto finish = [once] {
        if (*once)
            std::exchange(*once, nullptr)();
    };
    QPointer<AppVolumeMixer> self(this);
    const auto putBack = [self, finish] {
        if (!self || !self->m_engine)
            return finish();
        // Keeps hasPendingWork() true until the engine reports back, even if the limit has already
        // let `done` run.
        self->m_quitPuttingBack = true;
        self->m_engine->putBackForQuit([self, finish] {
            if (self)
                self->m_quitPuttingBack = false;
            finish();
        });
    };
    QTimer::singleShot(limit, this, finish);
    // Putting back has to come after the quitting pass, so with work outstanding it joins
    // m_whenIdle; an idle mixer does it at once.
    if (m_running || m_pending || m_puttingBack)
        m_whenIdle.push_back(putBack);
    else
        putBack();
}

void AppVolumeMixer::resumeAfterQuitCancelled() {
    if (!m_terminating)
        return;
    // Cleared before refresh(), so the new pass is no longer a quitting one and carries levels and
    // meters again. If the quitting pass is still running, the new one follows it.
    m_terminating = false;
    refresh();
    updateMonitoring();
}

} // namespace talvorn
