#pragma once

#include <QString>
#include <optional>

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

} // namespace talvorn
