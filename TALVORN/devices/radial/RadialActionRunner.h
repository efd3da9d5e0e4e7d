#pragma once

#include "TALVORN/devices/radial/RadialAction.h"
#include "TALVORN/devices/radial/RadialCommand.h"
#include "TALVORN/shortcuts/KeyboardShortcut.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

namespace talvorn {

namespace platform {
class KeySender;
} // namespace platform

// What the steps of a slice reach on this desktop. Each is optional: a step whose facility is missing
// does nothing, and the run goes on.
struct RadialActionSteps {
    // Starts the installed application of a desktop entry (its path or file name) and calls `done`
    // once it has started or failed to.
    std::function<void(const QString& desktopEntry, std::function<void()> done)> openApp;
    // Opens a file, folder or web address with the desktop's default application.
    std::function<void(const QUrl& url)> open;
    // Synthetic keys reach other applications in this session.
    std::function<bool()> canPostKeys;
    // Presses the combination once in the window in front.
    std::function<void(const KeyboardShortcut& shortcut)> pressKeys;
    // Types the text into the window in front through the clipboard and calls `done` once the
    // user's clipboard is back.
    std::function<void(const QString& text, std::function<void()> done)> typeText;
    // Starts the command under the user's login shell; never waited for.
    std::function<void(const QString& command)> runShell;
    // Carries out a built-in command.
    std::function<void(RadialCommand command)> perform;
};

// Runs a slice's steps one after another on the main thread, in the application that was in front
// when the ring opened: a short pause first so the ring is gone and the focus is back, then each step
// and a pause after it. Runs never block the main thread and are never cancelled once started.
class RadialActionRunner final {
public:
    struct Timing {
        std::chrono::milliseconds firstPause{80};
        std::chrono::milliseconds stepPause{60};
    };

    static inline const QString accessMessage = QStringLiteral(
        "Pressing keys and typing need synthetic keys, which this desktop session doesn't accept, so those "
        "steps were skipped.");

    // The address an "Open Web Address" step opens: the text as it stands when it names a scheme
    // ("://") or is a mail address ("mailto:"), else with "https://" put before it; nothing when the
    // result is no valid address.
    static std::optional<QUrl> webAddress(const QString& text);
    // How long a "Wait" step waits: 0 to 10 s in whole milliseconds.
    static std::chrono::milliseconds delayFor(double seconds);
    // Steps this desktop keeps in a stored ring but never runs (the other platform's automation).
    static bool isUnavailable(RadialAction::Kind kind);
    // The X key symbol of the media key a built-in command presses (play or pause, next, previous,
    // volume up and down, mute); nothing for every other command.
    static std::optional<quint32> mediaKeySymbol(RadialCommand command);

    // Starts a run of `actions` and returns at once. `message` is called with a sentence when some
    // steps cannot run in this session.
    static void run(QList<RadialAction> actions, RadialActionSteps steps, Timing timing,
                    const std::function<void(const QString&)>& message);
};

// One press and release of the media key `keysym` in this session, for the desktop's own handler of
// those keys (its volume, the player in front). False, and nothing sent, when synthetic keys don't
// reach other applications or the keyboard map has no key for it.
bool postMediaKey(platform::KeySender& keys, quint32 keysym);

} // namespace talvorn
