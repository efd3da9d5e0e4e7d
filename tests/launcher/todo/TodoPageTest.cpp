/*
 * Drives the to-do widgets as a user would and checks them against the state behind them: the
 * page, a single row, the editor and the tile list. PageFixture sets up a controller on fake
 * defaults, a fake notification scheduler and a clock that stands still until a test moves it, so
 * overdue, today and tomorrow mean the same on any day the tests run. Page and controller work on
 * the same to-dos, so a test may act on one side and read the result on the other. The row and
 * editor tests do without a controller and pass in plain items and callbacks that count or store.
 */
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/launcher/todo/TodoController.h"
#include "TALVORN/launcher/todo/TodoEditor.h"
#include "TALVORN/launcher/todo/TodoPageV2.h"
#include "TALVORN/launcher/todo/TodoRow.h"
#include "TALVORN/launcher/todo/TodoTileList.h"
#include "platform/appearance/Appearance.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeNotificationScheduler.h"
#include "tests/launcher/todo/TodoTestTime.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::berlin;
using testing::berlinCalendar;

// Member order matters here. The controller is given the defaults, the scheduler and a lambda that
// reads clock through this, and the page is given the controller. Members are built top to bottom
// and destroyed in reverse, so the page goes before what it was given. The captured this also
// means that a fixture has to stay where it was built.
struct PageFixture {
    platform::FakeDefaults defaults;
    platform::FakeNotificationScheduler scheduler;
    QDateTime clock = berlin(2025, 3, 12, 14);
    // The lambda reads clock on each call instead of holding a copy, so assigning to clock in a
    // test changes the time the controller is told.
    TodoController controller{TodoController::Dependencies{defaults, &scheduler, nullptr, [this] { return clock; },
                                                           berlinCalendar()}};
    std::unique_ptr<TodoPageV2> page;

    explicit PageFixture(platform::ColorScheme scheme = platform::ColorScheme::light) {
        page = std::make_unique<TodoPageV2>(
            V3PageDestination{QStringLiteral("todo"), QStringLiteral("To-Do"), QStringLiteral("checkmark.circle"),
                              std::nullopt},
            TodoPageV2::Dependencies{controller, defaults});
        platform::AppearanceState appearance;
        appearance.colorScheme = scheme;
        KitEnvironment::setAppearance(page.get(), appearance);
        // Qt reports a child as visible only while its window is shown too, so the isVisible
        // checks in the tests depend on the page being shown here. The fixed size keeps the shots
        // alike from run to run.
        page->resize(900, 1100);
        page->show();
    }
    // Rows added to a shown page show on the next turn of the event loop.
    void shot(const QString& name) {
        // With no rows all_of is true at once, so an empty page is shot without waiting. A failed
        // ASSERT leaves only this method: the shot is skipped and the calling test runs on.
        ASSERT_TRUE(talvorn::testing::waitUntil([&] {
            return std::ranges::all_of(page->rows(), [](TodoRow* row) { return row->isVisible(); });
        }, 3000)) << "waited for the rows to show";
        testing::writeShot(*page, name);
    }
    void type(const QString& text) {
        page->draftField()->setText(text);
    }
    // Reads the titles in the order the page holds its rows, so comparing with a list checks the
    // sorting as well as the content.
    QStringList rowTitles() const {
        QStringList titles;
        for (TodoRow* row : page->rows())
            titles.append(row->item().title);
        return titles;
    }
    TodoRow* row(const QString& title) const {
        for (TodoRow* row : page->rows()) {
            if (row->item().title == title)
                return row;
        }
        return nullptr;
    }
};

// Collects the preview chips in the order findChildren meets them, so the expected lists fix the
// order of the chips too.
QStringList chipTexts(const TodoPageV2& page) {
    QStringList texts;
    for (TodoLabel* chip : page.chips()->findChildren<TodoLabel*>())
        texts.append(chip->text());
    return texts;
}

