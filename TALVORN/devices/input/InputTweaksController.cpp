/*
 * Turns one settings record into what the session does. The constructor loads the record and
 * `update` stores a changed one; both end in `apply`, which brings each tweak in line and folds
 * the guards' and side buttons' failures into one state. Guards and side buttons last as long as
 * the handle kept for them, while Caps Lock and acceleration would outlive the program, so they
 * are noted in the journal and put back at the quit. Key presses arrive in `decide` on the guard's
 * thread, which shares only the two `QuitGuard` objects, under `m_guardMutex`; the rest belongs to
 * the main thread.
 */
#include "TALVORN/devices/input/InputTweaksController.h"

#include "TALVORN/devices/input/DockWatch.h"

#include "TALVORN/devices/input/HyperKeyChange.h"
#include "TALVORN/devices/input/MouseAcceleration.h"
#include "TALVORN/devices/input/PointerSettingChange.h"
#include "TALVORN/devices/input/QuitHintPanel.h"
#include "TALVORN/devices/input/TrackpadFingers.h"
#include "platform/defaults/Defaults.h"
#include "platform/input/HyperKey.h"
#include "platform/input/KeySender.h"
#include "TALVORN/vocabulary/peerchanges/PeerChangeJournal.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QVariant>

namespace talvorn {

using platform::GuardAnswer;
using platform::GuardedKeyEvent;

// `m_dock` is built from `m_deps` because `dependencies` has been moved from by then; this relies
// on `m_deps` being declared before `m_dock`.
InputTweaksController::InputTweaksController(Dependencies dependencies)
    : m_deps(std::move(dependencies))
    , m_dock(std::make_unique<DockWatch>(DockWatch::Dependencies{m_deps.dockIcons, m_deps.windowSystem,
                                                                 m_deps.globalInput, m_deps.windowPreviews,
                                                                 m_deps.showHintPanel})) {
    // An undecodable record is left where it is; the defaults apply until the next change.
    if (const auto stored = m_deps.defaults.value(InputTweaksPreferences::defaultsKey))
        if (auto decoded = InputTweaksPreferences::fromJson(stored->toByteArray()))
            m_preferences = std::move(*decoded);
    if (!m_deps.peerChanges)
        m_ownJournal = std::make_unique<PeerChangeJournal>(&m_deps.defaults);
    // A `QPointer`, so a journal handed in from outside reads as null once it is destroyed; later
    // uses check for that.
    m_journal = m_deps.peerChanges ? m_deps.peerChanges : m_ownJournal.get();
    // Added before the first apply: what an older build noted of the devices is in the journal by then.
    if (m_deps.pointerDevices)
        m_journal->addAdapter(std::make_shared<PointerSettingChange>(PointerSettingChange::Setting::acceleration,
                                                                     *m_deps.pointerDevices));
    if (m_deps.hyperKey) {
        // Added before the first apply: what an older build noted of Caps Lock is in the journal by then.
        m_hyperChange = std::make_shared<HyperKeyChange>(*m_deps.hyperKey, *m_journal);
        m_journal->addAdapter(m_hyperChange);
        // A reapply run by the journal doesn't pass through `applyHyperKey`, so its outcome is
        // picked up here. Other kinds of change and other passes leave the hyper problem alone.
        connect(m_journal, &PeerChangeJournal::passFinished, this,
                [this](PeerChangeReport::Pass pass, const QList<PeerChangeReport>& reports) {
                    for (const PeerChangeReport& report : reports) {
                        if (report.change.kind == HyperKeyChange::kindName && report.reapplied &&
                            pass == PeerChangeReport::Pass::peerReturn)
                            setHyperProblem(report.result.sentence.isEmpty() ? std::nullopt
                                                                             : std::optional(report.result.sentence));
                    }
                });
        // A desktop that loads its keyboard map again (a layout switch, setxkbmap) brings Caps Lock back.
        m_deps.hyperKey->onKeymapChanged([self = QPointer(this)] {
            // The key object holds this callback outside any Qt connection, so the pointer tells
            // whether the controller still exists.
            if (self)
                self->keymapChanged();
        });
    }
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &InputTweaksController::restoreAtQuit);
    // What an earlier run left in force and the record no longer wants goes back here too.
    apply();
}

InputTweaksController::~InputTweaksController() {
    // Ends the guard before anything else is taken down. Caps Lock and acceleration are not put
    // back here: that is `restoreAtQuit`, run on `aboutToQuit`.
    m_guarding.reset();
    if (m_deps.hyperKey)
        m_deps.hyperKey->onKeymapChanged({});
}

void InputTweaksController::update(const InputTweaksPreferences& preferences) {
    // An equal record is neither stored nor applied, so trying a failed tweak again with the same
    // settings takes a direct call to `apply`.
    if (preferences == m_preferences)
        return;
    m_preferences = preferences;
    // Listeners already read the new record from `preferences()`, but `state()` and `problem()`
    // still describe the former one until `apply` has run.
    emit preferencesChanged();
    static_cast<void>(m_deps.defaults.setValue(InputTweaksPreferences::defaultsKey, m_preferences.toJson()));
    apply();
}

