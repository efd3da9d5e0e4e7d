/*
 * Pins the titles, raw numbers and equality of the launcher's sections, categories, actions and
 * results, so that a change to a stored form or a visible title shows up here.
 */
#include "TALVORN/launcher/search/LauncherRecords.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(LauncherRecordsTest, SectionsAndCategoriesKeepTheirStoredForms) {
    EXPECT_EQ(launcherSectionTitle(LauncherSection::running), QStringLiteral("Running Apps"));
    EXPECT_EQ(launcherSectionFromTitle(QStringLiteral("Dictionary")), LauncherSection::definition);
    // The lookup by title is case-sensitive.
    EXPECT_EQ(launcherSectionFromTitle(QStringLiteral("dictionary")), std::nullopt);
    EXPECT_EQ(launcherCategoryFromRaw(1), LauncherCategory::applications);
    EXPECT_EQ(launcherCategoryFromRaw(5), LauncherCategory::emoji);
    // The two ends, 1 and 5, are checked above; these are their neighbours outside the range, and
    // a negative number.
    for (int raw : {0, 6, -1})
        EXPECT_EQ(launcherCategoryFromRaw(raw), std::nullopt) << raw;
}

TEST(LauncherRecordsTest, ActionTitlesAndEquality) {
    using A = LauncherAction;
    EXPECT_EQ((A{A::Open{QUrl(QStringLiteral("https://example.org"))}}.title()), QStringLiteral("Open in Browser"));
    EXPECT_EQ((A{A::Open{QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/xterm.desktop"))}}.title()),
              QStringLiteral("Open Application"));
    // The suffix is compared with its case, so .DESKTOP is opened like a plain file.
    EXPECT_EQ((A{A::Open{QUrl::fromLocalFile(QStringLiteral("/tmp/x.DESKTOP"))}}.title()), QStringLiteral("Open"));
    EXPECT_EQ((A{A::Timer{TimerCommand{TimerCommand::Stop{}}}}.title()), QStringLiteral("Stop"));
    EXPECT_EQ((A{A::Timer{TimerCommand{TimerCommand::Countdown{60}}}}.title()), QStringLiteral("Start"));

    EXPECT_EQ((A{A::Quit{42}}), (A{A::Quit{42}}));
    // The same process number under another kind of action is a different action.
    EXPECT_NE((A{A::Quit{42}}), (A{A::ForceQuit{42, std::nullopt}}));
    EXPECT_NE((A{A::Window{1, 2}}), (A{A::Window{1, 3}}));

    LauncherResult first;
    first.id = QStringLiteral("app./x.desktop");
    first.actions = {A{A::Copy{QStringLiteral("x")}}};
    LauncherResult second = first;
    EXPECT_EQ(first, second);
    // An empty subtitle is not the same as one never set.
    second.subtitle = QString();
    EXPECT_NE(first, second);
}

} // namespace
} // namespace talvorn
