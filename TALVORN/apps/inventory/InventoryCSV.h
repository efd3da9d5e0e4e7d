#pragma once

#include "TALVORN/apps/inventory/InstalledApplication.h"

#include <QDateTime>
#include <QString>

namespace talvorn {

// The installed-apps CSV file "TALVORN-Installed-Apps.csv": UTF-8, line feeds, a header and one fully
// quoted line per application, every value that a spreadsheet would take for a formula defused.
namespace InventoryCSV {

inline constexpr const char* fileName = "TALVORN-Installed-Apps.csv";

// A value quoted, with an apostrophe before a leading = + - @ tab, carriage return or line feed.
QString field(const QString& value);
QString row(const InstalledApplication& app, const QString& scannedAt);
// The whole file: the header, each application's line, each line ending with a line feed.
QString text(const QList<InstalledApplication>& apps, const QDateTime& scannedAt);

} // namespace InventoryCSV

} // namespace talvorn
