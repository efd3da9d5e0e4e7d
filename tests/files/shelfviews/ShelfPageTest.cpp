#include "TALVORN/files/shelfviews/ShelfPage.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "platform/appearance/Appearance.h"

#include "TALVORN/files/shelfviews/ShelfEditors.h"
#include "TALVORN/files/shelfviews/ShelfManagerView.h"
#include "TALVORN/vocabulary/ShelfError.h"

#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/kit/LocalItemOpening.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QMimeData>
#include <QPromise>
#include <QPushButton>
#include <QApplication>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

class FakeOpener final : public LocalItemOpening {
public:
    QFuture<Outcome> openApplication(const ApplicationLaunchValidator::Application&) override { return {}; }
    QFuture<Outcome> openItem(const QUrl& url) override {
        opened.append(url);
        QPromise<Outcome> promise;
        promise.start();
        promise.addResult(Outcome{});
        promise.finish();
        return promise.future();
    }
    QList<QUrl> opened;
};

ShelfItem textItem(const QString& text) {
    return ShelfItem{QUuid::createUuid(), text, text, 1'000, std::nullopt};
}

ShelfItem linkItem(const QString& url) {
    return ShelfItem{QUuid::createUuid(), url, QUrl(url), 1'000, std::nullopt};
}

ShelfCollection collection(const QString& name, QList<ShelfItem> items = {}) {
    return ShelfCollection{QUuid::createUuid(), name, true, std::move(items)};
}

class ShelfPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ShelfController::Dependencies dependencies{defaults, nullptr, [] { return 5'000.0; }};
        dependencies.opener = opener;
        shelf = std::make_unique<ShelfController>(std::move(dependencies));
        shelf->setEnabled(true);
    }
    void keep(const QList<ShelfCollection>& collections) { ASSERT_TRUE(shelf->save(collections).has_value()); }
    ShelfPage& makePage() {
        page = std::make_unique<ShelfPage>(ShelfPage::Dependencies{*shelf, pasteboard, nullptr, {}, confirm});
        page->resize(640, 520);
        return *page;
    }
    QStringList rowTitles() const {
        QStringList titles;
        for (int row = 0; row < page->list()->topLevelItemCount(); ++row)
            titles.append(page->list()->topLevelItem(row)->text(0));
        return titles;
    }
    QList<ShelfItem> itemsOf(int collectionIndex) const { return shelf->collections().at(collectionIndex).items; }

    platform::FakeDefaults defaults;
    platform::FakePasteboard pasteboard;
    std::shared_ptr<FakeOpener> opener = std::make_shared<FakeOpener>();
    std::function<bool(const QString&, const QString&, const QString&)> confirm = [](auto&&...) { return false; };
    std::unique_ptr<ShelfController> shelf;
    std::unique_ptr<ShelfPage> page;
};

TEST_F(ShelfPageTest, theTitleCountsEveryItemAndTheListShowsTheFirstThirtyInCollectionOrder) {
    keep({collection(QStringLiteral("Inbox"))});
    ShelfPage& empty = makePage();
    EXPECT_EQ(empty.titleText(), QStringLiteral("On the shelf"));
    EXPECT_EQ(empty.list()->topLevelItemCount(), 0);
    testing::writeShot(empty, QStringLiteral("shelf-page-empty"));

    QList<ShelfItem> first, second;
    for (int n = 0; n < 20; ++n)
        first.append(textItem(QStringLiteral("first %1").arg(n)));
    for (int n = 0; n < 11; ++n)
        second.append(textItem(QStringLiteral("second %1").arg(n)));
    keep({collection(QStringLiteral("Inbox"), first), collection(QStringLiteral("Work"), second)});
    // The page follows the controller without being made again.
    EXPECT_EQ(empty.titleText(), QStringLiteral("On the shelf · 31"));
    const QStringList titles = rowTitles();
    ASSERT_EQ(titles.size(), ShelfPage::listedLimit);
    EXPECT_EQ(titles.first(), QStringLiteral("first 0"));
    EXPECT_EQ(titles.at(20), QStringLiteral("second 0"));
    EXPECT_EQ(titles.last(), QStringLiteral("second 9"));
    EXPECT_EQ(empty.list()->topLevelItem(20)->text(1), QStringLiteral("Work"));
    testing::writeShot(empty, QStringLiteral("shelf-page-items"));
    platform::AppearanceState dark;
    dark.colorScheme = platform::ColorScheme::dark;
    KitEnvironment::setAppearance(&empty, dark);
    QApplication::processEvents();
    testing::writeShot(empty, QStringLiteral("shelf-page-items-dark"));
}

TEST_F(ShelfPageTest, searchIgnoresCaseAndAccentsAndABlankQueryKeepsEverything) {
    struct Case {
        QString text, query;
        bool found;
    };
    const Case cases[] = {
        {QStringLiteral("Résumé final.pdf"), QStringLiteral("resume"), true},
        {QStringLiteral("Café"), QStringLiteral("CAFE"), true},
        {QStringLiteral("notes"), QStringLiteral(" "), true},
        {QStringLiteral("notes"), QString(), true},
        {QStringLiteral("notes"), QStringLiteral("otes "), true},
        {QStringLiteral("notes"), QStringLiteral("note s"), false},
        {QString(), QStringLiteral("x"), false},
        {QStringLiteral("abc"), QStringLiteral("abd"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShelfPage::contains(c.text, c.query), c.found) << c.text.toStdString() << " / " << c.query.toStdString();

    keep({collection(QStringLiteral("Inbox"), {textItem(QStringLiteral("Crème brûlée")), linkItem(QStringLiteral("https://example.org/a"))}),
          collection(QStringLiteral("Recipes"), {textItem(QStringLiteral("bread"))})});
    ShelfPage& shown = makePage();
    shown.setQuery(QStringLiteral("creme"));
    EXPECT_EQ(rowTitles(), QStringList{QStringLiteral("Crème brûlée")});
    // The collection's name and a link's address count too.
    shown.setQuery(QStringLiteral("recipes"));
    EXPECT_EQ(rowTitles(), QStringList{QStringLiteral("bread")});
    shown.setQuery(QStringLiteral("example.org"));
    EXPECT_EQ(rowTitles(), QStringList{QStringLiteral("https://example.org/a")});
    shown.setQuery(QStringLiteral(" "));
    EXPECT_EQ(rowTitles().size(), 3);
    shown.setQuery(QStringLiteral("nothing like it"));
    EXPECT_TRUE(rowTitles().isEmpty());
    EXPECT_EQ(shown.messageText(), QStringLiteral("Nothing on the shelf matches the search."));
}

TEST_F(ShelfPageTest, aTextRowCopiesItsTextAndALinkRowOpensIt) {
    keep({collection(QStringLiteral("Inbox"), {textItem(QStringLiteral("hello there")), linkItem(QStringLiteral("https://example.org/"))})});
    ShelfPage& shown = makePage();
    shown.performPrimary(0);
    ASSERT_TRUE(testing::waitUntil([&] { return !shelf->isBusy(); }, 3000)) << "the copy never ended";
    EXPECT_EQ(pasteboard.data(QStringLiteral("text/plain;charset=utf-8")).value_or(pasteboard.data(QStringLiteral("text/plain")).value_or(QByteArray())),
              QByteArray("hello there"));
    EXPECT_TRUE(opener->opened.isEmpty());
    shown.performPrimary(1);
    ASSERT_TRUE(testing::waitUntil([&] { return !opener->opened.isEmpty(); }, 3000)) << "the link was never opened";
    EXPECT_EQ(opener->opened.first(), QUrl(QStringLiteral("https://example.org/")));
}

TEST_F(ShelfPageTest, dropsAddTheirURLsInOrderElseOneTextAndMoreThanTwentyURLsAddNothing) {
    keep({collection(QStringLiteral("Inbox"))});
    ShelfPage& shown = makePage();
    const auto drop = [&](const QList<QUrl>& urls, const QString& text) {
        QMimeData data;
        if (!urls.isEmpty())
            data.setUrls(urls);
        if (!text.isNull())
            data.setText(text);
        const bool accepted = shown.acceptDrop(data);
        EXPECT_TRUE(testing::waitUntil([&] { return !shelf->isBusy(); }, 3000)) << "the add never ended";
        return accepted;
    };
    const QList<QUrl> two{QUrl(QStringLiteral("https://b.example/")), QUrl(QStringLiteral("https://a.example/"))};
    ASSERT_TRUE(drop(two, QStringLiteral("ignored beside the links")));
    ASSERT_EQ(itemsOf(0).size(), 2);
    EXPECT_EQ(std::get<QUrl>(itemsOf(0).at(0).payload), two.at(0));
    EXPECT_EQ(std::get<QUrl>(itemsOf(0).at(1).payload), two.at(1));

    ASSERT_TRUE(drop({}, QStringLiteral("a note")));
    ASSERT_EQ(itemsOf(0).size(), 3);
    EXPECT_EQ(std::get<QString>(itemsOf(0).at(2).payload), QStringLiteral("a note"));

    QList<QUrl> many;
    for (int n = 0; n < 21; ++n)
        many.append(QUrl(QStringLiteral("https://example.org/%1").arg(n)));
    EXPECT_FALSE(drop(many, QString()));
    EXPECT_EQ(itemsOf(0).size(), 3);
    EXPECT_EQ(shown.messageText(), QStringLiteral("Drop up to 20 items at a time."));

    shelf->setEnabled(false);
    EXPECT_FALSE(drop({}, QStringLiteral("while off")));
    EXPECT_EQ(itemsOf(0).size(), 3);

    shelf->setEnabled(true);
    const QUuid running = shelf->beginOperation();
    QMimeData busy;
    busy.setText(QStringLiteral("while busy"));
    EXPECT_FALSE(shown.acceptDrop(busy));
    shelf->finishOperation(running, std::nullopt);
    EXPECT_EQ(itemsOf(0).size(), 3);
}

TEST_F(ShelfPageTest, removingShrinksTheSelectionAndTrashAsksFirst) {
    keep({collection(QStringLiteral("Inbox"), {textItem(QStringLiteral("one")), textItem(QStringLiteral("two")),
                                               textItem(QStringLiteral("three"))})});
    ShelfPage& shown = makePage();
    shown.selectRows({0, 2});
    shown.removeSelected();
    EXPECT_EQ(rowTitles(), QStringList{QStringLiteral("two")});
    EXPECT_TRUE(shown.list()->selectedItems().isEmpty());
    // Texts have no file to move to the Trash: nothing is asked and nothing leaves.
    bool asked = false;
    confirm = [&](auto&&...) {
        asked = true;
        return true;
    };
    makePage().selectRows({0});
    page->trashSelected();
    EXPECT_FALSE(asked);
    EXPECT_EQ(rowTitles(), QStringList{QStringLiteral("two")});
}

TEST_F(ShelfPageTest, aNewCollectionStopsAtTwentyAndTheRefusalSaysTheShelfIsFull) {
    QList<ShelfCollection> nineteen;
    for (int n = 0; n < 19; ++n)
        nineteen.append(collection(QStringLiteral("C%1").arg(n)));
    keep(nineteen);
    makePage();
    EXPECT_TRUE(page->newCollectionButton()->isEnabled());
    page->newCollection();
    auto* editor = dynamic_cast<ShelfCollectionEditor*>(page->sheet());
    ASSERT_NE(editor, nullptr);
    editor->nameField()->setText(QStringLiteral("  Trip  "));
    editor->save();
    ASSERT_EQ(shelf->collections().size(), 20);
    // Spaces around the name are the user's.
    EXPECT_EQ(shelf->collections().last().name, QStringLiteral("  Trip  "));
    EXPECT_FALSE(page->newCollectionButton()->isEnabled());

    // A save past the limit is refused as full, never as unreadable data to reset.
    const auto refused = shelf->saveCollection(collection(QStringLiteral("One more")), std::nullopt);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, ShelfError::full().message);
    EXPECT_EQ(shelf->collections().size(), 20);
}

TEST_F(ShelfPageTest, unreadableSavedDataIsExportedByteForByteAndResetOnlyAfterAsking) {
    const QByteArray unreadable("{\"version\": 1, \"collections\": [\x01\xff broken");
    ASSERT_TRUE(defaults.setValue(ShelfController::archiveKey, unreadable).has_value());
    ShelfController::Dependencies dependencies{defaults, nullptr, [] { return 5'000.0; }};
    shelf = std::make_unique<ShelfController>(std::move(dependencies));
    shelf->setEnabled(true);
    ASSERT_TRUE(shelf->needsRecovery());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString target = QDir(folder.path()).filePath(QStringLiteral("TALVORN-Shelf-Recovery.data"));
    ShelfPage::Dependencies pageDependencies{*shelf, pasteboard, nullptr, {}, confirm};
    pageDependencies.chooseRecoveryFile = [&target] { return std::optional<QString>(target); };
    page = std::make_unique<ShelfPage>(std::move(pageDependencies));
    page->resize(640, 520);
    page->show();
    EXPECT_TRUE(page->recoveryBar()->isVisible());
    testing::writeShot(*page, QStringLiteral("shelf-page-recovery"));

    page->exportRecovery();
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), unreadable);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("TALVORN-Shelf-Recovery.data")})
        << "no temporary file left";

    // Declined: nothing changes; confirmed: the data is kept aside and the Shelf starts over.
    page->resetShelf();
    EXPECT_TRUE(shelf->needsRecovery());
    confirm = [](auto&&...) { return true; };
    page = std::make_unique<ShelfPage>(ShelfPage::Dependencies{*shelf, pasteboard, nullptr, {}, confirm});
    page->resetShelf();
    EXPECT_FALSE(shelf->needsRecovery());
    EXPECT_EQ(defaults.value(ShelfController::recoveryKey), QVariant(unreadable));
    EXPECT_FALSE(page->recoveryBar()->isVisibleTo(page.get()));
}

TEST_F(ShelfPageTest, theCollectionSheetsOpenForTheCurrentCollectionAndATextSheetAddsToIt) {
    keep({collection(QStringLiteral("Inbox"), {textItem(QStringLiteral("one"))}),
          collection(QStringLiteral("Trip"), {textItem(QStringLiteral("two"))})});
    makePage().show();
    page->selectRows({1});
    page->editCollection();
    auto* editor = dynamic_cast<ShelfCollectionEditor*>(page->sheet());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->nameField()->text(), QStringLiteral("Trip"));
    editor->reject();

    page->selectRows({1});
    page->addText();
    auto* text = dynamic_cast<ShelfTextEditor*>(page->sheet());
    ASSERT_NE(text, nullptr);
    text->titleField()->setText(QStringLiteral("Link"));
    text->setLinkMode(true);
    text->textField()->setPlainText(QStringLiteral("https://example.org"));
    text->add();
    EXPECT_EQ(itemsOf(1).size(), 2);
    EXPECT_EQ(std::get<QUrl>(itemsOf(1).last().payload), QUrl(QStringLiteral("https://example.org")));
    EXPECT_EQ(page->messageText(), QStringLiteral("Item added to Shelf."));

    // A new, empty collection has no row to choose: it becomes where the next item goes.
    page->newCollection();
    auto* made = dynamic_cast<ShelfCollectionEditor*>(page->sheet());
    ASSERT_NE(made, nullptr);
    made->nameField()->setText(QStringLiteral("Empty"));
    made->save();
    ASSERT_EQ(shelf->collections().size(), 3);
    page->addText();
    text = dynamic_cast<ShelfTextEditor*>(page->sheet());
    ASSERT_NE(text, nullptr);
    text->titleField()->setText(QStringLiteral("First"));
    text->textField()->setPlainText(QStringLiteral("in the new one"));
    text->add();
    ASSERT_EQ(itemsOf(2).size(), 1);
    EXPECT_EQ(itemsOf(2).first().title, QStringLiteral("First"));
}

