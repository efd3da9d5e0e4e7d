/*
 * Builds the CSV export of a scan: text() formats the scan time once, row() puts one application's
 * values in the header's column order, and field() escapes each of them.
 */
#include "TALVORN/apps/inventory/InventoryCSV.h"

#include "TALVORN/kit/Iso8601UTCStyle.h"

namespace talvorn::InventoryCSV {

QString field(const QString& value) {
    QString text = value;
    static const QString leading = QStringLiteral("=+-@\t\r\n");
    // A value such as =1+2 becomes "'=1+2" with its quotes, so a spreadsheet shows it as text. An
    // empty value has no front() and ends up as "".
    if (!text.isEmpty() && leading.contains(text.front()))
        text.prepend(QLatin1Char('\''));
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString row(const InstalledApplication& app, const QString& scannedAt) {
    return QStringList{field(app.name),       field(app.version), field(app.build), field(app.bundleID),
                       field(app.sourceHint), field(app.url.path()), field(scannedAt)}
        .join(QLatin1Char(','));
}

QString text(const QList<InstalledApplication>& apps, const QDateTime& scannedAt) {
    const QString time = iso8601UTCStyle(scannedAt);
    QString file = QStringLiteral("Name,Version,Build,Bundle ID,Source Evidence,Path,Scanned At\n");
    for (const InstalledApplication& app : apps)
        file += row(app, time) + QLatin1Char('\n');
    return file;
}

} // namespace talvorn::InventoryCSV
