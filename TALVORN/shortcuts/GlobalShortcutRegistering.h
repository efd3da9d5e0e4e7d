#pragma once

#include "TALVORN/shortcuts/GlobalHotKeyRegistrationState.h"
#include "TALVORN/shortcuts/KeyboardShortcut.h"

#include <QMap>
#include <QString>
#include <functional>

namespace talvorn {

// How an owner holds its registry of system-wide hot keys, so a test or another implementation can
// stand in. Main thread only; the callbacks run on the main thread with the owner's action identifier
// and must return quickly (an owner whose work waits starts it separately).
class GlobalShortcutRegistering {
public:
    using ShortcutCallback = std::function<void(const QString& action)>;

    virtual ~GlobalShortcutRegistering() = default;

    virtual ShortcutCallback onShortcut() const = 0;
    // Keys are held only while a press callback is installed: a key whose press would do nothing
    // must stay free for other programs.
    virtual void setOnShortcut(ShortcutCallback callback) = 0;
    // Setting a release callback also switches on tracking of held keys, so every press the owner was
    // told of is matched by exactly one release, also when the key is given up while held.
    virtual ShortcutCallback onShortcutReleased() const = 0;
    virtual void setOnShortcutReleased(ShortcutCallback callback) = 0;

    // Makes the owner's whole map the registry's and answers, per action, active or conflict (inactive
    // for every action while no press callback is installed). Keys whose grab does not change stay
    // held. Never fails as a whole.
    virtual QMap<QString, GlobalHotKeyRegistrationState>
    applyAssignments(const QMap<QString, KeyboardShortcut>& assignments) = 0;
    // Gives up every hot key, then reports the releases of held ones; the callbacks stay.
    virtual void unregisterAll() = 0;
};

} // namespace talvorn
