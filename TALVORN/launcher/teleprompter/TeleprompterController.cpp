/*
 * Plays one script at a time on a strip and keeps the library and settings it is read with.
 * Starting a script copies it, indexes its words and goes through an optional countdown into the
 * running phase. From there the position is a linear function of the clock, replaced whenever
 * speed, phase or place changes, or is set by words a listener hears. Clock wakeups drive the
 * countdown, the end of playback and delayed saves; each is held in a member, and resetting that
 * member calls it off. Setting changes pass through one function that clamps, saves, signals and
 * then adjusts a running playback.
 */
#include "TALVORN/launcher/teleprompter/TeleprompterController.h"

#include "platform/defaults/Defaults.h"

#include <QLoggingCategory>
#include <cmath>

namespace talvorn {

namespace {

Q_LOGGING_CATEGORY(lcTeleprompter, "talvorn.teleprompter")

using namespace std::chrono_literals;

// To the millisecond: a rate's rounding never moves the end a hair past the whole second it is due.
std::chrono::milliseconds seconds(double s) {
    // The cap at 1e9 seconds keeps the product well inside what llround can return when a tiny
    // rate makes the remaining time enormous. A quotient of 120.00000000000001 becomes exactly
    // 120000 ms.
    return std::chrono::milliseconds(std::llround(std::min(s, 1e9) * 1000.0));
}

} // namespace

const QString TeleprompterController::storageKey = QStringLiteral("talvorn.teleprompter.v1");
const QString TeleprompterController::recoveryKey = QStringLiteral("talvorn.teleprompter.v1.recovery");

// A time before since counts as no time elapsed, so the position does not run backwards. If the
// sum is not finite, the stored progress is used alone, still clamped.
double TeleprompterMotion::position(double t) const {
    const double elapsed = std::max(0.0, t - since);
    const double value = progress + rate * elapsed;
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : std::clamp(progress, 0.0, 1.0);
}

// Loads the stored record without writing anything. Bytes that do not decode leave the defaults in
// place and wait in m_undecodable until saveNow puts them aside.
TeleprompterController::TeleprompterController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies)) {
    if (const auto bytes = m_dependencies.defaults.data(storageKey)) {
        auto stored = TeleprompterStored::fromJson(*bytes);
        if (stored) {
            m_preferences = stored->preferences;
            m_scripts = stored->scripts.mid(0, scriptLimit);
        } else {
            qCWarning(lcTeleprompter) << "The stored teleprompter record does not decode:" << stored.error();
            m_undecodable = *bytes;
        }
    } else if (m_dependencies.defaults.value(storageKey)) {
        // A value of another kind than data: kept aside all the same before it is written over.
        m_undecodable = m_dependencies.defaults.value(storageKey)->toString().toUtf8();
    }
}

TeleprompterController::~TeleprompterController() {
    stopListening();
}

double TeleprompterController::now() const {
    return double(m_dependencies.clock.continuousNow().count()) / 1e9;
}

std::optional<TeleprompterScript> TeleprompterController::script(const QUuid& id) const {
    for (const TeleprompterScript& s : m_scripts) {
        if (s.id == id)
            return s;
    }
    return std::nullopt;
}

void TeleprompterController::setMessage(std::optional<QString> message) {
    if (m_message == message)
        return;
    m_message = std::move(message);
    emit messageChanged();
}

// --- Library ---

std::optional<QUuid> TeleprompterController::addScript(const QString& text) {
    // The limit is checked before anything is built, so a full library changes only the message. A
    // new script goes to the front of the list, its text cut to the limit, and is saved at once.
    if (m_scripts.size() >= scriptLimit) {
        setMessage(QStringLiteral("The library holds %1 scripts. Delete one to add another.").arg(scriptLimit));
        return std::nullopt;
    }
    TeleprompterScript script{QUuid::createUuid(), firstCharacters(text, TeleprompterScript::textLimit),
                              m_dependencies.clock.wallNow()};
    m_scripts.prepend(script);
    setMessage(std::nullopt);
    saveNow();
    emit scriptsChanged();
    return script.id;
}

// The comparison is made after the cut, so typing past the limit changes neither the text nor the
// modified time. An unknown id does nothing. Saving is delayed because edits come in quick
// succession.
void TeleprompterController::updateScript(const QUuid& id, const QString& text) {
    for (TeleprompterScript& script : m_scripts) {
        if (script.id != id)
            continue;
        const QString cut = firstCharacters(text, TeleprompterScript::textLimit);
        if (script.text == cut)
            return;
        script.text = cut;
        script.modified = m_dependencies.clock.wallNow();
        scheduleSave();
        emit scriptsChanged();
        return;
    }
}

