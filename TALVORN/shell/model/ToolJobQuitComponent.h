#pragma once

#include "TALVORN/kit/QueuedContinuation.h"
#include "TALVORN/shell/delegate/QuitComponent.h"
#include "TALVORN/shell/delegate/QuitFinding.h"

#include <QCoreApplication>
#include <QPointer>

#include <vector>

namespace talvorn {

// The quit steps of a file tool that runs one job at a time (`isBusy`, `task`, `terminate`,
// `resumeAfterCancelledQuit`, `cleanupIssue`): no job starts any more, the running one is cancelled and
// its clean-up awaited before the end, and output it could not remove becomes `concern`.
template <typename Controller>
QuitComponent toolJobQuitComponent(Controller* tool, QuitFinding::Concern concern)
{
    QuitComponent component;
    component.owner = tool;
    if (!tool)
        return component;
    QPointer<Controller> controller(tool);
    component.hasPendingWork = [controller] { return controller && controller->isBusy(); };
    component.finishForQuit = [controller](const QuitComponent::Done& done) {
        if (controller)
            controller->terminate();
        if (!controller || !controller->task()) {
            done();
            return;
        }
        auto task = *controller->task();
        // The quit routine is told on the main thread, whichever way the job ended.
        thenQueued(whenEnded(task), QCoreApplication::instance(), [done] { done(); });
    };
    component.restoreAfterCancelledQuit = [controller] {
        if (controller)
            controller->resumeAfterCancelledQuit();
    };
    component.findings = [controller, concern] {
        std::vector<QuitFinding> findings;
        if (controller && controller->cleanupIssue())
            findings.push_back({concern, *controller->cleanupIssue()});
        return findings;
    };
    return component;
}

} // namespace talvorn
