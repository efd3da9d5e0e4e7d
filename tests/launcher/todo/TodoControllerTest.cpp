#include "TALVORN/launcher/todo/TodoController.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeNotificationScheduler.h"
#include "tests/launcher/todo/TodoTestTime.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::berlin;
using testing::berlinCalendar;

// The controller is declared last so that it is built after the fakes and the clock it uses and
// destroyed before them. Its clock callback captures this, so a Fixture has to stay where it was
// built.
struct Fixture {
    platform::FakeDefaults defaults;
    platform::FakeNotificationScheduler scheduler;
    // A Wednesday afternoon: "tomorrow" is 13 March, "friday" is 14 March, and 09:00 today is
    // already past.
    QDateTime clock = berlin(2025, 3, 12, 14);
    std::unique_ptr<TodoController> controller;

    explicit Fixture(QVariantMap initial = {}) : defaults(initial) { make(); }
    void make() {
        // The callback reads the clock member each time it is called, so a test could move the
        // time by assigning to it, without building a new controller.
        controller = std::make_unique<TodoController>(
            TodoController::Dependencies{defaults, &scheduler, nullptr, [this] { return clock; }, berlinCalendar()});
    }
    // Gives a copy of the first to-do with this title, so edits to it reach the library only
    // through update(). When there is none, the failure is recorded and a default item comes back,
    // which lets the test run on.
    TodoItem only(const QString& title) const {
        for (const TodoItem& item : controller->library().items) {
            if (item.title == title)
                return item;
        }
        ADD_FAILURE() << "no to-do " << title.toStdString();
        return {};
    }
    QStringList reminderTitles() const {
        QStringList titles;
        for (const platform::ScheduledNotification& p : scheduler.pending())
            titles.append(p.title);
        return titles;
    }
    // The reminder pass runs 0.4 s after the last change, and begins by reading what is pending; the
    // test reads it only after that.
    bool settle(int milliseconds = 3000) {
        // Compares with the count at entry, so a pass that ended before this call is not seen and
        // the wait runs out. Call it after the change, with no other wait in between. False means
        // that no pass began in the given time.
        const int before = scheduler.reads();
        const bool passed = talvorn::testing::waitUntil([&] { return scheduler.reads() != before; }, milliseconds);
        return passed;
    }
};

TEST(TodoControllerTest, AddingParsesTheLineFindsListsCaseBlindAndSaves) {
    Fixture f;
    // Counted after construction, so only writes made by add() can change the number.
    const int writes = f.defaults.writeCount();
    EXPECT_FALSE(f.controller->add(QStringLiteral("   ")));
    EXPECT_EQ(f.defaults.writeCount(), writes) << "a blank line stores nothing";

    // A new library already has two lists, and the second is the one that @work finds below.
    const QUuid personal = f.controller->library().lists[0].id;
    const QUuid work = f.controller->library().lists[1].id;
    const std::optional<TodoItem> call = f.controller->add(QStringLiteral("Call Anna tomorrow 9am !high @work #Work"));
    ASSERT_TRUE(call);
    // Words the parser understands leave the title: the date, the time, the list and the tag.
    // "!high" is not one of its priority marks, so it stays as plain text.
    EXPECT_EQ(call->title, "Call Anna !high");
    EXPECT_EQ(call->due, berlin(2025, 3, 13, 9));
    EXPECT_TRUE(call->hasTime);
    EXPECT_EQ(call->listID, work);
    EXPECT_EQ(call->tags, QStringList{"work"});
    // No list is called Nowhere, so the to-do goes to the list given as the second argument.
    EXPECT_EQ(f.controller->add(QStringLiteral("Milk @Nowhere"), personal)->listID, personal);

    // The word "tomorrow" starts at character 602, behind the cut at 500. Cutting has to come
    // before parsing, or the to-do would get a due date here.
    const std::optional<TodoItem> long600 = f.controller->add(QString(600, QLatin1Char('x')) + " tomorrow");
    EXPECT_EQ(long600->title.size(), 500);
    EXPECT_FALSE(long600->due) << "only the first 500 characters are read";

    // Nothing was saved by hand, so equal libraries prove that each add() had already reached the
    // defaults, with nothing lost in writing and reading.
    Fixture reopened(f.defaults.persistentDomain());
    EXPECT_EQ(reopened.controller->library(), f.controller->library());
}

