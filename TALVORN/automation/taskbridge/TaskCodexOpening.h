#pragma once

#include "TALVORN/automation/taskbridge/TaskCodexDestination.h"

#include <expected>
#include <functional>

namespace talvorn {

// Delivers a Codex thread link to the Codex application. `done` runs later on the main thread.
class TaskCodexOpening {
public:
    virtual ~TaskCodexOpening() = default;
    virtual void open(const TaskCodexDestination& destination,
                      std::function<void(std::expected<void, TaskNavigationError>)> done) = 0;
};

} // namespace talvorn
