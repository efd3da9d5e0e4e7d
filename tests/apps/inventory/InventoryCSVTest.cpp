/*
 * Checks how the inventory of installed apps becomes CSV: first the quoting of single fields, then
 * a whole export compared byte for byte with a golden file. The scan time is passed in as an
 * argument, so the expected text doesn't depend on the clock.
 */
#include "TALVORN/apps/inventory/InventoryCSV.h"
#include "TALVORN/kit/Iso8601UTCStyle.h"

#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(InventoryCSVTest, FieldsAreQuotedAndFormulasDefused) {
    // Only the first character decides on the added apostrophe: =1 becomes '=1 inside the quotes,
    // while x=1 stays as it is and a leading apostrophe gets no second one.
    const QList<std::pair<QString, QString>> cases = {
        {"-Setup", "\"'-Setup\""}, {"=1", "\"'=1\""},   {"+x", "\"'+x\""},         {"@sum", "\"'@sum\""},
        {"\tx", "\"'\tx\""},       {"\nx", "\"'\nx\""}, {"a\"b", "\"a\"\"b\""},    {"", "\"\""},
        {"a,b\nc", "\"a,b\nc\""},  {"x=1", "\"x=1\""},  {"'=already", "\"'=already\""},
    };
    for (const auto& [value, field] : cases)
        EXPECT_EQ(InventoryCSV::field(value), field) << value.toStdString();
}

TEST(InventoryCSVTest, TheExportMatchesItsGoldenFile) {
    InstalledApplication editor;
    editor.url = QUrl::fromLocalFile("/usr/share/applications/org.example.Editor.desktop");
    editor.name = "Editor";
    editor.version = editor.build = "2:1.4-3";
    editor.bundleID = "org.example.Editor";
    editor.sourceHint = "System package (dpkg)";
    InstalledApplication odd;
    odd.url = QUrl::fromLocalFile("/home/u/Applications/My \"Tool\".AppImage");
    odd.name = "-Setup";
    odd.version = "=1";
    odd.build = "";
    odd.bundleID = "Unavailable";
    odd.sourceHint = "AppImage";
    const QDateTime scanned(QDate(2024, 5, 1), QTime(13, 45, 30, 250), QTimeZone::utc());
    EXPECT_EQ(iso8601UTCStyle(scanned), "2024-05-01T13:45:30Z");
    // Berlin shows 15:45:30 for this instant; it still has to come out as 13:45:30Z, with the 250
    // ms dropped.
    EXPECT_EQ(iso8601UTCStyle(scanned.toTimeZone(QTimeZone("Europe/Berlin"))), "2024-05-01T13:45:30Z");

    QFile golden(TALVORN_APPS_GOLDEN "/installed-apps.csv");
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(InventoryCSV::text({editor, odd}, scanned).toUtf8(), golden.readAll());
    EXPECT_EQ(InventoryCSV::text({}, scanned), "Name,Version,Build,Bundle ID,Source Evidence,Path,Scanned At\n");
}

} // namespace
} // namespace talvorn