// A script on the strip is stopped before it leaves the library. The save also runs when the id
// was not found, but the signal is sent only when something was removed.
void TeleprompterController::deleteScript(const QUuid& id) {
    if (m_showing && m_showing->id == id)
        stop();
    const auto removed = m_scripts.removeIf([&](const TeleprompterScript& s) { return s.id == id; });
    saveNow();
    if (removed > 0)
        emit scriptsChanged();
}

void TeleprompterController::saveNow() {
    if (m_undecodable) {
        // What could not be read is never lost: it is kept aside before the first write over it, and
        // nothing is written when it cannot be.
        if (!m_dependencies.defaults.data(recoveryKey)) {
            // On failure m_undecodable stays set, so the next save tries to keep the bytes again
            // before touching the main record.
            if (!m_dependencies.defaults.setValue(recoveryKey, *m_undecodable)) {
                qCWarning(lcTeleprompter) << "The unreadable teleprompter record could not be kept; nothing saved.";
                return;
            }
        }
        m_undecodable.reset();
    }
    static_cast<void>(m_dependencies.defaults.setValue(storageKey, TeleprompterStored{m_preferences, m_scripts}.toJson()));
}

// Replacing m_saves drops the wakeup still waiting, so the delay starts again with each edit:
// edits at 0 and 400 ms give one save at 1000 ms.
void TeleprompterController::scheduleSave() {
    m_saves = m_dependencies.clock.wakeAt(m_dependencies.clock.continuousNow() + saveDelay,
                                          [guard = QPointer(this)] {
                                              if (!guard)
                                                  return;
                                              guard->m_saves.reset();
                                              guard->saveNow();
                                          });
}

void TeleprompterController::flushSave() {
    m_saves.reset();
    saveNow();
}

// --- Settings ---

void TeleprompterController::setWordsPerMinute(double value) {
    if (!std::isfinite(value))
        return;
    TeleprompterPreferences next = m_preferences;
    // Truncating and bounding to 1e12 first keeps the conversion to qint64 defined for huge
    // doubles; applyPreferences then applies the real range. An input of 150.9 becomes 150.
    next.wordsPerMinute = qint64(std::clamp(std::trunc(value), -1e12, 1e12));
    applyPreferences(next);
}

void TeleprompterController::setFontSize(double value) {
    if (!std::isfinite(value))
        return;
    TeleprompterPreferences next = m_preferences;
    next.fontSize = qint64(std::clamp(std::trunc(value), -1e12, 1e12));
    applyPreferences(next);
}

void TeleprompterController::setFlag(Flag flag, bool on) {
    TeleprompterPreferences next = m_preferences;
    switch (flag) {
    case Flag::mirrored: next.mirrored = on; break;
    case Flag::countsDown: next.countsDown = on; break;
    case Flag::followsVoice: next.followsVoice = on; break;
    case Flag::visibleWhenSharing: next.visibleWhenSharing = on; break;
    }
    applyPreferences(next);
}

void TeleprompterController::faster() {
    TeleprompterPreferences next = m_preferences;
    next.wordsPerMinute += 10;
    applyPreferences(next);
}

void TeleprompterController::slower() {
    TeleprompterPreferences next = m_preferences;
    next.wordsPerMinute -= 10;
    applyPreferences(next);
}

void TeleprompterController::larger() {
    TeleprompterPreferences next = m_preferences;
    next.fontSize += 2;
    applyPreferences(next);
}

void TeleprompterController::smaller() {
    TeleprompterPreferences next = m_preferences;
    next.fontSize -= 2;
    applyPreferences(next);
}

void TeleprompterController::toggleMirrored() {
    setFlag(Flag::mirrored, !m_preferences.mirrored);
}

void TeleprompterController::stopFollowingVoice() {
    setFlag(Flag::followsVoice, false);
}

// Every setter ends here. Clamping comes before the comparison, so a step beyond a limit, such as
// faster() at the top speed, neither saves nor signals.
void TeleprompterController::applyPreferences(TeleprompterPreferences next) {
    next = next.clamped();
    if (next == m_preferences)
        return;
    const TeleprompterPreferences old = m_preferences;
    m_preferences = next;
    saveNow();
    emit preferencesChanged();
    if (m_strip)
        m_strip->setVisibleWhenSharing(next.visibleWhenSharing);
    const bool running = m_phase.kind == PhaseKind::running;
    // While the voice is followed the rate is 0 whatever the speed setting, so a speed change
    // needs no new motion then.
    if (old.wordsPerMinute != next.wordsPerMinute && running && !next.followsVoice)
        rebaseMotion();
    if (old.followsVoice != next.followsVoice && running) {
        // The motion takes its new rate before the listener changes. syncListening may turn the
        // setting off again and re-enter applyPreferences; that works because m_preferences
        // already holds the new value.
        rebaseMotion();
        syncListening();
    }
}

