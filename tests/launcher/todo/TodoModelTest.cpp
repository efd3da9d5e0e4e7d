/*
 * Tests the to-do data on its own, without a controller. Stored JSON is read into items and
 * libraries, with fallbacks for what is missing or damaged, and written back. Other tests cover
 * the rules built on that data: repeat dates, sections, sort orders, due texts and list colours.
 * The time and the calendar are passed in wherever a result depends on them, so the tests share no
 * state and can run in any order.
 */
#include "TALVORN/launcher/todo/TodoModel.h"
#include "tests/launcher/todo/TodoTestTime.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::berlin;
using testing::berlinCalendar;

QByteArray json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Reads an object that is expected to be readable. If it isn't, the failure is recorded and a
// default item comes back, so no empty optional is dereferenced. The second argument is the time
// of reading, which stands in for a missing createdAt.
TodoItem readOne(const QJsonObject& object, const QDateTime& at = berlin(2025, 3, 12, 14)) {
    const std::optional<TodoItem> item = TodoItem::fromJson(object, at);
    EXPECT_TRUE(item.has_value());
    return item.value_or(TodoItem{});
}

TEST(TodoModelTest, AnItemWithOnlyAnIdTakesEveryFallback) {
    const QDateTime readAt = berlin(2025, 3, 12, 14);
    const TodoItem item = readOne({{"id", "0F8FAD5B-D9CB-469F-A165-70867728950E"}}, readAt);
    EXPECT_EQ(item.id, QUuid::fromString(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E")));
    EXPECT_EQ(item.title, "Untitled");
    EXPECT_TRUE(item.notes.isEmpty());
    EXPECT_FALSE(item.done);
    EXPECT_EQ(item.createdAt, readAt);
    EXPECT_FALSE(item.due || item.doneAt || item.listID || item.repeats);
    EXPECT_FALSE(item.hasTime);
    EXPECT_EQ(item.priority, 0);
    EXPECT_TRUE(item.tags.isEmpty());
    // Reminding is on unless the stored item says otherwise, so items without the key still
    // remind.
    EXPECT_TRUE(item.reminds);
}

TEST(TodoModelTest, ReadingClampsAndCutsValuesItemByItem) {
    // Priorities run from 0 to 3. A number outside is moved to the nearer end and the item is
    // kept.
    EXPECT_EQ(readOne({{"priority", 7}}).priority, 3);
    EXPECT_EQ(readOne({{"priority", -2}}).priority, 0);
    QJsonArray fifteen;
    for (int i = 0; i < 15; ++i)
        fifteen.append(QStringLiteral("t%1").arg(i));
    const QStringList tags = readOne({{"tags", fifteen}}).tags;
    ASSERT_EQ(tags.size(), 12);
    EXPECT_EQ(tags.first(), "t0");
    EXPECT_EQ(tags.last(), "t11");
    // A single entry that isn't text costs the whole tag array, not just that entry.
    EXPECT_TRUE(readOne({{"tags", QJsonArray{"a", 3, "b"}}}).tags.isEmpty());
    // Characters as the user sees them: an emoji with a skin tone is one, not four code units.
    const QString thumb = QString::fromUtf8("👍🏽");
    // 600 visible characters, but 499 + 101 × 4 = 903 code units. The cut at 500 characters keeps
    // one whole thumb, 503 units. Cutting by units would split the emoji.
    const QString long600 = QString(499, QLatin1Char('a')) + thumb.repeated(101);
    EXPECT_EQ(readOne({{"title", QString(600, QLatin1Char('x'))}}).title, QString(500, QLatin1Char('x')));
    EXPECT_EQ(readOne({{"title", long600}}).title, QString(499, QLatin1Char('a')) + thumb);
    // An empty title is a valid value and stays empty on reading. Only a missing title or one of
    // the wrong type becomes "Untitled".
    EXPECT_EQ(readOne({{"title", ""}}).title, "");
    EXPECT_EQ(readOne({{"title", 5}}).title, "Untitled");
    // A repeat with an unknown name is dropped alone, and the rest of the item survives.
    const TodoItem odd = readOne({{"title", "Keep"}, {"repeats", "fortnightly"}});
    EXPECT_FALSE(odd.repeats);
    EXPECT_EQ(odd.title, "Keep");
    EXPECT_EQ(readOne({{"repeats", "monthly"}}).repeats, TodoRepeat::monthly);
    EXPECT_FALSE(TodoItem::fromJson(QJsonValue(3), berlin(2025, 1, 1)));
}

TEST(TodoModelTest, TheLibraryDropsUnreadableItemsButReplacesADamagedListArrayWhole) {
    const QString work = QStringLiteral("9A1C2E6B-0000-4000-8000-000000000001");
    const QJsonObject list{{"id", work}, {"name", "Work"}, {"symbol", "briefcase"}, {"color", 1}};
    // The 4 can't be read as an item. It is skipped and the others close up, so "b" moves from
    // index 2 to index 1.
    const QJsonArray items{QJsonObject{{"title", "a"}, {"listID", work}}, 4, QJsonObject{{"title", "b"}},
                           QJsonObject{{"title", "c"}}};

    const auto good = TodoLibrary::decode(json({{"items", items}, {"lists", QJsonArray{list}}}), berlin(2025, 1, 1));
    ASSERT_TRUE(good);
    EXPECT_EQ(good->library.version, 1);
    ASSERT_EQ(good->library.items.size(), 3);
    EXPECT_EQ(good->library.items[1].title, "b");
    EXPECT_EQ(good->library.items[0].listID, QUuid::fromString(work));
    EXPECT_TRUE(good->lostSomething) << "the number among the items was lost";

    // One list without a colour makes the whole list array unreadable, and the default lists
    // replace it. Their ids are not the saved ones, so the to-do must lose its listID, or it would
    // point to a list that isn't there.
    QJsonObject noColour = list;
    noColour.remove("color");
    const auto damaged =
        TodoLibrary::decode(json({{"items", QJsonArray{items[0]}}, {"lists", QJsonArray{noColour}}}), berlin(2025, 1, 1));
    ASSERT_TRUE(damaged);
    ASSERT_EQ(damaged->library.lists.size(), 2);
    EXPECT_EQ(damaged->library.lists[0].name, "Personal");
    EXPECT_NE(damaged->library.lists[1].id, QUuid::fromString(work));
    EXPECT_FALSE(damaged->library.items[0].listID);
    EXPECT_TRUE(damaged->lostSomething);

    // An empty list array is a valid state, not damage. The to-do's listID is cleared because its
    // list is gone, but that doesn't count as a loss.
    const auto deletedList =
        TodoLibrary::decode(json({{"items", QJsonArray{items[0]}}, {"lists", QJsonArray{}}}), berlin(2025, 1, 1));
    ASSERT_TRUE(deletedList);
    EXPECT_FALSE(deletedList->library.items[0].listID);
    EXPECT_FALSE(deletedList->lostSomething);

    // The top level must be a JSON object. Otherwise decode gives nothing at all, which a caller
    // can tell apart from an empty library.
    EXPECT_FALSE(TodoLibrary::decode("[1, 2]", berlin(2025, 1, 1)));
    EXPECT_FALSE(TodoLibrary::decode("not json", berlin(2025, 1, 1)));
}

TEST(TodoModelTest, WritingLeavesOutAbsentKeysAndReadsBackEqual) {
    TodoLibrary library;
    TodoItem plain;
    plain.title = "Plain";
    // The 250 ms check that fractions of a second survive saving.
    plain.createdAt = berlin(2025, 3, 12, 14, 0).addMSecs(250);
    TodoItem full = plain;
    // Copied from plain, so it needs an id of its own or the two items would share one.
    full.id = QUuid::createUuid();
    full.done = true;
    full.doneAt = berlin(2025, 3, 13, 9);
    full.due = berlin(2025, 3, 13);
    full.hasTime = true;
    full.priority = 2;
    // This has to be a list of the same library, because decoding clears the id of a list it
    // doesn't find and the comparison below would fail.
    full.listID = library.lists[1].id;
    full.tags = {"work", "q3"};
    full.repeats = TodoRepeat::weekdays;
    full.reminds = false;
    library.items = {plain, full};

    const QJsonObject saved = QJsonDocument::fromJson(library.encode()).object();
    const QJsonObject first = saved.value("items").toArray().at(0).toObject();
    for (const char* absent : {"due", "doneAt", "listID", "repeats"})
        EXPECT_FALSE(first.contains(absent)) << absent;
    EXPECT_EQ(first.value("id").toString(), plain.id.toString(QUuid::WithoutBraces).toUpper());
    // 14:00 in Berlin is 13:00 UTC in March, 8836 days and 13 hours after the start of 2001: 8836
    // × 86400 + 46800 = 763477200, plus the quarter second.
    EXPECT_DOUBLE_EQ(first.value("createdAt").toDouble(), 763477200.25) << "seconds since 2001 in UTC";

    // Reading with a time in 2030 would show up in createdAt if the stored value were ignored.
    const auto read = TodoLibrary::decode(library.encode(), berlin(2030, 1, 1));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->library, library);
    EXPECT_FALSE(read->lostSomething);
}

TEST(TodoModelTest, RepeatsStepInTheCalendarKeepingTheWallClock) {
    const TodoCalendar calendar = berlinCalendar();
    struct Case {
        TodoRepeat repeat;
        QDateTime from;
        QDateTime to;
    };
    // Monthly and yearly steps that land on a missing day take the month's last one: 31 January
    // gives 28 February, or 29 in a leap year. The daily cases cross the clock changes, where a
    // day has 23 hours in March and 25 in October. Adding 24 hours would give 11:00 and 22:30 and
    // not the same wall clock.
    const Case cases[] = {
        {TodoRepeat::weekdays, berlin(2025, 3, 14, 9), berlin(2025, 3, 17, 9)}, // Friday → Monday
        {TodoRepeat::weekdays, berlin(2025, 3, 15, 9), berlin(2025, 3, 17, 9)}, // Saturday → Monday
        {TodoRepeat::weekdays, berlin(2025, 3, 12, 9), berlin(2025, 3, 13, 9)}, // Wednesday → Thursday
        {TodoRepeat::monthly, berlin(2025, 1, 31, 8), berlin(2025, 2, 28, 8)},
        {TodoRepeat::monthly, berlin(2024, 1, 31), berlin(2024, 2, 29)},
        {TodoRepeat::yearly, berlin(2024, 2, 29, 10), berlin(2025, 2, 28, 10)},
        {TodoRepeat::weekly, berlin(2025, 3, 26, 7, 30), berlin(2025, 4, 2, 7, 30)},
        {TodoRepeat::daily, berlin(2025, 3, 29, 10), berlin(2025, 3, 30, 10)}, // over the spring change
        {TodoRepeat::daily, berlin(2025, 10, 25, 23, 30), berlin(2025, 10, 26, 23, 30)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TodoRepeats::next(c.repeat, c.from, calendar), c.to)
            << TodoRepeats::rawValue(c.repeat).toStdString() << " from " << c.from.toString().toStdString();
}

TEST(TodoModelTest, SectionsFollowTheDueDayOrMoment) {
    const TodoCalendar calendar = berlinCalendar();
    const auto item = [](QDateTime due, bool hasTime, bool done = false) {
        TodoItem t;
        t.due = due;
        t.hasTime = hasTime;
        t.done = done;
        return t;
    };
    const QDateTime wednesday = berlin(2025, 3, 12, 14);
    EXPECT_EQ(item(berlin(2025, 3, 11), false).section(wednesday, calendar), TodoSection::overdue);
    // Without a time a to-do belongs to its whole day and isn't overdue at 23:59.
    EXPECT_EQ(item(berlin(2025, 3, 12), false).section(berlin(2025, 3, 12, 23, 59), calendar), TodoSection::today);
    EXPECT_EQ(item(berlin(2025, 3, 12, 8), true).section(berlin(2025, 3, 12, 8, 1), calendar), TodoSection::overdue);
    EXPECT_EQ(item(berlin(2025, 3, 12, 8), true).section(berlin(2025, 3, 12, 7, 59), calendar), TodoSection::today);
    // At the exact due minute it is still today; it turns overdue only after that moment.
    EXPECT_EQ(item(berlin(2025, 3, 12, 8), true).section(berlin(2025, 3, 12, 8), calendar), TodoSection::today);
    EXPECT_EQ(item(berlin(2025, 3, 13, 23), true).section(wednesday, calendar), TodoSection::tomorrow);
    EXPECT_EQ(item(berlin(2025, 3, 14), false).section(wednesday, calendar), TodoSection::upcoming);
    // Done is decided before the date, otherwise this one would be overdue.
    EXPECT_EQ(item(berlin(2025, 3, 5), false, true).section(wednesday, calendar), TodoSection::done);
    EXPECT_EQ(TodoItem{}.section(wednesday, calendar), TodoSection::someday);
}

TEST(TodoModelTest, OpenAndDoneOrders) {
    TodoItem ten;
    ten.due = berlin(2025, 3, 12, 10);
    TodoItem elevenUrgent;
    elevenUrgent.due = berlin(2025, 3, 12, 11);
    elevenUrgent.priority = 3;
    // The due date counts before the priority: 10:00 comes before 11:00 even though the later one
    // has priority 3.
    EXPECT_TRUE(TodoItem::openOrder(ten, elevenUrgent));
    EXPECT_FALSE(TodoItem::openOrder(elevenUrgent, ten));

    TodoItem tenUrgent = ten;
    tenUrgent.priority = 2;
    EXPECT_TRUE(TodoItem::openOrder(tenUrgent, ten));
    // A copy differing only in createdAt, so due date and priority tie and the older to-do must
    // come first.
    TodoItem tenOlder = ten;
    tenOlder.createdAt = ten.createdAt.addSecs(-60);
    EXPECT_TRUE(TodoItem::openOrder(tenOlder, ten));
    TodoItem someday;
    someday.priority = 3;
    // A to-do without a due date goes behind those with one, whatever its priority.
    EXPECT_TRUE(TodoItem::openOrder(ten, someday));
    EXPECT_FALSE(TodoItem::openOrder(someday, ten));

    TodoItem atTen, atNoon, never;
    atTen.doneAt = berlin(2025, 3, 12, 10);
    atNoon.doneAt = berlin(2025, 3, 12, 12);
    // The latest completion comes first, and one without a completion time goes last.
    EXPECT_TRUE(TodoItem::doneOrder(atNoon, atTen));
    EXPECT_TRUE(TodoItem::doneOrder(atTen, never));
    EXPECT_FALSE(TodoItem::doneOrder(never, atTen));
}

TEST(TodoModelTest, DueTextsNameNearDaysAndMarkOverdueOpenOnes) {
    const TodoCalendar calendar = berlinCalendar();
    const QDateTime now = berlin(2025, 3, 12, 14);
    TodoItem yesterday;
    yesterday.due = berlin(2025, 3, 11, 17);
    yesterday.hasTime = true;
    EXPECT_EQ(yesterday.dueText(now, calendar), QStringLiteral("Overdue · Yesterday 17:00"));
    // Only open to-dos are marked overdue, so completing drops the prefix and keeps the rest.
    yesterday.done = true;
    EXPECT_EQ(yesterday.dueText(now, calendar), QStringLiteral("Yesterday 17:00"));

    TodoItem day;
    // hasTime stays false, so the text names the day without an hour.
    day.due = berlin(2025, 3, 13);
    EXPECT_EQ(day.dueText(now, calendar), QStringLiteral("Tomorrow"));
    day.due = berlin(2025, 3, 12);
    EXPECT_EQ(day.dueText(now, calendar), QStringLiteral("Today"));
    // Too far back for a day name such as Yesterday, so weekday, date and month are shown instead.
    day.due = berlin(2025, 2, 14);
    EXPECT_EQ(day.dueText(now, calendar), QStringLiteral("Overdue · Fri, 14 Feb"));
    EXPECT_FALSE(TodoItem{}.dueText(now, calendar));
}

TEST(TodoModelTest, ListColoursWrapAroundThePalette) {
    TodoList list;
    // Colour 9 lies past the palette's end and wraps: with eight colours, 9 modulo 8 is 1. Using
    // the number directly as an index would read outside the palette.
    list.color = 9;
    EXPECT_EQ(list.paletteColor(), TodoList::palette()[1]);
    list.color = 0;
    EXPECT_EQ(list.paletteColor(), TodoList::palette()[0]);
}

} // namespace
} // namespace talvorn
