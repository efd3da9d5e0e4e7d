#pragma once

#include "TALVORN/launcher/search/LauncherRecords.h"

#include <QList>
#include <utility>

namespace talvorn {

// What the launcher suggests for a typed timer line ("timer 10", "stop", "focus"), each a title and
// the command it runs; `running` says whether a timer runs now.
QList<std::pair<QString, TimerCommand>> timerSuggestions(const QString& query, bool running);

// The launcher's rows for those suggestions, best first. The launcher offers them only while it can
// drive the timer.
QList<LauncherResult> timerAnswers(const QString& query, bool running);

} // namespace talvorn
