/*
 * Drives the clipboard page by clicks, keys and direct calls, then reads its rows, menus, dialogs
 * and messages along with the controller's library. Most changes run as controller jobs, so a test
 * acts, calls settle(), and only then looks at the result. File choosers, hand-offs and the
 * records view are callbacks set in the page's dependencies before open(), which lets a test
 * choose their answers and count the calls. Opening again replaces the page but keeps the
 * controller, so the library carries over. Pictures are written on the way, but no test compares
 * them.
 */
#include "tests/clipboard/page/ClipboardPageFixture.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSearchField.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3SectionMenu.h"
#include "TALVORN/kit/V3SheetFrame.h"
#include "TALVORN/clipboard/page/ClipboardHistoryOffCard.h"
#include "TALVORN/clipboard/page/ClipboardOptions.h"
#include "TALVORN/clipboard/page/ClipboardRecentList.h"
#include "TALVORN/clipboard/page/PasteInOrderSheet.h"
#include "TALVORN/clipboard/records/ClipboardView.h"
#include "TALVORN/clipboard/sheets/ClipboardPicture.h"
#include "tests/support/TestSupport.h"

#include <QAccessible>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace talvorn {
namespace {

using namespace talvorn::testing;

// The helpers read the page that is open at the time, so open() must come first. The title lists
// are copies, and stay valid when the page later replaces its rows.
class ClipboardPageTest : public ClipboardPageFixture {
protected:
    // Widgets placed after the page was shown appear with the next turn of the event loop.
    static void shot(QWidget& widget, const QString& name) {
        QCoreApplication::processEvents();
        writeShot(widget, name);
    }
    QStringList recentTitles() const {
        QStringList titles;
        for (ClipRow* row : page->recentList().rows())
            titles << row->entry().title;
        return titles;
    }
    QStringList favoriteTitles() const {
        QStringList titles;
        for (ClipRow* row : page->favoriteRows())
            titles << row->entry().title;
        return titles;
    }
    // Gives an empty string when the list has no empty view, so comparing with an empty string
    // also checks that no such view is shown.
    QString emptyText() const {
        V2Empty* empty = page->recentList().emptyView();
        return empty ? empty->textView()->text() : QString();
    }
    // A separator is listed as a dash, so a comparison covers the grouping as well as the order.
    // Texts come back as the menu holds them, with an ampersand still doubled.
    QStringList menuTitles(const QMenu& menu) const {
        QStringList titles;
        for (QAction* action : menu.actions())
            titles << (action->isSeparator() ? QStringLiteral("—") : action->text());
        return titles;
    }
    // Returns the first action whose text begins with the prefix, which lets a test leave out the
    // collection name and the ellipsis. With no match it returns null, so check the result first
    // where the action may be absent.
    QAction* menuAction(const QMenu& menu, const QString& prefix) const {
        for (QAction* action : menu.actions())
            if (action->text().startsWith(prefix))
                return action;
        return nullptr;
    }
    // Fills in the field if a text is given, presses the named button and waits for the job it
    // starts. A failed ASSERT in here leaves only this helper, not the test that called it, so the
    // test goes on with its next line.
    void answer(const QString& button, const std::optional<QString>& field = std::nullopt) {
        ClipboardPageDialog* dialog = page->dialog();
        ASSERT_NE(dialog, nullptr);
        if (field)
            dialog->field()->setText(*field);
        ASSERT_NE(dialog->button(button), nullptr) << button.toStdString();
        dialog->button(button)->click();
        settle();
    }
};

TEST_F(ClipboardPageTest, anEmptyLibraryShowsNoSearchAndSaysWhyTheListIsEmpty) {
    open();
    EXPECT_FALSE(page->recentList().searchField().isVisibleTo(page.get()));
    EXPECT_FALSE(page->clearHistoryButton().isVisibleTo(page.get()));
    EXPECT_EQ(emptyText(), QStringLiteral("Copy something. It shows up here."));
    EXPECT_EQ(page->recentList().emptyView()->tile()->symbol(), QStringLiteral("tray"));
    ASSERT_NE(page->favoritesEmpty(), nullptr);
    shot(*page, QStringLiteral("clipboard-page-empty"));

    // With history off a new copy would not be listed, so the empty text stops inviting one. The
    // header also changes to a card with a button for turning history on again.
    page->historySwitch()->click();
    EXPECT_FALSE(controller->isMonitoring());
    EXPECT_EQ(emptyText(), QStringLiteral("Nothing here yet."));
    ASSERT_NE(page->turnOnButton(), nullptr);
    EXPECT_NE(dynamic_cast<ClipboardHistoryOffCard*>(page->header()), nullptr);
    shot(*page, QStringLiteral("clipboard-page-history-off"));
}

TEST_F(ClipboardPageTest, turningHistoryOffLastsBeyondTheNextJobAndARestart) {
    open();
    // Sets up a pause made by the program, which would normally end by itself, before the user
    // turns history off by hand.
    controller->pauseHistory();
    controller->startMonitoring(false);
    page->historySwitch()->click();
    // The click leaves two marks: a stored false, which outlives this controller, and a cleared
    // resumesHistory(), without which the end of a job could start watching again.
    EXPECT_EQ(defaults.value(ClipboardController::historyOnKey), std::optional<QVariant>(false));
    EXPECT_FALSE(controller->resumesHistory());
    // A job that ends afterwards does not switch history back on.
    wait(controller->addFavoriteCollection(QStringLiteral("Later")));
    EXPECT_FALSE(controller->isMonitoring());

    page->turnOnButton()->click();
    EXPECT_TRUE(controller->isMonitoring());
    EXPECT_NE(page->historySwitch(), nullptr);
}

// The header's control is made anew as history turns off and on: the keys go straight from the one
// pressed to the one that replaces it, with no stop elsewhere for a reader to announce.
TEST_F(ClipboardPageTest, theHistorySwitchHandsTheKeysStraightToTheControlThatReplacesIt) {
    open();
    page->activateWindow();
    // Qt gives a widget focus, and reports focus changes, only in an active window, so the test
    // cannot begin before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    page->historySwitch()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(page->historySwitch()->hasFocus());
    QList<QWidget*> focused;
    // Notes each widget that receives focus, and null when focus goes to none. A stop on the way
    // therefore shows up as an extra entry, even if the right control has the focus in the end.
    const QMetaObject::Connection follow = QObject::connect(
        qApp, &QApplication::focusChanged, [&focused](QWidget*, QWidget* now) { focused.append(now); });
    // A failed ASSERT below returns early, so the disconnect is tied to the scope. Otherwise later
    // focus changes would append to a list that no longer exists.
    const auto stop = qScopeGuard([&follow] { QObject::disconnect(follow); });

    QTest::keyClick(page->historySwitch(), Qt::Key_Space);
    ASSERT_FALSE(controller->isMonitoring());
    ASSERT_NE(page->turnOnButton(), nullptr);
    // Gives queued work a chance to run, so that a late focus change is caught by the comparison
    // as well.
    QTest::qWait(50);
    EXPECT_EQ(focused, QList<QWidget*>{page->turnOnButton()}) << "the keys stopped elsewhere on the way";

    focused.clear();
    QTest::keyClick(page->turnOnButton(), Qt::Key_Space);
    ASSERT_TRUE(controller->isMonitoring());
    ASSERT_NE(page->historySwitch(), nullptr);
    QTest::qWait(50);
    EXPECT_EQ(focused, QList<QWidget*>{page->historySwitch()}) << "the keys stopped elsewhere on the way back";
}

TEST_F(ClipboardPageTest, recentListsNewestFirstAndShowsMoreInSteps) {
    QStringList values;
    // One more than the 20 rows shown at first, which brings up the button. A click raises the
    // limit to 40, all 21 rows fit, and the button goes again.
    for (int i = 1; i <= 21; ++i)
        values << QStringLiteral("note %1").arg(i);
    capture(values);
    open();
    EXPECT_EQ(page->recentList().rows().size(), 20);
    EXPECT_EQ(recentTitles().first(), QStringLiteral("note 21"));
    EXPECT_TRUE(page->recentList().showMoreButton().isVisibleTo(page.get()));
    EXPECT_TRUE(page->clearHistoryButton().isVisibleTo(page.get()));
    shot(*page, QStringLiteral("clipboard-page-history"));

    page->recentList().showMoreButton().click();
    EXPECT_EQ(page->recentList().rows().size(), 21);
    EXPECT_FALSE(page->recentList().showMoreButton().isVisibleTo(page.get()));
    // The grown limit stays for a new search.
    page->setQuery(QStringLiteral("note"));
    EXPECT_EQ(page->limit(), 40);
    EXPECT_EQ(page->recentList().rows().size(), 21);
}

TEST_F(ClipboardPageTest, searchMatchesEveryWordIgnoringCaseAndMarks) {
    capture({QStringLiteral("Crème brûlée recipe"), QStringLiteral("Meeting notes"), QStringLiteral("brulee shop")});
    open();
    // Titles are expected newest first, so "brulee shop", captured last, leads. "creme recipe"
    // needs both words. "Text Editor notes" finds a record whose title lacks the first two, so the
    // search looks beyond titles. Blanks alone filter nothing, and markup in a query is quoted as
    // typed.
    const struct {
        QString query;
        QStringList titles;
        QString empty;
    } cases[] = {
        {QStringLiteral("BRULEE"), {QStringLiteral("brulee shop"), QStringLiteral("Crème brûlée recipe")}, {}},
        {QStringLiteral("creme recipe"), {QStringLiteral("Crème brûlée recipe")}, {}},
        {QStringLiteral("Text Editor notes"), {QStringLiteral("Meeting notes")}, {}},
        {QStringLiteral("   "), {QStringLiteral("brulee shop"), QStringLiteral("Meeting notes"), QStringLiteral("Crème brûlée recipe")}, {}},
        {QStringLiteral("<b>x</b>"), {}, QStringLiteral("Nothing matches “<b>x</b>”.")},
    };
    for (const auto& c : cases) {
        page->setQuery(c.query);
        EXPECT_EQ(recentTitles(), c.titles) << c.query.toStdString();
        EXPECT_EQ(emptyText(), c.empty) << c.query.toStdString();
    }
    // The query as typed stays after the records are gone.
    page->setQuery(QStringLiteral("  "));
    wait(controller->removeEntries({controller->library().entries[0].id, controller->library().entries[1].id,
                                    controller->library().entries[2].id},
                                   controller->revision()));
    // Two blanks matched everything while there were records. With none left, the text quotes them
    // unchanged and does not go back to the invitation to copy something.
    EXPECT_EQ(emptyText(), QStringLiteral("Nothing matches “  ”."));
    EXPECT_FALSE(page->recentList().searchField().isVisibleTo(page.get()));
}

TEST_F(ClipboardPageTest, recordsOfTheSameInstantKeepLibraryOrder) {
    ClipboardLibrary library = ClipboardLibrary::makeNew();
    // The numbers are the records' times. "newest" moves to the front, while "first" and "second"
    // tie at 10 and must keep the order they have here, which a sort that is not stable could
    // swap.
    library.entries = {textEntry(QStringLiteral("first"), 10), textEntry(QStringLiteral("newest"), 20),
                       textEntry(QStringLiteral("second"), 10)};
    QStringList order;
    for (const ClipboardEntry& entry : ClipboardPageV2::records(library))
        order << entry.title;
    EXPECT_EQ(order, (QStringList{QStringLiteral("newest"), QStringLiteral("first"), QStringLiteral("second")}));
}

TEST_F(ClipboardPageTest, aClickCopiesAgainAndMarksTheRowForAMoment) {
    const auto records = capture({QStringLiteral("alpha"), QStringLiteral("beta")});
    open();
    ClipRow* beta = page->recentList().rows().first();
    ASSERT_EQ(beta->entry().title, QStringLiteral("beta"));
    beta->copyButton().click();
    // The mark is set by the click itself, so it is checked before the copying job has been waited
    // for.
    EXPECT_EQ(page->copied(), records[1].id);
    settle();
    EXPECT_EQ(board.data(QStringLiteral("UTF8_STRING")), QByteArray("beta"));
    // The row is fetched again because the list may have made new rows during the job, and the old
    // pointer must not be relied on.
    beta = page->recentList().rows().first();
    EXPECT_EQ(beta->detailLine().text(), QStringLiteral("Copied. Paste it anywhere"));
    EXPECT_TRUE(beta->checkMark().isVisibleTo(beta));
    EXPECT_EQ(page->messageText().text(),
              QStringLiteral("Copied. Use Paste in the destination app; TALVORN has not inserted anything there."));
    // The mark clears itself after a while. The row must then show its usual detail line again,
    // not just lose the check mark.
    EXPECT_TRUE(waitUntil([&] { return !page->copied(); }, 3000));
    EXPECT_NE(page->recentList().rows().first()->detailLine().text(), QStringLiteral("Copied. Paste it anywhere"));

    // A refused copy leaves no mark.
    controller->setEnabled(false);
    // Sent to the page directly, so that it is the page's handling of the refusal that is tested
    // and not whether a button still reacts.
    page->act({ClipRowAction::Kind::copy, {}}, records[0]);
    EXPECT_FALSE(page->copied().has_value());
}

TEST_F(ClipboardPageTest, theStarKeepsInTheCurrentCollectionAndUnkeeps) {
    const auto records = capture({QStringLiteral("keep me")});
    open();
    page->recentList().rows().first()->starButton().click();
    settle();
    EXPECT_EQ(favoriteTitles(), QStringList{QStringLiteral("keep me")});
    // The only record is now a favorite, and clearing history leaves favorites alone, so there is
    // nothing left for the button to clear.
    EXPECT_FALSE(page->clearHistoryButton().isVisibleTo(page.get()));
    shot(*page, QStringLiteral("clipboard-page-favorites"));
    page->favoriteRows().first()->starButton().click();
    settle();
    EXPECT_TRUE(favoriteTitles().isEmpty());
    EXPECT_EQ(page->messageText().text(), QStringLiteral("Removed from Favorites."));
}

TEST_F(ClipboardPageTest, aMessageShowsRightUnderTheSectionTheUserActedIn) {
    capture({QStringLiteral("keep me")});
    open();
    page->resize(700, 500);
    page->show();
    page->recentList().rows().first()->starButton().click();
    settle();
    // A press and a release sent to the button, unlike click(), which skips the mouse events. The
    // page thus sees what it would see from a user.
    QTest::mouseClick(&page->favoriteRows().first()->starButton(), Qt::LeftButton);
    settle();
    KitText& message = page->messageText();
    ASSERT_EQ(message.text(), QStringLiteral("Removed from Favorites."));
    QWidget* column = message.parentWidget();
    // The favorites section holds no row any more: found by the chooser it keeps.
    QWidget* section = &page->collectionMenuButton();
    // Climbs from the button to the ancestor that sits directly in the column, since a layout's
    // indexOf() finds only its own items. If the button were not under the column, the walk would
    // end at null and the check below would stop the test.
    while (section && section->parentWidget() != column)
        section = section->parentWidget();
    ASSERT_TRUE(section);
    EXPECT_EQ(column->layout()->indexOf(&message), column->layout()->indexOf(section) + 1);
    EXPECT_TRUE(message.isVisibleTo(page.get()));
}

TEST_F(ClipboardPageTest, collectionsAreChosenAndFallBackToTheFirst) {
    const auto records = capture({QStringLiteral("in work")});
    open();
    // There is nothing to choose between with a single collection, so the picker exists only from
    // the second one on.
    EXPECT_EQ(page->collectionPicker(), nullptr);
    const QUuid work = addCollection(QStringLiteral("Work"));
    ASSERT_NE(page->collectionPicker(), nullptr);
    EXPECT_EQ(page->collectionPicker()->choices(), (QStringList{QStringLiteral("Favorites"), QStringLiteral("Work")}));
    // Emits the signal a user's choice would cause. Index 1 is "Work" in the list of choices
    // checked just above.
    emit page->collectionPicker()->activated(1);
    EXPECT_EQ(page->currentCollection(), work);
    page->act(ClipRowAction::keep(work), records[0]);
    settle();
    EXPECT_EQ(favoriteTitles(), QStringList{QStringLiteral("in work")});
    shot(*page, QStringLiteral("clipboard-page-collections"));

    // Removed elsewhere: the page shows the first collection and keeps its choice.
    wait(controller->removeCollection(work, controller->revision()));
    EXPECT_EQ(page->currentCollection(), controller->library().collections.first().id);
    EXPECT_EQ(page->chosenCollection(), work);
    EXPECT_EQ(page->collectionPicker(), nullptr);
}

TEST_F(ClipboardPageTest, theCollectionMenuEscapesNamesAndKeepsItsLimits) {
    const auto records = capture({QStringLiteral("x")});
    const QUuid rnd = addCollection(QStringLiteral("R&D"));
    open();
    page->chooseCollection(rnd);
    QMenu& menu = page->collectionMenu();
    // Qt menus read a single ampersand as the mark of a shortcut letter and do not draw it.
    // Doubled, it appears as one, so the user reads "R&D".
    EXPECT_EQ(menuTitles(menu), (QStringList{QStringLiteral("Add Text or Link…"), QStringLiteral("Add Image…"),
                                              QStringLiteral("Add Files…"), QStringLiteral("—"),
                                              QStringLiteral("New Collection…"), QStringLiteral("Rename “R&&D”…"),
                                              QStringLiteral("Delete “R&&D”…")}));
    EXPECT_TRUE(menuAction(menu, QStringLiteral("Delete"))->isEnabled());
    // In the row's "Keep in" the name reads as written, not as a mnemonic.
    QMenu& rowMenu = page->recentList().rows().first()->moreMenu();
    QMenu* keepIn = menuAction(rowMenu, QStringLiteral("Keep in"))->menu();
    ASSERT_NE(keepIn, nullptr);
    EXPECT_EQ(menuTitles(*keepIn), (QStringList{QStringLiteral("Favorites"), QStringLiteral("R&&D")}));

    // Starts at the two collections already there, Favorites and R&D, and adds C2 to C15, 14 in
    // all. That makes 16, the number at which no new collection is offered.
    for (int i = controller->library().collections.size(); i < 16; ++i)
        addCollection(QStringLiteral("C%1").arg(i));
    // The menu is asked for again here, because the one fetched earlier dates from before the
    // additions.
    EXPECT_FALSE(menuAction(page->collectionMenu(), QStringLiteral("New Collection"))->isEnabled());
}

TEST_F(ClipboardPageTest, dialogsTrimNamesAndCloseWhateverTheAnswer) {
    open();
    page->askNewCollection();
    // Blanks trim down to nothing, so no collection is made, yet the dialog closes all the same.
    answer(QStringLiteral("Create"), QStringLiteral("   "));
    EXPECT_EQ(page->dialog(), nullptr);
    EXPECT_EQ(controller->library().collections.size(), 1);
    page->askNewCollection();
    answer(QStringLiteral("Create"), QStringLiteral("  Recipes\n"));
    EXPECT_EQ(controller->library().collections.last().name, QStringLiteral("Recipes"));
    page->askNewCollection();
    // Differs from "Recipes" only in its capital. Names are compared without regard to case, so it
    // is refused and the count stays at two.
    answer(QStringLiteral("Create"), QStringLiteral("recipes"));
    EXPECT_EQ(controller->library().collections.size(), 2);
    EXPECT_EQ(page->messageText().text(), ClipboardError::of(ClipboardError::Kind::item).message);

    page->askRename();
    EXPECT_EQ(page->dialog()->title(), QStringLiteral("Rename “Favorites”"));
    EXPECT_EQ(page->dialog()->fieldText(), QStringLiteral("Favorites"));
    shot(*page->dialog(), QStringLiteral("clipboard-page-rename"));
    answer(QStringLiteral("Rename"), QStringLiteral(" Kept "));
    EXPECT_EQ(controller->library().collections.first().name, QStringLiteral("Kept"));

    page->confirmClear();
    EXPECT_EQ(page->dialog()->message(), QStringLiteral("Favorites stay."));
    page->dialog()->close();
    // Read straight after close(), with no turn of the event loop between, so the page has to
    // forget the dialog at once.
    EXPECT_EQ(page->dialog(), nullptr);
}

TEST_F(ClipboardPageTest, deleteCollectionRemovesOnlyTheCollectionTheUserConfirmed) {
    const QUuid work = addCollection(QStringLiteral("Work"));
    const QUuid home = addCollection(QStringLiteral("Home"));
    open();
    page->chooseCollection(work);
    // The dialog must hold on to the collection it named. If it looked up the current one only
    // when answered, the removal below would have moved that to Favorites, and the wrong
    // collection would go.
    page->confirmDeleteCollection();
    EXPECT_EQ(page->dialog()->title(), QStringLiteral("Delete “Work” and the items in it?"));
    // Meanwhile another window deletes it: the page now shows the first collection.
    wait(controller->removeCollection(work, controller->revision()));
    answer(QStringLiteral("Delete Collection"));
    QList<QUuid> left;
    for (const ClipboardCollection& collection : controller->library().collections)
        left << collection.id;
    // Three collections less the one removed elsewhere: Favorites and Home are left, and the
    // answer removed nothing further.
    EXPECT_EQ(left.size(), 2);
    EXPECT_TRUE(left.contains(home));
    EXPECT_EQ(page->messageText().text(), ClipboardError::of(ClipboardError::Kind::changed).message);

    page->chooseCollection(home);
    page->confirmDeleteCollection();
    answer(QStringLiteral("Delete Collection"));
    EXPECT_EQ(controller->library().collections.size(), 1);
    // Deleting from the page also clears the page's choice, while a removal elsewhere leaves the
    // choice standing and only shows the first collection.
    EXPECT_FALSE(page->chosenCollection().has_value());
}

TEST_F(ClipboardPageTest, keptTextBecomesALinkOnlyForASafeWebAddress) {
    // A missing kind means there is nothing to keep. Blanks around the text are trimmed first, and
    // the scheme may be in capitals. An address without a scheme, with a space inside, with a user
    // name and password, or with ftp is kept as plain text.
    const struct {
        QString typed;
        std::optional<ClipboardKind> kind;
    } cases[] = {
        {QStringLiteral("   "), std::nullopt},
        {QStringLiteral("example.org/path"), ClipboardKind::text},
        {QStringLiteral("https://example.org/a b"), ClipboardKind::text},
        {QStringLiteral("HTTPS://example.org/a"), ClipboardKind::link},
        {QStringLiteral("https://user:pw@example.org"), ClipboardKind::text},
        {QStringLiteral("ftp://example.org"), ClipboardKind::text},
        {QStringLiteral("word"), ClipboardKind::text},
        {QStringLiteral(" https://example.org\n"), ClipboardKind::link},
    };
    for (const auto& c : cases) {
        const auto payload = ClipboardPageV2::keptTextPayload(c.typed);
        EXPECT_EQ(payload ? std::optional(payload->kind()) : std::nullopt, c.kind) << c.typed.toStdString();
    }
    open();
    page->askNewText();
    EXPECT_EQ(page->dialog()->message(), QStringLiteral("It's saved in “Favorites”."));
    shot(*page->dialog(), QStringLiteral("clipboard-page-keep-text"));
    answer(QStringLiteral("Add"), QStringLiteral("<img src=\"file:///etc/passwd\">"));
    // An ASSERT and not an EXPECT, because first() on an empty list is not allowed.
    ASSERT_EQ(page->favoriteRows().size(), 1);
    EXPECT_EQ(page->favoriteRows().first()->titleText().text(), QStringLiteral("<img src=\"file:///etc/passwd\">"));
}

TEST_F(ClipboardPageTest, copiedTextIsShownAsPlainTextEverywhere) {
    const QString markup = QStringLiteral("<b>bold</b> <a href=\"https://x.example\">link</a>");
    capture({markup});
    open();
    ClipRow* row = page->recentList().rows().first();
    EXPECT_EQ(row->titleText().text(), markup);
    row->preview();
    ASSERT_NE(row->previewPopup(), nullptr);
    auto* text = row->previewPopup()->findChild<QLabel*>(QStringLiteral("previewText"));
    ASSERT_NE(text, nullptr);
    // A QLabel left to its default format guesses, and would draw this text as markup. text()
    // returns the raw string either way, so the format is what proves the point.
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_EQ(text->text(), markup);
    row->previewPopup()->close();

    page->showTransferProblem(markup);
    const QList<QLabel*> labels = page->dialog()->findChildren<QLabel*>();
    // Without this the loop below would pass on a dialog with no labels at all, having checked
    // nothing.
    ASSERT_FALSE(labels.isEmpty());
    for (QLabel* label : labels)
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST_F(ClipboardPageTest, addingMoreThanTwentyFilesKeepsTwentyAndSaysSo) {
    auto made = dependencies();
    QStringList chosen;
    // 25 paths against a limit of 20: the first 20 go into one favorite in the order chosen, and
    // the dialog reports the other 5.
    for (int i = 0; i < 25; ++i)
        chosen << QStringLiteral("/tmp/file-%1").arg(i);
    made.chooseFiles = [chosen](QWidget*) { return chosen; };
    open(made);
    page->addFiles();
    settle();
    ASSERT_EQ(page->favoriteRows().size(), 1);
    const auto* files = page->favoriteRows().first()->entry().payload.asFiles();
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->size(), 20);
    EXPECT_EQ(files->first().lastKnownPath, QStringLiteral("/tmp/file-0"));
    ASSERT_NE(page->dialog(), nullptr);
    EXPECT_EQ(page->dialog()->message(),
              QStringLiteral("A favorite holds up to 20 files and folders. The first 20 you chose were added; the other 5 were not."));
}

TEST_F(ClipboardPageTest, addImageMakesAFavoriteFromTheChosenFile) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("red.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngBytes(12, 8));
    // Closing writes out what is still buffered, so the page finds the whole picture when it reads
    // the path.
    file.close();
    auto made = dependencies();
    made.chooseImage = [path](QWidget*) { return std::optional(path); };
    open(made);
    page->addImage();
    settle();
    ASSERT_EQ(page->favoriteRows().size(), 1) << message().toStdString();
    // Takes only the part before the first separator, which holds the width and height, so the
    // rest of the line is free to change.
    EXPECT_EQ(page->favoriteRows().first()->detailLine().text().section(QStringLiteral(" · "), 0, 0), QStringLiteral("12 × 8"));
    EXPECT_EQ(message(), QStringLiteral("Favorite saved."));
    // The row's thumbnail finishes loading before the page goes.
    for (ClipboardPicture* picture : page->findChildren<ClipboardPicture*>())
        EXPECT_TRUE(waitUntil([picture] { return !picture->isLoading(); }));

    // Not an image: the job says so and adds nothing.
    const QString text = folder.filePath(QStringLiteral("notes.png"));
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    notes.close();
    auto other = dependencies();
    other.chooseImage = [text](QWidget*) { return std::optional(text); };
    open(other);
    page->addImage();
    settle();
    // The library outlived the first page, so the favorite saved there is still listed. A count of
    // one therefore means that nothing was added.
    EXPECT_EQ(page->favoriteRows().size(), 1);
    EXPECT_NE(message(), QStringLiteral("Favorite saved."));
    for (ClipboardPicture* picture : page->findChildren<ClipboardPicture*>())
        EXPECT_TRUE(waitUntil([picture] { return !picture->isLoading(); }));
}

TEST_F(ClipboardPageTest, aHandOffThatCannotStartSaysWhyAndResumesHistory) {
    const auto records = capture({QStringLiteral("to shelf")});
    defaults.setValue(ClipboardController::historyOnKey, true);
    auto made = dependencies();
    int asked = 0;
    // Stands for a receiver that cannot start: instead of a widget it returns the reason, which
    // the page shows as the dialog's message.
    made.shelf = [&asked](const ClipboardSelection&) -> std::expected<QWidget*, QString> {
        ++asked;
        return std::unexpected(QStringLiteral("Create a collection in Shelf before adding this output."));
    };
    open(made);
    QMenu& menu = page->recentList().rows().first()->moreMenu();
    ASSERT_NE(menuAction(menu, QStringLiteral("Add to Shelf…")), nullptr);
    EXPECT_EQ(menuAction(menu, QStringLiteral("Read Text")), nullptr);
    menuAction(menu, QStringLiteral("Add to Shelf…"))->trigger();
    EXPECT_EQ(asked, 1);
    ASSERT_NE(page->dialog(), nullptr);
    EXPECT_EQ(page->dialog()->title(), QStringLiteral("Can't Do That Right Now"));
    EXPECT_EQ(page->dialog()->message(), QStringLiteral("Create a collection in Shelf before adding this output."));
    // A hand-off pauses history while it runs. This one never began, so watching must be on again
    // already.
    EXPECT_TRUE(controller->isMonitoring());

    // With history off nothing is paused and nothing resumes.
    page->dialog()->close();
    // Turned off by the user this time, so the failed hand-off must neither start watching nor
    // leave a note to resume it later.
    controller->pauseHistoryByUser();
    page->act({ClipRowAction::Kind::shelf, {}}, records[0]);
    EXPECT_FALSE(controller->resumesHistory());
    EXPECT_FALSE(controller->isMonitoring());
}

TEST_F(ClipboardPageTest, aReviewOpensWithHistoryPausedUntilItEnds) {
    const auto records = capture({QStringLiteral("to shelf")});
    auto made = dependencies();
    std::optional<ClipboardSelection> given;
    // Keeps the selection it is given, so the test can check that it carries the record and the
    // library revision it was taken from.
    made.shelf = [&given](const ClipboardSelection& selection) -> std::expected<QWidget*, QString> {
        given = selection;
        return new QWidget;
    };
    open(made);
    page->act({ClipRowAction::Kind::shelf, {}}, records[0]);
    ASSERT_TRUE(given);
    EXPECT_EQ(given->entries.first().id, records[0].id);
    EXPECT_EQ(given->revision, controller->revision());
    ASSERT_NE(page->review(), nullptr);
    // Paused but marked to resume: this is the difference from history that the user has turned
    // off.
    EXPECT_FALSE(controller->isMonitoring());
    EXPECT_TRUE(controller->resumesHistory());
    // The review ends by going away; its dialog goes with it.
    QWidget* dialog = page->review()->window();
    // The dialog may be deleted while the test waits. A QPointer turns null then, whereas a plain
    // pointer could not be asked whether it is still visible.
    QPointer<QWidget> watched(dialog);
    delete page->review();
    EXPECT_TRUE(waitUntil([&] { return !watched || !watched->isVisible(); }));

    // A review that is a dialog of its own is shown as it is.
    auto other = dependencies();
    // Already a dialog, so it gets no second one around it. It becomes a window with the page as
    // its parent, and so is deleted along with the page.
    other.readText = [](const ClipboardSelection&) -> std::expected<QWidget*, QString> { return new QDialog; };
    open(other);
    page->act({ClipRowAction::Kind::readText, {}}, records[0]);
    ASSERT_NE(page->review(), nullptr);
    EXPECT_TRUE(page->review()->isWindow());
    EXPECT_EQ(page->review()->parentWidget(), page.get());
    EXPECT_TRUE(page->review()->isVisible());
}

TEST_F(ClipboardPageTest, theIndexOffersRepairOnlyWhileSavedDataNeedsIt) {
    // Passing false as the second argument leaves one item out, six instead of seven. The first
    // argument adds the repair item at the end, which makes eight.
    EXPECT_EQ(ClipboardPageV2::sectionItems(false, false).size(), 6);
    const auto healthy = ClipboardPageV2::sectionItems(false);
    ASSERT_EQ(healthy.size(), 7);
    EXPECT_EQ(healthy.last(), (V3SectionItem{QStringLiteral("records"), QStringLiteral("All records"), QStringLiteral("tray.full"), false}));
    const auto repair = ClipboardPageV2::sectionItems(true);
    ASSERT_EQ(repair.size(), 8);
    EXPECT_EQ(repair.last(), (V3SectionItem{QStringLiteral("manage"), QStringLiteral("Fix data"), QStringLiteral("wrench"), false}));
    // An unknown identifier leads to the repair sheet, while "clean" gives no sheet at all, since
    // that choice leaves the page.
    EXPECT_EQ(ClipboardPageV2::sheetFor(QStringLiteral("surprise"))->id, QStringLiteral("manage"));
    EXPECT_EQ(ClipboardPageV2::sheetFor(QStringLiteral("import"))->title, QStringLiteral("Import Clipboard History"));
    EXPECT_FALSE(ClipboardPageV2::sheetFor(QStringLiteral("clean")));
}

TEST_F(ClipboardPageTest, unreadableSavedDataShowsTheRepairNoticeAndTheRecordsView) {
    // The controller goes before the stored bytes are replaced, and a new one is made afterwards,
    // so that what it loads is the damaged data.
    controller.reset();
    // result() blocks until the write has finished. Without it the new controller might start
    // before the bytes are there.
    ASSERT_TRUE(store->save(QByteArrayLiteral("{not a library"), std::nullopt).result());
    makeController();
    controller->setEnabled(true);
    settle();
    ASSERT_TRUE(controller->needsRecovery());
    auto made = dependencies();
    int opened = 0;
    made.makeRecordsView = [&opened](ClipboardController&) {
        ++opened;
        return new QWidget;
    };
    open(made);
    ASSERT_NE(page->notice(), nullptr);
    EXPECT_EQ(page->notice()->objectName(), QStringLiteral("repairNotice"));
    ASSERT_NE(page->page().sectionMenu(), nullptr);
    EXPECT_EQ(page->page().sectionMenu()->items().last().id, QStringLiteral("manage"));
    auto* review = page->notice()->findChild<QAbstractButton*>();
    ASSERT_NE(review, nullptr);
    review->click();
    ASSERT_TRUE(page->page().sheet());
    EXPECT_EQ(page->page().sheet()->title, QStringLiteral("Fix Clipboard Data"));
    // The repair sheet takes its content from makeRecordsView, and one click must build that view
    // once, not twice.
    EXPECT_EQ(opened, 1);
    // Controls that change the library wait for the repair.
    EXPECT_FALSE(page->collectionMenuButton().isEnabled());
}

TEST_F(ClipboardPageTest, moreTilesOpenTheirSheetsAndCleanPasteLeavesThePage) {
    capture({QStringLiteral("one"), QStringLiteral("two")});
    auto made = dependencies();
    int cleanPaste = 0;
    made.showCleanPaste = [&cleanPaste] { ++cleanPaste; };
    open(made);
    // The tiles are reached by position below: 0 is the paste sequence, 1 the clean paste and 2
    // the options. Changing their order means changing these indexes too.
    ASSERT_EQ(page->moreTiles().size(), 4);
    static_cast<QAbstractButton*>(page->moreTiles()[1])->click();
    // This tile only runs the callback. No sheet may open, as the user is being taken away from
    // this page.
    EXPECT_EQ(cleanPaste, 1);
    EXPECT_FALSE(page->page().sheet());
    EXPECT_EQ(page->cleanPasteSubtitle(), QStringLiteral("No formatting or link tracking"));

    static_cast<QAbstractButton*>(page->moreTiles()[0])->click();
    ASSERT_TRUE(page->page().sheet());
    EXPECT_EQ(page->page().sheet()->title, QStringLiteral("Paste in Order"));
    ASSERT_NE(page->page().sheetFrame(), nullptr);
    auto* sheet = page->page().sheetFrame()->findChild<PasteInOrderSheet*>();
    ASSERT_NE(sheet, nullptr);
    shot(*page->page().sheetFrame(), QStringLiteral("clipboard-page-paste-in-order"));
    // Closed before the next tile is pressed, so that the frame found afterwards belongs to the
    // options.
    page->closeSheet();

    static_cast<QAbstractButton*>(page->moreTiles()[2])->click();
    ASSERT_NE(page->page().sheetFrame(), nullptr);
    ASSERT_NE(page->page().sheetFrame()->findChild<ClipboardOptions*>(), nullptr);
    shot(*page->page().sheetFrame(), QStringLiteral("clipboard-page-options"));
}

// Options opened from the keyboard: the keys land on its first control, which a reader names, not on
// the sheet's unnamed frame.
TEST_F(ClipboardPageTest, theOptionsSheetGivesTheKeysToItsFirstControl) {
    open();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    ASSERT_GE(page->moreTiles().size(), 3);
    static_cast<QAbstractButton*>(page->moreTiles()[2])->click();
    ASSERT_NE(page->page().sheetFrame(), nullptr);
    auto* options = page->page().sheetFrame()->findChild<ClipboardOptions*>();
    ASSERT_NE(options, nullptr);
    // The control the sheet's window gives the keys to as it comes forward.
    QWidget* focused = page->page().sheetFrame()->window()->focusWidget();
    ASSERT_NE(focused, nullptr);
    // A widget is not its own ancestor, so focus resting on the options panel itself fails here
    // too. It has to be on a control inside.
    EXPECT_TRUE(options->isAncestorOf(focused)) << focused->metaObject()->className();
    QAccessibleInterface* told = QAccessible::queryAccessibleInterface(focused);
    ASSERT_NE(told, nullptr);
    EXPECT_FALSE(told->text(QAccessible::Name).trimmed().isEmpty()) << focused->metaObject()->className();
    // Client is the role Qt reports for a plain widget, which tells a reader nothing about what
    // the control does.
    EXPECT_NE(told->role(), QAccessible::Client);
    page->closeSheet();
}

// With nothing to repair, the records view (many records at once, hand-offs, the paste sequence) is
// still one click away: from the page's index and from its tile.
TEST_F(ClipboardPageTest, theRecordsViewOpensFromTheIndexAndItsTileInAHealthyState) {
    capture({QStringLiteral("first note"), QStringLiteral("https://example.org/second"), QStringLiteral("third note")});
    // States the starting point: if the data needed repair, the index would hold the repair item
    // as well and the checks below would mean something else.
    ASSERT_FALSE(controller->needsRecovery() || controller->settingsIssue());
    auto made = dependencies();
    made.makeRecordsView = [](ClipboardController& clipboard) -> QWidget* { return new ClipboardView(clipboard); };
    open(made);
    ASSERT_NE(page->page().sectionMenu(), nullptr);
    QStringList ids;
    for (const V3SectionItem& item : page->page().sectionMenu()->items())
        ids.append(item.id);
    EXPECT_TRUE(ids.contains(QStringLiteral("records")));
    EXPECT_FALSE(ids.contains(QStringLiteral("manage")));
    // Only the identifier is filled in, so the title checked below has to be looked up from it and
    // cannot come from the item.
    page->openSheet(V3SectionItem{QStringLiteral("records"), {}, {}, false});
    ASSERT_TRUE(page->page().sheet());
    EXPECT_EQ(page->page().sheet()->title, QStringLiteral("Clipboard Records"));
    page->closeSheet();

    // Found by its object name and not by its position, so this check does not depend on the order
    // of the tiles. The sheet was closed above, so the tile has to open it anew.
    auto* tile = page->findChild<QAbstractButton*>(QStringLiteral("tile-records"));
    ASSERT_NE(tile, nullptr);
    tile->click();
    ASSERT_TRUE(page->page().sheet());
    ASSERT_NE(page->page().sheetFrame(), nullptr);
    auto* records = page->page().sheetFrame()->findChild<ClipboardView*>();
    ASSERT_NE(records, nullptr);
    // Lets the controller's current task end before the picture is taken.
    settle();
    shot(*page->page().sheetFrame(), QStringLiteral("clipboard-page-records"));
}

} // namespace
} // namespace talvorn
