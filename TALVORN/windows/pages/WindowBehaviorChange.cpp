/*
 * Offers a change to the model and, when it is refused, picks the sentence to show: settings that
 * fail their own check get the first, and a refusal of valid settings is put down to size.
 */
#include "TALVORN/windows/pages/WindowBehaviorChange.h"

#include "TALVORN/windows/core/WindowManagementModel.h"

namespace talvorn {

std::optional<QString> WindowBehaviorChange::apply(WindowManagementModel& model, const WindowManagementPreferences& behavior) {
    if (model.updateWindowBehavior(behavior))
        return std::nullopt;
    if (!behavior.isValid())
        return QStringLiteral("This change is outside the limits of the window settings, so it was not applied.");
    return QStringLiteral("The window settings would be too large to save (over 128 KB), so this change was not "
                          "applied.");
}

} // namespace talvorn