// Follows a draft from typing to the stored to-do, using each of the three ways to add it: the
// Return key, the button and submit().
TEST(TodoPageTest, TheDraftIsPreviewedAsTypedAndAddedIntoTheFilteredList) {
    PageFixture f;
    EXPECT_EQ(f.page->addSection()->title(), "Nothing due today");
    EXPECT_EQ(f.page->emptyText(), "Nothing here. Write down what's on your mind above.");
    EXPECT_FALSE(f.page->showDoneButton()->isVisible());

    // A draft of only spaces and tabs counts as blank: the button is off, no chips show, and
    // Return neither adds a to-do nor clears the field.
    f.type(QStringLiteral(" \t "));
    EXPECT_FALSE(f.page->addButton()->isEnabled());
    EXPECT_FALSE(f.page->chips()->isVisible());
    QTest::keyClick(f.page->draftField(), Qt::Key_Return);
    EXPECT_TRUE(f.controller.library().items.isEmpty());
    EXPECT_EQ(f.page->draftField()->text(), " \t ") << "a blank draft stays as it is";

    // The chips come in a fixed order of title, due time, repeat, priority and tag, not as typed:
    // here the repeat stands last in the text but third among the chips.
    f.type(QStringLiteral("Call Anna tomorrow 9am !! #work every week"));
    EXPECT_TRUE(f.page->addButton()->isEnabled());
    EXPECT_EQ(chipTexts(*f.page), (QStringList{"Call Anna", "Tomorrow 09:00", "Every week", "!!", "#work"}));
    f.shot(QStringLiteral("todo-page-typing"));
    QTest::keyClick(f.page->draftField(), Qt::Key_Return);
    EXPECT_TRUE(f.page->draftField()->text().isEmpty());
    ASSERT_EQ(f.rowTitles(), QStringList{"Call Anna"});
    EXPECT_EQ(f.page->headers(), QStringList{"TOMORROW"});

    // The id is copied out because the list itself is removed further down, while the id is still
    // needed to name it.
    const QUuid work = f.controller.library().lists[1].id;
    // While the page is filtered to a list, a draft that names no list goes into that one, as the
    // report below does.
    f.controller.setFilter(TodoController::Filter::ofList(work));
    EXPECT_EQ(f.page->filterButton()->text(), "Work");
    f.type(QStringLiteral("Report today"));
    f.page->addButton()->click();
    EXPECT_EQ(f.controller.library().items.last().listID, work);
    EXPECT_EQ(f.page->addSection()->title(), "1 due today");
    // A list named in the draft wins over the filter: the page still shows Work, yet this to-do
    // lands in Personal, the first list.
    f.type(QStringLiteral("Groceries @Personal"));
    f.page->submit();
    EXPECT_EQ(f.controller.library().items.last().listID, f.controller.library().lists[0].id);
    // Removing the list that is being filtered by must drop the filter as well, or the page would
    // stay on a list that is gone.
    f.controller.removeList(work);
    EXPECT_EQ(f.page->filterButton()->text(), "All");
}

TEST(TodoPageTest, DoneToDosHideShowClearAndComeBackWithUndo) {
    PageFixture f;
    // The items are copied out of the controller, so their ids stay usable whatever happens to the
    // library afterwards.
    const TodoItem a = *f.controller.add(QStringLiteral("Water plants"));
    const TodoItem b = *f.controller.add(QStringLiteral("Post letter"));
    f.controller.toggle(a.id);
    f.controller.toggle(b.id);
    // An empty page has two texts: this one when there are to-dos but all are done and hidden, the
    // other when there are none at all.
    EXPECT_EQ(f.page->emptyText(), "All done. Nice work.");
    EXPECT_TRUE(f.rowTitles().isEmpty());
    EXPECT_EQ(f.page->showDoneButton()->text(), "Show Done (2)");
    f.page->showDoneButton()->click();
    EXPECT_TRUE(f.page->emptyText().isEmpty());
    EXPECT_EQ(f.page->headers(), QStringList{"DONE"});
    EXPECT_EQ(f.page->showDoneButton()->text(), "Hide Done");
    EXPECT_TRUE(f.page->clearDoneButton()->isVisible());

    // Clearing removes both done to-dos at once, and a single undo brings both back. The undo
    // button then hides, as there is nothing left for it to restore.
    f.page->clearDoneButton()->click();
    EXPECT_TRUE(f.controller.library().items.isEmpty());
    EXPECT_EQ(f.page->messageText()->text(), "Deleted 2 to-dos.");
    EXPECT_TRUE(f.page->undoButton()->isVisible());
    f.page->undoButton()->click();
    EXPECT_EQ(f.controller.library().items.size(), 2);
    EXPECT_FALSE(f.page->undoButton()->isVisible());
}

