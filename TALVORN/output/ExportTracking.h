#pragma once

#include <QString>
#include <expected>
#include <functional>
#include <optional>

namespace talvorn {

// How an export job's outcome reaches whatever tracks exports as tasks (the task monitor, which the file
// tools do not know): starting one gives the function that reports the end, or none when exports are not
// tracked now, or a sentence when tracking was refused (the export then runs untracked).
enum class ExportEnd { finished, cancelled, failed };
// Reports the end once; a sentence for the tool to show when the outcome could not be recorded.
using ExportFinish = std::function<std::optional<QString>(ExportEnd end)>;
using ExportTracking = std::function<std::expected<ExportFinish, QString>()>;

} // namespace talvorn
