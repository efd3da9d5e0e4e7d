#pragma once

#include "TALVORN/maintenance/diskimage/DiskImageInstaller.h"

namespace talvorn {

namespace platform {
class ProcessHandles;
class WindowSystem;
} // namespace platform

// The desktop's side of installing from a disk image: the questions as alerts, and running copies
// found in /proc, asked to quit by closing their windows (the application's own "unsaved changes"
// question still comes), or with SIGTERM when they show none. Main thread.
namespace DiskImageDesktop {

// Finds the running copies of a destination; TALVORN's own process is never one. Either facility may
// be null: without process handles no copy can be pinned, so none is found; without the window system
// every copy is asked with SIGTERM.
std::function<QList<std::shared_ptr<DiskImageInstaller::RunningCopy>>(const QString& destination)>
runningCopies(platform::ProcessHandles* processes, platform::WindowSystem* windows);

// Asks in an alert of its own that comes to the front; the answer arrives when it is closed.
void confirm(const DiskImageInstall::Question& question, std::function<void(bool)> answer);

} // namespace DiskImageDesktop

} // namespace talvorn