TEST(TodoPageTest, ListsCountOpenToDosAndTheReminderSwitchFollowsTheController) {
    PageFixture f;
    // Work gets three to-dos and one of them is ticked off, so its open count is 2; Personal has
    // one. The expected pairs are list name and open count, both as shown text.
    f.controller.add(QStringLiteral("One @Work"));
    f.controller.add(QStringLiteral("Two @Work"));
    f.controller.toggle(f.controller.add(QStringLiteral("Three @Work"))->id);
    f.controller.add(QStringLiteral("Four @Personal"));
    EXPECT_EQ(f.page->listRows(), (QList<QPair<QString, QString>>{{"Personal", "1"}, {"Work", "2"}}));

    // A blank list name is refused like a blank draft, but here Return does clear the field. The
    // count stays at the two lists the library starts with.
    f.page->newListField()->setText(QStringLiteral("   "));
    EXPECT_FALSE(f.page->addListButton()->isEnabled());
    QTest::keyClick(f.page->newListField(), Qt::Key_Return);
    EXPECT_TRUE(f.page->newListField()->text().isEmpty());
    EXPECT_EQ(f.controller.library().lists.size(), 2);
    f.page->newListField()->setText(QStringLiteral("Home"));
    f.page->addListButton()->click();
    EXPECT_EQ(f.controller.library().lists.last().name, "Home");

    // The switch is checked in both directions: a click reaches the controller, and a change made
    // on the controller comes back to the switch.
    f.page->remindersSwitch()->click();
    EXPECT_TRUE(f.controller.remindersOn());
    f.controller.setRemindersOn(false);
    EXPECT_FALSE(f.page->remindersSwitch()->isChecked());

    f.page->filterButton()->click();
    QMenu* menu = f.page->filterMenu();
    QStringList items;
    // Section titles are separators with a text, so they are put in brackets to tell them from
    // choices. The texts are copied before the menu closes. Home appears although it has no to-dos
    // yet.
    for (QAction* action : menu->actions())
        items.append(action->isSeparator() ? QStringLiteral("[%1]").arg(action->text()) : action->text());
    menu->close();
    EXPECT_EQ(items, (QStringList{"All", "[Lists]", "Personal", "Work", "Home"}));
}

TEST(TodoPageTest, TheShotsOfThePage) {
    for (const auto scheme : {platform::ColorScheme::light, platform::ColorScheme::dark}) {
        PageFixture f(scheme);
        // With the clock at 12 March, 14:00, these lines fill one section after another: 11 March
        // is overdue, 9 o'clock tomorrow is ahead, Friday is upcoming, the holiday has no date and
        // the parcel is ticked off. The standup's 9 o'clock has passed today, so it first falls on
        // tomorrow, which is why no section for today is expected.
        f.controller.add(QStringLiteral("Pay rent 2025-03-11 5pm !!! #home"));
        f.controller.add(QStringLiteral("Call Anna tomorrow 9am !! #work @Work"));
        f.controller.add(QStringLiteral("Standup every weekday at 9"));
        f.controller.add(QStringLiteral("Read the contract friday"));
        f.controller.add(QStringLiteral("Plan the holiday"));
        f.controller.toggle(f.controller.add(QStringLiteral("Post the parcel"))->id);
        // Done to-dos are hidden until asked for; without this the DONE header would be missing.
        f.page->setShowsDone(true);
        EXPECT_EQ(f.page->headers(), (QStringList{"OVERDUE", "TOMORROW", "UPCOMING", "ANYTIME", "DONE"}));
        f.shot(scheme == platform::ColorScheme::light ? QStringLiteral("todo-page-light") : QStringLiteral("todo-page-dark"));
        if (scheme == platform::ColorScheme::light) {
            f.controller.setFilter(TodoController::Filter::ofTag(QStringLiteral("work")));
            EXPECT_EQ(f.rowTitles(), QStringList{"Call Anna"});
            EXPECT_EQ(f.page->filterButton()->text(), "#work");
            f.shot(QStringLiteral("todo-page-filtered"));
        }
    }
    PageFixture empty;
    empty.shot(QStringLiteral("todo-page-empty"));
}

