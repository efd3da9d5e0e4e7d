#pragma once

#include "TALVORN/launcher/search/LauncherRecords.h"

#include <QDateTime>
#include <optional>

namespace talvorn {

class TodoCalendar;

// "todo call Anna tomorrow 9am" (or "td …"): a row that adds the rest of the line as a to-do, its
// subtitle the due text, priority marks and tags the parser read, as they would be saved. None for any
// other query. The launcher offers it only while it can add to-dos.
std::optional<LauncherResult> todoAnswer(const QString& query, const QDateTime& now, const TodoCalendar& calendar);

} // namespace talvorn