// --- Playback ---

double TeleprompterController::speedRate() const {
    // The rate is the fraction of the script covered per second. At 150 words a minute a 300-word
    // script gives 150 / 60 / 300 = 0.00833, so it lasts 120 seconds. With no words the division
    // is avoided.
    if (m_preferences.followsVoice || m_index.words.isEmpty())
        return 0;
    return double(m_preferences.wordsPerMinute) / 60.0 / double(m_index.words.size());
}

void TeleprompterController::setPhase(Phase phase) {
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}

// A script that is missing or has no words is refused before anything changes, so a playback
// already under way goes on.
void TeleprompterController::start(const QUuid& id) {
    const std::optional<TeleprompterScript> found = script(id);
    if (!found || TeleprompterWords::split(found->text).isEmpty()) {
        setMessage(QStringLiteral("Write or import something to read first."));
        return;
    }
    flushSave();
    // The old listener has to go first: syncListening keeps an existing one, which would still
    // hold the previous script's vocabulary.
    stopListening();
    // This is a copy, so later edits in the library do not alter the text or word index being
    // read.
    m_showing = found;
    m_index = TeleprompterWords::index(found->text);
    m_motion = TeleprompterMotion{};
    emit motionChanged();
    m_followIndex = 0;
    setMessage(std::nullopt);
    emit showingChanged();
    // The strip is made once and kept, since stop() only hides it.
    if (!m_strip && m_dependencies.makeStrip)
        m_strip = m_dependencies.makeStrip(*this);
    if (m_strip) {
        m_strip->setVisibleWhenSharing(m_preferences.visibleWhenSharing);
        m_strip->show();
    }
    begin(false);
}

// Resuming in the middle of a script skips the countdown. Resuming at the very top counts down as
// a fresh start does.
void TeleprompterController::begin(bool resume) {
    m_countdown.reset();
    if (!m_preferences.countsDown || (resume && m_motion.progress != 0)) {
        run();
        return;
    }
    countdownStep(3);
}

// Each step schedules the next a second later, so 3, 2 and 1 are shown and run() follows after
// three seconds.
void TeleprompterController::countdownStep(int n) {
    setPhase(Phase{PhaseKind::countdown, n});
    m_countdown = m_dependencies.clock.wakeAt(m_dependencies.clock.continuousNow() + 1s, [guard = QPointer(this), n] {
        if (!guard)
            return;
        if (n > 1)
            guard->countdownStep(n - 1);
        else
            guard->run();
    });
}

// The phase is set first because syncListening only makes a listener while running.
void TeleprompterController::run() {
    m_countdown.reset();
    setPhase(Phase{PhaseKind::running, 0});
    rebaseMotion();
    if (m_preferences.followsVoice)
        syncListening();
}

// Takes the position reached so far as the new starting point, so a change of rate causes no jump
// and time spent paused is not counted.
void TeleprompterController::rebaseMotion() {
    const double t = now();
    setMotion(TeleprompterMotion{m_motion.position(t), t, speedRate()});
}

void TeleprompterController::setMotion(const TeleprompterMotion& motion) {
    m_motion = motion;
    emit motionChanged();
    // The old end was worked out from the old motion, so it is dropped before a new one is set.
    // With progress 0.4 and rate 0.01 the new end is 60 seconds away; a rate of 0 has none.
    m_ending.reset();
    if (motion.rate > 0 && motion.progress < 1) {
        m_ending = m_dependencies.clock.wakeAt(m_dependencies.clock.continuousNow() +
                                                   seconds((1 - motion.progress) / motion.rate),
                                               [guard = QPointer(this)] {
                                                   if (!guard)
                                                       return;
                                                   guard->m_ending.reset();
                                                   // start() replaces the motion without touching this
                                                   // wakeup, so it can fire during the next countdown.
                                                   // It must then pause nothing.
                                                   if (guard->m_phase.kind == PhaseKind::running)
                                                       guard->pause();
                                               });
    }
}

// Freezes the position at this moment. The zero rate also makes setMotion drop the pending end.
void TeleprompterController::pause() {
    if (m_phase.kind != PhaseKind::running)
        return;
    const double t = now();
    setMotion(TeleprompterMotion{m_motion.position(t), t, 0});
    setPhase(Phase{PhaseKind::paused, 0});
    stopListening();
}

void TeleprompterController::togglePlayback() {
    switch (m_phase.kind) {
    case PhaseKind::idle:
        return;
    case PhaseKind::running:
        pause();
        return;
    case PhaseKind::paused:
        // A script stopped at its end starts over. backToTop sets progress to 0, so begin(true)
        // counts down again if that setting is on.
        if (m_motion.progress >= 0.999)
            backToTop();
        begin(true);
        return;
    case PhaseKind::countdown:
        m_countdown.reset();
        setPhase(Phase{PhaseKind::paused, 0});
        return;
    }
}