// Builds a row for an open, a done and an overdue to-do, checks the look of each, then works its
// controls. The callbacks only count, so the item behind a row stays unchanged throughout.
TEST(TodoRowTest, CheckboxDetailsAndFlagFollowTheToDo) {
    const QDateTime now = berlin(2025, 3, 12, 14);
    // The colour index 9 is chosen to run past the palette: the row is expected to wrap it to
    // entry 1.
    const TodoList work{QUuid::createUuid(), QStringLiteral("Work"), QStringLiteral("briefcase"), 9};
    struct Case {
        const char* shot;
        TodoItem item;
        std::optional<TodoList> list;
    };
    TodoItem open;
    open.title = QStringLiteral("Call Anna");
    open.due = berlin(2025, 3, 13, 9);
    open.hasTime = true;
    open.priority = 2;
    open.tags = {"work"};
    open.repeats = TodoRepeat::weekly;
    // The done item starts as a copy of the open one, so it keeps the due time, tag and repeat.
    // Priority 3 is set so that red would show if priority still coloured the checkbox, and the
    // notes hold only spaces, which still count as a note.
    TodoItem done = open;
    done.done = true;
    done.priority = 3;
    done.notes = QStringLiteral("  ");
    TodoItem overdue;
    overdue.title = QStringLiteral("Pay rent");
    // A date without a time and without a priority: the label shows the day alone, the checkbox
    // stays grey and there is no flag.
    overdue.due = berlin(2025, 3, 10);
    int toggled = 0, edited = 0, removed = 0;
    for (const Case& c : {Case{"todo-row-open", open, work}, Case{"todo-row-done", done, std::nullopt},
                          Case{"todo-row-overdue", overdue, std::nullopt}}) {
        // This has to exist before the row, since it is there to notice any window that appears
        // while the row is being built.
        testing::WindowsShown building;
        TodoRow row(TodoRow::Inputs{c.item, c.list, now, berlinCalendar(), [&] { ++toggled; }, [&] { ++edited; },
                                    [&] { ++removed; }});
        EXPECT_TRUE(building.classes.isEmpty()) << c.shot << " showed windows of its own: "
                                                << building.classes.join(u' ').toStdString();
        row.resize(520, row.sizeHint().height());
        row.show();
        testing::writeShot(row, QString::fromUtf8(c.shot));
        QStringList details;
        // Each detail becomes "symbol:text". A label with no text gives its accessible name
        // instead, and a tag has no symbol, hence the leading colon in ":#work".
        for (TodoLabel* label : row.details())
            details.append(label->symbol() + QLatin1Char(':') + (label->text().isEmpty() ? label->accessibleName() : label->text()));
        if (c.item.title == "Pay rent") {
            EXPECT_EQ(details, QStringList{"calendar:Overdue · Mon, 10 Mar"});
            EXPECT_EQ(row.details().first()->color().light, KitSystemColors::red().light);
            EXPECT_EQ(row.checkbox()->color().light, KitSystemColors::secondaryLabel().light);
            EXPECT_FALSE(row.flag());
        } else if (!c.item.done) {
            EXPECT_EQ(details, (QStringList{"clock:Tomorrow 09:00", "repeat:Repeats", "briefcase:Work", ":#work"}));
            EXPECT_EQ(row.details()[2]->color().light, TodoList::palette()[1]) << "colour 9 wraps to orange";
            EXPECT_EQ(row.checkbox()->symbol(), "circle");
            EXPECT_EQ(row.checkbox()->color().light, KitSystemColors::orange().light);
            EXPECT_EQ(row.flag()->accessibleName(), "Priority 2");
        } else {
            EXPECT_EQ(details, (QStringList{"clock:Tomorrow 09:00", "repeat:Repeats", ":#work", "note.text:Has note"}));
            EXPECT_EQ(row.checkbox()->symbol(), "checkmark.circle.fill");
            EXPECT_EQ(row.checkbox()->color().light, TodoRow::todoAccent().light) << "done is violet, not red";
            EXPECT_EQ(row.flag()->color().light, KitSystemColors::red().light);
            EXPECT_TRUE(row.title()->font().strikeOut());
            EXPECT_EQ(row.menuActions().first()->text(), "Mark as Not Done");
        }
        EXPECT_FALSE(row.editButton()->isVisible());
        // The enter and leave events are made by hand, so the hover buttons can be checked without
        // a real pointer. sendEvent delivers them before it returns, so the next line already sees
        // the effect.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&row, &enter);
        EXPECT_TRUE(row.editButton()->isVisible());
        // Each of these three gestures should call exactly one callback: the checkbox toggles, a
        // double click edits and the last menu entry removes. Over three rows that makes 3 of
        // each, and a gesture that also set off another callback would push a total higher.
        row.checkbox()->click();
        QTest::mouseDClick(&row, Qt::LeftButton, {}, QPoint(200, 5));
        row.menuActions().last()->trigger();
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&row, &leave);
        EXPECT_FALSE(row.deleteButton()->isVisible());
    }
    EXPECT_EQ(toggled, 3);
    EXPECT_EQ(edited, 3);
    EXPECT_EQ(removed, 3);
}

