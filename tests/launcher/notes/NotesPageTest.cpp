/*
 * Drives a NotesPage over a NotesController that keeps its files in a temporary folder and has
 * fakes for the defaults, the pasteboard and the Trash. The tests act at one end, by keys and
 * clicks on the widgets or by calls on the controller, and check that the other end followed. A
 * list row is tied to its note by the id stored under Qt::UserRole + 1. Notes are added before or
 * after show(), but the list is checked only after show(), which waits for the folder's first
 * reading.
 */
#include "TALVORN/kit/KitAccessibleEvents.h"
#include "TALVORN/kit/KitAnnouncement.h"
#include "TALVORN/kit/KitSearchField.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/launcher/notes/Notes.h"
#include "TALVORN/launcher/notes/NotesPage.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePasteboard.h"
#include "platform/testing/FakeTrash.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QSet>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// The order of the members counts: the controller takes the folder and the fakes, and the page
// takes the controller and a callback that appends to revealed. Destruction runs the other way, so
// the page goes first and the folder last.
struct NotesPageTest : ::testing::Test {
    QTemporaryDir home;
    platform::FakeDefaults defaults;
    platform::FakePasteboard pasteboard;
    platform::FakeTrash trash;
    NotesController notes{home.path() + QStringLiteral("/Notes"), {defaults, &pasteboard, &trash, {}}};
    QStringList revealed;
    NotesPage page{{notes, [this](const QString& path) { revealed.append(path); }}};

    // The failed ASSERT leaves only this helper, not the test that called it; such a test runs on
    // with the failure recorded.
    void show() {
        page.resize(900, 560);
        page.show();
        ASSERT_TRUE(testing::waitUntil([&] { return !notes.isReloading(); }, 5000)) << "the first reading";
    }
};

TEST_F(NotesPageTest, WithNoNotesTheHintAndTheEmptyStateShowAndNewNoteOpensAnEmptyEditor) {
    show();
    EXPECT_EQ(page.list()->count(), 0);
    EXPECT_TRUE(page.hint()->isVisible());
    EXPECT_TRUE(page.showsEmptyState());
    testing::writeShot(page, QStringLiteral("notes-empty"));
    // Each control Tab reaches reads as itself to a reader.
    QStringList stops;
    // Strong and wheel focus contain the Tab bit, so the mask keeps those widgets too and drops
    // the ones reached by click alone.
    for (QWidget* widget : page.findChildren<QWidget*>())
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus))
            if (QAccessibleInterface* readable = QAccessible::queryAccessibleInterface(widget);
                readable && !readable->text(QAccessible::Name).isEmpty())
                stops.append(readable->text(QAccessible::Name));
    // A set drops repeats: three stops of which two share a name would give 2 against 3. On
    // failure the joined names show which one is doubled.
    EXPECT_EQ(QSet<QString>(stops.begin(), stops.end()).size(), stops.size()) << stops.join(QStringLiteral(", ")).toStdString();

    QTest::keyClick(&page, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(notes.notes().size(), 1);
    EXPECT_EQ(page.selection(), notes.notes().first().id());
    EXPECT_FALSE(page.showsEmptyState());
    EXPECT_FALSE(page.hint()->isVisible());
    EXPECT_TRUE(page.editor()->toPlainText().isEmpty());
}

TEST_F(NotesPageTest, TypingGoesToTheStoreAndMovesTheNoteUpAndSearchFilters) {
    const QString older = *notes.addNote(QStringLiteral("Groceries\nmilk"));
    const QString newer = *notes.addNote(QStringLiteral("Ideas\nlater"));
    show();
    ASSERT_EQ(page.list()->count(), 2);
    // The older note is edited on purpose: it has to rise from the second row to the first, which
    // an edit of the newer one couldn't show.
    page.select(older);
    EXPECT_EQ(page.editor()->toPlainText(), QStringLiteral("Groceries\nmilk"));
    page.editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(page.editor(), QStringLiteral(" and eggs"));
    EXPECT_EQ(notes.note(older)->text, QStringLiteral("Groceries\nmilk and eggs"));
    EXPECT_EQ(page.list()->item(0)->data(Qt::UserRole + 1).toString(), older) << "the edited note is the newest";
    EXPECT_EQ(page.editor()->toPlainText(), QStringLiteral("Groceries\nmilk and eggs")) << "typing is not reset";
    // Typing only schedules the write, so the save is still pending here; hiding the page at the
    // end is what has to flush it.
    EXPECT_TRUE(notes.hasPendingSaves());
    testing::writeShot(page, QStringLiteral("notes-editor"));

    page.searchField()->lineEdit()->setFocus();
    QTest::keyClicks(page.searchField()->lineEdit(), QStringLiteral("IDEAS"));
    ASSERT_EQ(page.list()->count(), 1);
    EXPECT_EQ(page.list()->item(0)->data(Qt::UserRole + 1).toString(), newer);
    // The letters add to the filter already there, making it "IDEASzzz", which neither note
    // contains.
    QTest::keyClicks(page.searchField()->lineEdit(), QStringLiteral("zzz"));
    EXPECT_EQ(page.list()->count(), 0);
    EXPECT_FALSE(page.hint()->isVisible()) << "notes exist; only the search found none";

    // Leaving the page writes what was typed.
    page.hide();
    EXPECT_FALSE(notes.hasPendingSaves());
}

