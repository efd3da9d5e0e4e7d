/*
 * Keeps the microphone actions in one static array, so the span handed out stays valid for the
 * whole run.
 */
#include "TALVORN/devices/audio/MicrophoneAction.h"

#include <array>

namespace talvorn {

namespace {

constexpr std::array actions{MicrophoneAction::toggle, MicrophoneAction::talk, MicrophoneAction::mute};

} // namespace

QString rawValue(MicrophoneAction action) {
    return microphoneActionID(action);
}

std::span<const MicrophoneAction> allMicrophoneActions() {
    return actions;
}

} // namespace talvorn