void InputTweaksController::apply() {
    // Only applying sets or clears the problem: switching the hyper key off leaves the last one.
    if (m_preferences.hyperKey)
        applyHyperKey();
    else
        restoreHyperKey();
    applyPointer();
    // The dock watch's apply calls take no arguments, so each field has to be set before its call.
    m_dock->clickAction = m_preferences.dockClick;
    m_dock->applyClickAction();
    m_dock->previews = m_preferences.dockPreviews;
    m_dock->applyPreviews();
    if (m_deps.quitOnClose)
        m_deps.quitOnClose(m_preferences.quitOnClose);
    // Both steps run even when the first fails, and the guards' sentence wins. With no guard and
    // no key sender but both tweaks on, `problem()` speaks of Ctrl+Q and Ctrl+W; the side buttons'
    // sentence shows only once the guards succeed.
    std::optional<QString> problem = applyGuards();
    if (const std::optional<QString> buttons = applySideButtons(); buttons && !problem)
        problem = buttons;
    // A problem outranks whatever does run: held side buttons with a failed guard still give
    // `needsAccess`. The hyper key counts here by its setting alone, as its failure is told apart
    // through `hyperProblem()`.
    if (problem)
        setState(State::needsAccess, problem);
    else if (m_guarding || m_sideButtons || m_preferences.hyperKey || m_preferences.middleClick)
        setState(State::working, std::nullopt);
    else
        setState(State::off, std::nullopt);
}

std::optional<QString> InputTweaksController::dockProblem() const {
    return m_dock->problem();
}

std::optional<QString> InputTweaksController::applyGuards() {
    const platform::KeyGuard::Keys wanted{m_preferences.quitGuard, m_preferences.closeGuard};
    if (!wanted.quit && !wanted.close) {
        m_guarding.reset();
        return std::nullopt;
    }
    // A running guard is kept while the wanted keys are the same. Going from quit alone to quit
    // and close lets the old guard go before the new one is asked for; if that fails, `m_guarding`
    // stays empty and the next `apply` tries again.
    if (!m_guarding || m_guardedKeys.quit != wanted.quit || m_guardedKeys.close != wanted.close) {
        m_guarding.reset();
        if (!m_deps.guard)
            return QStringLiteral("This desktop session does not let TALVORN hold Ctrl+Q and Ctrl+W back from other applications.");
        auto started = m_deps.guard->guard(wanted, [this](const GuardedKeyEvent& event) { return decide(event); });
        // Nothing is kept of a guard that does not run, so the state never claims it works.
        if (!started)
            return started.error().message;
        m_guarding = std::move(*started);
        m_guardedKeys = wanted;
    }
    // Needed for a kept guard too: the exceptions may have changed while the keys did not, and a
    // new guard has to learn which application is in front already.
    frontmostChanged();
    return std::nullopt;
}

std::optional<QString> InputTweaksController::applySideButtons() {
    if (!m_preferences.sideButtons) {
        m_sideButtons.reset();
        return std::nullopt;
    }
    if (m_sideButtons)
        return std::nullopt;
    // Checked before the buttons are held, so they aren't taken when no key could be sent in their
    // place.
    if (!m_deps.sideButtons || !m_deps.keySender || !m_deps.keySender->canPostKeys())
        return QStringLiteral("This desktop session does not let TALVORN turn the mouse's side buttons into back and forward.");
    auto held = m_deps.sideButtons->hold([this](platform::SideButtons::Button button) { sideButtonPressed(button); });
    if (!held)
        return held.error().message;
    m_sideButtons = std::move(*held);
    return std::nullopt;
}

void InputTweaksController::sideButtonPressed(platform::SideButtons::Button button) {
    // Alt+Left and Alt+Right: back and forward in browsers, file managers and most other applications.
    const quint32 arrow = button == platform::SideButtons::Button::back ? 0xff51 : 0xff53;
    // Looked up at each press rather than kept here. Without a sender or a key for the arrow, the
    // press sends nothing.
    if (const auto key = m_deps.keySender ? m_deps.keySender->keyCodeForSymbol(arrow) : std::nullopt)
        m_deps.keySender->postKeyPress(*key, platform::KeyModifier::alt, platform::InjectionMark::none);
}

void InputTweaksController::frontmostChanged() {
    if (!m_guarding)
        return;
    const std::optional<QString> front = m_deps.frontApplication ? m_deps.frontApplication() : std::nullopt;
    // With no known application in front the guard stays active; an exception has to equal the
    // desktop id exactly.
    m_guarding->setSuspended(front && m_preferences.guardExceptions.contains(*front));
}

