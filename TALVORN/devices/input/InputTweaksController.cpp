#include "TALVORN/devices/input/InputTweaksController.h"

#include "TALVORN/devices/input/QuitHintPanel.h"
#include "platform/defaults/Defaults.h"

#include <QMetaObject>
#include <QVariant>

namespace talvorn {

using platform::GuardAnswer;
using platform::GuardedKeyEvent;

InputTweaksController::InputTweaksController(Dependencies dependencies) : m_deps(std::move(dependencies)) {
    // An undecodable record is left where it is; the defaults apply until the next change.
    if (const auto stored = m_deps.defaults.value(InputTweaksPreferences::defaultsKey))
        if (auto decoded = InputTweaksPreferences::fromJson(stored->toByteArray()))
            m_preferences = std::move(*decoded);
    apply();
}

InputTweaksController::~InputTweaksController() {
    m_guarding.reset();
}

void InputTweaksController::update(const InputTweaksPreferences& preferences) {
    if (preferences == m_preferences)
        return;
    m_preferences = preferences;
    emit preferencesChanged();
    static_cast<void>(m_deps.defaults.setValue(InputTweaksPreferences::defaultsKey, m_preferences.toJson()));
    apply();
}

void InputTweaksController::apply() {
    const platform::KeyGuard::Keys wanted{m_preferences.quitGuard, m_preferences.closeGuard};
    if (!wanted.quit && !wanted.close) {
        m_guarding.reset();
        setState(State::off, std::nullopt);
        return;
    }
    if (!m_guarding || m_guardedKeys.quit != wanted.quit || m_guardedKeys.close != wanted.close) {
        m_guarding.reset();
        if (!m_deps.guard) {
            setState(State::needsAccess,
                     QStringLiteral("This desktop session does not let TALVORN hold Ctrl+Q and Ctrl+W back from other applications."));
            return;
        }
        auto started = m_deps.guard->guard(wanted, [this](const GuardedKeyEvent& event) { return decide(event); });
        if (!started) {
            // Nothing is kept of a guard that does not run, so the state never claims it works.
            setState(State::needsAccess, started.error().message);
            return;
        }
        m_guarding = std::move(*started);
        m_guardedKeys = wanted;
    }
    frontmostChanged();
    setState(State::working, std::nullopt);
}

void InputTweaksController::frontmostChanged() {
    if (!m_guarding)
        return;
    const std::optional<QString> front = m_deps.frontApplication ? m_deps.frontApplication() : std::nullopt;
    m_guarding->setSuspended(front && m_preferences.guardExceptions.contains(*front));
}

GuardAnswer InputTweaksController::decide(const GuardedKeyEvent& event) {
    QuitGuard::Decision decision;
    {
        std::lock_guard lock(m_guardMutex);
        QuitGuard& guard = event.key == GuardedKeyEvent::Key::quit ? m_quit : m_close;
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
    return decision == QuitGuard::Decision::allow ? GuardAnswer::pass : GuardAnswer::swallow;
}

void InputTweaksController::showHint(GuardedKeyEvent::Key key) {
    if (key == GuardedKeyEvent::Key::quit) {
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
        if (!m_hint)
            m_hint = std::make_unique<QuitHintPanel>();
        m_hint->show(m_lastHint);
    }
    emit hintShown(m_lastHint);
}

void InputTweaksController::setState(State state, std::optional<QString> problem) {
    if (state == m_state && problem == m_problem)
        return;
    m_state = state;
    m_problem = std::move(problem);
    emit stateChanged();
}

} // namespace talvorn