TEST(TodoControllerTest, CompletingARepeatRollsAFreshCopyOverToToday) {
    Fixture f;
    f.controller->add(QStringLiteral("Pills every day"));
    TodoItem pills = f.only("Pills");
    // Three days before the clock. A single daily step would give 10 March, still in the past, so
    // the copy has to move on to 12 March. There it stops, although 08:15 is earlier than the
    // clock's 14:00: the day counts, not the moment.
    pills.due = berlin(2025, 3, 9, 8, 15);
    pills.hasTime = true;
    f.controller->update(pills);
    f.controller->toggle(pills.id);

    ASSERT_EQ(f.controller->library().items.size(), 2);
    // The finished to-do keeps its place and its due date, and the copy is appended behind it with
    // an id of its own.
    const TodoItem done = f.controller->library().items[0];
    const TodoItem next = f.controller->library().items[1];
    EXPECT_TRUE(done.done);
    EXPECT_EQ(done.doneAt, f.clock);
    // The repeat moves to the copy. If the finished one kept it, opening and completing it again
    // would make a second copy.
    EXPECT_FALSE(done.repeats);
    EXPECT_EQ(done.due, berlin(2025, 3, 9, 8, 15));
    EXPECT_FALSE(next.done);
    EXPECT_NE(next.id, done.id);
    EXPECT_EQ(next.repeats, TodoRepeat::daily);
    EXPECT_EQ(next.due, berlin(2025, 3, 12, 8, 15)) << "caught up to today, same time of day";

    f.controller->toggle(done.id);
    EXPECT_EQ(f.controller->library().items.size(), 2) << "un-completing keeps the copy";
    EXPECT_FALSE(f.controller->library().items[0].repeats);

    TodoItem someday = *f.controller->add(QStringLiteral("Stretch"));
    // Without a due date there is nothing to step from, so completing makes no copy. The count
    // goes from 2 to 3 through add() alone, and the to-do keeps its repeat.
    someday.repeats = TodoRepeat::weekly;
    f.controller->update(someday);
    f.controller->toggle(someday.id);
    EXPECT_EQ(f.controller->library().items.size(), 3);
    EXPECT_EQ(f.only("Stretch").repeats, TodoRepeat::weekly);
}

TEST(TodoControllerTest, EditsTidyTitleAndTags) {
    Fixture f;
    TodoItem item = *f.controller->add(QStringLiteral("Draft"));
    item.title = "  \n ";
    // Tags lose their # and outer spaces, are lowercased, freed of duplicates and sorted, and
    // those left empty are dropped. Five entries become two.
    item.tags = {"#Zeta ", "alpha", "ALPHA", "  ", "#"};
    f.controller->update(item);
    EXPECT_EQ(f.controller->library().items[0].title, "Untitled");
    EXPECT_EQ(f.controller->library().items[0].tags, (QStringList{"alpha", "zeta"}));
}

TEST(TodoControllerTest, RemovingSaysWhatWentAndOnlyTheLastRemovalComesBack) {
    Fixture f;
    const TodoItem milk = *f.controller->add(QStringLiteral("Buy milk"));
    const TodoItem a = *f.controller->add(QStringLiteral("a"));
    const TodoItem b = *f.controller->add(QStringLiteral("b"));
    const TodoItem c = *f.controller->add(QStringLiteral("c"));
    f.controller->remove({milk.id});
    EXPECT_EQ(f.controller->message(), QStringLiteral("Deleted “Buy milk”."));
    // A new removal replaces what the earlier one kept for undo, so undoRemove() brings back a, b
    // and c while the milk stays gone. One removed to-do is named in the message, and any other
    // number is counted.
    f.controller->remove({a.id, b.id, c.id});
    EXPECT_EQ(f.controller->message(), QStringLiteral("Deleted 3 to-dos."));
    f.controller->undoRemove();
    EXPECT_FALSE(f.controller->message());
    EXPECT_TRUE(f.controller->removed().isEmpty());
    ASSERT_EQ(f.controller->library().items.size(), 3);
    EXPECT_EQ(f.controller->library().items[0], a);
    // An unknown id is not an error: the message counts zero and nothing is kept for undo.
    f.controller->remove({QUuid::createUuid()});
    EXPECT_EQ(f.controller->message(), QStringLiteral("Deleted 0 to-dos."));
    EXPECT_TRUE(f.controller->removed().isEmpty());
}

