#pragma once

#include "TALVORN/automation/tasks/TrackedTask.h"
#include "TALVORN/output/ExportTracking.h"

namespace talvorn {

class TaskMonitorController;

// The image or PDF tools' exports tracked as tasks of the task monitor, which it holds weakly: each
// export starts a report while exports are tracked, and its end reports the outcome.
ExportTracking taskExportTracking(TaskMonitorController* monitor, TaskExportSource source);

} // namespace talvorn
