#pragma once

#include "TALVORN/launcher/search/LauncherPreferences.h"
#include "TALVORN/launcher/search/LauncherRates.h"
#include "TALVORN/launcher/search/LauncherRecords.h"

#include <QList>
#include <QString>
#include <functional>
#include <span>

namespace talvorn {

// What an instant answer may look at: the typed text (trimmed) and the launcher's settings.
struct LauncherAnswerContext {
    const QString& trimmed;
    const LauncherPreferences& preferences;
    // The day's exchange rates (none: no currency answer) and how to ask for fresher ones.
    const LauncherRates* rates;
    std::function<void()> refreshRates;
    // Which of the desk tools the launcher can hand a line to right now: a note, a to-do, the timer
    // (and whether a timer runs, which turns "timer" into a stop).
    bool addsNotes;
    bool addsTodos;
    bool drivesTimer;
    bool timerRunning;
};

// One source of instant answers: the rows it answers the query with, in its own order (usually none
// or one). Pure and cheap: it runs on the main thread at every keystroke.
struct LauncherAnswerProvider {
    const char* name;
    QList<LauncherResult> (*answer)(const LauncherAnswerContext& context);
};

// The answer sources in the order their rows are listed above the catalogue; a new kind of answer is
// one more row of this table.
std::span<const LauncherAnswerProvider> launcherAnswerProviders();
// Every provider's rows for the query, in table order.
QList<LauncherResult> launcherInstantAnswers(const LauncherAnswerContext& context);

} // namespace talvorn