TEST_F(ShelfPageTest, addThingsOpensTheManagerOnOneCollectionAtATimeWithEveryItemAndRemovesACollectionOnlyAfterAsking) {
    QList<ShelfItem> inbox;
    for (int n = 0; n < 35; ++n)
        inbox.append(textItem(QStringLiteral("inbox %1").arg(n)));
    keep({collection(QStringLiteral("Inbox"), inbox),
          collection(QStringLiteral("Work"), {textItem(QStringLiteral("plan")), linkItem(QStringLiteral("https://example.org/a"))})});
    bool answer = false;
    QStringList asked;
    confirm = [&](const QString&, const QString& text, const QString&) {
        asked.append(text);
        return answer;
    };
    makePage().show();
    ASSERT_NE(page->addThingsButton(), nullptr);
    page->addThingsButton()->click();
    ASSERT_NE(page->sheet(), nullptr);
    EXPECT_EQ(page->sheet()->windowTitle(), QStringLiteral("Shelf: Add & Organize"));
    auto* manager = dynamic_cast<ShelfManagerView*>(page->sheet()->findChild<QWidget*>(QStringLiteral("shelfManager")));
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->items()->addThingsButton(), nullptr);

    ASSERT_EQ(manager->collections()->count(), 2);
    EXPECT_EQ(manager->collections()->item(0)->text(), QStringLiteral("Inbox · 35"));
    EXPECT_EQ(manager->collections()->item(1)->text(), QStringLiteral("Work · 2"));
    // The page lists 30; the manager lists the whole collection and only it.
    EXPECT_EQ(manager->items()->titleText(), QStringLiteral("Inbox · 35"));
    EXPECT_EQ(manager->items()->list()->topLevelItemCount(), 35);

    manager->collections()->setCurrentRow(1);
    EXPECT_EQ(manager->items()->titleText(), QStringLiteral("Work · 2"));
    ASSERT_EQ(manager->items()->list()->topLevelItemCount(), 2);
    EXPECT_EQ(manager->items()->list()->topLevelItem(0)->text(0), QStringLiteral("plan"));
    manager->items()->setQuery(QStringLiteral("example"));
    EXPECT_EQ(manager->items()->list()->topLevelItemCount(), 1);
    manager->items()->setQuery({});
    page->sheet()->resize(900, 600);
    testing::writeShot(*page->sheet(), QStringLiteral("shelf-manager-collections"));

    // Declined: nothing goes.
    manager->removeCollectionButton()->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.first().contains(QStringLiteral("“Work”"))) << asked.first().toStdString();
    EXPECT_EQ(shelf->collections().size(), 2);
    // Confirmed: the shown collection goes and the manager falls back to the first.
    answer = true;
    manager->removeCollectionButton()->click();
    ASSERT_EQ(shelf->collections().size(), 1);
    EXPECT_EQ(shelf->collections().first().name, QStringLiteral("Inbox"));
    EXPECT_EQ(manager->collections()->count(), 1);
    EXPECT_EQ(manager->shownCollection(), shelf->collections().first().id);
    EXPECT_EQ(manager->items()->list()->topLevelItemCount(), 35);
    EXPECT_EQ(page->messageText(), QStringLiteral("Collection removed. Original files are unchanged."));

    // The retention is the store's, and choosing one is stored.
    EXPECT_EQ(manager->retentionChoice()->currentText(), QStringLiteral("Keep items"));
    manager->retentionChoice()->setCurrentIndex(2);
    emit manager->retentionChoice()->activated(2);
    EXPECT_EQ(shelf->retention(), ShelfRetention::day);

    // The manager's "New Collection…" keeps the page's limit.
    QList<ShelfCollection> full;
    for (int n = 0; n < ShelfArchive::collectionLimit; ++n)
        full.append(collection(QStringLiteral("C%1").arg(n)));
    keep(full);
    EXPECT_FALSE(manager->items()->newCollectionButton()->isEnabled());
    EXPECT_EQ(manager->collections()->count(), ShelfArchive::collectionLimit);
}

