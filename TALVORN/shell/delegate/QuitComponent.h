#pragma once

#include "TALVORN/shell/delegate/QuitFinding.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

namespace talvorn {

// One tool as the quit coordinator sees it: a row of hooks, each optional, that the tool's owner fills
// when it registers the tool. The coordinator never owns the tool: once `owner` is gone the row is
// skipped in every phase, and a step it was waiting for counts as finished.
struct QuitComponent {
    // Called once the awaited work has ended.
    using Done = std::function<void()>;
    // Called once a history save has ended, with whether everything was saved.
    using Saved = std::function<void(bool saved)>;

    QPointer<QObject> owner;

    // Whether the tool lets the application quit at all (open editors with unsaved edits). A tool that
    // refuses has already shown the user why (brought its window to the front).
    std::function<bool()> allowsQuit;
    // What can stop at once, on every quit request; runs again on a repeated request, so it must be
    // safe to repeat.
    std::function<void()> stopNow;
    // Whether unfinished or unsaved work keeps the application from ending at once.
    std::function<bool()> hasPendingWork;
    // Whether that work needs the application to keep running normally while it ends (held back
    // otherwise).
    std::function<bool()> needsRunningApplication;
    // Lets the work finish or cancels it; the quit routine waits for `done`.
    std::function<void(Done done)> finishForQuit;
    // Saves a recorded history for the last time; the routine waits for the answer.
    std::function<void(Saved saved)> saveHistory;
    // Saves tracked records before the review without ending anything; answers whether they were
    // saved.
    std::function<bool()> saveRecords;
    // What the review must tell the user about this tool.
    std::function<std::vector<QuitFinding>()> findings;
    // Ends the tracked work for good, only once the user agreed to quit; the routine waits for `done`.
    std::function<void(Done done)> endForQuit;
    // Puts the tool back into normal running after a cancelled quit: undoes what `stopNow` and
    // `finishForQuit` stopped.
    std::function<void()> restoreAfterCancelledQuit;
};

} // namespace talvorn
