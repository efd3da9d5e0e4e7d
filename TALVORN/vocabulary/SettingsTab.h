#pragma once

namespace talvorn {

// The places a caller can ask the settings window for. Only general, shortcuts, background, privacy
// and advanced are tabs of the window; menuBar, windowOptions and switcherOptions are passed around by
// callers that send the user elsewhere for them.
enum class SettingsTab {
    general,
    menuBar,
    shortcuts,
    background,
    privacy,
    advanced,
    windowOptions,
    switcherOptions,
};

} // namespace talvorn
