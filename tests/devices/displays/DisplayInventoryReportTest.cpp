/*
 * Compares the exported display report and the plain details text of one fixed snapshot with
 * golden files and literal text, then checks the size limit on the export. Values in the snapshot
 * show up in the expected text, so changing one means changing the golden files too.
 */
#include "TALVORN/devices/displays/DisplayInventoryReport.h"

#include "DisplayFixtures.h"

#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// The macro is a string literal, so the compiler joins it with the pattern into one path. A
// missing file is noted by EXPECT, since ASSERT cannot be used in a function that returns a value;
// the empty bytes then fail the comparison too.
QByteArray golden(const char* name) {
    QFile file(QStringLiteral(TALVORN_DISPLAYS_GOLDEN "/%1").arg(QString::fromLatin1(name)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

DisplayInventorySnapshot snapshot() {
    DisplayInventoryRecord office;
    office.displayID = 80;
    office.identity = QStringLiteral("2B0A8B5E-3F0C-5E5B-9D7A-0D5E8E2C6A11");
    office.stableIdentityReported = true;
    office.name = QStringLiteral("DELL U2720Q");
    office.active = true;
    office.main = true;
    office.rotation = 0;
    office.desktopFrame = QRectF(0, 0, 2560, 1440);
    office.visibleFrame = QRectF(0, 0, 2560, 1410);
    office.backingScale = 1;
    office.maximumFramesPerSecond = 60;
    office.currentMode = DisplayModeRecord{71, 2560, 1440, 2560, 1440, 59.95, true, 4};
    office.modes = {*office.currentMode,
                    DisplayModeRecord{72, 1920, 1080, 1920, 1080, std::nullopt, true, 0}};
    // The second record leaves its frames, scale and modes unset, to cover the text for absent
    // values.
    DisplayInventoryRecord panel;
    panel.displayID = 90;
    panel.identity = QStringLiteral("display-90");
    panel.name = QStringLiteral("Built-in Display");
    panel.builtIn = true;
    panel.issues = {QStringLiteral("The current display mode was not reported.")};
    return DisplayInventorySnapshot{QDateTime(QDate(2025, 3, 1), QTime(9, 30, 0, 250), QTimeZone::utc()),
                                    {office, panel},
                                    {QStringLiteral("A/B note")}};
}

TEST(DisplayInventoryReportTest, TheReportAndTheDetailsTextMatchTheirGoldenFiles) {
    const auto data = DisplayInventoryReport::makeData(snapshot(), true);
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, golden("display-report.json"));
    // The C++ literal stands for A\/B, an escape JSON allows but does not need.
    EXPECT_TRUE(data->contains("A\\/B note")) << "forward slashes escaped";
    EXPECT_EQ(
        DisplayInventoryReport::detailsText(snapshot().displays[0], snapshot().capturedAt, false).toUtf8(),
        golden("display-details.txt"));
    EXPECT_EQ(
        DisplayInventoryReport::detailsText(snapshot().displays[1], std::nullopt, true),
        QStringLiteral(
            "Built-in Display\nIdentity: display-90\nDisplay ID: 90\nConnection: Built-in\nState: Online\n"
            "Desktop: Not Available\nConfiguration changed since capture: Yes\nAvailable modes: 0\n"
            "Note: The current display mode was not reported."));
}

TEST(DisplayInventoryReportTest, AReportAboveSixteenMegabytesIsRefused) {
    DisplayInventorySnapshot big = snapshot();
    // 17 × 1,048,576 = 17,825,792 characters, one byte each in UTF-8, pass the limit whatever the
    // rest adds.
    big.issues = {QString(17 * 1024 * 1024, QLatin1Char('x'))};
    const auto refused = DisplayInventoryReport::makeData(big, false);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(),
              QStringLiteral("The display snapshot exceeds the 16 MB export limit."));
}

} // namespace
} // namespace talvorn
