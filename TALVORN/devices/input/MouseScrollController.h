#pragma once

#include "TALVORN/devices/input/MouseScrollPreferences.h"

#include <QObject>
#include <QString>
#include <optional>

namespace talvorn {

namespace platform {
class Defaults;
class PointerDevices;
} // namespace platform

// Mouse scrolling: keeps and stores its settings and turns the wheel of every mouse (never a
// touchpad) around through the input driver's natural scrolling, which reverses both of a wheel's
// directions together. Gliding, sideways scrolling while a key is held and one direction alone would
// need the mice read directly, which the session's input driver does not allow us: asked for, they are
// reported, and the rest still acts.
//
// Main thread.
class MouseScrollController final : public QObject {
    Q_OBJECT
public:
    // off: the wheels are as the session set them; needsAccess: something switched on can't be done
    // here (problem() says what); working: the mice's wheels are turned around.
    enum class State { off, needsAccess, working };

    struct Dependencies {
        platform::Defaults& defaults;
        // Null: no wheel can be turned around.
        platform::PointerDevices* pointerDevices = nullptr;
    };

    // A dictionary: device name → that mouse's natural-scrolling flags before we changed them.
    static inline const QString originalKey = QStringLiteral("talvorn.mouse.natural.original");

    explicit MouseScrollController(Dependencies dependencies);
    ~MouseScrollController() override;

    const MouseScrollPreferences& preferences() const { return m_preferences; }
    State state() const { return m_state; }
    const std::optional<QString>& problem() const { return m_problem; }
    // Whether the first touchpad scrolls naturally (the content follows the fingers); none when no
    // touchpad can be read.
    std::optional<bool> touchpadNatural() const;

    // Stores and applies a changed record; an equal one does nothing.
    void update(const MouseScrollPreferences& preferences);
    void setEnabled(bool enabled);
    void apply();
    // The mice's wheels as they were before: the setting outlives this process otherwise.
    void restoreAtQuit();

signals:
    void preferencesChanged();
    void stateChanged();

private:
    // How many mice now scroll reversed; nothing when they can't be read.
    std::optional<int> reverseWheels();
    void restoreWheels();
    void setState(State state, std::optional<QString> problem);

    Dependencies m_deps;
    MouseScrollPreferences m_preferences;
    State m_state = State::off;
    std::optional<QString> m_problem;
};

} // namespace talvorn
