#pragma once

#include <QPointer>
#include <functional>
#include <vector>

class QObject;

namespace talvorn::platform {

enum class ColorScheme {
    light,
    dark,
};

// The desktop settings that decide how the application's views look and move.
struct AppearanceState {
    ColorScheme colorScheme = ColorScheme::light;
    bool increasedContrast = false;
    bool reduceMotion = false;
    bool reduceTransparency = false;

    friend bool operator==(const AppearanceState&, const AppearanceState&) = default;
};

// The desktop's appearance: colour scheme, contrast, and the motion and transparency preferences.
// Main thread only: current() is read and handlers are called there.
class Appearance {
public:
    using ChangeHandler = std::function<void(const AppearanceState&)>;

    virtual ~Appearance();

    virtual AppearanceState current() const = 0;

    // Calls `handler` with the new state after every change of current(), until `context` is destroyed.
    // A handler may register further handlers; those hear only later changes.
    void onChanged(QObject* context, ChangeHandler handler);

protected:
    // Backends call this after their state changed.
    void notifyChanged();

private:
    struct Listener {
        QPointer<QObject> context;
        ChangeHandler handler;
    };
    std::vector<Listener> m_listeners;
};

} // namespace talvorn::platform
