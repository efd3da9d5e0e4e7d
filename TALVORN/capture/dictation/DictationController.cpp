/*
 * Runs dictation from a held or double-tapped key to text pasted into the window that was in front
 * when it began. A session goes from idle to listening to writing and back, moved on by key
 * events, the engine's signals and timed wake-ups; finish() then shapes the text, lends it to the
 * clipboard for pasting and records it. A session number lets late engine results be told apart
 * and dropped. Preferences, history, recordings and file transcription share the object: file work
 * runs on a small thread pool and its results return to the main thread, where state is changed.
 */
#include "TALVORN/capture/dictation/DictationController.h"

#include "TALVORN/capture/dictation/DictatedTextShaping.h"
#include "TALVORN/capture/dictation/DictationHUD.h"
#include "TALVORN/capture/dictation/DictationLevel.h"
#include "TALVORN/capture/dictation/DictationRecorder.h"
#include "TALVORN/capture/dictation/DictationSpeechEngine.h"
#include "TALVORN/kit/TypedReplacement.h"
#include "platform/audio/AudioSystem.h"
#include "platform/defaults/Defaults.h"
#include "platform/input/KeySender.h"
#include "platform/speech/SpeechRecognizer.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>

namespace talvorn {

// Stored data is found by these names, so changing one would leave what users saved under it
// unread.
const QString DictationController::settingsKey = QStringLiteral("talvorn.dictation.v1");
const QString DictationController::historyKey = QStringLiteral("talvorn.dictation.history.v1");
const QString DictationController::historyRecoveryKey = QStringLiteral("talvorn.dictation.history.v1.recovery");

namespace {

using Instant = platform::ContinuousClock::Instant;

// The physical key each choice is; Fn never reaches the desktop.
std::optional<platform::InputEvent::ModifierKey> physicalKey(DictationKey key) {
    switch (key) {
    case DictationKey::rightCommand:
        return platform::InputEvent::ModifierKey::rightSuper;
    case DictationKey::rightOption:
        return platform::InputEvent::ModifierKey::rightAlt;
    case DictationKey::rightControl:
        return platform::InputEvent::ModifierKey::rightControl;
    case DictationKey::function:
        // No key to watch: installKeyMonitors() takes the empty result as its cue to ask for
        // another choice.
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

QString DictationController::displayName(const QString& identifier) {
    // Anything from "@" on is cut off before the locale is looked up.
    const QString locale = identifier.section(QLatin1Char('@'), 0, 0);
    const QLocale l(locale);
    QString name = QLocale::languageToString(l.language());
    // QLocale fills in a likely territory for a bare language, so the bracket is added only when
    // the identifier has a hyphenated part: "en-GB" gives "English (United Kingdom)", while "en"
    // gives plain "English".
    if (l.territory() != QLocale::AnyTerritory && locale.contains(QLatin1Char('-')))
        name += QStringLiteral(" (") + QLocale::territoryToString(l.territory()) + QLatin1Char(')');
    return name.isEmpty() ? locale : name;
}

namespace {

// The text goes on the clipboard marked as passing, so clipboard histories leave it out.
platform::Pasteboard::Item dictatedItem(const QString& text) {
    return platform::Pasteboard::markedTransient(platform::Pasteboard::plainTextItem(text));
}

constexpr quint32 returnKeyCode = 36;

} // namespace

// What `text` holds depends on the kind: a language name while downloading or ready, a whole
// sentence when unavailable. The unknown and checking kinds give nothing to show.
std::optional<QString> DictationModelState::summary() const {
    switch (kind) {
    case Kind::downloading:
        return QStringLiteral("Downloading the ") + text + QStringLiteral(" speech model… Dictation is ready when it's done.");
    case Kind::ready:
        return text + QStringLiteral(": ") +
               (model ? model->description() : QStringLiteral("Classic speech recognition")) + QLatin1Char('.');
    case Kind::unavailable:
        return text;
    case Kind::unknown:
    case Kind::checking:
        return std::nullopt;
    }
    return std::nullopt;
}

DictationController::DictationController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_meter(std::make_shared<DictationLevel>()) {
    // Without both systems the engine stays null, which isReady() and startListening() check for.
    if (m_deps.audio && m_deps.speech) {
        m_engine = std::make_unique<DictationSpeechEngine>(m_deps.audio, m_deps.speech, m_meter);
        connect(m_engine.get(), &DictationSpeechEngine::partialChanged, this, [this](quint64 session, const QString& text) {
            // Text from an earlier session can arrive after a new one has begun, and text from
            // this one after it ended; the number drops the first and the phase drops the second.
            if (session == m_session && m_phase.kind != Phase::Kind::idle)
                setPartial(text);
        });
        connect(m_engine.get(), &DictationSpeechEngine::finished, this, [this](quint64 session, const QString& text) {
            if (session != m_session || m_phase.kind == Phase::Kind::idle)
                return;
            // An empty final result keeps the last partial, so words already shown are not lost.
            setPartial(text.isEmpty() ? m_partial : text);
            // Set while still listening too: if the engine finishes before the key comes up,
            // waitForFinalText() finds the text at its first look.
            m_finalText = m_partial;
            // Writing waits for this text: no need to wait for the next look.
            if (m_phase.kind == Phase::Kind::writing) {
                m_finishing.reset();
                finish();
            }
        });
        connect(m_engine.get(), &DictationSpeechEngine::interrupted, this, [this](quint64 session, const QString& text) {
            if (session != m_session || m_phase.kind != Phase::Kind::listening)
                return;
            setMessage(text);
            // An interruption ends like a key release, so what was heard until then is still
            // written.
            stopListening();
        });
    }
    // The history must be loaded before recordings are pruned, because it names the files that
    // belong to records; against an empty history each of them would count as an orphan. The
    // preferences loaded here also decide whether the key is watched.
    loadStore();
    pruneRecordings(m_deps.clock.wallNow());
    if (m_preferences.enabled)
        installKeyMonitors();
    refreshModelState();
}

DictationController::~DictationController() {
    // File jobs end at their next look at the flag; the pool waits for them below.
    if (m_fileJobCancelled)
        *m_fileJobCancelled = true;
    *m_closing = true;
    // Both flags are set first, or this wait would last until the jobs had run to their end.
    // Results they queue for the main thread meanwhile find the guarded pointer empty and are
    // dropped.
    m_fileThreads.reset();
    if (m_recorder)
        static_cast<void>(closeRecorder(false));
    m_monitor.reset();
    // The engine unmutes what it muted before its thread ends, a mute still on its way included.
    m_engine.reset();
    // Insertions whose paste never went out give their loans back, so the user's copy comes back.
    for (; m_loansOut > 0; --m_loansOut)
        m_deps.pasteboard->endLoan();
}

DictationHUD& DictationController::hud() {
    // Built at first use. The HUD pulls its readings through the function given here, so nothing
    // has to push the phase, partial text or level to it.
    if (!m_hud) {
        QPointer<DictationController> self(this);
        m_hud = std::make_unique<DictationHUD>(m_deps.clock, [self]() -> std::optional<DictationHUD::Reading> {
            if (!self)
                return std::nullopt;
            DictationHUD::Reading reading;
            // The phase is converted by number, so the two enumerations must keep their values in
            // the same order.
            reading.phase = DictationHUD::Reading::Phase(int(self->m_phase.kind));
            reading.handsFree = self->m_phase.handsFree;
            reading.partial = self->m_partial;
            reading.key = self->m_preferences.key;
            reading.level = self->m_meter->value();
            return reading;
        });
    }
    return *m_hud;
}

QString DictationController::deliveryProblem() const {
    // An empty answer means text can be delivered. startListening() asks before the engine starts,
    // so no sound is taken for text that could not be typed.
    if (!m_deps.keys || !m_deps.pasteboard || !m_deps.keys->canPostKeys())
        return QStringLiteral("Dictation needs an X11 session with the XTest extension to type into other "
                              "applications, so it doesn't listen here.");
    return {};
}

bool DictationController::isReady() const {
    return deliveryProblem().isEmpty() && m_engine;
}

// MARK: settings

void DictationController::loadStore() {
    if (const auto stored = m_deps.defaults.value(settingsKey)) {
        // Stored preferences that cannot be decoded or are not valid leave the defaults in force.
        if (auto decoded = DictationPreferences::fromJson(stored->toByteArray()); decoded && decoded->isValid())
            m_preferences = *decoded;
    }
    if (const auto stored = m_deps.defaults.value(historyKey)) {
        const QByteArray bytes = stored->toByteArray();
        if (auto decoded = DictationRecord::historyFromJson(bytes)) {
            m_history = decoded->mid(0, DictationRecord::maximumHistory);
        } else {
            // The flag outlasts the bytes: keepUndecodableHistory() drops the bytes once it has
            // dealt with them, while pruneRecordings() goes on sparing files that the unread
            // history may name.
            m_historyUnreadable = true;
            m_unreadableHistory = bytes;
        }
    }
}

void DictationController::keepUndecodableHistory() {
    // Has to run before the history key is written or removed, since that destroys the stored
    // original; each of the methods that does so calls this first.
    if (!m_unreadableHistory)
        return;
    // An earlier recovery copy is never replaced: it is the oldest unreadable history.
    if (!m_deps.defaults.value(historyRecoveryKey))
        static_cast<void>(m_deps.defaults.setValue(historyRecoveryKey, *m_unreadableHistory));
    m_unreadableHistory.reset();
}

void DictationController::saveHistory() {
    keepUndecodableHistory();
    static_cast<void>(m_deps.defaults.setValue(historyKey, DictationRecord::historyToJson(m_history)));
}

void DictationController::updatePreferences(const std::function<void(DictationPreferences&)>& change) {
    // The change is made to a copy, so applyPreferences() can compare it with the current set and
    // refuse an invalid one without having touched anything.
    DictationPreferences copy = m_preferences;
    change(copy);
    applyPreferences(copy);
}

void DictationController::setEnabled(bool enabled) {
    updatePreferences([enabled](DictationPreferences& p) { p.enabled = enabled; });
}

void DictationController::setKey(DictationKey key) {
    updatePreferences([key](DictationPreferences& p) { p.key = key; });
}

void DictationController::setLanguage(const QString& language) {
    updatePreferences([language](DictationPreferences& p) {
        // An empty choice is stored as none, which makes chosenLocale() fall back to the system's
        // locale.
        p.language = language.isEmpty() ? std::nullopt : std::optional<QString>(language);
    });
}

void DictationController::setRecordingRetention(DictationRecordingRetention retention) {
    updatePreferences([retention](DictationPreferences& p) { p.keepsRecordings = retention; });
}

std::optional<QString> DictationController::addWord(const QString& heard, const QString& written) {
    // Gives back a sentence for the user, or nothing when the word was added. The limits are
    // checked here to give a reason, because applyPreferences() drops an invalid set without a
    // word.
    if (m_preferences.words.size() >= DictationPreferences::maximumWords)
        return QStringLiteral("You have %1 words already. Remove one to add another.").arg(DictationPreferences::maximumWords);
    if (trimmedHorizontally(heard).isEmpty())
        return QStringLiteral("Type how it writes the word now.");
    if (userPerceivedLength(heard) > 80)
        return QStringLiteral("How it writes the word can be at most 80 characters long.");
    if (userPerceivedLength(written) > 200)
        return QStringLiteral("How it should be can be at most 200 characters long.");
    updatePreferences([&](DictationPreferences& p) { p.words.append({QUuid::createUuid(), heard, written}); });
    return std::nullopt;
}

std::optional<QString> DictationController::addApp(const QString& bundleID, const std::optional<QString>& name) {
    if (m_preferences.apps.size() >= DictationPreferences::maximumApps)
        return QStringLiteral("%1 apps have their own style already. Remove one to add another.").arg(DictationPreferences::maximumApps);
    if (bundleID.isEmpty() || userPerceivedLength(bundleID) > 255)
        return QStringLiteral("That file names no application.");
    // Rules are looked up by this identifier, so a second one for the same application is refused.
    if (m_preferences.rule(bundleID))
        return name.value_or(bundleID) + QStringLiteral(" has its own style already.");
    updatePreferences([&](DictationPreferences& p) { p.apps.append({bundleID, name.value_or(bundleID)}); });
    return std::nullopt;
}

void DictationController::removeWord(const QUuid& id) {
    // An unknown identifier changes nothing in the copy, and applyPreferences() then returns
    // without saving or signalling.
    updatePreferences([&](DictationPreferences& p) { p.words.removeIf([&](const DictationWord& w) { return w.id == id; }); });
}

// The pointer to member lets one method switch any of the rule's boolean settings.
void DictationController::setAppFlag(const QString& bundleID, bool DictationAppRule::*flag, bool on) {
    updatePreferences([&](DictationPreferences& p) {
        for (DictationAppRule& rule : p.apps)
            if (rule.bundleID == bundleID)
                rule.*flag = on;
    });
}

void DictationController::removeApp(const QString& bundleID) {
    updatePreferences([&](DictationPreferences& p) {
        p.apps.removeIf([&](const DictationAppRule& rule) { return rule.bundleID == bundleID; });
    });
}

void DictationController::applyPreferences(const DictationPreferences& changed) {
    if (!changed.isValid() || changed == m_preferences)
        return;
    const DictationPreferences before = m_preferences;
    // Replaced before the signal, so that listeners reading the preferences see the new ones.
    m_preferences = changed;
    emit preferencesChanged();
    static_cast<void>(m_deps.defaults.setValue(settingsKey, changed.toJson()));
    if (changed.enabled != before.enabled || changed.key != before.key) {
        // The old monitor has to go first: installKeyMonitors() does nothing while one is in
        // place, and the new key may be one that cannot be watched.
        removeKeyMonitors();
        if (changed.enabled)
            installKeyMonitors();
    }
    // Runs on every change made while history is off, not just on the one that turns it off. With
    // the list empty, the pruning below treats the remaining recordings as orphans.
    if (!changed.keepsHistory) {
        m_history.clear();
        keepUndecodableHistory();
        static_cast<void>(m_deps.defaults.remove(historyKey));
        emit historyChanged();
        pruneRecordings(m_deps.clock.wallNow());
    }
    if (changed.keepsRecordings != before.keepsRecordings)
        pruneRecordings(m_deps.clock.wallNow());
    // These three are the settings that call for a fresh look at the model; the others leave its
    // state alone.
    if (changed.enabled != before.enabled || changed.language != before.language ||
        changed.onDeviceOnly != before.onDeviceOnly)
        refreshModelState();
}

// MARK: model state and languages

QString DictationController::chosenLocale() const {
    return m_preferences.language.value_or(m_deps.systemLocale);
}

void DictationController::refreshModelState() {
    const QString locale = chosenLocale();
    const QString name = displayName(locale);
    DictationModelState state;
    // An empty reason from the speech system means that recognition is supported.
    if (!m_deps.speech || !m_deps.speech->unsupportedReason().isEmpty()) {
        state = {DictationModelState::Kind::unavailable,
                 m_deps.speech ? m_deps.speech->unsupportedReason()
                               : name + QStringLiteral(" can't be recognized on this computer."),
                 std::nullopt};
    } else {
        // The installed model that serves the language, named on the page with its engine.
        const std::optional<DictationPreparedModel> prepared = prepareDictationModel(*m_deps.speech, locale);
        state = prepared ? DictationModelState{DictationModelState::Kind::ready, name, prepared}
                         : DictationModelState{DictationModelState::Kind::unavailable,
                                               name + QStringLiteral(" can't be recognized on this computer."), std::nullopt};
        // The model loads ahead of the first dictation, off the main thread.
        if (prepared && m_preferences.enabled && m_engine)
            m_engine->prepare(locale);
    }
    // Compared only at the end, so the engine is asked to prepare the model even when the state
    // shown stays the same, as when dictation is switched on for a language that was ready before.
    if (state == m_modelState)
        return;
    m_modelState = state;
    emit stateChanged();
}

void DictationController::refreshLanguages() {
    QList<DictationLanguage> languages;
    if (m_deps.speech)
        for (const QString& locale : m_deps.speech->locales())
            languages.append({QString(locale).replace(QLatin1Char('_'), QLatin1Char('-')), displayName(locale), true});
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Sorted by the name shown, not by the identifier, without regard to case and with digits
    // compared as numbers; equal names keep the order the speech system gave.
    std::stable_sort(languages.begin(), languages.end(), [&](const DictationLanguage& a, const DictationLanguage& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    m_languages = languages;
    emit stateChanged();
}

// MARK: the key

void DictationController::installKeyMonitors() {
    // One monitor at a time: a second would handle each key event twice.
    if (m_monitor || !m_deps.input)
        return;
    if (!physicalKey(m_preferences.key)) {
        setMessage(QStringLiteral("The Fn key never reaches the desktop, so it can't start dictation. Choose another key."));
        return;
    }
    QPointer<DictationController> self(this);
    // Ordinary key presses are watched as well, because one made during the hold shows that the
    // key is serving as a shortcut modifier.
    auto monitor = m_deps.input->monitor(
        platform::InputEventMask::of({platform::InputEvent::Kind::keyDown, platform::InputEvent::Kind::sideModifierChanged}),
        [self](const platform::InputEvent& event) {
            if (self)
                self->handleKeyEvent(event);
        });
    // The monitor stays null after a failure, so a later call can try again.
    if (!monitor) {
        setMessage(monitor.error().message);
        return;
    }
    m_monitor = std::move(*monitor);
    emit stateChanged();
}

void DictationController::removeKeyMonitors() {
    if (!m_monitor)
        return;
    m_monitor.reset();
    // The hold is forgotten along with the monitor, since its release will no longer be seen; a
    // start still pending would otherwise fire for a key nobody is watching.
    m_heldSince.reset();
    m_pendingStart.reset();
    emit stateChanged();
}

void DictationController::handleKeyEvent(const platform::InputEvent& event) {
    const Instant now = m_deps.clock.continuousNow();
    if (event.kind == platform::InputEvent::Kind::keyDown) {
        // Other keys matter only while the dictation key is down.
        if (!m_heldSince)
            return;
        // Pressed before listening began, another key makes this a shortcut and calls off the
        // start. Once listening, typing changes nothing.
        if (m_phase.kind != Phase::Kind::listening) {
            m_otherKey = true;
            m_pendingStart.reset();
        }
        return;
    }
    if (event.kind != platform::InputEvent::Kind::sideModifierChanged ||
        event.modifierKey != physicalKey(m_preferences.key))
        return;
    if (event.keyPressed) {
        // In a hands-free session the next press is the stop. It records no hold, so the release
        // that follows is neither a tap nor the end of a held session.
        if (m_phase == Phase::listening(true)) {
            stopListening();
            return;
        }
        // A press while the key is already down is the server repeating it.
        if (m_phase.kind != Phase::Kind::idle || m_heldSince)
            return;
        m_heldSince = now;
        m_otherKey = false;
        // Listening begins only after the key has been held for a while, which leaves short taps
        // free to count towards a double tap.
        m_pendingStart = after(m_timing.holdToStart, [this] { pendingStartFired(); });
        return;
    }
    // The chosen key itself went up: whatever its left-hand twin does, the hold is over.
    const std::optional<Instant> holdStart = m_heldSince;
    m_heldSince.reset();
    if (m_phase == Phase::listening(false)) {
        stopListening();
        return;
    }
    // A tap is a release that comes while the start is still pending, with no other key in between
    // and within the tap limit. A longer hold has started a session by then, or was used up by a
    // shortcut.
    const bool tap = m_pendingStart && !m_otherKey && holdStart && now - *holdStart < m_timing.tapLimit;
    if (!tap)
        return;
    m_pendingStart.reset();
    // The gap is measured from one release to the next. Clearing the last tap on success keeps a
    // third tap from pairing with the second.
    if (m_preferences.handsFree && m_lastTap && now - *m_lastTap < m_timing.doubleTapLimit) {
        m_lastTap.reset();
        startListening(true);
        return;
    }
    m_lastTap = now;
}

void DictationController::pendingStartFired() {
    m_pendingStart.reset();
    // The release or another key may have come since the wait was set, so both are checked again.
    if (!m_heldSince || m_otherKey)
        return;
    startListening(false);
}

// MARK: the session

void DictationController::startListening(bool handsFree) {
    // The checks up to the new session number change no more than the message, so a refused start
    // leaves the phase idle and the last session's text in place. An unknown or checking model
    // state does not refuse.
    if (!m_preferences.enabled || m_phase.kind != Phase::Kind::idle)
        return;
    if (const QString problem = deliveryProblem(); !problem.isEmpty()) {
        setMessage(problem);
        return;
    }
    if (!m_engine) {
        setMessage(QStringLiteral("No microphone is available."));
        return;
    }
    if (m_modelState.kind == DictationModelState::Kind::downloading) {
        setMessage(QStringLiteral("The ") + m_modelState.text +
                   QStringLiteral(" speech model is still downloading. Try again in a moment."));
        return;
    }
    if (m_modelState.kind == DictationModelState::Kind::unavailable) {
        setMessage(QStringLiteral("Speech recognition isn't available for ") + displayName(chosenLocale()) +
                   QStringLiteral(" right now."));
        return;
    }
    // Raised before anything asynchronous is asked for, so callbacks from earlier sessions no
    // longer match.
    const quint64 session = ++m_session;
    // Taken now because the user may change windows before the text is ready; finish() takes both
    // the style rule and the window to paste into from it.
    m_target = m_deps.frontmost ? m_deps.frontmost() : std::nullopt;
    m_finalText.reset();
    setPartial(QString());
    setMessage(std::nullopt);
    m_startedAt = m_deps.clock.continuousNow();
    // The phase changes before the engine starts, since abandonStart() ignores a failure that
    // arrives while idle.
    setPhase(Phase::listening(handsFree));
    QPointer<DictationController> self(this);
    // Null when recordings are not kept; the engine is then given no recorder.
    m_recorder = makeRecorder({DictationSpeechEngine::sampleRate, DictationSpeechEngine::channels});
    m_engine->start(session, chosenLocale(), m_recorder, [self, session](std::optional<QString> failure) {
        if (self && failure)
            self->abandonStart(session, *failure);
    });
    if (m_preferences.mutesSound) {
        m_muting = true;
        // The mute takes effect later, so the output it silenced is remembered only when the
        // answer comes. No answer means there is nothing to undo.
        m_engine->muteOutput([self, session](std::optional<quint32> sink) {
            if (!self)
                return;
            self->m_muting = false;
            if (!sink)
                return;
            self->m_mutedOutput = sink;
            // The session ended while the mute was on its way: undo it now.
            if (self->m_session != session || self->m_phase.kind == Phase::Kind::idle)
                self->restoreOutput();
        });
    }
    hud().show();
    // Ends a session whose key release never arrives, or one left running hands-free. It stops in
    // the usual way, so the text heard so far is written.
    m_safety = after(m_timing.safetyLimit, [this] { stopListening(); });
}

void DictationController::abandonStart(quint64 session, const QString& failure) {
    // A failure can come late, after the session has ended or another has begun, and must not tear
    // down the newer one.
    if (session != m_session || m_phase.kind == Phase::Kind::idle)
        return;
    m_safety.reset();
    m_finishing.reset();
    m_engine->cancel(session);
    // No text will be written for this session, so its sound is deleted rather than left without a
    // record.
    static_cast<void>(closeRecorder(false));
    restoreOutput();
    setPhase(Phase::idle());
    if (m_hud)
        m_hud->hide();
    setMessage(failure);
}

void DictationController::stopListening() {
    if (m_phase.kind != Phase::Kind::listening)
        return;
    m_safety.reset();
    m_engine->stop(m_session);
    // Set before the wait begins, because finish() acts only in the writing phase and the wait may
    // call it at once.
    setPhase(Phase::writing());
    waitForFinalText(m_timing.finishPolls);
}

void DictationController::waitForFinalText(int pollsLeft) {
    // The count bounds the wait: with 2 polls left it looks, pauses, looks with 1, pauses and
    // looks with 0, then goes on with whatever text there is. The engine's finished signal can cut
    // this short.
    if (m_finalText || pollsLeft <= 0) {
        m_finishing.reset();
        finish();
        return;
    }
    m_finishing = after(m_timing.finishPoll, [this, pollsLeft] { waitForFinalText(pollsLeft - 1); });
}

void DictationController::finish() {
    // Both the poll and the engine's signal lead here; the first to arrive sets the phase to idle,
    // and the other returns at this check.
    if (m_phase.kind != Phase::Kind::writing)
        return;
    // When the wait ran out without a final text, the last partial stands in for it.
    const QString raw = m_finalText.value_or(m_partial);
    const double seconds =
        m_startedAt ? std::chrono::duration<double>(m_deps.clock.continuousNow() - *m_startedAt).count() : 0.0;
    m_engine->cancel(m_session);
    restoreOutput();
    const std::optional<DictationAppRule> rule = m_target ? m_preferences.rule(m_target->bundleID) : std::nullopt;
    const QString text = shapeDictatedText(raw, m_preferences, rule);
    // Idle from here on, so a new dictation can begin while this text is still on its way through
    // the clipboard.
    setPhase(Phase::idle());
    // The sound is kept only if a record is about to name it; with no text or no history it is
    // deleted.
    const std::optional<QString> audio = closeRecorder(!text.isEmpty() && m_preferences.keepsHistory);
    if (text.isEmpty()) {
        hud().flash(QStringLiteral("Didn't catch that"));
        return;
    }
    // A window of 0 means that no target was known, and the text then goes to whatever is in
    // front.
    insert(text, rule && rule->sendsReturn, m_target ? m_target->window : 0);
    if (m_preferences.keepsHistory) {
        DictationRecord record;
        record.id = QUuid::createUuid();
        record.date = m_deps.clock.wallNow();
        record.text = text;
        record.app = m_target ? m_target->name : std::nullopt;
        record.seconds = seconds;
        record.audio = audio;
        m_history.prepend(record);
        // Records are kept newest first, so cutting the list drops the oldest. A recording named
        // only by a dropped record stays on disk until the next pruneRecordings().
        if (m_history.size() > DictationRecord::maximumHistory)
            m_history.resize(DictationRecord::maximumHistory);
        saveHistory();
        emit historyChanged();
    }
    const int words = dictatedWordCount(text);
    hud().flash(QString::number(words) + (words == 1 ? QStringLiteral(" word") : QStringLiteral(" words")));
}

void DictationController::restoreOutput(std::function<void()> done) {
    const std::optional<quint32> sink = m_mutedOutput;
    // Cleared before the engine is asked, so a second call finds nothing to restore. `done` is
    // passed on or run here, so a caller waiting for it is not left hanging when nothing was
    // muted.
    m_mutedOutput.reset();
    if (!sink || !m_engine) {
        if (done)
            done();
        return;
    }
    m_engine->restoreOutput(*sink, std::move(done));
}

void DictationController::shutDown(std::function<void()> done) {
    // Dropping the three waits first keeps a timed start, stop or finish from running during the
    // shutdown. A dictation under way is given up, not written.
    m_pendingStart.reset();
    m_safety.reset();
    m_finishing.reset();
    // The engine is cancelled under the current number, which is why this comes before the number
    // is raised.
    if (m_engine && m_phase.kind != Phase::Kind::idle)
        m_engine->cancel(m_session);
    static_cast<void>(closeRecorder(false));
    // A mute still on its way is undone when it lands: the session is over.
    ++m_session;
    setPhase(Phase::idle());
    if (m_hud)
        m_hud->hide();
    restoreOutput(std::move(done));
}

// MARK: insertion

std::unique_ptr<platform::ContinuousClock::Wakeup> DictationController::after(std::chrono::milliseconds delay,
                                                                              std::function<void()> fired) {
    // The guarded pointer lets callers capture a bare `this` in `fired`, which is not run once the
    // controller is gone. The callers keep the returned wake-up in a member and drop it to call
    // the wait off.
    QPointer<DictationController> self(this);
    return m_deps.clock.wakeAt(m_deps.clock.continuousNow() + delay, [self, fired = std::move(fired)] {
        if (self)
            fired();
    });
}

void DictationController::whenModifiersReleased(int pollsLeft, std::function<void()> next) {
    // A modifier still held (the left twin of the dictation key) would turn the paste into another
    // shortcut; X11 cannot send a key without it.
    if (pollsLeft <= 0 || !m_deps.keys->heldModifiers())
        return next();
    // Added to a list instead of replacing an earlier wait, because insertions may overlap.
    m_insertionWaits.push_back(after(m_timing.modifierPoll, [this, pollsLeft, next = std::move(next)]() mutable {
        whenModifiersReleased(pollsLeft - 1, std::move(next));
    }));
}

void DictationController::insert(const QString& text, bool sendsReturn, quint32 window) {
    // The clipboard's one lender keeps the user's contents while dictated texts pass through it, across
    // overlapping insertions and other tools' loans, and puts them back once, after the last, unless
    // the user copied meanwhile. Its reading does not hold the main thread.
    QPointer<DictationController> self(this);
    // The clipboard is captured separately from the controller, so that a loan granted after the
    // controller has gone can still be ended.
    m_deps.pasteboard->lend(dictatedItem(text), [self, board = m_deps.pasteboard, text, sendsReturn, window](
                                                    std::optional<qint64> change) {
        if (!self) {
            if (change)
                board->endLoan();
            return;
        }
        // Without a change number no loan was made, so there is none to count or give back.
        if (!change) {
            self->setMessage(QStringLiteral("The dictated text couldn't be put on the clipboard, so it wasn't typed.") +
                             (self->m_preferences.keepsHistory ? QStringLiteral(" It is in the dictation history.")
                                                               : QString()));
            return;
        }
        // Each counted loan is ended once: by keepUntyped(), by the paste's callback, or by the
        // destructor for those still out.
        ++self->m_loansOut;
        self->pasteLent(*change, text, sendsReturn, window);
    });
}

void DictationController::keepUntyped(const QString& text) {
    // The passing loan is given back first; the text written further down is an ordinary copy, not
    // marked as passing, since it is meant to stay for the user.
    --m_loansOut;
    m_deps.pasteboard->endLoan();
    hud().flash(QStringLiteral("Not typed"));
    const QString why = QStringLiteral("The dictated text wasn't typed, because the window it was meant for didn't "
                                       "come back to the front.");
    if (m_preferences.keepsHistory)
        return setMessage(why + QStringLiteral(" It is in the dictation history."));
    // Without a history the clipboard is the one place left that keeps it.
    if (m_deps.pasteboard->write(platform::Pasteboard::plainTextItem(text)))
        return setMessage(why + QStringLiteral(" It is on the clipboard: paste it with Ctrl+V."));
    setMessage(why + QStringLiteral(" The clipboard couldn't be taken to keep it either."));
}

void DictationController::pasteLent(qint64 ownChange, const QString& text, bool sendsReturn, quint32 window) {
    QPointer<DictationController> self(this);
    // The rest of the way to the keystroke: once the window is in front comes a short pause, then
    // the wait for modifiers, then typeLent(), which checks the window again. A window that never
    // comes forward ends in keepUntyped(), which returns the loan.
    const auto paste = [self, ownChange, text, sendsReturn, window](bool inFront) {
        // Gone, it gave its loans back as it went.
        if (!self)
            return;
        if (!inFront)
            return self->keepUntyped(text);
        self->m_insertionWaits.push_back(self->after(self->m_timing.pasteDelay, [self, ownChange, text, sendsReturn, window] {
            self->whenModifiersReleased(self->m_timing.modifierPolls, [self, ownChange, text, sendsReturn, window] {
                if (!self)
                    return;
                self->typeLent(ownChange, text, sendsReturn, window);
            });
        }));
    };
    // With no known target there is nothing to bring forward or wait for.
    if (!window)
        return paste(true);
    if (m_deps.activate)
        m_deps.activate(window);
    // A busy window manager gives the focus back late; pasting after a fixed pause would send the text
    // to whatever window is in front then, or nowhere.
    TypedReplacement::whenInFront(*m_deps.keys, window, this, paste);
}

void DictationController::typeLent(qint64 ownChange, const QString& text, bool sendsReturn, quint32 window) {
    // The user may have gone to another window while the modifiers were waited for.
    if (window && m_deps.keys->focusedWindow() != window)
        return keepUntyped(text);
    QPointer<DictationController> self(this);
    // The typed replacements' own paste: a terminal's paste key reads PRIMARY, so the text is lent there
    // too and the user's selection given back once the window fetched it; the wait for the fetch is in
    // place before the key goes out, so a quick window is never missed.
    TypedReplacement::sendPaste(*m_deps.keys, *m_deps.pasteboard,
                                {window, ownChange, platform::InjectionMark::none, m_timing.fetchLimit}, [self](bool) {
                                    // Gone, it gave its loans back as it went.
                                    if (!self)
                                        return;
                                    // The outcome is not looked at, so the loan ends in the same
                                    // way whether or not the paste succeeded.
                                    --self->m_loansOut;
                                    self->m_deps.pasteboard->endLoan();
                                    // A Return still due keeps its wake-up; what is left goes with the
                                    // last insertion's end.
                                    if (self->m_loansOut == 0 && self->m_returnsDue == 0)
                                        self->m_insertionWaits.clear();
                                });
    if (!sendsReturn)
        return;
    // Counted before the wait is stored, so that a paste finishing first does not clear the list
    // holding it.
    ++m_returnsDue;
    // The Return is held back to give the window time to take in the pasted text first.
    m_insertionWaits.push_back(after(m_timing.returnDelay, [this, window] {
        --m_returnsDue;
        // A Return in another window could send or confirm something there.
        if (!window || m_deps.keys->focusedWindow() == window)
            m_deps.keys->postKeyPress(returnKeyCode, {}, platform::InjectionMark::none);
    }));
}

// MARK: history and recordings

std::optional<QString> DictationController::recordingURL(const DictationRecord& record) const {
    // The name comes from stored data, so it is checked before being joined to the folder. A
    // record whose file has gone gives nothing, just like one that never had sound.
    if (!record.audio || !DictationRecord::isSafeRecordingName(*record.audio))
        return std::nullopt;
    const QString path = QDir(m_deps.recordingsFolder).filePath(*record.audio);
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return path;
}

void DictationController::deleteRecording(const QString& name) const {
    // QDir takes an empty path as the current directory, so without this check a missing folder
    // setting would make the deletion act there.
    if (!DictationRecord::isSafeRecordingName(name) || m_deps.recordingsFolder.isEmpty())
        return;
    QFile::remove(QDir(m_deps.recordingsFolder).filePath(name));
}

QStringList DictationController::recordingFileNames() const {
    // As in deleteRecording(), an empty path would mean the current directory, and its files would
    // be handed to the orphan search.
    if (m_deps.recordingsFolder.isEmpty())
        return {};
    return QDir(m_deps.recordingsFolder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

void DictationController::deleteRecord(const QUuid& id) {
    const auto found = std::find_if(m_history.begin(), m_history.end(), [&](const DictationRecord& r) { return r.id == id; });
    // The sound goes while the record still names it; after the removal the name would be lost.
    if (found != m_history.end() && found->audio)
        deleteRecording(*found->audio);
    m_history.removeIf([&](const DictationRecord& r) { return r.id == id; });
    saveHistory();
    emit historyChanged();
}

void DictationController::clearHistory() {
    m_history.clear();
    keepUndecodableHistory();
    static_cast<void>(m_deps.defaults.remove(historyKey));
    emit historyChanged();
    // With the list empty, this deletes the recordings too, except when the stored history could
    // not be read at start.
    pruneRecordings(m_deps.clock.wallNow());
}

void DictationController::pruneRecordings(const QDateTime& now) {
    // Works in two passes: expired records lose their sound but keep their text, and then files
    // that no record names are deleted. The first must come before the second, so that both see
    // the same history.
    const QSet<QUuid> expired = DictationRecord::expiredRecordingIDs(m_history, m_preferences.keepsRecordings, now);
    if (!expired.isEmpty()) {
        for (DictationRecord& record : m_history) {
            if (expired.contains(record.id) && record.audio) {
                deleteRecording(*record.audio);
                record.audio.reset();
            }
        }
        // Saved only when something expired, so an ordinary pruning does not rewrite the store.
        saveHistory();
        emit historyChanged();
    }
    // A history that could not be read may name any recording: none of them is an orphan.
    if (m_historyUnreadable)
        return;
    for (const QString& name : DictationRecord::orphanRecordingNames(recordingFileNames(), m_history)) {
        // The file being written now belongs to the dictation under way.
        if (m_recorder && name == m_recorder->name())
            continue;
        deleteRecording(name);
    }
}

std::shared_ptr<DictationRecorder> DictationController::makeRecorder(DictationSoundFormat format) const {
    // A recording is reached only through its history record, so without a history none is made.
    // The null result stands for "not recording" throughout.
    if (!m_preferences.keepsHistory || m_preferences.keepsRecordings == DictationRecordingRetention::off)
        return nullptr;
    return DictationRecorder::make(m_deps.recordingsFolder, format);
}

std::optional<QString> DictationController::closeRecorder(bool keep) {
    // Emptying the member first makes a second call harmless: it finds no recorder and returns
    // nothing.
    const std::shared_ptr<DictationRecorder> recorder = std::exchange(m_recorder, nullptr);
    if (!recorder)
        return std::nullopt;
    // Closed before its name is handed out or its file deleted, so nothing is still writing to it.
    recorder->close();
    if (keep)
        return recorder->name();
    deleteRecording(recorder->name());
    return std::nullopt;
}

// MARK: file transcription

void DictationController::offMainThread(std::function<std::expected<QString, DictationFileTranscriber::Failure>()> work,
                                        std::function<void(std::expected<QString, DictationFileTranscriber::Failure>)> then) {
    // The pool is made for the first job. Two threads let a file job and a retranscription run
    // side by side; further work waits its turn.
    if (!m_fileThreads) {
        m_fileThreads = std::make_unique<QThreadPool>();
        m_fileThreads->setMaxThreadCount(2);
    }
    QPointer<DictationController> self(this);
    m_fileThreads->start([self, work = std::move(work), then = std::move(then)] {
        auto result = work();
        // The controller's own thread may be gone with the controller; the application's stays.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, then, result = std::move(result)] {
                // `then` runs only while the controller exists, which is why the functions passed
                // in use `self` without testing it again.
                if (self)
                    then(result);
            },
            Qt::QueuedConnection);
    });
}

void DictationController::setFileJob(std::optional<DictationFileJob> job) {
    if (job == m_fileJob)
        return;
    m_fileJob = std::move(job);
    emit fileJobChanged();
}

void DictationController::transcribeFile(const QString& path) {
    // A new file takes the place of the one under way. Each job has a flag of its own, held by its
    // closures, so late progress or a late result from the old job cannot reach the new one.
    if (m_fileJobCancelled)
        *m_fileJobCancelled = true;
    const auto cancelled = std::make_shared<std::atomic_bool>(false);
    m_fileJobCancelled = cancelled;
    // The worker gets copies of the preferences and locale, so settings changed midway do not
    // affect the job or get read from another thread.
    const DictationPreferences preferences = m_preferences;
    const QString locale = chosenLocale();
    DictationFileJob job;
    job.name = QFileInfo(path).fileName();
    job.state = DictationFileJob::Working{m_deps.clock.wallNow(), 0};
    setFileJob(job);
    if (!m_deps.speech) {
        job.state = DictationFileJob::Failed{DictationFileTranscriber::Failure{DictationFileTranscriber::Failure::Kind::unavailable,
                                                                                displayName(locale) + QStringLiteral(" can't be transcribed on this computer right now.")}
                                                 .description()};
        setFileJob(job);
        return;
    }
    QPointer<DictationController> self(this);
    // Progress and the length reach the page on the main thread, for this job only.
    const auto publish = [self, cancelled](std::function<void(DictationFileJob&)> change) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, cancelled, change] {
                // Cancellation is looked at again on the main thread, because the job may have
                // been replaced while this call was queued. The working state is also required by
                // the progress change, whose std::get would throw on a finished job.
                if (!self || *cancelled || !self->m_fileJob ||
                    !std::holds_alternative<DictationFileJob::Working>(self->m_fileJob->state))
                    return;
                DictationFileJob changed = *self->m_fileJob;
                change(changed);
                self->setFileJob(changed);
            },
            Qt::QueuedConnection);
    };
    offMainThread(
        [path, preferences, locale, speech = m_deps.speech, cancelled, publish] {
            const std::optional<double> duration = soundFileDuration(path);
            if (duration)
                publish([duration](DictationFileJob& job) { job.duration = duration; });
            // Progress is published in whole percents: the page needs no more, and the main thread is spared.
            auto lastPercent = std::make_shared<int>(-1);
            return DictationFileTranscriber::transcribe(
                path, preferences, locale, *speech, [cancelled] { return bool(*cancelled); },
                [publish, lastPercent](double fraction) {
                    const int percent = int(fraction * 100);
                    if (percent == *lastPercent)
                        return;
                    *lastPercent = percent;
                    publish([fraction](DictationFileJob& job) { std::get<DictationFileJob::Working>(job.state).progress = fraction; });
                });
        },
        [self, cancelled](std::expected<QString, DictationFileTranscriber::Failure> result) {
            // A cancelled job has been replaced or cleared, so its result must not overwrite what
            // the page shows now.
            if (*cancelled || !self->m_fileJob)
                return;
            if (!result && result.error().kind == DictationFileTranscriber::Failure::Kind::cancelled)
                return;
            // Copied from the current job, so the name and the duration published along the way
            // are kept when the state changes.
            DictationFileJob done = *self->m_fileJob;
            if (result)
                done.state = DictationFileJob::Done{*result};
            else
                done.state = DictationFileJob::Failed{result.error().description()};
            self->m_fileJobCancelled.reset();
            self->setFileJob(done);
        });
}

void DictationController::clearFileJob() {
    // The worker holds its own share of the flag, so it still sees the cancellation after the
    // member is dropped on the next line.
    if (m_fileJobCancelled)
        *m_fileJobCancelled = true;
    m_fileJobCancelled.reset();
    setFileJob(std::nullopt);
}

void DictationController::retranscribe(const DictationRecord& record) {
    const std::optional<QString> url = recordingURL(record);
    // One run at a time for each record: a second request is ignored until the first has reported
    // back.
    if (!url || m_retranscribing.contains(record.id) || !m_deps.speech)
        return;
    m_retranscribing.insert(record.id);
    emit retranscribingChanged();
    const DictationPreferences preferences = m_preferences;
    const QString locale = chosenLocale();
    const QUuid id = record.id;
    QPointer<DictationController> self(this);
    // This work watches the closing flag alone, so clearing or replacing the file job does not
    // stop it.
    offMainThread(
        [path = *url, preferences, locale, speech = m_deps.speech, closing = m_closing] {
            return DictationFileTranscriber::transcribe(path, preferences, locale, *speech,
                                                        [closing] { return bool(*closing); });
        },
        [self, id](std::expected<QString, DictationFileTranscriber::Failure> result) {
            // Found by identifier: a record deleted meanwhile stays deleted.
            const auto found = std::find_if(self->m_history.begin(), self->m_history.end(),
                                            [&](const DictationRecord& r) { return r.id == id; });
            if (result) {
                if (found != self->m_history.end()) {
                    // Only the text is replaced; the record keeps its date, application and sound.
                    // A failed run leaves the old text as it was.
                    found->text = *result;
                    self->saveHistory();
                    emit self->historyChanged();
                }
                self->setMessage(std::nullopt);
            } else if (found == self->m_history.end()) {
                // Deleting the record took its sound too: nothing failed that the user still sees.
                self->setMessage(std::nullopt);
            } else {
                self->setMessage(QStringLiteral("That recording couldn't be transcribed again: ") +
                                 result.error().description());
            }
            // Removed whatever the outcome, so that the recording can be tried again.
            self->m_retranscribing.remove(id);
            emit self->retranscribingChanged();
        });
}

// MARK: published state

void DictationController::setPhase(Phase phase) {
    // The three setters below signal only a real change, and only after the member holds the new
    // value, so listeners can read the state back from the controller.
    if (phase == m_phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}

void DictationController::setMessage(std::optional<QString> message) {
    if (message == m_message)
        return;
    m_message = std::move(message);
    emit messageChanged();
}

void DictationController::setPartial(const QString& partial) {
    if (partial == m_partial)
        return;
    m_partial = partial;
    emit partialChanged();
}

} // namespace talvorn
