#pragma once

namespace talvorn {

// The places a component can take in quitting, one for each tool that may have work to stop, finish
// or restore. Each quit phase walks them in an order of its own (QuitCoordinator).
enum class QuitSlot {
    archive,        // statistics archive
    batteryHistory, // battery history recorder
    rename,
    ocr,
    taskMonitor,
    audioDevices, // with its microphone mute
    profiles,
    pdf,
    videos, // with its playback
    screenshots,
    clipboard,
    camera,
    capture,
    appVolume,
    videoQuick,
    screenRecording,
    uninstaller,
    fileRules,
    dimming,
    images,
    archives,
    shelf,
    notes,     // edits typed in the last moments before quitting
    keepAwake, // its sessions, which end without a message
    peerChanges, // what the tools changed in the sound server, the displays and the keymap
};

inline constexpr int quitSlotCount = 25;

} // namespace talvorn