GuardAnswer InputTweaksController::decide(const GuardedKeyEvent& event) {
    QuitGuard::Decision decision;
    {
        // Covers only the guard's own bookkeeping and is released before the hint is posted. Quit
        // and close have separate guards, so a Ctrl+Q never counts as the first press of a Ctrl+W.
        std::lock_guard lock(m_guardMutex);
        QuitGuard& guard = event.key == GuardedKeyEvent::Key::quit ? m_quit : m_close;
        // A release passes even when its press was swallowed, but the guard is told of it first.
        if (!event.pressed) {
            guard.release();
            return GuardAnswer::pass;
        }
        decision = guard.press(event.repeat, event.time);
    }
    if (decision == QuitGuard::Decision::showHint) {
        // Only posted: the name lookup and the window wait for the main thread, after the key is answered.
        QMetaObject::invokeMethod(this, [this, key = event.key] { showHint(key); }, Qt::QueuedConnection);
    }
    // Every decision but `allow` swallows the key, so the press that brings up the hint doesn't
    // reach the application.
    return decision == QuitGuard::Decision::allow ? GuardAnswer::pass : GuardAnswer::swallow;
}

void InputTweaksController::showHint(GuardedKeyEvent::Key key) {
    if (key == GuardedKeyEvent::Key::quit) {
        // Stays when the front application is unknown or its name is missing or empty. A name of
        // "Files" gives "Press Ctrl+Q again to quit Files", otherwise the hint ends in "quit the
        // app".
        QString name = QStringLiteral("the app");
        if (const auto front = m_deps.frontApplication ? m_deps.frontApplication() : std::nullopt)
            if (const auto named = m_deps.applicationName ? m_deps.applicationName(*front) : std::nullopt;
                named && !named->isEmpty())
                name = *named;
        m_lastHint = QStringLiteral("Press Ctrl+Q again to quit ") + name;
    } else {
        m_lastHint = QStringLiteral("Press Ctrl+W again to close");
    }
    if (m_deps.showHintPanel) {
        // Made at the first hint and then reused. With the panel switched off, `lastHint()` and
        // `hintShown` still carry the text.
        if (!m_hint)
            m_hint = std::make_unique<QuitHintPanel>();
        m_hint->show(m_lastHint);
    }
    emit hintShown(m_lastHint);
}

void InputTweaksController::applyHyperKey() {
    if (!m_hyperChange) {
        setHyperProblem(QStringLiteral("This desktop session has no X keyboard map, so Caps Lock stays as it is."));
        return;
    }
    const PeerChangeResult applied = m_hyperChange->applyNow();
    setHyperProblem(applied.sentence.isEmpty() ? std::nullopt : std::optional(applied.sentence));
}

void InputTweaksController::restoreHyperKey() {
    if (!m_hyperChange || !m_journal)
        return;
    // The journal's entry, not the setting, tells whether there is something to put back, so a
    // change left by an earlier run is found too.
    const std::optional<PeerChange> noted = m_journal->entry(HyperKeyChange::kindName, HyperKeyChange::capsName);
    if (!noted)
        return;
    // Kept for the next try when the map can't be read or the server refuses.
    if (m_hyperChange->undoNow(*noted).outcome == PeerChangeResult::Outcome::done)
        m_journal->forget(HyperKeyChange::kindName, HyperKeyChange::capsName);
}

// The keymap's return: the journal writes our change again (noting the fresh map's key first); with
// nothing noted (the last try failed) it is a first try.
void InputTweaksController::keymapChanged() {
    if (!m_preferences.hyperKey || !m_journal)
        return;
    // The result of `peerReturned` comes back through `passFinished`; `applyHyperKey` sets the
    // problem itself.
    if (m_journal->entry(HyperKeyChange::kindName, HyperKeyChange::capsName))
        m_journal->peerReturned(PeerChange::keymap);
    else
        applyHyperKey();
}

void InputTweaksController::setHyperProblem(std::optional<QString> problem) {
    // Shares `stateChanged` with `setState`, so a single `apply` can emit it twice, the first time
    // with the former `state()`.
    if (problem == m_hyperProblem)
        return;
    m_hyperProblem = std::move(problem);
    emit stateChanged();
}

void InputTweaksController::applyPointer() {
    if (!m_deps.pointerDevices || !m_journal)
        return;
    if (m_preferences.linearMouse)
        MouseAcceleration::apply(*m_deps.pointerDevices, *m_journal);
    else
        MouseAcceleration::restoreOriginal(*m_deps.pointerDevices, *m_journal);
    // Made even while the middle click is off, so `stop()` has to bear a call with no `start()`
    // before it.
    if (!m_fingers)
        m_fingers = std::make_unique<TrackpadFingers>(*m_deps.pointerDevices);
    if (m_preferences.middleClick)
        m_fingers->start();
    else
        m_fingers->stop();
}

// The stored record is left untouched, so the next run's first `apply` makes the same changes
// again.
void InputTweaksController::restoreAtQuit() {
    restoreHyperKey();
    if (m_deps.pointerDevices && m_journal)
        MouseAcceleration::restoreOriginal(*m_deps.pointerDevices, *m_journal);
    if (m_fingers)
        m_fingers->stop();
}

void InputTweaksController::setState(State state, std::optional<QString> problem) {
    // The sentence is compared as well: a new reason within `needsAccess` is still announced.
    if (state == m_state && problem == m_problem)
        return;
    m_state = state;
    m_problem = std::move(problem);
    emit stateChanged();
}

} // namespace talvorn
