#pragma once

#include "TALVORN/launcher/search/LauncherPreferences.h"
#include "TALVORN/launcher/search/LauncherRecords.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace talvorn {

// The template with every "{query}" replaced by the text, percent-encoded so that "&", "+", "=",
// "?" and "#" in it never change the address; nothing when the result is no valid URL.
std::optional<QUrl> expandLauncherTemplate(const QString& urlTemplate, const QString& text);

// "g cats" with a quicklink keyed "g" (ignoring case): the row "Google: cats" that opens its address.
// Nothing without a space, a matching quicklink or a valid address.
std::optional<LauncherResult> quicklinkRow(const QString& trimmedQuery, const QList<LauncherQuicklink>& quicklinks);

// The row "Search the web for “…”" for the search template; nothing when the address is not valid.
std::optional<LauncherResult> webSearchRow(const QString& trimmedQuery, const QString& searchTemplate);

} // namespace talvorn
