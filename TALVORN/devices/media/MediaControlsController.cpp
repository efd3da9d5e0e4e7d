/*
 * Keeps a published picture of what plays now while somebody looks at it, and carries out commands
 * on the player behind it. Stream lines and timed reads both end in deliver(), which names the
 * application, publishes the state and then brings artwork and lyrics up to date. Commands run one
 * at a time from a queue, and later looks at the state judge whether a play/pause had an effect.
 * Answers arrive through callbacks that may come late, so they check a QPointer and, where a newer
 * result may have overtaken them, a counter.
 */
#include "TALVORN/devices/media/MediaControlsController.h"

#include "platform/defaults/Defaults.h"

#include <QPointer>

#include <cmath>

namespace talvorn {

const QString MediaControlsController::notTakenMessage = QStringLiteral("The playing app didn't take the command. Try again.");
const QString MediaControlsController::keyNotSentMessage = QStringLiteral("The media key couldn't be sent. Try again.");
const QString MediaControlsController::keyAccessMessage = QStringLiteral(
    "Media keys can't be sent in this session: TALVORN needs an X11 desktop that allows synthetic keys (XTEST).");
const QString MediaControlsController::noResponseMessage = QStringLiteral("The playing app didn't respond.");
const QString MediaControlsController::seekNotSentMessage =
    QStringLiteral("The new position couldn't be sent to the playing app.");
const QString MediaControlsController::openFailedMessage = QStringLiteral("The playing app couldn't be opened.");

MediaControlsController::MediaControlsController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_defaults(dependencies.defaults), m_schedulesRefresh(dependencies.schedulesRefresh),
      m_stream(std::move(dependencies.stream)), m_keys(std::move(dependencies.keys)),
      m_reader(std::move(dependencies.reader)), m_applications(std::move(dependencies.applications)),
      m_schedule(std::move(dependencies.schedule)), m_lyrics(std::move(dependencies.lyrics)),
      m_spotify(std::move(dependencies.spotify)) {
    loadPreferences();
    if (m_stream) {
        QPointer<MediaControlsController> self(this);
        m_stream->onState = [self](const NowPlayingState& state) {
            if (!self)
                return;
            // Counted before delivery, so a read still under way finds the number moved and drops
            // its older result.
            ++self->m_streamLines;
            self->deliver(state);
        };
    }
}

// A QPointer to this object is cleared only in QObject's own destructor, so it still passes the
// check while this body runs. The stream's callback is therefore removed before stop(), and the
// raised counters make pending refresh and artwork answers stale.
MediaControlsController::~MediaControlsController() {
    cancelRefresh();
    ++m_artworkFetch;
    if (m_stream) {
        m_stream->onState = {};
        m_stream->stop();
    }
}

bool MediaControlsController::isSpotifyPlaying() const {
    const NowPlaying* record = m_state ? m_state->record() : nullptr;
    if (!record || !record->bundleID)
        return false;
    // The whole id is compared in lower case: "Spotify" matches, a longer id that merely contains
    // the word doesn't.
    const QString id = record->bundleID->toLower();
    return id == QStringLiteral("spotify") || id == QStringLiteral("com.spotify.client");
}

void MediaControlsController::loadPreferences() {
    // Anything but a readable record of version 1 leaves the defaults, and the stored value as it is.
    const std::optional<QVariant> stored = m_defaults.value(QString::fromLatin1(Preferences::key));
    if (!stored)
        return;
    const auto decoded = Preferences::fromJson(stored->toByteArray());
    if (decoded && decoded->version == 1)
        m_preferences = *decoded;
}

// An equal state emits nothing. For a new one the reader is told which player to follow before
// stateChanged goes out, so a slot that sends a command at once already addresses that player.
// Clearing the state doesn't call follow().
void MediaControlsController::setState(std::optional<NowPlayingState> state) {
    if (m_state == state)
        return;
    m_state = std::move(state);
    // The card's player stays the one that reads and commands name, whatever another does meanwhile.
    if (const NowPlaying* record = m_state ? m_state->record() : nullptr; record && record->player)
        m_reader->follow(*record->player);
    emit stateChanged();
}

void MediaControlsController::setMessage(std::optional<QString> message) {
    if (m_message == message)
        return;
    m_message = std::move(message);
    emit messageChanged();
}

void MediaControlsController::setKeyAccess(bool canSend, bool needs) {
    if (m_canSendKeys == canSend && m_needsKeyAccess == needs)
        return;
    m_canSendKeys = canSend;
    m_needsKeyAccess = needs;
    emit keyAccessChanged();
}

// The two arguments treat absence differently: an empty `url` clears the stored one, while an
// empty `icon` keeps the present icon. To clear the icon, pass a null QIcon().
void MediaControlsController::setPlayingApp(std::optional<QString> url, std::optional<QIcon> icon) {
    bool changed = false;
    if (m_playingAppURL != url) {
        m_playingAppURL = std::move(url);
        changed = true;
    }
    // QIcon has no equality operator, so the cache keys stand in for it.
    if (icon && icon->cacheKey() != m_playingAppIcon.cacheKey()) {
        m_playingAppIcon = *icon;
        changed = true;
    }
    if (changed)
        emit playingAppChanged();
}

void MediaControlsController::setEnabled(bool enabled) {
    if (m_enabled != enabled) {
        m_enabled = enabled;
        emit enabledChanged();
    }
    if (enabled) {
        // Runs even if the module was already on, so calling setEnabled(true) again also brings
        // the key access up to date.
        setKeyAccess(m_keys && m_keys->hasAccess(), m_needsKeyAccess);
    } else {
        setKeyAccess(false, false);
        cancelRefresh();
        setState(std::nullopt);
        setPlayingApp(std::nullopt, std::nullopt);
        setMessage(std::nullopt);
        clearArtwork();
    }
    // Off, the watcher stops now rather than at the next viewer change: nothing of the module may keep
    // running once it is switched off.
    updateStreaming();
}

void MediaControlsController::setShowsNowPlaying(bool shows) {
    Preferences next = m_preferences;
    next.showsNowPlaying = shows;
    // Serialised before anything is changed: empty data leaves the stored value, the current
    // preference and the stream as they were.
    const QByteArray data = next.toJson();
    if (data.isEmpty())
        return;
    static_cast<void>(m_defaults.setValue(QString::fromLatin1(Preferences::key), data));
    if (m_preferences != next) {
        m_preferences = next;
        emit preferencesChanged();
    }
    if (!shows) {
        setState(std::nullopt);
        setPlayingApp(std::nullopt, std::nullopt);
        clearArtwork();
    }
    updateStreaming();
}

void MediaControlsController::viewerAppeared() {
    ++m_viewers;
    emit viewersChanged();
    updateStreaming();
}

void MediaControlsController::viewerLeft() {
    // A departure without a matching arrival can't push the count below 0, which would make the
    // next viewer go unnoticed.
    if (m_viewers > 0) {
        --m_viewers;
        emit viewersChanged();
    }
    updateStreaming();
}

// Call this after a change to any of the three conditions it tests. Repeated calls start no second
// chain of looks: with one viewer present, a second one leaves the running chain alone.
void MediaControlsController::updateStreaming() {
    if (m_enabled && m_preferences.showsNowPlaying && m_viewers > 0) {
        if (m_schedulesRefresh && m_stream)
            m_stream->start();
        if (!m_refreshActive) {
            m_refreshActive = true;
            refreshLook(++m_refreshGeneration);
        }
        return;
    }
    cancelRefresh();
    if (m_stream)
        m_stream->stop();
}

// A read under way isn't recalled; raising the generation makes its answer stale, so it neither
// delivers nor schedules another look.
void MediaControlsController::cancelRefresh() {
    m_refreshActive = false;
    ++m_refreshGeneration;
    // The member is emptied before the canceller is called, so the same wait can't be cancelled
    // twice.
    if (m_cancelRefreshWait)
        std::exchange(m_cancelRefreshWait, {})();
}

// One link of the refresh chain: it looks, then schedules the next link with the same generation.
// The wait starts when the read answers, so a read that takes 300 ms puts the next look 2300 ms
// after this one began.
void MediaControlsController::refreshLook(quint64 generation) {
    if (generation != m_refreshGeneration)
        return;
    QPointer<MediaControlsController> self(this);
    auto sleepThen = [self, generation](int milliseconds) {
        if (!self || generation != self->m_refreshGeneration)
            return;
        // A controller that reads once keeps its finished task: it reads again only after the watchers
        // went to 0 and back.
        if (!self->m_schedulesRefresh)
            return;
        self->m_cancelRefreshWait = self->m_schedule.after(milliseconds, [self, generation] {
            if (!self)
                return;
            // This wait is over, so cancelRefresh() must not find its canceller any more.
            self->m_cancelRefreshWait = {};
            self->refreshLook(generation);
        });
    };
    // A live stream makes reading needless; the chain goes on only to notice, at the next look,
    // that the stream is no longer live.
    if (m_stream && m_stream->isLive()) {
        sleepThen(liveLookMilliseconds);
        return;
    }
    if (!m_enabled || !m_preferences.showsNowPlaying) {
        sleepThen(refreshMilliseconds);
        return;
    }
    m_reader->read([self, generation, sleepThen, lines = m_streamLines](NowPlayingState state) {
        if (!self || generation != self->m_refreshGeneration)
            return;
        // If the read began at count 4 and a stream line made it 5, the result is dropped, but the
        // chain still continues below.
        if (self->m_streamLines == lines)
            self->deliver(state);
        // deliver() emits signals, and a slot may have switched the module off meanwhile;
        // sleepThen compares the generation again.
        sleepThen(refreshMilliseconds);
    });
}

void MediaControlsController::deliver(const NowPlayingState& delivered) {
    if (!m_enabled || !m_preferences.showsNowPlaying)
        return;
    // The application is named first, so the state is published once, with the name already in it.
    // updateArtwork() reads m_state and therefore has to follow setState().
    const NowPlayingState state = identifyPlayingApp(delivered);
    setState(state);
    updateArtwork();
    // The track as the player gave it, before its application was named; nothing clears the lyrics.
    if (m_lyrics)
        m_lyrics->update(delivered.record() ? std::optional(*delivered.record()) : std::nullopt);
}

// A single read outside the refresh chain, so cancelRefresh() doesn't drop it; the switches are
// tested when it answers. `then` runs even if the reading was dropped, because confirmationLook()
// relies on it to continue.
void MediaControlsController::refreshNow(std::function<void()> then) {
    QPointer<MediaControlsController> self(this);
    m_reader->read([self, then = std::move(then), lines = m_streamLines](NowPlayingState state) {
        if (!self)
            return;
        // A line the watch printed while this read was under way is newer than what the read found:
        // the read is dropped, or a quick second Play/Pause would be shown undone until the next look.
        if (self->m_enabled && self->m_preferences.showsNowPlaying && self->m_streamLines == lines)
            self->deliver(state);
        if (then)
            then();
    });
}

void MediaControlsController::requestCommand(MediaCommand command) {
    // m_waiting includes the running command: with one running and two queued, a further request
    // is ignored.
    if (!m_enabled || m_waiting >= maximumWaiting)
        return;
    ++m_waiting;
    // The state at the time of the request is kept as the "before" that confirmationLook()
    // compares with.
    m_commands.push_back(PendingCommand{command, m_state});
    if (!m_commandRunning)
        runNextCommand();
}

// Starts at most one command and returns; its answer calls this method again for the next. The
// loop repeats only to discard commands left over after a switch-off, giving back the place of
// each.
void MediaControlsController::runNextCommand() {
    while (!m_commands.empty()) {
        PendingCommand pending = std::move(m_commands.front());
        m_commands.pop_front();
        if (!m_enabled) {
            --m_waiting;
            continue;
        }
        // Set before send(), since an answer given within that call resets it; set afterwards, it
        // would stay true and block the queue.
        m_commandRunning = true;
        QPointer<MediaControlsController> self(this);
        m_reader->send(pending.command, [self, pending](MediaCommandResult result) {
            if (!self)
                return;
            if (self->m_enabled) {
                switch (result) {
                case MediaCommandResult::noPlayer:
                    self->sendMediaKey(pending.command, pending.snapshot);
                    break;
                case MediaCommandResult::notTaken:
                    self->setMessage(notTakenMessage);
                    break;
                case MediaCommandResult::sent:
                // Without an answer the command may still have arrived, and a media key on top
                // could toggle playback twice. It is treated as sent, and the later looks decide.
                case MediaCommandResult::noAnswer:
                    self->setMessage(std::nullopt);
                    self->setKeyAccess(self->m_canSendKeys, false);
                    self->confirmCommand(pending.command, pending.snapshot);
                    break;
                }
            }
            // Done even if the module went off meanwhile; otherwise three lost places would make
            // requestCommand() refuse everything.
            --self->m_waiting;
            self->m_commandRunning = false;
            self->runNextCommand();
        });
        return;
    }
}

void MediaControlsController::sendMediaKey(MediaCommand command, const std::optional<NowPlayingState>& snapshot) {
    const bool access = m_keys && m_keys->hasAccess();
    if (!access) {
        setKeyAccess(false, true);
        setMessage(keyAccessMessage);
        // Called last, so the receiver finds needsKeyAccess() and the message already set.
        if (onKeyAccessNeeded)
            onKeyAccessNeeded();
        return;
    }
    setKeyAccess(true, false);
    setMessage(m_keys->send(command) ? std::nullopt : std::optional(keyNotSentMessage));
    confirmCommand(command, snapshot);
}

void MediaControlsController::confirmCommand(MediaCommand command, std::optional<NowPlayingState> snapshot) {
    if (!m_preferences.showsNowPlaying)
        return;
    confirmationLook(command, std::move(snapshot), 0);
}

// Looks up to three times, after waits of 500, 700 and 1300 ms, each counted from the end of the
// previous look. An unchanged play/pause thus gets at least 2500 ms before noResponseMessage
// appears. Other commands get the first look only, to refresh what is shown.
void MediaControlsController::confirmationLook(MediaCommand command, std::optional<NowPlayingState> snapshot,
                                               std::size_t look) {
    QPointer<MediaControlsController> self(this);
    m_schedule.after(confirmationWaits[look], [self, command, snapshot, look] {
        if (!self)
            return;
        auto judge = [self, command, snapshot, look] {
            if (!self || command != MediaCommand::playPause)
                return;
            const NowPlaying* before = snapshot ? snapshot->record() : nullptr;
            const NowPlaying* now = self->m_state ? self->m_state->record() : nullptr;
            // Both records are needed: if either is missing, the state counts as changed and the
            // looks end.
            const bool unchanged = before && now && before->title == now->title && before->bundleID == now->bundleID
                                   && before->isPlaying == now->isPlaying;
            if (!unchanged)
                return;
            if (look + 1 < confirmationWaits.size())
                self->confirmationLook(command, snapshot, look + 1);
            else
                self->setMessage(noResponseMessage);
        };
        // judge() has to wait for the fresh reading. With either switch off m_state is empty, so
        // calling it directly just ends the looks.
        if (self->m_enabled && self->m_preferences.showsNowPlaying)
            self->refreshNow(judge);
        else
            judge();
    });
}

void MediaControlsController::seek(double seconds) {
    // NaN has to be refused here, as std::clamp would pass it through.
    if (!m_enabled || !m_preferences.showsNowPlaying || !m_state || !m_state->record() || !std::isfinite(seconds))
        return;
    // A copy, because record() points into the state that setState() replaces below.
    NowPlaying record = *m_state->record();
    const double upper = record.duration && std::isfinite(*record.duration) && *record.duration > 0 ? *record.duration
                                                                                                      : longestSeek;
    // With a duration of 200, a request for 250 becomes 200 and one for -5 becomes 0; without a
    // usable duration the limit is longestSeek.
    const double target = std::clamp(seconds, 0.0, upper);
    record.elapsed = target;
    // Changed together with `elapsed`, so the new position is dated from now and not from the
    // earlier reading. It is shown before the player answers.
    record.readAt = m_schedule.now();
    setState(NowPlayingState::playing(std::move(record)));
    QPointer<MediaControlsController> self(this);
    m_reader->seek(target, [self](bool sent) {
        if (!self)
            return;
        self->setMessage(sent ? std::nullopt : std::optional(seekNotSentMessage));
        // Read again whether or not the seek was sent, since the position shown so far was only
        // assumed.
        if (self->m_enabled && self->m_preferences.showsNowPlaying)
            self->refreshNow();
    });
}

void MediaControlsController::requestKeyAccess() {
    if (!m_keys)
        return;
    m_keys->requestAccess();
    const bool access = m_keys->hasAccess();
    // Access clears the need for it; a refusal leaves that flag as it was.
    setKeyAccess(access, access ? false : m_needsKeyAccess);
}

void MediaControlsController::openPlayingApp() {
    if (!m_state || !m_state->record() || !m_playingAppURL)
        return;
    QPointer<MediaControlsController> self(this);
    // Copied now, as another player may have become current by the time raise() answers.
    const QString location = *m_playingAppURL;
    // The player itself comes forward when it can; else its application is started, which brings a
    // running single-instance player forward too.
    m_reader->raise([self, location](bool raised) {
        if (!self || raised)
            return;
        const bool launched = self->m_applications.launch && self->m_applications.launch(location);
        if (!launched)
            self->setMessage(openFailedMessage);
    });
}

// Looks the application up only when the player's id changes, and returns the state with the
// application's name added if the player gave none.
NowPlayingState MediaControlsController::identifyPlayingApp(const NowPlayingState& state) {
    const NowPlaying* record = state.record();
    if (!record || !record->bundleID) {
        setPlayingApp(std::nullopt, QIcon());
        m_located.reset();
        return state;
    }
    if (!m_located || m_located->bundleID != *record->bundleID) {
        const std::optional<QString> url =
            m_applications.locate ? m_applications.locate(*record->bundleID) : std::nullopt;
        // Kept even when nothing was found, so a player without an installed entry isn't looked up
        // again at each reading.
        m_located = Located{*record->bundleID, url};
        // Passes the old url to change the icon alone; a null icon removes that of the previous
        // application. The url follows below.
        setPlayingApp(m_playingAppURL, url && m_applications.icon ? m_applications.icon(*url) : QIcon());
    }
    // Also needed when the id is unchanged, because switching off cleared the url but left
    // m_located in place.
    setPlayingApp(m_located->url, std::nullopt);
    if (record->appName || !m_playingAppURL || !m_applications.displayName)
        return state;
    NowPlaying named = *record;
    named.appName = m_applications.displayName(*m_playingAppURL);
    return NowPlayingState::playing(std::move(named));
}

} // namespace talvorn
