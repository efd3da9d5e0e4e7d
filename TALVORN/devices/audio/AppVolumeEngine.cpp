#include "TALVORN/devices/audio/AppVolumeEngine.h"

#include "TALVORN/vocabulary/peerchanges/PeerChangeJournal.h"

#include <QSet>
#include <cerrno>
#include <csignal>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <chrono>

namespace talvorn {

namespace {

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

AppVolumeEngine::AppVolumeEngine(platform::AudioSystem& audio, PeerChangeJournal* journal, AudioAppNaming naming,
                                 qint64 ownPid, Clock clock)
    : AppVolumeEngine(audio, AppVolumeJournal(journal), std::move(naming), ownPid, std::move(clock)) {}

AppVolumeEngine::AppVolumeEngine(platform::AudioSystem& audio, platform::Defaults* defaults, AudioAppNaming naming,
                                 qint64 ownPid, Clock clock)
    : AppVolumeEngine(audio, AppVolumeJournal(defaults), std::move(naming), ownPid, std::move(clock)) {}

AppVolumeEngine::AppVolumeEngine(platform::AudioSystem& audio, AppVolumeJournal journal, AudioAppNaming naming,
                                 qint64 ownPid, Clock clock)
    : m_audio(audio)
    , m_journal(std::move(journal))
    , m_naming(std::move(naming))
    , m_ownPid(ownPid)
    , m_clock(clock ? std::move(clock) : Clock(&steadySeconds))
    , m_adapter(std::make_shared<AppVolumeChangeAdapter>(audio, m_naming, ownPid, m_journal.peerChanges())) {
    m_pool.setMaxThreadCount(1);
    m_pool.setObjectName(QStringLiteral("per-app volume"));
    // The journal puts the applications' volumes back at quit and what a killed run left at the start.
    if (PeerChangeJournal* peerChanges = m_journal.peerChanges())
        peerChanges->addAdapter(m_adapter);
}

AppVolumeEngine::~AppVolumeEngine() {
    m_pool.waitForDone();
    m_meters.clear();
    m_listener.reset();
}

QString AppVolumeEngine::stalledIssue(const QString& name) {
    return name + QStringLiteral(" plays at its normal volume again because its own volume stopped working. Change it "
                                 "to try again.");
}

QString AppVolumeEngine::failedIssue(const QString& name, const AudioDeviceError& error) {
    return name + QStringLiteral("'s volume can't be changed: ") + error.errorDescription() +
           QStringLiteral(" Check that no other program holds its volume, then try again.");
}

QFuture<AppVolumeOutcome> AppVolumeEngine::pass(AppVolumeRequest request) {
    return QtConcurrent::run(&m_pool, [this, request = std::move(request)] { return run(request); });
}

QFuture<bool> AppVolumeEngine::listen(bool on, QPointer<QObject> context, std::function<void()> changed,
                                      std::function<void()> ended) {
    return QtConcurrent::run(&m_pool, [this, on, context, changed = std::move(changed), ended = std::move(ended)] {
        if (!on) {
            m_listener.reset();
            return false;
        }
        if (m_listener)
            return true;
        platform::AudioSystem::StreamWatchHandlers handlers{context, changed,
                                                            [ended](const platform::PlatformError&) { ended(); }};
        auto watch = m_audio.watchStreams(std::move(handlers), platform::AudioSystem::defaultTimeout);
        if (watch)
            m_listener = std::move(*watch);
        return m_listener != nullptr;
    });
}

void AppVolumeEngine::endChanges(const QList<AppVolumeStreamChange>& ended) {
    for (const AppVolumeStreamChange& change : ended) {
        if (AppVolumeChangeAdapter::settleEnded(m_audio, change))
            m_journal.forget(change.stream);
        else
            m_journal.markEnded(change);
    }
}

void AppVolumeEngine::restoreNextStreams(const QList<AudioAppActivity>& apps, const Streams& streams) {
    const QList<AppVolumeStreamChange> ended = m_journal.ended();
    if (ended.isEmpty())
        return;
    for (const AudioAppActivity& app : apps) {
        if (m_taps.contains(app.bundleID))
            continue;
        for (quint32 index : app.objectIDs) {
            const auto stream = std::ranges::find(streams, index, &platform::AudioSystem::PlaybackStream::index);
            if (stream == streams.end() || m_journal.entry(index))
                continue;
            const auto given = std::ranges::find_if(ended, [&](const AppVolumeStreamChange& change) {
                return change.bundleID == app.bundleID && change.original.size() == stream->volume.size() &&
                       AppVolumeTap::sameVolume(change.ours, stream->volume);
            });
            if (given != ended.end() &&
                m_audio.setPlaybackVolume(index, given->original, platform::AudioSystem::defaultTimeout))
                m_journal.forgetEnded(*given);
        }
    }
}

void AppVolumeEngine::drop(const QString& bundleID, const Streams* streams) {
    const auto found = m_taps.find(bundleID);
    if (found == m_taps.end())
        return;
    QList<AppVolumeStreamChange>& remembered = m_remembered[bundleID];
    remembered = found->second->changes();
    const QList<AppVolumeStreamChange> ended = found->second->stop(m_audio, streams, m_journal);
    m_taps.erase(found);
    endChanges(ended);
}

void AppVolumeEngine::dropAll(const Streams* streams) {
    while (!m_taps.empty())
        drop(m_taps.begin()->first, streams);
}

void AppVolumeEngine::letGoForQuit() {
    for (const auto& [bundleID, tap] : m_taps)
        m_remembered[bundleID] = tap->changes();
    m_taps.clear();
    m_meters.clear();
    m_viewStale = true;
}

QFuture<void> AppVolumeEngine::putBackLeftovers() {
    PeerChangeJournal* journal = m_journal.peerChanges();
    if (!journal)
        return QtFuture::makeReadyFuture();
    return journal->putBackLeftovers(AppVolumeJournal::kind).then([](const QList<PeerChangeReport>&) {});
}

void AppVolumeEngine::putBackForQuit(std::function<void()> done) {
    if (!m_journal.ownsJournal())
        return done();
    m_journal.peerChanges()->finishForQuit(std::move(done));
}

// The streams went with the server, and a restarted one numbers its streams from the start again: an
// application's new stream may have its old one's number at the server's own volume, which is no
// stall. Nothing is written; each change is kept as one that ended at our value, as the server may give
// the application's next stream that value, and the levels are put on the streams there are now.
void AppVolumeEngine::loseTaps() {
    for (const auto& [bundleID, tap] : m_taps) {
        m_remembered[bundleID] = tap->changes();
        for (const AppVolumeStreamChange& change : tap->changes())
            m_journal.markEnded(change);
    }
    m_taps.clear();
    m_meters.clear();
}

void AppVolumeEngine::applyLevel(const AudioAppActivity& app, float level, const Streams& streams,
                                 AppVolumeOutcome& outcome) {
    if (level == 1.0f) {
        drop(app.bundleID, &streams);
        return;
    }
    if (app.objectIDs.isEmpty())
        return;
    const float gain = AppVolumeTap::clampedGain(level);
    if (const auto found = m_taps.find(app.bundleID);
        found != m_taps.end() && found->second->processes() == app.objectIDs) {
        if (found->second->gain() == gain)
            return;
        if (auto changed = found->second->setGain(gain, m_audio, m_journal); !changed) {
            drop(app.bundleID, &streams);
            outcome.issue = failedIssue(app.name, changed.error());
        }
        return;
    }
    drop(app.bundleID, &streams);
    auto tap = std::make_unique<AppVolumeTap>(app.bundleID, app.objectIDs, gain, m_clock());
    const AppVolumeTap::Remembered remembered = [this](const QString& bundleID, const QList<quint32>& volume) {
        for (const AppVolumeStreamChange& change : m_remembered.value(bundleID) + m_journal.ended()) {
            if (change.bundleID == bundleID && AppVolumeTap::sameVolume(change.ours, volume))
                return std::optional(change);
        }
        return std::optional<AppVolumeStreamChange>();
    };
    if (auto started = tap->start(m_audio, streams, m_journal, remembered); !started) {
        endChanges(tap->stop(m_audio, &streams, m_journal));
        outcome.issue = failedIssue(app.name, started.error());
        return;
    }
    m_taps.emplace(app.bundleID, std::move(tap));
    outcome.issue.emplace(std::nullopt);
}

void AppVolumeEngine::updateMeters(const AppVolumeRequest& request, const QList<AudioAppActivity>& apps,
                                   const Streams& streams, AppVolumeOutcome& outcome) {
    std::map<quint32, std::unique_ptr<platform::AudioSystem::StreamMeter>> kept;
    for (const AudioAppActivity& app : apps) {
        if (!request.meterAll && std::ranges::none_of(request.meterApps, [&](const QString& id) {
                return sameApplication(app.bundleID, id);
            }))
            continue;
        for (quint32 index : app.objectIDs) {
            const auto stream = std::ranges::find(streams, index, &platform::AudioSystem::PlaybackStream::index);
            // A paused stream says nothing; its meter would only hold a record stream open.
            if (stream == streams.end() || stream->corked || qsizetype(kept.size()) >= maxMeters)
                continue;
            std::unique_ptr<platform::AudioSystem::StreamMeter> meter;
            if (auto found = m_meters.find(index); found != m_meters.end() && !found->second->ended())
                meter = std::move(found->second);
            // A stream that moved to another output ended its meter: a new one hears it there. One the
            // server would not measure is tried again at the next pass.
            else if (auto opened = m_audio.meterPlayback(index, platform::AudioSystem::defaultTimeout))
                meter = std::move(*opened);
            if (!meter)
                continue;
            outcome.meters[app.bundleID].push_back(meter->level());
            kept.emplace(index, std::move(meter));
        }
    }
    m_meters = std::move(kept);
}

AppVolumeOutcome AppVolumeEngine::run(const AppVolumeRequest& request) {
    for (const QString& bundleID : request.forgetStalls)
        m_stalls.remove(bundleID);
    AppVolumeOutcome outcome;
    if (request.quitting) {
        letGoForQuit();
        return outcome;
    }
    if (m_viewStale.exchange(false))
        m_journal.reload();
    if (request.serverLost)
        loseTaps();
    auto reading = readAudioActivities(m_audio, m_naming, m_ownPid);
    if (!reading) {
        m_meters.clear();
        // Nothing is known of the streams: only a drop is worth trying, each original written blind.
        if (request.dropAll || !request.enabled)
            dropAll(nullptr);
        outcome.taps = int(m_taps.size());
        return outcome;
    }
    outcome.listed = true;
    outcome.apps = reading->apps;
    const Streams& streams = reading->streams;
    updateMeters(request, reading->apps, streams, outcome);
    // The open applications that make no sound come after, so a level can be set before one plays.
    const auto appendOthers = [&] {
        if (m_naming.running)
            outcome.apps.append(otherApplications(reading->apps, m_naming.running(), m_ownPid));
    };
    if (request.dropAll || !request.enabled) {
        dropAll(&streams);
        restoreNextStreams(reading->apps, streams);
        appendOthers();
        return outcome;
    }
    // Applications that stopped playing lose their own volume; their next stream starts afresh.
    std::vector<QString> gone;
    for (const auto& [bundleID, tap] : m_taps) {
        if (std::ranges::none_of(outcome.apps, [&](const AudioAppActivity& app) { return app.bundleID == bundleID; }))
            gone.push_back(bundleID);
    }
    for (const QString& bundleID : gone)
        drop(bundleID, &streams);
    // A tap whose volume another program set since the last look has stalled; the second stall of an
    // application gives up until the user sets its level again.
    const double now = m_clock();
    std::vector<QString> stalled;
    for (auto& [bundleID, tap] : m_taps) {
        if (now - tap->created() < stallCheckAge)
            continue;
        tap->observe(streams);
        if (tap->ticks() == tap->seenTicks)
            stalled.push_back(bundleID);
        tap->seenTicks = tap->ticks();
    }
    for (const QString& bundleID : stalled) {
        drop(bundleID, &streams);
        const int count = ++m_stalls[bundleID];
        const auto app = std::ranges::find(outcome.apps, bundleID, &AudioAppActivity::bundleID);
        if (count >= 2 && app != outcome.apps.end())
            outcome.issue = stalledIssue(app->name);
    }
    for (const AudioAppActivity& app : outcome.apps) {
        const auto level = request.levels.constFind(app.bundleID);
        if (level == request.levels.cend()) {
            drop(app.bundleID, &streams);
            continue;
        }
        if (m_stalls.value(app.bundleID) <= 1)
            applyLevel(app, *level, streams, outcome);
    }
    restoreNextStreams(reading->apps, streams);
    outcome.taps = int(m_taps.size());
    appendOthers();
    return outcome;
}

const QString AppVolumeChangeAdapter::unreadableSentence =
    QStringLiteral("A volume TALVORN changed could not be read back, so it was left as it is.");

QString AppVolumeChangeAdapter::refusedSentence(const platform::PlatformError& error) {
    return QStringLiteral("An application's own volume could not be put back: ") + error.message;
}

AppVolumeChangeAdapter::AppVolumeChangeAdapter(platform::AudioSystem& audio, AudioAppNaming naming, qint64 ownPid,
                                               const PeerChangeJournal* journal)
    : m_audio(audio)
    , m_naming(std::move(naming))
    , m_ownPid(ownPid)
    , m_journal(journal) {}

QString AppVolumeChangeAdapter::kind() const {
    return AppVolumeJournal::kind;
}

bool AppVolumeChangeAdapter::settleEnded(platform::AudioSystem& audio, const AppVolumeStreamChange& change) {
    if (change.restoreKey.isEmpty())
        return false;
    const auto remembered = audio.rememberedVolume(change.restoreKey, platform::AudioSystem::defaultTimeout);
    if (!remembered)
        return false;
    // Nothing remembered, or what another program or the user set since: the next stream is not ours.
    if (!*remembered || !AppVolumeTap::sameVolume(**remembered, change.ours))
        return true;
    return audio.setRememberedVolume(change.restoreKey, change.original, platform::AudioSystem::defaultTimeout)
        .has_value();
}

namespace {

using PlaybackStreams = QList<platform::AudioSystem::PlaybackStream>;

const platform::AudioSystem::PlaybackStream* streamAt(const PlaybackStreams& streams, quint32 index) {
    const auto found = std::ranges::find(streams, index, &platform::AudioSystem::PlaybackStream::index);
    return found == streams.end() ? nullptr : &*found;
}

// Whether `bundleID` names a program by its process number alone and that process has ended.
bool processGone(const QString& bundleID) {
    if (!bundleID.startsWith(QLatin1String("pid.")))
        return false;
    bool number = false;
    const qint64 pid = bundleID.mid(4).toLongLong(&number);
    return number && pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// The application's streams now, the one the change was made on first when it is still the application's.
QList<quint32> streamsOf(const AudioActivityReading& reading, const AppVolumeStreamChange& change) {
    QList<quint32> found;
    for (const AudioAppActivity& app : reading.apps)
        if (app.bundleID == change.bundleID)
            found += app.objectIDs;
    if (const qsizetype hint = found.indexOf(change.stream); hint > 0)
        found.move(hint, 0);
    return found;
}

} // namespace

PeerChangeResult AppVolumeChangeAdapter::undo(const PeerChange& entry) {
    std::optional<AppVolumeStreamChange> change = AppVolumeJournal::fromPeerChange(entry);
    if (!change)
        return {PeerChangeResult::Outcome::failed, unreadableSentence, {}, {}};
    const auto reading = readAudioActivities(m_audio, m_naming, m_ownPid);
    if (!reading)
        return {PeerChangeResult::Outcome::peerAway, {}, {}, {}};
    const QList<quint32> own = streamsOf(*reading, *change);
    const auto putBack = [&](quint32 index) -> PeerChangeResult {
        if (auto written = m_audio.setPlaybackVolume(index, change->original, platform::AudioSystem::defaultTimeout);
            !written)
            return {PeerChangeResult::Outcome::failed, refusedSentence(written.error()), {}, {}};
        return {};
    };
    if (!change->ended) {
        for (quint32 index : own) {
            const auto* stream = streamAt(reading->streams, index);
            if (stream && AppVolumeTap::sameVolume(stream->volume, change->ours))
                return putBack(index);
        }
        // Still there at a value the user or another program set since: theirs.
        if (own.contains(change->stream))
            return {};
        // Ended while we were not running: the server may give the application's next stream our value.
    }
    // Streams another entry holds are put back by that entry, from its own original.
    QSet<quint32> held;
    if (m_journal) {
        for (const PeerChange& other : m_journal->entries(AppVolumeJournal::kind)) {
            const std::optional<AppVolumeStreamChange> live = AppVolumeJournal::fromPeerChange(other);
            if (live && !live->ended && !(live->stream == change->stream && !change->ended))
                held.insert(live->stream);
        }
    }
    for (quint32 index : own) {
        const auto* stream = streamAt(reading->streams, index);
        if (stream && !held.contains(index) && stream->volume.size() == change->original.size() &&
            AppVolumeTap::sameVolume(stream->volume, change->ours))
            return putBack(index);
    }
    if (settleEnded(m_audio, *change))
        return {};
    // The server could not say what it remembers (it keeps no such memory, or keeps it unsaid): an
    // application's stream playing now at a level not ours is one it gave the server's own level, so
    // nothing of ours is left to come back.
    for (quint32 index : own) {
        const auto* stream = streamAt(reading->streams, index);
        if (stream && !held.contains(index) && !AppVolumeTap::sameVolume(stream->volume, change->ours)) {
            qInfo("The volume TALVORN set for an ended stream of “%s” is not on its stream now, so nothing is left "
                  "to put back.",
                  qUtf8Printable(change->bundleID));
            return {};
        }
    }
    // A program known only by its process number, gone now: the next process to get that number is
    // another program, so no next stream can be its.
    if (own.isEmpty() && processGone(change->bundleID)) {
        qInfo("The volume TALVORN set for an ended stream of “%s” has nothing left to come back to: that process "
              "has ended.",
              qUtf8Printable(change->bundleID));
        return {};
    }
    // Kept as ended, for the application's next stream, which the running engine and the next start
    // look out for.
    change->ended = true;
    return {PeerChangeResult::Outcome::failed, {}, AppVolumeJournal::toPeerChange(*change).where, {}};
}

PeerChangeResult AppVolumeChangeAdapter::reapply(const PeerChange& entry) {
    const std::optional<AppVolumeStreamChange> change = AppVolumeJournal::fromPeerChange(entry);
    if (!change || change->ended)
        return {};
    const auto reading = readAudioActivities(m_audio, m_naming, m_ownPid);
    if (!reading)
        return {PeerChangeResult::Outcome::peerAway, {}, {}, {}};
    for (quint32 index : streamsOf(*reading, *change)) {
        const auto* stream = streamAt(reading->streams, index);
        if (!stream || !AppVolumeTap::sameVolume(stream->volume, change->original))
            continue;
        if (auto written = m_audio.setPlaybackVolume(index, change->ours, platform::AudioSystem::defaultTimeout);
            !written)
            return {PeerChangeResult::Outcome::failed, refusedSentence(written.error()), {}, {}};
        return {};
    }
    return {};
}

} // namespace talvorn
