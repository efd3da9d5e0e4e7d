#pragma once

#include "TALVORN/devices/input/InputTweaksPreferences.h"
#include "TALVORN/devices/input/QuitGuard.h"
#include "platform/input/KeyGuard.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace talvorn {

namespace platform {
class Defaults;
}

class QuitHintPanel;

// The one main-thread owner of the input tweaks: keeps and stores their settings and brings the
// session in line with them. Of the tweaks, the quit and close guards act here.
class InputTweaksController final : public QObject {
    Q_OBJECT
public:
    // off: nothing runs; needsAccess: a switched-on tweak can't run here (problem() says why);
    // working: the guards hold their keys.
    enum class State { off, needsAccess, working };

    struct Dependencies {
        platform::Defaults& defaults;
        platform::KeyGuard* guard = nullptr;
        // The desktop id of the application in front, if any.
        std::function<std::optional<QString>()> frontApplication;
        // An application's name from its desktop entry.
        std::function<std::optional<QString>(const QString& desktopId)> applicationName;
        // Whether the hint is put on screen (tests of the logic leave it off).
        bool showHintPanel = true;
    };

    explicit InputTweaksController(Dependencies dependencies);
    ~InputTweaksController() override;

    const InputTweaksPreferences& preferences() const { return m_preferences; }
    State state() const { return m_state; }
    const std::optional<QString>& problem() const { return m_problem; }
    // The newest hint's text, empty before the first.
    const QString& lastHint() const { return m_lastHint; }
    QuitHintPanel* hintPanel() const { return m_hint.get(); }

    // Stores and applies a changed record; an equal one does nothing.
    void update(const InputTweaksPreferences& preferences);
    void apply();
    // Another application came forward: in an excepted one the guards let every press through.
    void frontmostChanged();
    void showHint(platform::GuardedKeyEvent::Key key);

signals:
    void preferencesChanged();
    void stateChanged();
    void hintShown(const QString& text);

private:
    // On the guard's thread with the keyboard frozen: decides from memory, posts the hint, never waits.
    platform::GuardAnswer decide(const platform::GuardedKeyEvent& event);
    void setState(State state, std::optional<QString> problem);

    Dependencies m_deps;
    InputTweaksPreferences m_preferences;
    State m_state = State::off;
    std::optional<QString> m_problem;
    QString m_lastHint;
    std::unique_ptr<QuitHintPanel> m_hint;

    std::mutex m_guardMutex;
    QuitGuard m_quit;
    QuitGuard m_close;
    platform::KeyGuard::Keys m_guardedKeys;
    // Last member: destroyed first, so that no answer is asked of a half-destroyed controller.
    std::unique_ptr<platform::KeyGuard::Guarding> m_guarding;
};

} // namespace talvorn
