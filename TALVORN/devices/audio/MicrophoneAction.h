#pragma once

#include <QString>
#include <optional>
#include <span>

namespace talvorn {

// The three things the microphone shortcuts do, in their fixed order: flip the mute, hold it open to
// talk, hold it muted.
enum class MicrophoneAction {
    toggle, // toggles input mute
    talk,   // unmutes while held
    mute,   // mutes while held
};

// "toggle", "talk", "mute": the action's id in the saved shortcuts and the hot-key registry.
QString microphoneActionID(MicrophoneAction action);
std::optional<MicrophoneAction> microphoneActionFromID(const QString& id);

// The action's raw value (its id), as the shortcuts page names it, and every action in its fixed order.
QString rawValue(MicrophoneAction action);
std::span<const MicrophoneAction> allMicrophoneActions();

} // namespace talvorn
