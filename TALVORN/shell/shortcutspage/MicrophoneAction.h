#pragma once

#include <QString>
#include <span>

namespace talvorn {

// The microphone's global shortcut actions, in their fixed order. The raw value is what the
// microphone's settings record and its registry use as the action's key.
enum class MicrophoneAction {
    toggle, // toggles input mute
    talk,   // unmutes while held
    mute,   // mutes while held
};

QString rawValue(MicrophoneAction action);
std::span<const MicrophoneAction> allMicrophoneActions();

} // namespace talvorn