TEST_F(ShelfPageTest, theManagerShowsItsSelectionItsRunningOperationAndANoticeAloneWhileOffOrUnreadable) {
    keep({collection(QStringLiteral("Inbox"), {textItem(QStringLiteral("alpha")), linkItem(QStringLiteral("https://example.org/b")),
                                               textItem(QStringLiteral("gamma"))}),
          collection(QStringLiteral("Work"))});
    makePage().show();
    page->addThingsButton()->click();
    ASSERT_NE(page->sheet(), nullptr);
    QDialog& sheet = *page->sheet();
    sheet.resize(900, 600);
    auto* manager = dynamic_cast<ShelfManagerView*>(sheet.findChild<QWidget*>(QStringLiteral("shelfManager")));
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->state(), ShelfManagerView::State::collections);
    manager->items()->selectRows({0, 1});
    EXPECT_EQ(manager->items()->selection().size(), 2);
    EXPECT_EQ(manager->countText(), QStringLiteral("2 selected"));
    // What the search hides leaves the selection for good.
    manager->items()->setQuery(QStringLiteral("alpha"));
    EXPECT_EQ(manager->countText(), QStringLiteral("1 selected"));
    manager->items()->setQuery({});
    EXPECT_EQ(manager->countText(), QStringLiteral("1 selected"));
    manager->items()->selectRows({0, 1});
    testing::writeShot(sheet, QStringLiteral("shelf-manager-selection"));

    // While an operation runs its Stop Waiting shows, and nothing new starts.
    const QUuid operation = shelf->beginOperation();
    auto* stop = manager->items()->findChild<QAbstractButton*>(QStringLiteral("shelfStopWaiting"));
    ASSERT_NE(stop, nullptr);
    EXPECT_TRUE(stop->isVisible());
    testing::writeShot(sheet, QStringLiteral("shelf-manager-busy"));
    stop->click();
    EXPECT_FALSE(shelf->isBusy());
    EXPECT_NE(shelf->generation(), operation);

    // Off: the notice alone, no collection data.
    shelf->setEnabled(false);
    EXPECT_EQ(manager->state(), ShelfManagerView::State::off);
    EXPECT_FALSE(manager->collections()->isVisible());
    testing::writeShot(sheet, QStringLiteral("shelf-manager-off"));
    shelf->setEnabled(true);
    EXPECT_EQ(manager->state(), ShelfManagerView::State::collections);

    // Unreadable: the recovery notice with its two ways out, also reachable from the manager.
    const QByteArray unreadable("not a shelf");
    ASSERT_TRUE(defaults.setValue(ShelfController::archiveKey, unreadable).has_value());
    ShelfController broken(ShelfController::Dependencies{defaults, nullptr, [] { return 5'000.0; }});
    broken.setEnabled(true);
    ASSERT_TRUE(broken.needsRecovery());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString target = QDir(folder.path()).filePath(QStringLiteral("TALVORN-Shelf-Recovery.data"));
    ShelfPage::Dependencies dependencies{broken, pasteboard, nullptr, {}, confirm};
    dependencies.chooseRecoveryFile = [&target] { return std::optional<QString>(target); };
    ShelfManagerView recovering(std::move(dependencies));
    recovering.resize(900, 600);
    recovering.show();
    EXPECT_EQ(recovering.state(), ShelfManagerView::State::recovery);
    testing::writeShot(recovering, QStringLiteral("shelf-manager-recovery"));
    QPushButton* exportButton = nullptr;
    for (QPushButton* button : recovering.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Export Recovery Copy…") && button->isVisible())
            exportButton = button;
    ASSERT_NE(exportButton, nullptr);
    exportButton->click();
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), unreadable);
}

TEST_F(ShelfPageTest, aRowsMenuActsOnThatRowAloneWhateverElseIsSelected) {
    keep({collection(QStringLiteral("Inbox"), {textItem(QStringLiteral("first")), textItem(QStringLiteral("second")),
                                               linkItem(QStringLiteral("https://example.org/third"))}),
          collection(QStringLiteral("Work"))});
    ShelfPage& shown = makePage();
    shown.selectRows({0, 1});
    const auto action = [](QMenu& menu, const QString& text) -> QAction* {
        for (QAction* entry : menu.actions())
            if (entry->text() == text)
                return entry;
        return nullptr;
    };
    std::unique_ptr<QMenu> menu(shown.rowMenu(2));
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(action(*menu, QStringLiteral("Copy Item")), nullptr);
    ASSERT_NE(action(*menu, QStringLiteral("Open Item")), nullptr) << "a link opens";
    EXPECT_EQ(action(*menu, QStringLiteral("Show Original in File Manager")), nullptr) << "only files have an original";
    action(*menu, QStringLiteral("Copy Item"))->trigger();
    ASSERT_TRUE(testing::waitUntil([&] { return !shelf->isBusy(); }, 3000));
    EXPECT_EQ(pasteboard.data(QStringLiteral("text/plain;charset=utf-8")).value_or(pasteboard.data(QStringLiteral("text/plain")).value_or(QByteArray())),
              QByteArray("https://example.org/third"));

    menu.reset(shown.rowMenu(0));
    EXPECT_EQ(action(*menu, QStringLiteral("Open Item")), nullptr) << "a text only copies";
    action(*menu, QStringLiteral("Pin"))->trigger();
    EXPECT_TRUE(itemsOf(0).at(0).pinned.value_or(false));
    EXPECT_FALSE(itemsOf(0).at(1).pinned.value_or(false)) << "the other selected item is left alone";

    menu.reset(shown.rowMenu(1));
    QAction* moveTo = nullptr;
    for (QAction* entry : menu->actions())
        if (entry->menu() && entry->text() == QStringLiteral("Move to"))
            moveTo = entry;
    ASSERT_NE(moveTo, nullptr);
    ASSERT_EQ(moveTo->menu()->actions().size(), 1);
    EXPECT_EQ(moveTo->menu()->actions().first()->text(), QStringLiteral("Work"));
    moveTo->menu()->actions().first()->trigger();
    EXPECT_EQ(itemsOf(1).size(), 1);
    EXPECT_EQ(itemsOf(1).first().title, QStringLiteral("second"));
    EXPECT_EQ(itemsOf(0).size(), 2);
    EXPECT_EQ(shown.rowMenu(7), nullptr);
}

} // namespace
} // namespace talvorn
