/*
 * Checks the fixed table of radial commands: raw values, groups, titles, labels and symbols. The
 * raw value is the text a command is stored under, so it has to lead back to the same command.
 * Groups and enum values are tied together by order, so a command added or moved in one place has
 * to be moved in the other as well.
 */
#include "TALVORN/devices/radial/RadialCommand.h"

#include <gtest/gtest.h>

#include <QSet>

namespace talvorn {
namespace {

TEST(RadialCommandTest, RawValuesNameCommandsExactly) {
    EXPECT_EQ(radialCommandFromRawValue(QStringLiteral("screenshotWindow")), RadialCommand::screenshotWindow);
    // The match is exact: another case, a mere beginning, empty text and a trailing space all find
    // nothing.
    for (const char* other : {"ScreenshotWindow", "screenshot", "", "screenshotWindow "})
        EXPECT_EQ(radialCommandFromRawValue(QString::fromUtf8(other)), std::nullopt) << other;
    for (const RadialCommand command : allRadialCommands())
        EXPECT_EQ(radialCommandFromRawValue(radialCommandRawValue(command)), command);
}

TEST(RadialCommandTest, ListHoldsTheThirtyFiveCommandsInOrder) {
    const auto all = allRadialCommands();
    ASSERT_EQ(all.size(), 35u);
    EXPECT_EQ(all.front(), RadialCommand::screenshotArea);
    EXPECT_EQ(all.back(), RadialCommand::showDesktop);
    QSet<QString> rawValues;
    for (const RadialCommand command : all)
        rawValues.insert(radialCommandRawValue(command));
    // A set drops duplicates, so 35 entries mean that no two commands share a raw value.
    EXPECT_EQ(rawValues.size(), 35);
}

TEST(RadialCommandTest, GroupsFollowEachOtherInListOrder) {
    // The counts add up to the 35 of the list, so a new command needs its group's count raised
    // here too.
    const std::pair<const char*, qsizetype> groups[] = {{"Capture", 6}, {"Clipboard", 2}, {"Windows", 11},
                                                        {"Media", 6},   {"TALVORN", 6},   {"System", 4}};
    // Runs on across the groups, so the enum values must be gapless from 0 and in group order:
    // Capture holds 0 to 5, Clipboard 6 and 7, Windows 8 to 18, and System ends at 34.
    qsizetype next = 0;
    for (const auto& [group, count] : groups) {
        const QVector<RadialCommand> commands = radialCommands(QString::fromUtf8(group));
        ASSERT_EQ(commands.size(), count) << group;
        for (const RadialCommand command : commands)
            EXPECT_EQ(static_cast<qsizetype>(command), next++) << group;
    }
    // Group names are matched by case, and an unknown or null name gives an empty list.
    EXPECT_TRUE(radialCommands(QStringLiteral("capture")).isEmpty());
    EXPECT_TRUE(radialCommands(QString()).isEmpty());
    EXPECT_EQ(radialCommandGroup(RadialCommand::toggleMicrophone), QStringLiteral("TALVORN"));
}

TEST(RadialCommandTest, OnlyEmojiAndOverviewShareTitleAndLabel) {
    for (const RadialCommand command : allRadialCommands()) {
        const bool same = radialCommandTitle(command) == radialCommandLabel(command);
        // Works both ways: these two must share their texts, and any other command must not.
        EXPECT_EQ(same, command == RadialCommand::emoji || command == RadialCommand::missionControl)
            << radialCommandRawValue(command).toStdString();
    }
}

TEST(RadialCommandTest, TextsOfTheTable) {
    struct Row {
        RadialCommand command;
        const char* rawValue;
        const char* title;
        const char* label;
        const char* symbol;
    };
    // A sample of rows; note that missionControl is shown to the user as "Overview".
    const Row rows[] = {
        {RadialCommand::maximize, "maximize", "Fill the Screen", "Fill", "rectangle.inset.filled"},
        {RadialCommand::volumeUp, "volumeUp", "Volume Up", "Louder", "speaker.wave.3.fill"},
        {RadialCommand::sleepDisplays, "sleepDisplays", "Turn Displays Off", "Displays Off", "display"},
        {RadialCommand::missionControl, "missionControl", "Overview", "Overview", "rectangle.3.group"},
        {RadialCommand::showDesktop, "showDesktop", "Show Desktop", "Desktop", "menubar.dock.rectangle"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(radialCommandRawValue(row.command), QString::fromUtf8(row.rawValue));
        EXPECT_EQ(radialCommandTitle(row.command), QString::fromUtf8(row.title));
        EXPECT_EQ(radialCommandLabel(row.command), QString::fromUtf8(row.label));
        EXPECT_EQ(radialCommandSymbol(row.command), QString::fromUtf8(row.symbol));
    }
}

} // namespace
} // namespace talvorn
