#pragma once

#include "platform/systemactions/SystemActions.h"

#include <QHash>
#include <QList>

namespace talvorn::platform {

// Records every run and answers with the outcome a test set; the dark-mode and hidden-files runs flip
// settings of its own, as the desktop's would.
class FakeSystemActions final : public SystemActions {
public:
    QList<SystemAction> runs;
    QHash<SystemAction, QString> unavailable;
    QHash<SystemAction, QString> failures;
    bool dark = false;
    bool showsHidden = false;

    std::optional<QString> unavailableReason(SystemAction action) const override {
        if (unavailable.contains(action))
            return unavailable.value(action);
        return std::nullopt;
    }

    void run(SystemAction action, Done done) override {
        runs.append(action);
        if (failures.contains(action)) {
            done(std::unexpected(PlatformError{failures.value(action)}));
            return;
        }
        if (action == SystemAction::darkMode)
            dark = !dark;
        if (action == SystemAction::hiddenFiles)
            showsHidden = !showsHidden;
        done({});
    }
};

} // namespace talvorn::platform