TEST(TodoEditorTest, SaveHandsOnTheEditedCopyAndCancelDropsIt) {
    // The item has a time and a repeat but no due date, so the test can see that both survive
    // while their rows are hidden.
    TodoItem item;
    item.title = QStringLiteral("Call Anna");
    item.tags = {"home", "work"};
    item.repeats = TodoRepeat::weekly;
    item.hasTime = true;
    const QList<TodoList> lists = TodoLibrary::defaultLists();
    std::optional<TodoItem> saved;
    int deleted = 0;
    {
        auto* editor = new TodoEditor(item, lists, [&](const TodoItem& e) { saved = e; }, [&] { ++deleted; }, nullptr,
                                      berlinCalendar());
        editor->open();
        EXPECT_EQ(editor->tagsField()->text(), "home, work");
        EXPECT_FALSE(editor->repeatPicker()->isVisible()) << "no due date, no repeat row";
        editor->dueToggle()->setChecked(true);
        EXPECT_TRUE(editor->repeatPicker()->isVisible());
        QStringList repeats;
        for (int i = 0; i < editor->repeatPicker()->count(); ++i)
            repeats.append(editor->repeatPicker()->itemText(i));
        EXPECT_EQ(repeats, (QStringList{"Never", "Every day", "Every weekday", "Every week", "Every month", "Every year"}));
        // Commas split the text, pieces with nothing in them are dropped, and the rest are
        // trimmed. The piece holding one space is not empty when pieces are dropped, so it ends up
        // as an empty tag. The # and the capital H stay as typed.
        editor->tagsField()->setText(QStringLiteral(",  #Home\t, ,work,,"));
        // Index 2 of the picker gives lists[1], so one entry stands before the lists. In the
        // priority picker the index is the priority itself.
        editor->listPicker()->setCurrentIndex(2);
        editor->priorityPicker()->setCurrentIndex(3);
        editor->notesEditor()->setPlainText(QStringLiteral("Ask about Friday"));
        testing::writeShot(*editor, QStringLiteral("todo-editor"));
        // Switching the due date off just before saving clears only the date; the time flag and
        // the repeat are handed on as they were.
        editor->dueToggle()->setChecked(false);
        editor->saveAndClose();
    }
    // This must be an ASSERT, because the lines below read through saved.
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->tags, (QStringList{"#Home", "", "work"}));
    EXPECT_EQ(saved->listID, lists[1].id);
    EXPECT_EQ(saved->priority, 3);
    EXPECT_FALSE(saved->due);
    EXPECT_TRUE(saved->hasTime) << "the hidden rows keep their values";
    EXPECT_EQ(saved->repeats, TodoRepeat::weekly);
    EXPECT_EQ(saved->notes, "Ask about Friday");
    EXPECT_EQ(saved->id, item.id);

    // Emptied so that a value after the second editor could only come from that editor.
    saved.reset();
    auto* cancelled = new TodoEditor(item, lists, [&](const TodoItem& e) { saved = e; }, [&] { ++deleted; });
    cancelled->open();
    cancelled->titleField()->setText(QStringLiteral("Changed"));
    QTest::keyClick(cancelled, Qt::Key_Escape);
    EXPECT_FALSE(saved);
    EXPECT_EQ(deleted, 0);
}

} // namespace
} // namespace talvorn

