/*
 * Drives the clipboard records view through its own widgets and checks the result in both the view
 * and the controller it works on. Test copies reach the controller through a fake pasteboard and a
 * hand-moved clock, and the view then filters, selects and acts on those records. Actions that
 * need a dialog, sheet or file chooser pause history first and are tied to the library revision
 * they were opened at. Changes to the library run as asynchronous jobs, so a test waits for the
 * job before it reads the library. A job that ends also resumes history, unless the user had
 * paused it.
 */
#include "tests/clipboard/controller/ClipboardControllerFixture.h"

#include "TALVORN/capture/ocr/OCRController.h"
#include "TALVORN/clipboard/records/ClipboardConfirmationDialog.h"
#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/clipboard/records/ClipboardItemPreview.h"
#include "TALVORN/clipboard/records/ClipboardRecordsModel.h"
#include "TALVORN/clipboard/records/ClipboardView.h"
#include "TALVORN/clipboard/sheets/ClipboardCollectionEditor.h"
#include "TALVORN/clipboard/sheets/ClipboardCopyReview.h"
#include "TALVORN/clipboard/sheets/ClipboardTextFavorite.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace talvorn {
namespace {

using namespace talvorn::testing;
using Item = platform::Pasteboard::Item;

// Each test starts with history watching, which the checks for a pause rely on. The helpers build
// pasteboard items, turn ids and records into titles, and imitate selection gestures, so that
// expectations can be written as lists of titles.
class ClipboardViewTest : public ClipboardControllerFixture {
protected:
    void SetUp() override { startWatching(); }

