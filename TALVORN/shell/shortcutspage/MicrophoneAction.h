#pragma once

#include "TALVORN/devices/audio/MicrophoneAction.h"

#include <QString>
#include <span>

namespace talvorn {

// The microphone's actions as the shortcuts page lists them: the action's raw value (its id) and
// every action in its fixed order.
QString rawValue(MicrophoneAction action);
std::span<const MicrophoneAction> allMicrophoneActions();

} // namespace talvorn