TEST(TodoControllerTest, PruningDropsTheOldestDoneToDosButNeverAnOpenOne) {
    TodoLibrary library;
    // Fills the library to its limit of 2000, with a single done to-do among them. The first add
    // makes 2001, and dropping the done one brings it back to 2000. The second add finds nothing
    // it may drop, so 2001 stay.
    for (int i = 0; i < 2000; ++i) {
        TodoItem item;
        item.title = QString::number(i);
        library.items.append(item);
    }
    library.items[5].done = true;
    library.items[5].doneAt = berlin(2025, 1, 1);
    Fixture f({{TodoController::libraryKey, library.encode()}});
    f.controller->add(QStringLiteral("one more"));
    EXPECT_EQ(f.controller->library().items.size(), 2000);
    EXPECT_TRUE(std::ranges::none_of(f.controller->library().items, &TodoItem::done));
    f.controller->add(QStringLiteral("and another"));
    EXPECT_EQ(f.controller->library().items.size(), 2001) << "open to-dos are never dropped";
}

TEST(TodoControllerTest, ListsAreBoundedAndRemovingOneDetachesItsToDos) {
    Fixture f;
    // Adding compares names exactly: "Work" exists already and is ignored, while "work" becomes a
    // third list. Looking up a list with @ ignores case instead.
    f.controller->addList(QStringLiteral("Work"));
    EXPECT_EQ(f.controller->library().lists.size(), 2);
    f.controller->addList(QStringLiteral("work"));
    EXPECT_EQ(f.controller->library().lists.size(), 3);
    for (int i = 3; i < 8; ++i)
        f.controller->addList(QStringLiteral("L%1").arg(i));
    // Eight lists exist by now, so the ninth starts the colours again at 0.
    f.controller->addList(QStringLiteral("ninth"));
    EXPECT_EQ(f.controller->library().lists.last().color, 0);
    while (f.controller->library().lists.size() < 20)
        f.controller->addList(QStringLiteral("more %1").arg(f.controller->library().lists.size()));
    f.controller->addList(QStringLiteral("too many"));
    EXPECT_EQ(f.controller->library().lists.size(), 20);

    const QUuid work = f.controller->library().lists[1].id;
    // Both "Work" and "work" exist here, and @Work has to pick the first of them, or the to-do
    // would still have a list after the removal.
    f.controller->add(QStringLiteral("Report @Work"));
    // Filtering by the list that is about to go: the filter must fall back to all, or it would
    // point to a list that no longer exists.
    f.controller->setFilter(TodoController::Filter::ofList(work));
    f.controller->removeList(work);
    EXPECT_EQ(f.controller->filter(), TodoController::Filter::all());
    EXPECT_FALSE(f.only("Report").listID);
}

TEST(TodoControllerTest, GroupsHideOldDoneToDosWhichClearDoneStillRemoves) {
    Fixture f;
    TodoItem old = *f.controller->add(QStringLiteral("old"));
    f.controller->add(QStringLiteral("today #home"));
    f.controller->add(QStringLiteral("later friday"));
    old.done = true;
    // Done on 9 February, long enough ago to be hidden. With no other done to-do, the done section
    // is missing from the groups altogether and not shown empty.
    old.doneAt = f.clock.addDays(-31);
    f.controller->update(old);

    const QList<TodoController::Group> groups = f.controller->groups(TodoController::Filter::all());
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].section, TodoSection::today);
    EXPECT_EQ(groups[1].section, TodoSection::upcoming);
    EXPECT_EQ(f.controller->groups(TodoController::Filter::ofTag("home")).size(), 1);
    EXPECT_EQ(f.controller->allTags(), QStringList{"home"});
    EXPECT_EQ(f.controller->todayItems().size(), 1);

    f.controller->clearDone();
    // The message names the hidden to-do, which shows that it was still in the library and that
    // clearDone() doesn't go by what the groups show.
    EXPECT_EQ(f.controller->message(), QStringLiteral("Deleted “old”."));
}

