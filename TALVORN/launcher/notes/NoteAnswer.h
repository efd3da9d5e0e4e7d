#pragma once

#include "TALVORN/launcher/search/LauncherRecords.h"

#include <QStringList>
#include <optional>

namespace talvorn {

// The launcher's query cut at its first space into at most two pieces, empty pieces dropped; the
// second keeps any further spaces (a leading one too, when two were typed).
QStringList splitKeyword(const QString& query);

// "note buy milk" (or "n …"): a row that saves the rest of the line as a new note. None for any other
// query. The launcher offers it only while it can add notes.
std::optional<LauncherResult> noteAnswer(const QString& query);

} // namespace talvorn
