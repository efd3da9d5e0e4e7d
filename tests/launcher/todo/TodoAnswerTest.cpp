#include "TALVORN/launcher/notes/NoteAnswer.h"
#include "TALVORN/launcher/todo/TodoAnswer.h"
#include "tests/launcher/todo/TodoTestTime.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(LauncherAnswerTest, SplitKeywordCutsAtTheFirstSpaceOnly) {
    EXPECT_EQ(splitKeyword(QStringLiteral("note buy milk")), (QStringList{"note", "buy milk"}));
    // One space is used up as the separator, so a second one stays at the front of the rest.
    EXPECT_EQ(splitKeyword(QStringLiteral("note  two")), (QStringList{"note", " two"}));
    EXPECT_EQ(splitKeyword(QStringLiteral("note ")), QStringList{"note"});
    EXPECT_EQ(splitKeyword(QStringLiteral("")), QStringList{});
}

TEST(LauncherAnswerTest, ANoteLineSavesTheRestWholeUnderASixtyCharacterTitle) {
    const QString long70 = QString(70, QLatin1Char('x'));
    // The capital N shows that the keyword is matched without regard to case. Of the 70 characters
    // the title shows 60, while the action must carry all 70.
    const std::optional<LauncherResult> row = noteAnswer(QStringLiteral("N ") + long70);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->title, QStringLiteral("Save Note: ") + QString(60, QLatin1Char('x')));
    EXPECT_EQ(row->actions, QList<LauncherAction>{LauncherAction{LauncherAction::AddNote{long70}}});
    EXPECT_EQ(row->score, 2000);
    EXPECT_FALSE(noteAnswer(QStringLiteral("note")));
    EXPECT_FALSE(noteAnswer(QStringLiteral("notes to self")));
}

TEST(LauncherAnswerTest, AToDoLineShowsWhatTheParserReadAndAddsTheLineAsTyped) {
    const QDateTime now = testing::berlin(2025, 3, 12, 14);
    const TodoCalendar calendar = testing::berlinCalendar();
    const struct {
        QString query;
        QString title;
        QString subtitle;
    } cases[] = {
        {QStringLiteral("todo Milk"), QStringLiteral("Add To-Do: Milk"), QStringLiteral("TALVORN To-Do")},
        {QStringLiteral("td Call Anna tomorrow 9am !! #work"), QStringLiteral("Add To-Do: Call Anna"),
         QStringLiteral("Tomorrow 09:00 · !! · #work")},
    };
    for (const auto& c : cases) {
        const std::optional<LauncherResult> row = todoAnswer(c.query, now, calendar);
        ASSERT_TRUE(row) << c.query.toStdString();
        EXPECT_EQ(row->title, c.title);
        EXPECT_EQ(row->subtitle, c.subtitle);
        // section from field 1 gives everything after the first space, so the action has to hold
        // the raw text, "tomorrow 9am !! #work" included, and not the parsed title.
        EXPECT_EQ(row->actions, QList<LauncherAction>{LauncherAction{LauncherAction::AddTodo{c.query.section(QLatin1Char(' '), 1)}}});
    }
    EXPECT_FALSE(todoAnswer(QStringLiteral("todo"), now, calendar));
    EXPECT_FALSE(todoAnswer(QStringLiteral("todos Milk"), now, calendar));
}

} // namespace
} // namespace talvorn