// A failure shows under the list, away from the focus: a reader is told it as it appears, and again
// when a retry fails the same way while the line still shows it.
TEST_F(NotesPageTest, AFailureShownUnderTheListIsToldToAReaderAtEachTry) {
    QStringList said;
    // Only the showing of an object with the Notification role counts, so other widgets that
    // appear meanwhile don't add to the list.
    KitAccessibleEvents::setListener([&said](QAccessibleEvent& event) {
        QAccessibleInterface* told = QAccessible::queryAccessibleInterface(event.object());
        if (event.type() == QAccessible::ObjectShow && told && told->role() == QAccessible::Notification)
            said.append(told->text(QAccessible::Name));
    });
    const QString first = *notes.addNote(QStringLiteral("First"));
    show();
    // The fake goes on failing until told otherwise, so both attempts below end in the same error.
    trash.failWith(platform::PlatformError{QStringLiteral("The Trash is full."), platform::PlatformError::Reason::failed});
    notes.moveToTrash(first);
    ASSERT_TRUE(page.messageText()->isVisible());
    QWidget* announcer = KitAnnouncement::announcer(page.window());
    ASSERT_NE(announcer, nullptr) << "the failure was never told";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(announcer)->text(QAccessible::Name), page.messageText()->text());
    // The message line already shows this very text, so an announcement made only when the text
    // changes would stay silent here.
    notes.moveToTrash(first);
    // The listener is set on the class, not on an object, and holds a reference to the local list;
    // it must be cleared before the test returns.
    KitAccessibleEvents::setListener({});
    const QString failed = QStringLiteral("“First” couldn't be moved to the Trash.");
    EXPECT_EQ(said, (QStringList{failed, failed})) << "the retry's failure is a new result";
}

TEST_F(NotesPageTest, PinCopyRevealAndTrashFromTheRowMenuAndTheHeader) {
    const QString first = *notes.addNote(QStringLiteral("First"));
    const QString second = *notes.addNote(QStringLiteral("Second"));
    show();
    page.select(first);
    page.pinButton()->click();
    EXPECT_TRUE(notes.pinned().contains(first));
    // Symbol and tooltip name what the next click will do, so a pinned note shows the way to unpin
    // it.
    EXPECT_EQ(page.pinButton()->symbol(), QStringLiteral("pin.slash"));
    EXPECT_EQ(page.pinButton()->toolTip(), QStringLiteral("Unpin"));
    // The first note is the older one, so only its pin can put it in the top row.
    EXPECT_EQ(page.list()->item(0)->data(Qt::UserRole + 1).toString(), first);
    testing::writeShot(page, QStringLiteral("notes-list"));

    QMenu menu;
    // The menu is filled for the second note while the first is selected: its actions must follow
    // the row they were made for, not the selection.
    page.fillRowMenu(menu, second);
    QStringList items;
    for (QAction* action : menu.actions())
        items.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    // The separator takes a place in the list, so Copy Text is action 1, Show in File Manager 2
    // and Move to Trash… 4.
    EXPECT_EQ(items, (QStringList{"Pin", "Copy Text", "Show in File Manager", "—", "Move to Trash…"}));
    menu.actions().at(1)->trigger();
    EXPECT_EQ(pasteboard.contents(), platform::Pasteboard::plainTextItem(QStringLiteral("Second")));
    menu.actions().at(2)->trigger();
    EXPECT_EQ(revealed, QStringList{notes.note(second)->path});

    // Cancel keeps the note; confirming trashes it and selects the first note left.
    page.confirmMoveToTrash(first);
    // confirmMoveToTrash() has to return with the box still open; a call that blocked until an
    // answer came would stop the test before its click.
    ASSERT_TRUE(page.confirmation());
    page.confirmation()->button(QMessageBox::Cancel)->click();
    EXPECT_EQ(notes.notes().size(), 2);
    page.confirmMoveToTrash(first);
    ASSERT_TRUE(page.confirmation());
    QAbstractButton* move = nullptr;
    for (QAbstractButton* button : page.confirmation()->buttons())
        if (button->text() == QStringLiteral("Move to Trash"))
            move = button;
    ASSERT_TRUE(move);
    EXPECT_EQ(page.confirmation()->text(), QStringLiteral("Move this note to the Trash?"));
    move->click();
    EXPECT_EQ(notes.notes().size(), 1);
    EXPECT_EQ(page.selection(), second);
    EXPECT_EQ(page.messageText()->text(), QStringLiteral("“First” is in the Trash."));
    EXPECT_TRUE(page.messageText()->isVisible());
}

TEST_F(NotesPageTest, AfterAnOutsideChangeTypingGoesOnWhereItWasInTheNewNote) {
    const QString id = *notes.addNote(QStringLiteral("List\nmilk"));
    show();
    page.select(id);
    page.editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(page.editor(), QStringLiteral(" and"));
    // Puts "List\nmilk and" on disk, the state from which the file and the editor then part ways.
    notes.flushSaves();
    QTest::qWait(20);
    {
        // The inner block closes the file, and so writes out its buffer, before typing goes on.
        QFile file(notes.note(id)->path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("\nfrom another editor");
    }
    QTest::keyClicks(page.editor(), QStringLiteral(" eggs"));
    notes.flushSaves();
    // The flush found the file changed, so the edits went to a new note and the page must have
    // moved its selection there.
    ASSERT_NE(page.selection(), id);
    // No click or cursor move comes before this key, so the "!" lands after "eggs" only if the
    // switch of notes kept the cursor's place.
    QTest::keyClicks(page.editor(), QStringLiteral("!"));
    EXPECT_EQ(page.editor()->toPlainText(), QStringLiteral("List\nmilk and eggs!"));
    EXPECT_EQ(notes.note(*page.selection())->text, QStringLiteral("List\nmilk and eggs!"));
    // The old note holds what the disk holds: the outside line, without " eggs", which was typed
    // after the last write.
    EXPECT_EQ(notes.note(id)->text, QStringLiteral("List\nmilk and\nfrom another editor"));
    EXPECT_TRUE(page.messageText()->text().contains(QStringLiteral("was changed by another program")));
}

} // namespace
} // namespace talvorn
