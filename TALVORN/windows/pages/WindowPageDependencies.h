#pragma once

namespace talvorn {

class Navigation;
class WindowManagementModel;

namespace platform {
class Defaults;
class RunningApplications;
class WindowSystem;
} // namespace platform

// What the window tool's pages and sheets are handed by the shell: window management itself, the
// navigation they answer, and the facilities a few of them read directly. Every reference outlives
// the pages.
struct WindowPageDependencies {
    WindowManagementModel& model;
    Navigation& navigation;
    // Where a page keeps its own view choices (the sheet last shown, the folded sections).
    platform::Defaults& defaults;
    // The session's window system, for the settings that read its capabilities and the batch editor's
    // display list; null where the session has none.
    platform::WindowSystem* windowSystem = nullptr;
    // The running applications, for the exclusion picker and the competing utilities; null where the
    // session cannot list them.
    platform::RunningApplications* runningApplications = nullptr;
};

} // namespace talvorn
