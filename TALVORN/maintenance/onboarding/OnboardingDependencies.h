#pragma once

#include "TALVORN/maintenance/onboarding/AccessTrust.h"

#include <QString>
#include <chrono>
#include <functional>
#include <optional>

class QObject;

namespace talvorn::platform {
class AccessibilityTrust;
}

namespace talvorn {

class ModuleDirectory;
class OnboardingController;

// One thing the tour switches through the feature's own operations. A feature with no `isOn` is not
// built in this program: its card is left out.
struct OnboardingFeature {
    std::function<bool()> isOn;
    std::function<void(bool on)> set;
    explicit operator bool() const { return isOn && set; }
};

// What the tour reads and switches, handed over by the shell. Everything must outlive the tour window.
struct OnboardingDependencies {
    OnboardingController& onboarding;
    ModuleDirectory& modules;
    // Null: never trusted, the prompt does nothing.
    platform::AccessibilityTrust* trust = nullptr;
    // The window modules' permission, from the trust just read.
    std::function<void(bool trusted)> setWindowPermission = {};
    // The notch island's switch, on while the island is shown on a screen here; turning it on here
    // also draws it on screens without a notch.
    OnboardingFeature notch = {};
    // The notch island's plain preference, as a preset sets it.
    std::function<void(bool on)> setNotchEnabled = {};
    // Whether resting the pointer on the island opens it (the Island page's "Open when I point at it");
    // none, or false: a click opens it, and pointing only leans it out.
    std::function<bool()> notchOpensOnPointing = {};
    // Clipboard history: on while watching, or while its stored switch is on.
    OnboardingFeature clipboardHistory = {};
    // The launcher's global shortcut (Alt+Space when on); `launcherConflict` says another program
    // holds it.
    OnboardingFeature launcher = {};
    std::function<bool()> launcherConflict = {};
    // The keys turning the launcher on here gives it ("Alt+Space", or a free one when another program
    // holds that); empty: "Alt+Space".
    std::function<QString()> launcherKeys = {};
    OnboardingFeature dictation = {};
    // "Right Alt", "fn"...
    std::function<QString()> dictationKeyName = {};
    OnboardingFeature mouse = {};
    OnboardingFeature radial = {};
    // The held key's name when the radial menu opens by holding a key; none for other triggers.
    std::function<std::optional<QString>()> radialHoldKeyName = {};
    OnboardingFeature menuBar = {};
    // Whether windows snap when dragged to a screen edge (the Windows page's switch); none: never.
    std::function<bool()> edgeSnapping = {};
    // Whether a sound server answers (or is still being asked); none: it is taken to answer.
    std::function<bool()> soundServer = {};
    // What switching windows takes here, as the Windows card says it: "Alt+Tab switches windows."
    // while the switcher's keys are free or held by it, why not when another program holds them.
    // None (or empty): the card says nothing of switching.
    std::function<std::optional<QString>()> windowSwitching = {};
    // Whether TALVORN's icon is in a tray on this desktop; none: taken to be.
    std::function<bool()> trayShown = {};
    // Calls `refresh` (with `context` as receiver) whenever any feature above publishes a change.
    std::function<void(QObject* context, std::function<void()> refresh)> observe = {};
    // Brings the main window forward, opening one when none is visible.
    std::function<void()> showMainWindow = {};
    // The window's appearance decides when absent.
    std::function<bool()> reduceMotion = {};
    std::chrono::milliseconds trustPoll = AccessTrust::pollInterval;
};

} // namespace talvorn