void TeleprompterController::backToTop() {
    const double t = now();
    setMotion(TeleprompterMotion{0, t, m_phase.kind == PhaseKind::running ? speedRate() : 0});
    m_followIndex = 0;
}

// The fraction is a distance from the current position, not a place: 0.05 at 0.4 leads to 0.45,
// and a negative value goes back. The rate is kept.
void TeleprompterController::seek(double fraction) {
    if (!std::isfinite(fraction))
        return;
    const double t = now();
    const double target = std::clamp(m_motion.position(t) + fraction, 0.0, 1.0);
    setMotion(TeleprompterMotion{target, t, m_motion.rate});
    m_followIndex = 0;
    // Voice matching has to continue from the new place, so the last word at or before it is
    // sought. With places 0, 0.25, 0.5 and 0.75, a target of 0.6 gives index 2.
    for (qsizetype i = m_index.places.size() - 1; i >= 0; --i) {
        if (m_index.places.at(i) <= target) {
            m_followIndex = int(i);
            break;
        }
    }
}

void TeleprompterController::stop() {
    m_countdown.reset();
    m_ending.reset();
    stopListening();
    if (m_strip)
        m_strip->hide();
    setPhase(Phase{PhaseKind::idle, 0});
    if (m_showing) {
        m_showing.reset();
        emit showingChanged();
    }
}

// --- Following the voice ---

void TeleprompterController::syncListening() {
    // Brings the listener into line with the setting and the phase; calling it again with a
    // listener present changes nothing.
    if (!m_preferences.followsVoice || m_phase.kind != PhaseKind::running) {
        stopListening();
        return;
    }
    if (m_listener)
        return;
    if (!m_dependencies.makeListener) {
        setMessage(QStringLiteral("Speech recognition isn't available for this language right now."));
        stopFollowingVoice();
        return;
    }
    m_listener = m_dependencies.makeListener();
    // The vocabulary and the word handler are set before start(), so they are in place when
    // recognition begins.
    m_listener->vocabulary = TeleprompterWords::split(m_showing ? m_showing->text : QString());
    const quint64 generation = ++m_listenerGeneration;
    m_listener->onWords = [guard = QPointer(this)](const QStringList& words) {
        if (guard)
            guard->hear(words);
    };
    m_listener->start([guard = QPointer(this), generation](std::optional<QString> failure) {
        if (!guard)
            return;
        // A listener dropped meanwhile (a pause, a stop, a new start) answers late: that answer says
        // nothing about what runs now.
        if (generation != guard->m_listenerGeneration || !guard->m_listener)
            return;
        // Turning the setting off gives a running playback its speed rate again, so the script
        // scrolls on by speed after a failure.
        if (failure) {
            guard->setMessage(*failure);
            guard->stopListening();
            guard->stopFollowingVoice();
            return;
        }
        if (guard->m_phase.kind == PhaseKind::running)
            guard->setHearing(true);
    });
}

void TeleprompterController::stopListening() {
    if (m_listener) {
        // Moving the listener out and raising the generation before stop() means that an answer
        // arriving during or after the stop is taken as late. The emptied handler keeps further
        // words from arriving.
        std::unique_ptr<TeleprompterListener> listener = std::move(m_listener);
        ++m_listenerGeneration;
        listener->onWords = {};
        listener->stop();
    }
    setHearing(false);
}

void TeleprompterController::setHearing(bool hearing) {
    if (m_hearing == hearing)
        return;
    m_hearing = hearing;
    emit hearingChanged();
}

void TeleprompterController::hear(const QStringList& words) {
    if (m_phase.kind != PhaseKind::running)
        return;
    const std::optional<int> answer = TeleprompterWords::matchHeardWords(words, m_index.words, m_followIndex, 8, 60);
    // With no match, or a match at the current word, the strip stays where it is.
    if (!answer || *answer == m_followIndex)
        return;
    m_followIndex = *answer;
    // An index past the last place, as after the final word, moves to the end at 1.0.
    moveToPlace(*answer < m_index.places.size() ? m_index.places.at(*answer) : 1.0);
}

// Sets the motion without setMotion, so no end is scheduled: reaching 1.0 by voice leaves the
// phase running.
void TeleprompterController::moveToPlace(double place) {
    // The strip eases to the new place over half a second; the model holds the place itself.
    m_motion = TeleprompterMotion{std::clamp(place, 0.0, 1.0), now(), 0};
    emit motionChanged();
}

} // namespace talvorn