TEST(TodoControllerTest, ADamagedLibraryIsKeptAsideBeforeTheFirstWrite) {
    const QByteArray brokenLists = R"({"items":[{"title":"kept"}],"lists":[{"id":"x"}]})";
    // Three kinds of damage: valid JSON with an unreadable list, bytes that are not JSON, and a
    // value that is not bytes at all. Each must be kept exactly as it was stored.
    for (const QVariant& stored : {QVariant(brokenLists), QVariant(QByteArray("{not json")), QVariant(QStringLiteral("text"))}) {
        Fixture f({{TodoController::libraryKey, stored}});
        EXPECT_FALSE(f.defaults.value(TodoController::libraryKey + ".recovery")) << "nothing is written on loading";
        f.controller->add(QStringLiteral("new"));
        EXPECT_EQ(f.defaults.value(TodoController::libraryKey + ".recovery"), stored);
        // By the second write the library key holds the repaired library. Copying it aside again
        // would overwrite the only copy of the damaged data.
        f.controller->add(QStringLiteral("newer"));
        EXPECT_EQ(f.defaults.value(TodoController::libraryKey + ".recovery"), stored);
    }
    Fixture healthy;
    healthy.controller->add(QStringLiteral("one"));
    Fixture again(healthy.defaults.persistentDomain());
    again.controller->add(QStringLiteral("two"));
    EXPECT_FALSE(again.defaults.value(TodoController::libraryKey + ".recovery"));
}

TEST(TodoControllerTest, RemindersKeepTheSixtyEarliestAtNineForDateOnlyToDos) {
    Fixture f;
    // A date-only to-do would remind at 09:00 on its day, which the clock has passed, so it is
    // left out and not delivered late.
    f.controller->add(QStringLiteral("Before nine today"));
    f.controller->setRemindersOn(true);
    ASSERT_TRUE(f.settle());
    EXPECT_TRUE(f.scheduler.pending().isEmpty()) << "09:00 today has passed";

    TodoItem tomorrow = *f.controller->add(QStringLiteral("Bins tomorrow"));
    ASSERT_TRUE(f.settle());
    ASSERT_EQ(f.scheduler.pending().size(), 1);
    const platform::ScheduledNotification bins = f.scheduler.pending().first();
    EXPECT_EQ(bins.identifier, "talvorn.todo." + tomorrow.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(bins.fireAt, berlin(2025, 3, 13, 9));
    EXPECT_EQ(bins.body, "Due today");
    // Notes take the place of the "Due today" text and are cut to 160 characters. The to-do with a
    // time and no notes says "Due now".
    tomorrow.notes = QString(200, QLatin1Char('n'));
    f.controller->update(tomorrow);
    f.controller->add(QStringLiteral("Call tomorrow 3pm"));
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.scheduler.pending()[0].body, QString(160, QLatin1Char('n')));
    EXPECT_EQ(f.scheduler.pending()[1].body, "Due now");

    // With Bins and Call there are now 63 candidates. Those two and Later 1 to Later 58 make up
    // the earliest sixty, so Later 59 is the first to be left out.
    for (int day = 1; day <= 61; ++day)
        f.controller->add(QStringLiteral("Later %1 in %1 days").arg(day));
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.scheduler.pending().size(), 60);
    EXPECT_FALSE(f.reminderTitles().contains("Later 59")) << "the earliest sixty only";

    // Switching off runs one more pass, and that pass clears what is pending, so the test has to
    // settle here too.
    f.controller->setRemindersOn(false);
    ASSERT_TRUE(f.settle());
    EXPECT_TRUE(f.scheduler.pending().isEmpty());
}

TEST(TodoControllerTest, ASupersededReminderPassAddsNothingForAToDoGoneMeanwhile) {
    // Reminders are on from the stored setting, so these changes alone lead to a pass. It has to
    // work from the library as it is when it runs, not as it was after each change.
    Fixture f({{TodoController::remindersKey, true}});
    const TodoItem gone = *f.controller->add(QStringLiteral("Gone tomorrow"));
    const TodoItem finished = *f.controller->add(QStringLiteral("Finished tomorrow"));
    f.controller->add(QStringLiteral("Stays tomorrow"));
    f.controller->remove({gone.id});
    f.controller->toggle(finished.id);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.reminderTitles(), QStringList{"Stays"});
    EXPECT_EQ(f.scheduler.calls(), 1) << "one pass for the whole burst";
}

TEST(TodoControllerTest, ARunThatNeverHadRemindersOnLeavesThePendingOnesAlone) {
    Fixture f;
    // The identifier has the same prefix as the controller's own reminders, so it can't be spared
    // just for looking foreign.
    f.scheduler.add({"talvorn.todo.OTHER", "left", "", berlin(2025, 4, 1)});
    f.controller->add(QStringLiteral("Bins tomorrow"));
    // One second is well over the 0.4 s delay, so a wait that runs out shows that no pass began at
    // all.
    EXPECT_FALSE(f.settle(1000));
    EXPECT_EQ(f.reminderTitles(), QStringList{"left"});
}

} // namespace
} // namespace talvorn