namespace talvorn {
namespace {

// Checks which to-dos the tile picks, in what order, and how their labels change as the clock
// moves.
TEST(TodoTileListTest, TodayFirstElseEveryOpenOneUpToTheLimitWithTimedOrOverdueLabels) {
    PageFixture f;
    int added = 0;
    TodoTileList list(f.controller, 2, [&] { ++added; });
    list.show();
    EXPECT_TRUE(list.chosen().isEmpty());
    auto* button = list.findChild<QToolButton*>();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), "Add a to-do");
    button->click();
    EXPECT_EQ(added, 1);

    f.controller.add(QStringLiteral("Anytime"));
    f.controller.add(QStringLiteral("Dentist tomorrow 9am !!!"));
    QStringList titles;
    for (const TodoItem& item : list.chosen())
        titles.append(item.title);
    EXPECT_EQ(titles, (QStringList{"Dentist", "Anytime"})) << "nothing due today: every open one in order";
    EXPECT_EQ(TodoTileList::dueLabel(list.chosen()[0], f.controller.now(), f.controller.calendar()), "Tomorrow 09:00");

    // Four to-dos are now due by the end of today, but the limit is 2. Yesterday's comes first,
    // then Ship, which has a day but no time; the 4pm call is cut off. The two undated or later
    // ones from above no longer count.
    const TodoItem soon = *f.controller.add(QStringLiteral("Call at 4pm"));
    const TodoItem late = *f.controller.add(QStringLiteral("Pay 2025-03-11"));
    f.controller.add(QStringLiteral("Ship today"));
    f.controller.add(QStringLiteral("Also today"));
    ASSERT_EQ(list.chosen().size(), 2);
    EXPECT_EQ(list.chosen()[0].id, late.id);
    EXPECT_EQ(list.chosen()[1].title, "Ship") << "a day without a time stands before a time on that day";
    EXPECT_EQ(TodoTileList::dueLabel(soon, f.controller.now(), f.controller.calendar()), "16:00");
    EXPECT_EQ(TodoTileList::dueLabel(late, f.controller.now(), f.controller.calendar()), "Overdue · Yesterday");
    // The last item added is due today without a time, which gives no label at all.
    EXPECT_FALSE(TodoTileList::dueLabel(f.controller.library().items.last(), f.controller.now(), f.controller.calendar()));
    // One minute past 16:00 turns the call overdue. The clock is set first and then tick() is
    // called, so that the controller works with the new time.
    f.clock = berlin(2025, 3, 12, 16, 1);
    f.controller.tick();
    EXPECT_EQ(TodoTileList::dueLabel(soon, f.controller.now(), f.controller.calendar()), "Overdue · 16:00");

    // One checkbox per chosen to-do. The name says "Pay" because the date was taken out of the
    // title when the line was added.
    const QList<TodoCheckbox*> circles = list.findChildren<TodoCheckbox*>();
    ASSERT_EQ(circles.size(), 2);
    EXPECT_EQ(circles[0]->accessibleName(), "Mark “Pay” as done");
    circles[0]->click();
    EXPECT_TRUE(std::ranges::find(f.controller.library().items, late.id, &TodoItem::id)->done);
    // A to-do ticked off leaves the selection, and the next one moves up into its place.
    EXPECT_NE(list.chosen()[0].id, late.id);
    testing::writeShot(list, QStringLiteral("todo-tile-list"));

    // A limit of 0 chooses nothing, yet the button for adding is still there, even with an empty
    // callback.
    TodoTileList none(f.controller, 0, {});
    EXPECT_TRUE(none.chosen().isEmpty());
    EXPECT_TRUE(none.findChild<QToolButton*>());
}

} // namespace
} // namespace talvorn
