#pragma once

#include <QString>
#include <optional>

namespace talvorn {

// How a task reported it went.
enum class AwakeTaskOutcome { completed, failed, cancelled };

// "completed", "failed", "cancelled".
QString awakeTaskOutcomeText(AwakeTaskOutcome outcome);
// "Completed", "Failed", "Cancelled".
QString awakeTaskOutcomeDisplay(AwakeTaskOutcome outcome);
// One of the three texts exactly; anything else gives none.
std::optional<AwakeTaskOutcome> awakeTaskOutcomeFromText(const QString& text);

} // namespace talvorn