    // The text is offered under one target only, as UTF-8 bytes, so a record's payload size is the
    // byte count of the string.
    static Item text(const QString& value) { return Item{{{QStringLiteral("UTF8_STRING"), value.toUtf8()}}}; }
    // Always 8 by 8 pixels, which is where the title "Image · 8 × 8" in the tests comes from.
    static Item picture(QColor colour) { return Item{{{QStringLiteral("image/png"), pngBytes(8, 8, colour)}}}; }
    // Builds a uri-list with CRLF after each path, as that format requires. The paths are not
    // percent-encoded, so pass plain ones without spaces or reserved characters.
    static Item files(const QStringList& paths) {
        QByteArray list;
        for (const QString& path : paths)
            list += (QStringLiteral("file://") + path + QStringLiteral("\r\n")).toUtf8();
        return Item{{{QStringLiteral("text/uri-list"), list}}};
    }
    // Copies made one second apart, while history watches.
    void copy(const QList<Item>& items) {
        for (const Item& item : items) {
            // The clock moves before the copy, so no two records made here share a time and newest
            // first has one possible order. Tests that need a tie must copy by hand.
            now += 1;
            board.copyElsewhere(item);
            // One tick per copy lets the controller take up this content before the next copy
            // replaces it on the board.
            tick();
        }
    }
    void copyTexts(const QStringList& values) {
        for (const QString& value : values)
            copy({text(value)});
    }
    // Finds a record by its title and returns the first match, so a test that uses this needs
    // distinct titles.
    QUuid idOf(const QString& title) const {
        for (const ClipboardEntry& entry : controller->library().entries)
            if (entry.title == title)
                return entry.id;
        // ADD_FAILURE marks the test as failed but does not stop it, so the caller goes on with a
        // null id.
        ADD_FAILURE() << "no record " << title.toStdString();
        return {};
    }
    QStringList titles(const QList<ClipboardEntry>& entries) const {
        QStringList list;
        for (const ClipboardEntry& entry : entries)
            list.append(entry.title);
        return list;
    }
    // The outer loop runs over the ids, so the titles come out in the order of the ids and not in
    // library order; the selection order checks depend on that. An id without a record adds
    // nothing, which makes the list shorter and the comparison fail.
    QStringList titles(const QList<QUuid>& ids) const {
        QStringList list;
        for (const QUuid& id : ids)
            for (const ClipboardEntry& entry : controller->library().entries)
                if (entry.id == id)
                    list.append(entry.title);
        return list;
    }
    // Shows the view at a fixed size, since isVisible is false for children of a window that was
    // not shown. The view works on the fixture's controller by reference; the returned pointer is
    // local to the test body and so is gone before the fixture is torn down.
    std::unique_ptr<ClipboardView> open(ClipboardViewServices services = {}) {
        auto view = std::make_unique<ClipboardView>(*controller, std::move(services));
        view->resize(900, 760);
        view->show();
        return view;
    }
    // Adds the table's rows to its selection as one gesture, the way a click with Ctrl does.
    static void clickWithControl(ClipboardView& view, const QList<int>& rows) {
        // All rows are gathered into one selection before it is applied, so the view gets a single
        // change for the whole gesture. Separate calls would be separate gestures and would fix
        // the order of choosing between the rows.
        QItemSelection added;
        for (int row : rows)
            added.select(view.table().model()->index(row, 0), view.table().model()->index(row, 3));
        // Select without Clear keeps what was chosen before, as a click with Ctrl on an unselected
        // row does.
        view.table().selectionModel()->select(added, QItemSelectionModel::Select);
    }
    // The Rows flag widens the one index to its whole row; without it the other columns would stay
    // selected.
    static void unclick(ClipboardView& view, int row) {
        view.table().selectionModel()->select(view.table().model()->index(row, 0),
                                              QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
    // Looks in the table model, so it sees only rows that pass the current scope, search and kind.
    // The number is good until rows are added, removed or filtered.
    int rowOf(const ClipboardView& view, const QString& title) const {
        for (int row = 0; row < view.table().model()->rowCount(); ++row)
            if (view.table().model()->index(row, 0).data().toString() == title)
                return row;
        // The failure does not stop the test, and the row -1 gives an invalid model index.
        ADD_FAILURE() << "no row " << title.toStdString();
        return -1;
    }
    // For jobs started by a click in the view, where the test holds no job handle. Jobs the test
    // starts itself go to wait directly.
    void settle() { wait(controller->task()); }
};

TEST_F(ClipboardViewTest, tableListsTheScopeNewestFirstNarrowedBySearchAndKind) {
    copyTexts({QStringLiteral("alpha note"), QStringLiteral("beta note")});
    copy({picture(Qt::red), files({QStringLiteral("/tmp/report.pdf")})});
    copyTexts({QStringLiteral("gamma")});
    auto view = open();
    // Five copies, one second apart, come back in reverse. A single file is titled by its file
    // name, an image by its size in pixels.
    EXPECT_EQ(titles(view->visibleEntries()),
              (QStringList{QStringLiteral("gamma"), QStringLiteral("report.pdf"), QStringLiteral("Image · 8 × 8"),
                           QStringLiteral("beta note"), QStringLiteral("alpha note")}));
    EXPECT_EQ(view->countLabel().text(), QStringLiteral("5 records · 0 selected"));
    const QAbstractItemModel& table = *view->table().model();
    // Column 1 holds the kind and column 2 the application the copy came from. Row 1 is the file
    // and row 2 the image, counted from the newest.
    EXPECT_EQ(table.index(1, 1).data().toString(), QStringLiteral("File References"));
    EXPECT_EQ(table.index(2, 1).data().toString(), QStringLiteral("Image"));
    EXPECT_EQ(table.index(0, 2).data().toString(), QStringLiteral("Text Editor"));
    writeShot(*view, QStringLiteral("clipboard-records-view"));

    // Other letter case, a double space and swapped words still find "beta note", so the words are
    // matched one by one. "alpha note" has only one of the two words and drops out.
    view->searchField().setText(QStringLiteral("NOTE  beta"));
    EXPECT_EQ(titles(view->visibleEntries()), QStringList{QStringLiteral("beta note")});
    view->searchField().clear();
    view->kindPicker().setCurrentIndex(3);
    // QComboBox emits activated only for a choice by the user, not for setCurrentIndex, so the
    // test has to emit it for the view to take the new kind.
    emit view->kindPicker().activated(3);
    EXPECT_EQ(view->kind(), ClipboardKind::image);
    EXPECT_EQ(view->visibleEntries().size(), 1);
    // Index 0 stands for every kind, which the view reports as no kind at all.
    view->kindPicker().setCurrentIndex(0);
    emit view->kindPicker().activated(0);
    EXPECT_EQ(view->kind(), std::nullopt);

    // The favorites of no collection: nothing, and the table says so.
    view->setScope(ClipboardScope::favorites());
    EXPECT_TRUE(view->visibleEntries().isEmpty());
    EXPECT_FALSE(view->emptyLabel().isHidden());
    EXPECT_EQ(view->countLabel().text(), QStringLiteral("0 records · 0 selected"));
}

TEST_F(ClipboardViewTest, orderedSelectionKeepsTheOrderOfChoosing) {
    copyTexts({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E")});
    auto view = open();
    // Looks the row up by title each time and adds it as a gesture of its own, so the order of the
    // calls is the order of choosing.
    const auto pick = [&](const QString& title) { clickWithControl(*view, {rowOf(*view, title)}); };
    pick(QStringLiteral("A"));
    pick(QStringLiteral("B"));
    pick(QStringLiteral("C"));
    EXPECT_EQ(titles(view->orderedSelection()), (QStringList{"A", "B", "C"}));
    unclick(*view, rowOf(*view, QStringLiteral("B")));
    EXPECT_EQ(titles(view->orderedSelection()), (QStringList{"A", "C"}));
    // B was dropped and is chosen again, so it goes to the end and does not return to its old
    // place between A and C.
    pick(QStringLiteral("B"));
    EXPECT_EQ(titles(view->orderedSelection()), (QStringList{"A", "C", "B"}));
    EXPECT_EQ(view->countLabel().text(), QStringLiteral("5 records · 3 selected"));

    // One gesture over all rows adds the rest in table order, newest first.
    view->table().selectAll();
    // The table shows E, D, C, B, A. The three already chosen keep their places as A, C, B, and
    // the two new ones follow in table order as E, D.
    EXPECT_EQ(titles(view->orderedSelection()), (QStringList{"A", "C", "B", "E", "D"}));

    // Records hidden by a search leave the selection and do not come back with it.
    view->setQuery(QStringLiteral("A"));
    // Only A contains the search text, so the other four rows are hidden and lose their selection.
    EXPECT_EQ(view->selection(), QSet<QUuid>{idOf(QStringLiteral("A"))});
    EXPECT_EQ(titles(view->orderedSelection()), QStringList{"A"});
    view->setQuery(QString());
    EXPECT_EQ(titles(view->orderedSelection()), QStringList{"A"});
    // The table's own highlight must agree with the view's list after the rows have come back.
    EXPECT_EQ(view->table().selectionModel()->selectedRows().size(), 1);
}

TEST_F(ClipboardViewTest, handOffButtonFollowsTheOrderedSelection) {
    copy({picture(Qt::red)});
    copyTexts({QStringLiteral("words")});
    OCRController ocr;
    // The shelf and the OCR controller are handed over as plain pointers. They are declared before
    // the view, so they are destroyed after it.
    ShelfController shelf(ShelfController::Save{}, {ShelfCollection{QUuid::createUuid(), QStringLiteral("Inbox"), false, {}}});
    ClipboardViewServices services;
    services.shelf.shelf = &shelf;
    services.ocr.ocr = &ocr;
    auto view = open(std::move(services));
    // Reads the label anew on each call, because the same button changes its text with the
    // selection.
    const auto shown = [&] { return qobject_cast<QPushButton*>(view->handOffButton())->text(); };
    EXPECT_EQ(shown(), QStringLiteral("Add to Shelf…"));
    EXPECT_FALSE(view->handOffButton()->isEnabled()) << "nothing chosen";
    // This row number is reused further down; it stays right because no record is added and no
    // filter changes in between.
    const int image = rowOf(*view, QStringLiteral("Image · 8 × 8"));
    clickWithControl(*view, {image});
    EXPECT_EQ(shown(), QStringLiteral("Read Text…"));
    EXPECT_TRUE(view->handOffButton()->isEnabled());
    // Now an image and a text are chosen together. Read Text is offered for the image alone, so
    // the label falls back to the Shelf, and the image in the selection keeps the button disabled.
    clickWithControl(*view, {rowOf(*view, QStringLiteral("words"))});
    EXPECT_EQ(shown(), QStringLiteral("Add to Shelf…"));
    EXPECT_FALSE(view->handOffButton()->isEnabled()) << "an image cannot go to the Shelf";
    unclick(*view, image);
    EXPECT_EQ(shown(), QStringLiteral("Add to Shelf…"));
    EXPECT_TRUE(view->handOffButton()->isEnabled());
    // Without the destinations there is no hand-off button at all.
    auto plain = open();
    EXPECT_EQ(plain->handOffButton(), nullptr);
}

// Removal pauses history as soon as it is asked for. Cancelling runs no job, so nothing resumes
// history; confirming starts a job, and its end does.
TEST_F(ClipboardViewTest, removeConfirmedResumesHistoryCancelledLeavesItPaused) {
    copyTexts({QStringLiteral("one"), QStringLiteral("two")});
    auto view = open();
    clickWithControl(*view, {rowOf(*view, QStringLiteral("one"))});
    view->removeButton().click();
    ASSERT_TRUE(view->confirmationDialog());
    EXPECT_FALSE(controller->isMonitoring()) << "paused before the dialog";
    EXPECT_EQ(view->confirmation()->title, QStringLiteral("Remove Selected Records?"));
    writeShot(*view->confirmationDialog(), QStringLiteral("clipboard-records-confirmation"));
    view->confirmationDialog()->cancelButton().click();
    EXPECT_FALSE(view->confirmation());
    EXPECT_FALSE(controller->isMonitoring());
    EXPECT_EQ(view->historyLabel().text(), QStringLiteral("History Paused"));

    // History is still paused from the first click, so the wish to resume has to survive both the
    // cancel and this second pause.
    view->removeButton().click();
    view->confirmationDialog()->confirmButton().click();
    EXPECT_FALSE(view->confirmation());
    // The confirm click only starts the removal; the library and the message are read after the
    // job has ended.
    settle();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("two")});
    EXPECT_EQ(message(), QStringLiteral("Selected clipboard records removed. Original files were not changed."));
    EXPECT_TRUE(controller->isMonitoring()) << "the removal's end resumes watching";
    EXPECT_TRUE(view->selection().isEmpty());
}

// A pause by the user is stored in the defaults and differs from the pause a dialog makes: the end
// of a job lifts the second kind and leaves the first alone.
TEST_F(ClipboardViewTest, userPauseIsNotUndoneByTheNextJob) {
    copyTexts({QStringLiteral("one"), QStringLiteral("two")});
    auto view = open();
    view->pauseButton().click();
    EXPECT_FALSE(controller->isMonitoring());
    EXPECT_EQ(defaults.value(ClipboardController::historyOnKey), QVariant(false));
    EXPECT_EQ(view->pauseButton().text(), QStringLiteral("Start History"));
    // Row 0 is the newest record, "two". Which one goes does not matter here, only that a job runs
    // while the user's pause holds.
    clickWithControl(*view, {0});
    view->removeButton().click();
    view->confirmationDialog()->confirmButton().click();
    settle();
    EXPECT_EQ(controller->library().entries.size(), 1);
    EXPECT_FALSE(controller->isMonitoring());
    view->pauseButton().click();
    EXPECT_TRUE(controller->isMonitoring());
    EXPECT_EQ(view->pauseButton().text(), QStringLiteral("Pause History"));
}

// The dialog remembers the library revision it was opened at. Any change to the library after that
// makes its question outdated, even if the chosen record itself is untouched.
TEST_F(ClipboardViewTest, confirmationIsTiedToTheRevisionItWasOpenedAt) {
    copyTexts({QStringLiteral("one"), QStringLiteral("two")});
    auto view = open();
    clickWithControl(*view, {rowOf(*view, QStringLiteral("one"))});
    view->removeButton().click();
    ASSERT_TRUE(view->confirmationDialog());
    EXPECT_TRUE(view->confirmationDialog()->confirmButton().isEnabled());
    // Removed elsewhere while the dialog stands open.
    wait(controller->removeEntries({idOf(QStringLiteral("two"))}, controller->revision()));
    ASSERT_TRUE(view->confirmationDialog());
    // The dialog stays open but cannot be confirmed, although "one", the record it asks about,
    // still exists.
    EXPECT_FALSE(view->confirmationDialog()->confirmButton().isEnabled());
    // Even a direct confirm is refused by the controller and the dialog closes.
    view->performConfirmation();
    settle();
    EXPECT_FALSE(view->confirmationDialog());
    EXPECT_EQ(texts(), QStringList{QStringLiteral("one")});
    EXPECT_EQ(message(), ClipboardError::of(ClipboardError::Kind::changed).message);
}

TEST_F(ClipboardViewTest, reviewCopyListsOldestFirstWithTiesInSelectionOrder) {
    copyTexts({QStringLiteral("first"), QStringLiteral("second")});
    // The next two copies share one moment.
    now += 1;
    for (const QString& value : {QStringLiteral("tie one"), QStringLiteral("tie two")}) {
        board.copyElsewhere(text(value));
        tick();
    }
    auto view = open();
    clickWithControl(*view, {rowOf(*view, QStringLiteral("tie two"))});
    clickWithControl(*view, {rowOf(*view, QStringLiteral("second"))});
    clickWithControl(*view, {rowOf(*view, QStringLiteral("tie one"))});
    view->reviewCopyButton().click();
    ASSERT_TRUE(view->review());
    EXPECT_FALSE(controller->isMonitoring());
    EXPECT_EQ(view->review()->revision, controller->revision());
    ASSERT_TRUE(view->copyReviewSheet());
    // Chosen in the order "tie two", "second", "tie one". "second" is the oldest and moves to the
    // front; the other two have equal times and keep the order they were chosen in.
    EXPECT_EQ(titles(view->copyReviewSheet()->entries()),
              (QStringList{QStringLiteral("second"), QStringLiteral("tie two"), QStringLiteral("tie one")}));
    view->copyReviewSheet()->reject();
    // Rejecting the sheet also clears the view's review state, not just the window.
    EXPECT_FALSE(view->review());
}

TEST_F(ClipboardViewTest, saveToFavoritesUsesTheChosenOrderAndCollection) {
    copyTexts({QStringLiteral("one"), QStringLiteral("two")});
    wait(controller->addFavoriteCollection(QStringLiteral("Work")));
    auto view = open();
    const QUuid work = controller->library().collections.last().id;
    // With no collection picked yet, the view falls back to the first one as its target.
    EXPECT_EQ(view->effectiveTarget(), controller->library().collections.first().id);
    // Index 1 is the added collection, as new collections go to the end. The activated signal is
    // emitted by hand because setCurrentIndex does not send it.
    view->collectionPicker().setCurrentIndex(1);
    emit view->collectionPicker().activated(1);
    EXPECT_EQ(view->targetCollection(), work);
    clickWithControl(*view, {rowOf(*view, QStringLiteral("one")), rowOf(*view, QStringLiteral("two"))});
    // Kept to prove that the save changed the library, since each change gives it a new revision.
    const QUuid before = controller->revision();
    view->saveToFavoritesButton().click();
    settle();
    EXPECT_NE(controller->revision(), before);
    for (const ClipboardEntry& entry : controller->library().entries)
        EXPECT_EQ(entry.collectionID, work);
    EXPECT_EQ(message(), QStringLiteral("Selected items saved in Favorites."));
    // Only favorites left: nothing to clear; the saved records left the history scope.
    EXPECT_FALSE(view->clearHistoryButton().isEnabled());
    EXPECT_TRUE(view->visibleEntries().isEmpty());
    // Both records are still in the library and appear once the view looks at their collection.
    view->setScope(ClipboardScope::of(work));
    EXPECT_EQ(view->visibleEntries().size(), 2);
}

// The view's scope and its target both point at the collection being deleted. Once it is gone, the
// scope falls back to all favorites and the target to the first remaining collection.
TEST_F(ClipboardViewTest, deletedCollectionMovesScopeAndTargetOn) {
    wait(controller->addFavoriteCollection(QStringLiteral("Work & Play")));
    auto view = open();
    const QUuid first = controller->library().collections.first().id;
    const QUuid work = controller->library().collections.last().id;
    view->setScope(ClipboardScope::of(work));
    view->setTargetCollection(work);
    view->askDeleteCollection();
    ASSERT_TRUE(view->confirmation());
    // Qt reads a single ampersand in button and menu texts as a shortcut mark; the title has to
    // keep the name as it was typed.
    EXPECT_EQ(view->confirmation()->title, QStringLiteral("Delete Work & Play?"));
    EXPECT_EQ(view->confirmation()->action, ClipboardConfirmation::Action::deleting(work));
    view->confirmationDialog()->confirmButton().click();
    settle();
    ASSERT_EQ(controller->library().collections.size(), 1);
    EXPECT_EQ(view->scope(), ClipboardScope::favorites());
    EXPECT_EQ(view->targetCollection(), first);
    // One collection left: it cannot be deleted.
    QMenu& actions = *view->collectionActions().menu();
    // Stops the test here if the menu has another size, since the fixed index 2 below would then
    // miss the delete action or run past the end.
    ASSERT_EQ(actions.actions().size(), 3);
    EXPECT_EQ(actions.actions().at(2)->text(), QStringLiteral("Delete Collection…"));
    EXPECT_FALSE(actions.actions().at(2)->isEnabled());
}

// The checks follow setEnabled with no wait between, so the view has to close the dialog and drop
// both forms of the selection within that call.
TEST_F(ClipboardViewTest, switchingTheModuleOffClosesEverything) {
    copyTexts({QStringLiteral("one")});
    auto view = open();
    clickWithControl(*view, {0});
    view->askRemove();
    ASSERT_TRUE(view->confirmationDialog());
    controller->setEnabled(false);
    EXPECT_FALSE(view->confirmation());
    EXPECT_FALSE(view->confirmationDialog());
    EXPECT_TRUE(view->selection().isEmpty());
    EXPECT_TRUE(view->orderedSelection().isEmpty());
    EXPECT_TRUE(view->offPanel().isVisible());
    EXPECT_FALSE(view->recordsArea().isVisible());
    writeShot(*view, QStringLiteral("clipboard-records-off"));
}

TEST_F(ClipboardViewTest, collectionEditorsAndTextFavoriteOpenAtTheCurrentRevision) {
    auto view = open();
    view->newCollection();
    ASSERT_TRUE(view->nameSheet());
    // A draft without a collection means a new one is being made; a rename carries the id of its
    // collection.
    EXPECT_FALSE(view->nameDraft()->collection);
    EXPECT_EQ(view->nameDraft()->revision, controller->revision());
    EXPECT_FALSE(controller->isMonitoring());
    view->nameSheet()->reject();
    EXPECT_FALSE(view->nameDraft());
    view->renameCollection();
    ASSERT_TRUE(view->nameSheet());
    EXPECT_EQ(view->nameSheet()->nameField().text(), QStringLiteral("Favorites"));
    view->nameSheet()->reject();
    view->addTextFavorite();
    ASSERT_TRUE(view->textSheet());
    EXPECT_EQ(view->textSheet()->collection(), controller->library().collections.first().id);
    // The library has a single collection here, so there is nothing to pick and the sheet has no
    // picker.
    EXPECT_EQ(view->textSheet()->collectionPicker(), nullptr);
    view->textSheet()->reject();
    EXPECT_FALSE(view->showsText());
}

TEST_F(ClipboardViewTest, imageFavoriteFromTheOpenPanel) {
    const QString folder = temporaryFolder();
    const QString path = folder + QStringLiteral("/dot.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngBytes(4, 3, Qt::blue));
    // Closing writes out the buffered bytes, so the view finds a complete image when it opens the
    // path.
    file.close();
    // The chooser captures this by reference, so setting it later changes what the next call
    // returns. Empty stands for a cancelled dialog.
    std::optional<QStringList> answer;
    int asked = 0;
    ClipboardViewServices services;
    services.chooseFiles = [&](bool image, QWidget*) {
        ++asked;
        EXPECT_TRUE(image);
        return answer;
    };
    auto view = open(std::move(services));
    // Cancelled: nothing added, history stays paused.
    view->addFileFavorite(true);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(controller->isMonitoring());
    EXPECT_TRUE(controller->library().entries.isEmpty());

    answer = QStringList{path};
    view->addFileFavorite(true);
    settle();
    ASSERT_EQ(controller->library().entries.size(), 1);
    // This refers into the library, so it is read here, before the next job can change the
    // entries.
    const ClipboardEntry& added = controller->library().entries.first();
    EXPECT_EQ(added.title, QStringLiteral("Image · 4 × 3"));
    EXPECT_EQ(added.collectionID, controller->library().collections.first().id);
    // The record came from a file and not from a copy in another application, so it has no
    // context.
    EXPECT_FALSE(added.context);
    EXPECT_EQ(message(), QStringLiteral("Favorite saved."));
    EXPECT_TRUE(controller->isMonitoring()) << "the favorite's job resumes watching";

    // A file that is no image is refused with the item sentence.
    answer = QStringList{folder};
    view->addFileFavorite(true);
    settle();
    EXPECT_EQ(message(), ClipboardError::of(ClipboardError::Kind::item).message);
}

TEST_F(ClipboardViewTest, previewShowsOneRecordAsPlainText) {
    // The caption groups digits by the default locale, and "1,216" needs the English form. The
    // setting is global to the process, so the end of the test puts the C locale back.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The first line becomes the record's title. The size is 15 characters of markup, 1 line break
    // and 1200 times x, together 1216 bytes, as each is one byte in UTF-8.
    const QString markup = QStringLiteral("<b>not bold</b>\n") + QString(1200, u'x');
    copyTexts({markup});
    copy({files({QStringLiteral("/tmp/a"), QStringLiteral("/tmp/b"), QStringLiteral("/tmp/c")})});
    auto view = open();
    EXPECT_EQ(view->preview(), nullptr);
    clickWithControl(*view, {rowOf(*view, QStringLiteral("<b>not bold</b>"))});
    ASSERT_TRUE(view->preview());
    // Equal only if the tags are shown as typed; text taken as HTML would lose them.
    EXPECT_EQ(view->preview()->textView().toPlainText(), markup);
    EXPECT_LE(view->preview()->textView().maximumHeight(), 150);
    EXPECT_EQ(view->preview()->captionView().text(), QStringLiteral("1,216 payload bytes"));
    EXPECT_EQ(view->table().model()->index(rowOf(*view, QStringLiteral("<b>not bold</b>")), 3).data().toString(),
              ClipboardRecordsModel::addedText(controller->library().entries.first()));
    writeShot(*view, QStringLiteral("clipboard-records-preview"));

    // The preview needs exactly one chosen record, and the helper only adds to the selection, so
    // the old choice is cleared first.
    view->table().clearSelection();
    clickWithControl(*view, {rowOf(*view, QStringLiteral("3 File References"))});
    ASSERT_TRUE(view->preview());
    EXPECT_TRUE(view->preview()->textView().isHidden());
    EXPECT_EQ(view->preview()->pathsView().text(), QStringLiteral("/tmp/a\n/tmp/b\n/tmp/c"));
    clickWithControl(*view, {rowOf(*view, QStringLiteral("<b>not bold</b>"))});
    EXPECT_EQ(view->preview(), nullptr) << "two records: no preview";
    QLocale::setDefault(QLocale::c());
}

// Two separate problems are set up: unreadable preferences and an unreadable library. Each has its
// own flag in the controller and its own buttons in the panel, and clearing the first must leave
// the second.
TEST_F(ClipboardViewTest, recoveryPanelShowsTheGroupsOfTheFlagsSet) {
    // The controller goes first, so that the bad data is in place before a new one loads it and
    // the old one cannot write over it.
    controller.reset();
    store->save(QByteArrayLiteral("not a library"), std::nullopt).waitForFinished();
    defaults.setValue(ClipboardPreferences::defaultsKey, QByteArrayLiteral("not json"));
    makeController();
    controller->setEnabled(true);
    settle();
    ASSERT_TRUE(controller->settingsIssue());
    QStringList shown;
    int folderShown = 0;
    ClipboardViewServices services;
    services.clipboardFolder = QStringLiteral("/tmp/clipboard");
    services.showFolder = [&](const QString& folder) {
        EXPECT_EQ(folder, QStringLiteral("/tmp/clipboard"));
        ++folderShown;
    };
    auto view = open(std::move(services));
    EXPECT_TRUE(view->recoveryPanel().isVisible());
    ASSERT_TRUE(view->recoveryButton(QStringLiteral("Reset Clipboard Preferences")));
    view->recoveryButton(QStringLiteral("Reset Clipboard Preferences"))->click();
    settle();
    EXPECT_FALSE(controller->settingsIssue());
    ASSERT_TRUE(controller->needsRecovery()) << message().toStdString();
    // The lookup by title gives null for a button that is not in the panel, so a solved problem
    // takes its button away.
    EXPECT_FALSE(view->recoveryButton(QStringLiteral("Reset Clipboard Preferences")));
    QPushButton* reset = view->recoveryButton(QStringLiteral("Preserve Recovery Copy and Reset…"));
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->isEnabled(), controller->hasRecoveryData());
    writeShot(*view, QStringLiteral("clipboard-records-recovery"));
    view->recoveryButton(QStringLiteral("Show Clipboard Folder"))->click();
    EXPECT_EQ(folderShown, 1);

    ASSERT_TRUE(controller->hasRecoveryData());
    reset->click();
    ASSERT_TRUE(view->confirmationDialog());
    EXPECT_EQ(view->confirmation()->title, QStringLiteral("Reset Saved Clipboard Data?"));
    view->confirmationDialog()->confirmButton().click();
    settle();
    EXPECT_FALSE(controller->needsRecovery());
    // The unreadable data is kept as a recovery copy before the library is started afresh.
    EXPECT_EQ(store->recoveryCopies().size(), 1);
    EXPECT_TRUE(view->recordsArea().isVisible());
    EXPECT_FALSE(controller->isMonitoring()) << "history stays paused";
}

// Works on the controller alone. A temporary pause remembers whether history was running, and the
// next job or an explicit request brings it back; once resumed, the memory is cleared.
TEST_F(ClipboardViewTest, pauseForReviewResumesAfterTheNextJobOrOnRequest) {
    controller->pauseHistory();
    EXPECT_FALSE(controller->isMonitoring());
    EXPECT_TRUE(controller->resumesHistory());
    controller->resumeHistoryIfNeeded();
    EXPECT_TRUE(controller->isMonitoring());
    EXPECT_FALSE(controller->resumesHistory());

    // Not watching: nothing to resume later.
    controller->pauseHistoryByUser();
    controller->pauseHistory();
    EXPECT_FALSE(controller->resumesHistory());
    controller->startMonitoring(false);
    controller->pauseHistory();
    // Any job will do here: its end resumes history, though it has nothing to do with the pause.
    wait(controller->addFavoriteCollection(QStringLiteral("Later")));
    EXPECT_TRUE(controller->isMonitoring());
    // A user's pause in between wins over the pending resume.
    controller->pauseHistory();
    controller->pauseHistoryByUser();
    wait(controller->addFavoriteCollection(QStringLiteral("Later still")));
    EXPECT_FALSE(controller->isMonitoring());
}

} // namespace
} // namespace talvorn
