/*
 * Gives the microphone's actions a fixed text id and a fixed order: toggle, talk, mute. The
 * returned span views a constant array of static storage, so callers may keep it.
 */
#include "TALVORN/shell/shortcutspage/MicrophoneAction.h"

#include <array>

namespace talvorn {

namespace {

constexpr std::array actions{MicrophoneAction::toggle, MicrophoneAction::talk, MicrophoneAction::mute};

} // namespace

QString rawValue(MicrophoneAction action) {
    switch (action) {
    case MicrophoneAction::toggle:
        return QStringLiteral("toggle");
    case MicrophoneAction::talk:
        return QStringLiteral("talk");
    case MicrophoneAction::mute:
        return QStringLiteral("mute");
    }
    Q_UNREACHABLE();
    return QString();
}

std::span<const MicrophoneAction> allMicrophoneActions() {
    return actions;
}

} // namespace talvorn
