/*
 * Checks how the Shelf works with the rest of an AppModel: its module switch and quit step, the
 * drop box, the island tab, the tools that receive its files and those that offer it results.
 * Adding, loading and exporting end later than the call that starts them, so the tests poll with
 * waitUntil before they look at a result. Sending to a tool has a fixed order: a selection from
 * the Shelf, a receipt from handoffItems(), then sendToTool() with both. The last tests build
 * pages from the destination rows and check what they show.
 */
#include "TALVORN/capture/screenshots/ScreenshotController.h"
#include "TALVORN/files/archives/ArchiveController.h"
#include "TALVORN/files/shelf/DropBoxController.h"
#include "TALVORN/files/pdf/PDFToolController.h"
#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/files/shelf/ShelfOutputSource.h"
#include "TALVORN/files/shelfviews/ShelfPage.h"
#include "TALVORN/files/storage/StoragePage.h"
#include "TALVORN/files/diskactivity/DiskSpaceController.h"
#include "TALVORN/files/duplicates/DuplicateController.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/shell/mainwindow/DestinationPageRow.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/island/views/IslandShelfTab.h"
#include "TALVORN/shell/model/IslandTabPages.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "platform/testing/FakePower.h"
#include "tests/kit/KitShots.h"
#include "tests/shell/model/AppModelTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QStackedWidget>
#include <QTemporaryDir>

namespace talvorn::testing {
namespace {

using AppModelShelfTest = AppModelTest;

TEST_F(AppModelShelfTest, TheShelfFollowsItsModuleAndStopsTakingResultsWhenQuitting) {
    auto model = makeModel();
    settle();
    ShelfController* shelf = model->shelf();
    ASSERT_NE(shelf, nullptr);
    model->setModuleEnabled(TalvornModule::shelf, true);
    EXPECT_TRUE(shelf->isEnabled());
    EXPECT_EQ(model->moduleState(TalvornModule::shelf)->runtime, ModuleRuntimeState::ready);
    // The test never ends this operation itself, so the isBusy() check after stopNow() shows that
    // stopping clears it.
    shelf->beginOperation();
    EXPECT_EQ(model->moduleState(TalvornModule::shelf)->runtime, ModuleRuntimeState::active);

    std::optional<QuitComponent> component = quitComponentFor(*model, QuitSlot::shelf);
    // The slot may have no component, and a component may come without a stopNow; both are ruled
    // out here, before the call.
    ASSERT_TRUE(component && component->stopNow);
    component->stopNow();
    EXPECT_TRUE(shelf->isTerminating());
    EXPECT_FALSE(shelf->isBusy());
    // Both identifiers are new and match nothing on the Shelf, so the text shows that quitting is
    // reported ahead of an unknown item.
    EXPECT_EQ(shelf->unavailableReason(QUuid::createUuid(), QUuid::createUuid()), QStringLiteral("TALVORN is preparing to quit."));
    component->restoreAfterCancelledQuit();
    EXPECT_FALSE(shelf->isTerminating());

    model->setModuleEnabled(TalvornModule::shelf, false);
    EXPECT_FALSE(shelf->isEnabled());
    EXPECT_EQ(model->moduleState(TalvornModule::shelf)->runtime, ModuleRuntimeState::disabled);
}

// One call to keepOnShelf() hands over twenty items at most: of the 25 texts, "text 0" to "text
// 19" go and "text 20" to "text 24" stay behind. The drop box goes through the same limit, so it
// may remove from its own list only what the Shelf took; clearing the whole list would lose the
// last five.
TEST_F(AppModelShelfTest, keepingOnTheShelfHandsOverTheFirstTwentyAndTheBoxOnlyWhatWasAdded) {
    // The drop box waits on the continuous clock.
    platform.power = std::make_unique<platform::Power>(platform::fakePower());
    auto model = makeModel();
    settle();
    ShelfController* shelf = model->shelf();
    ASSERT_NE(shelf, nullptr);
    model->setModuleEnabled(TalvornModule::shelf, false);
    QList<ShelfIncoming> texts;
    for (int i = 0; i < 25; ++i)
        texts.append(QStringLiteral("text %1").arg(i));

    // The box asks for the Shelf to be on; the island's drop switches it on.
    EXPECT_FALSE(model->keepOnShelf(texts, {}, false));
    EXPECT_FALSE(shelf->isEnabled());
    QList<bool> added;
    // The callback gets one flag for each item handed over, not for each item asked for: 20
    // entries here and none for the five left out. It writes to a local variable, which therefore
    // has to live until the add has ended.
    ASSERT_TRUE(model->keepOnShelf(texts, [&added](const QList<bool>& kept) { added = kept; }));
    EXPECT_TRUE(shelf->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !shelf->isBusy(); }, 5'000)) << "the add";
    EXPECT_EQ(added, QList<bool>(20, true));
    EXPECT_EQ(shelf->collections().first().items.size(), 20);

    // Through the drop box: the five past the first twenty stay in it.
    DropBoxController* box = model->dropBox();
    ASSERT_NE(box, nullptr);
    box->add(texts);
    box->keepItemsOnShelf();
    // The wait covers both ends of the transfer: the Shelf has finished its add, and the box has
    // shrunk from 25 items to 5.
    ASSERT_TRUE(waitUntil([&] { return !shelf->isBusy() && box->items().size() == 5; }, 5'000)) << "the box's add";
    EXPECT_EQ(box->items().first().text, QStringLiteral("text 20"));
    // Twenty from the direct call and twenty from the box. Both times they are the same texts, so
    // equal texts are kept as separate items.
    EXPECT_EQ(shelf->collections().first().items.size(), 40);
}

TEST_F(AppModelShelfTest, theDropBoxCutsAPictureOutThroughTheImageToolsBackgroundRemoval) {
    platform.power = std::make_unique<platform::Power>(platform::fakePower());
    auto model = makeModel();
    settle();
    DropBoxController* box = model->dropBox();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->canCutOut()) << "the program gives the box its background removal";

    // A dark subject on a plain light background, as a product photo is.
    QTemporaryDir pictures;
    QImage picture(240, 180, QImage::Format_RGB32);
    picture.fill(QColor(235, 235, 235));
    {
        // The painter has a block of its own so that drawing has ended before the picture is saved
        // and compared.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(180, 30, 40));
        painter.setPen(Qt::NoPen);
        // The circle spans 80 pixels from (80, 50), so its centre is (120, 90), the pixel expected
        // to stay opaque. The other pixel checked, (5, 5), lies far outside it, and neither is
        // near the antialiased edge, where alpha may be partial.
        painter.drawEllipse(QRect(80, 50, 80, 80));
    }
    const QString source = pictures.filePath(QStringLiteral("Mug.png"));
    ASSERT_TRUE(picture.save(source));
    box->add({QUrl::fromLocalFile(source)});
    box->removeBackground();
    // The cut-out is waited for through isZipping(), although the name speaks only of zipping.
    ASSERT_TRUE(waitUntil([&] { return !box->isZipping(); }, 60'000)) << "the cut-out";
    EXPECT_EQ(box->message(), QStringLiteral("1 cut out. The originals are unchanged."));
    ASSERT_FALSE(box->items().isEmpty());
    ASSERT_TRUE(box->items().first().url);
    // The first item's URL now leads to the cut-out and no longer to Mug.png. The source is loaded
    // again from its own path further down to show that it has not changed.
    const QImage cut(box->items().first().url->toLocalFile());
    ASSERT_FALSE(cut.isNull());
    EXPECT_EQ(cut.size(), picture.size());
    EXPECT_EQ(qAlpha(cut.pixel(5, 5)), 0) << "the background is gone";
    EXPECT_EQ(qAlpha(cut.pixel(120, 90)), 255) << "the subject stays";
    EXPECT_EQ(QImage(source).pixel(5, 5), picture.pixel(5, 5)) << "the original is untouched";
}

TEST_F(AppModelShelfTest, theIslandsShelfTabShowsTheShelfAndKeepsWhatIsDroppedOnIt) {
    auto model = makeModel();
    settle();
    ShelfController* shelf = model->shelf();
    ASSERT_NE(shelf, nullptr);
    model->setModuleEnabled(TalvornModule::shelf, false);
    QList<TalvornDestination> shown;
    int closes = 0;
    // The result is a factory that makes a page for the tab it is asked for. Its callback and the
    // close action below write to `shown` and `closes` by reference, so both are declared before
    // the page and outlive it.
    const auto pages = islandTabPages(*model, [&](TalvornDestination page) { shown.push_back(page); });
    std::unique_ptr<QWidget> page(pages(IslandTab::shelf, IslandTabActions{[&] { ++closes; }, {}}));
    auto* tab = dynamic_cast<IslandShelfTab*>(page.get());
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->countLine(), QStringLiteral("The Shelf is empty"));

    // A drop switches the Shelf on and its items come as chips.
    QMimeData dropped;
    dropped.setUrls({QUrl(QStringLiteral("https://example.org/one")), QUrl(QStringLiteral("https://example.org/two"))});
    // A true result says that the drop was taken. The links reach the Shelf and become chips
    // afterwards, which is why the chips are polled for.
    ASSERT_TRUE(tab->drop(dropped));
    EXPECT_TRUE(shelf->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return tab->chips().size() == 2; }, 5'000)) << "the dropped links as chips";
    EXPECT_EQ(tab->countLine(), QStringLiteral("2 items · drag them out, or click to open"));

    // The close button takes only its own item off.
    tab->chips().first()->closeButton()->click();
    // Checked without a wait: the item is removed and the chips are rebuilt within the click.
    EXPECT_EQ(tab->chips().size(), 1);
    // A dropped link is titled by its host alone, without the scheme or the path.
    EXPECT_EQ(shelf->collections().first().items.first().title, QStringLiteral("example.org"));

    // Opening the Shelf's page from the island does two things: it closes the island, once, and
    // passes the destination to the callback given to islandTabPages().
    tab->openButton()->click();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(shown, QList<TalvornDestination>{TalvornDestination::shelf});
}

TEST_F(AppModelShelfTest, shelfFilesSentToArchivesBecomeItsInputWithTheModuleSwitchedOn) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QList<ShelfIncoming> files;
    for (const QString& name : {QStringLiteral("report.txt"), QStringLiteral("notes.txt")}) {
        // Each QFile goes out of scope at the end of its round, which closes it, so the content is
        // on disk before the Shelf is given the path.
        QFile file(QDir(root.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("data");
        files.append(QUrl::fromLocalFile(file.fileName()));
    }
    auto model = makeModel();
    settle();
    // Archives starts switched off, so finding it on at the end shows that the hand-off did it.
    model->setModuleEnabled(TalvornModule::archives, false);
    ShelfController* shelf = model->shelf();
    ASSERT_NE(shelf, nullptr);
    ASSERT_TRUE(model->keepOnShelf(files));
    ASSERT_TRUE(waitUntil([&] { return !shelf->isBusy() && !shelf->collections().isEmpty()
                                       && shelf->collections().first().items.size() == 2; }, 5'000))
        << "the two files on the Shelf";
    const ShelfCollection& kept = shelf->collections().first();
    const auto selection = shelf->toolSelection({kept.items.at(0).id, kept.items.at(1).id}, kept.id);
    ASSERT_TRUE(selection.has_value());

    // The list is bound to a name because the iterator found in it is used until the end of the
    // test.
    const QList<ShelfToolReceiver>& tools = model->shelfTools();
    const auto archives = std::ranges::find(tools, ShelfFileTool::zip, &ShelfToolReceiver::tool);
    ASSERT_NE(archives, tools.end());
    // The receipt carries the receiver's state as it was when asked, here with Archives still off.
    // It serves for the send right below, but not after Archives has taken the files, as the last
    // check shows.
    const auto receipt = shelf->handoffItems(*selection, *archives);
    ASSERT_TRUE(receipt.has_value()) << receipt.error().message.toStdString();
    ASSERT_TRUE(shelf->sendToTool(*selection, *archives, *receipt, {}).has_value());
    ASSERT_TRUE(waitUntil([&] { return !shelf->isBusy(); }, 5'000)) << "the sending to end";
    EXPECT_EQ(shelf->message().value_or(QString()),
              QStringLiteral("Sent 2 file references to Archives. Check its loading result before continuing. Shelf items stay here."));
    ArchiveController* tool = model->archives();
    EXPECT_TRUE(tool->isEnabled());
    // The Shelf is idle as soon as it has passed the references on, while Archives may still be
    // loading them. The plan therefore has a wait of its own, until both files are among its
    // roots.
    ASSERT_TRUE(waitUntil([&] { return tool->plan() && tool->plan()->roots.size() == 2; }, 5'000)) << "Archives to take both files";

    // Archives changed since: an old review no longer sends.
    EXPECT_FALSE(shelf->sendToTool(*shelf->toolSelection({kept.items.at(0).id}, kept.id), *archives, *receipt, {})
                     .has_value());
}

// The screenshot markup is the first receiver and takes one picture, which it opens for marking up;
// two at once are refused before anything is sent.
TEST_F(AppModelShelfTest, aShelfPictureSentToScreenshotsOpensThereForMarkingUp) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QList<ShelfIncoming> pictures;
    for (const QString& name : {QStringLiteral("Window.png"), QStringLiteral("Dialog.png")}) {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor(30, 120, 200));
        const QString path = QDir(root.path()).filePath(name);
        ASSERT_TRUE(picture.save(path));
        pictures.append(QUrl::fromLocalFile(path));
    }
    auto model = makeModel();
    settle();
    model->setModuleEnabled(TalvornModule::screenshots, false);
    ShelfController* shelf = model->shelf();
    ASSERT_NE(shelf, nullptr);
    ASSERT_TRUE(model->keepOnShelf(pictures));
    ASSERT_TRUE(waitUntil([&] { return !shelf->isBusy() && !shelf->collections().isEmpty()
                                       && shelf->collections().first().items.size() == 2; }, 5'000));
    const ShelfCollection& kept = shelf->collections().first();

    const QList<ShelfToolReceiver>& tools = model->shelfTools();
    ASSERT_FALSE(tools.isEmpty());
    const ShelfToolReceiver& screenshots = tools.first();
    EXPECT_EQ(screenshots.tool, ShelfFileTool::screenshots);
    const auto both = shelf->toolSelection({kept.items.at(0).id, kept.items.at(1).id}, kept.id);
    ASSERT_TRUE(both.has_value());
    // Two pictures give an error instead of a receipt for the first one. Since sendToTool() needs
    // a receipt, the send cannot go ahead with half of the selection.
    EXPECT_EQ(shelf->handoffItems(*both, screenshots).error(), ShelfToolHandoffError::unsupported(ShelfFileTool::screenshots));

    const auto one = shelf->toolSelection({kept.items.at(0).id}, kept.id);
    ASSERT_TRUE(one.has_value());
    const auto receipt = shelf->handoffItems(*one, screenshots);
    ASSERT_TRUE(receipt.has_value()) << receipt.error().message.toStdString();
    // The receipt is given even though the module is off, and it records that. The send then
    // switches the module on, which is checked once the picture is open.
    EXPECT_FALSE(receipt->state.isEnabled);
    ASSERT_TRUE(shelf->sendToTool(*one, screenshots, *receipt, {}).has_value());
    ScreenshotController* tool = model->screenshots();
    // Two things have to end here: the Shelf's sending and the opening of the picture in the tool.
    // Checking the image alone could leave the Shelf still busy.
    ASSERT_TRUE(waitUntil([&] { return !shelf->isBusy() && tool->image().has_value(); }, 10'000)) << "the picture to open";
    EXPECT_TRUE(tool->isEnabled());
    EXPECT_EQ(tool->image()->width, 64);
    // Unlike the receipt, currentState() is asked anew at each call. With a picture open it names
    // that picture, and it now has a description of what a further send would replace.
    EXPECT_EQ(screenshots.currentState().currentNames, QStringList{tool->image()->name});
    EXPECT_TRUE(screenshots.currentState().replacementDescription.has_value());
}

TEST_F(AppModelShelfTest, thePDFToolsOfferTheirLastExportToTheShelfOnlyWhileIdleAndOn) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString source = QDir(root.path()).filePath(QStringLiteral("Notes.pdf"));
    {
        // The painter ends before the writer, as locals are destroyed in reverse order, and both
        // are gone at the end of the block. The PDF is thus complete before readPages() opens it.
        QPdfWriter writer(source);
        QPainter painter(&writer);
        painter.drawText(QPointF(100, 100), QStringLiteral("Notes"));
    }
    auto model = makeModel();
    settle();
    PDFToolController* pdf = model->pdf();
    ASSERT_NE(pdf, nullptr);
    model->setModuleEnabled(TalvornModule::pdf, true);
    const QList<std::shared_ptr<ShelfOutputSource>>& outputs = model->shelfOutputs();
    const auto row = std::ranges::find(outputs, ShelfFileTool::pdf, &ShelfOutputSource::tool);
    ASSERT_NE(row, outputs.end());
    EXPECT_FALSE((*row)->currentOutput()) << "nothing exported yet";

    // Reading, destination, preview and export are separate jobs that leave the tool busy until
    // they end, and the later ones build on the earlier ones. Each is waited for with this check,
    // since starting the next too soon would ask for something that is not there yet.
    const auto idle = [&] { return !pdf->isBusy(); };
    ASSERT_TRUE(pdf->readPages({source}));
    ASSERT_TRUE(waitUntil(idle, 30'000)) << "the reading";
    ASSERT_TRUE(pdf->checkDestination(root.path()));
    ASSERT_TRUE(waitUntil(idle, 30'000)) << "the destination";
    ASSERT_TRUE(pdf->preparePreview());
    ASSERT_TRUE(waitUntil(idle, 30'000)) << "the preview";
    // Taken right before the export, when the reading, the destination and the preview are done,
    // so the change seen afterwards belongs to the export and not to an earlier step.
    const QUuid before = (*row)->revision();
    ASSERT_TRUE(pdf->exportPreview()) << pdf->message().value_or(QString()).toStdString();
    ASSERT_TRUE(waitUntil(idle, 30'000)) << "the export";
    ASSERT_TRUE(pdf->output());
    EXPECT_NE((*row)->revision(), before) << "the tool's changes renew the row";
    ASSERT_TRUE((*row)->currentOutput());
    EXPECT_EQ((*row)->currentOutput()->url, pdf->output()->url);
    EXPECT_TRUE((*row)->receipt().has_value());

    // A running job or a switched-off module offers nothing.
    ASSERT_TRUE(pdf->readPages({source}));
    // No turn of the event loop lies between starting the reading and this check, so the tool
    // still counts as busy. The wait below lets the reading end, and the check with the module off
    // is then made on an idle tool.
    EXPECT_FALSE((*row)->currentOutput());
    ASSERT_TRUE(waitUntil(idle, 30'000)) << "the second reading";
    model->setModuleEnabled(TalvornModule::pdf, false);
    EXPECT_FALSE((*row)->currentOutput());
}

TEST_F(AppModelShelfTest, theZipReceiverLeavesExtractModeOnlyWhenItsLoadingCanStart) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QFile file(QDir(root.path()).filePath(QStringLiteral("report.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("data");
    // This QFile lives until the end of the test, unlike one declared inside a loop. Without the
    // explicit close, its content could still sit in the write buffer when the tool reads the
    // path.
    file.close();
    auto model = makeModel();
    settle();
    ArchiveController* tool = model->archives();
    ASSERT_NE(tool, nullptr);
    model->setModuleEnabled(TalvornModule::archives, true);
    tool->setMode(ArchiveMode::extract);
    const QList<ShelfToolReceiver>& tools = model->shelfTools();
    const auto zip = std::ranges::find(tools, ShelfFileTool::zip, &ShelfToolReceiver::tool);
    ASSERT_NE(zip, tools.end());

    // Refused (the tool is off): the extraction side stays as it was.
    model->setModuleEnabled(TalvornModule::archives, false);
    // The mode may change only once it is certain that loading can start. If load() switched to
    // create mode first and was refused afterwards, the user would lose the extraction side and
    // get nothing for it.
    EXPECT_FALSE(zip->load({QUrl::fromLocalFile(file.fileName())}).has_value());
    EXPECT_EQ(tool->mode(), ArchiveMode::extract);

    // Able to start: create mode, and the file becomes its input.
    model->setModuleEnabled(TalvornModule::archives, true);
    // The mode has already changed when load() returns. The file itself arrives later, as the
    // single root of the plan.
    EXPECT_TRUE(zip->load({QUrl::fromLocalFile(file.fileName())}).has_value());
    EXPECT_EQ(tool->mode(), ArchiveMode::create);
    ASSERT_TRUE(waitUntil([&] { return tool->plan() && tool->plan()->roots.size() == 1; }, 5'000)) << "the loading";
    // The ZIP is saved next to the originals, as the hand-off says: nothing left to choose before Make ZIP.
    ASSERT_TRUE(waitUntil([&] { return tool->destination().has_value() && !tool->isBusy(); }, 5'000)) << "the destination";
    // A temporary folder can be reached through a symbolic link, and then two spellings of one
    // folder differ as text. Making both paths canonical compares the folders themselves.
    EXPECT_EQ(QDir(tool->destination()->path).canonicalPath(), QDir(root.path()).canonicalPath());
    EXPECT_TRUE(tool->canStart());
}

TEST_F(AppModelShelfTest, askingForTheFavoritesModuleOpensFavoriteFoldersOverTheShelfPage) {
    auto model = makeModel();
    settle();
    ASSERT_NE(model->shelf(), nullptr);
    NavigationRouter router;
    // Set before the page exists, so the page has to notice a request that was made earlier. The
    // second half of the test asks while the page is shown, when it has to react to the change.
    router.setModule(TalvornModule::favorites);
    const DestinationPageRow* row = findDestinationPageRow(destinationPageRows(), TalvornDestination::shelf);
    ASSERT_NE(row, nullptr);
    std::unique_ptr<QWidget> page(row->make(*model, router));
    page->show();
    // The page uses the request up by setting the router back to the Shelf module. Were it left on
    // favorites, asking for favorites a second time would be no change at all.
    EXPECT_EQ(router.module(), TalvornModule::shelf);
    auto* shelfPage = dynamic_cast<ShelfPage*>(page->findChild<QWidget*>(QStringLiteral("shelfPage")));
    ASSERT_NE(shelfPage, nullptr);
    ASSERT_TRUE(waitUntil([&] { return shelfPage->sheet() != nullptr; }, 2'000)) << "the folder manager";
    EXPECT_EQ(shelfPage->sheet()->windowTitle(), QStringLiteral("Favorite Folders"));
    // The first sheet is dismissed before asking again; if it were still open, the second wait
    // could be met by the old sheet.
    shelfPage->sheet()->reject();

    // Asked again while the page is shown.
    router.setModule(TalvornModule::favorites);
    EXPECT_EQ(router.module(), TalvornModule::shelf);
    ASSERT_TRUE(waitUntil([&] { return shelfPage->sheet() != nullptr; }, 2'000)) << "the folder manager again";
    shelfPage->sheet()->reject();
}

// The sidebar opens Storage on its first module without asking for it: the overview shows, with its
// own heading and no "Storage" back button; a module's screen shows only when asked for by name.
TEST_F(AppModelShelfTest, storageOpensOnItsOverviewAndAModuleScreenOnlyWhenAskedFor) {
    auto model = makeModel();
    settle();
    NavigationRouter router;
    router.showDestination(TalvornDestination::storage);
    const DestinationPageRow* row = findDestinationPageRow(destinationPageRows(), TalvornDestination::storage);
    ASSERT_NE(row, nullptr);
    std::unique_ptr<QWidget> page(row->make(*model, router));
    auto* screens = qobject_cast<QStackedWidget*>(page.get());
    ASSERT_NE(screens, nullptr);
    ASSERT_GT(screens->count(), 1) << "the module screens over the overview";
    // The page declares no meta-object of its own, so it is told by its type, not by findChild.
    const auto overview = [screens]() -> StoragePage* {
        // Only the screen on top is searched. The stack may well hold the overview underneath, so
        // a null result means that the overview is not showing, not that it does not exist.
        for (QWidget* child : screens->currentWidget()->findChildren<QWidget*>())
            if (auto* page = dynamic_cast<StoragePage*>(child))
                return page;
        return nullptr;
    };
    EXPECT_NE(overview(), nullptr) << "the sidebar's Storage";
    auto* scaffold = qobject_cast<V3Page*>(screens->currentWidget());
    ASSERT_NE(scaffold, nullptr) << "the page scaffold the other pages have";
    EXPECT_EQ(scaffold->titleText()->text(), QStringLiteral("Storage"));
    // The scaffold's header is the page's only one: no second badge and title below it.
    int headings = 0;
    // The comparison adds 1 for an exact match and 0 otherwise, so a longer text that merely
    // contains the word is not counted as a heading.
    for (KitText* text : scaffold->findChildren<KitText*>())
        headings += text->text() == QStringLiteral("Storage");
    EXPECT_EQ(headings, 1) << "the title shown once";

    // Whichever module screen this model has: the disk, the duplicates or the model data.
    const TalvornModule asked = model->diskSpace()    ? TalvornModule::diskSpace
                                : model->duplicates() ? TalvornModule::duplicates
                                                      : TalvornModule::modelData;
    router.showDestination(TalvornDestination::storage, asked);
    EXPECT_EQ(overview(), nullptr) << "a module screen asked for by name";
    // findChild() returns the first button it comes to, whatever its role, so the text is checked
    // to be sure that it is the way back before it is clicked.
    auto* back = screens->currentWidget()->findChild<QAbstractButton*>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->text(), QStringLiteral("Storage"));
    back->click();
    EXPECT_NE(overview(), nullptr) << "back on the overview";

    // Asked without a module again, after a visit to a module's screen: the earlier request must
    // not carry over into this one.
    router.showDestination(TalvornDestination::storage);
    EXPECT_NE(overview(), nullptr) << "the sidebar's Storage again";
}

// In a narrow window every button of the Shelf page stays in sight: the rows wrap instead of running
// off the right edge.
TEST_F(AppModelShelfTest, theShelfPagesButtonsStayInsideANarrowWindow) {
    auto model = makeModel();
    settle();
    ASSERT_NE(model->shelf(), nullptr);
    NavigationRouter router;
    const DestinationPageRow* row = findDestinationPageRow(destinationPageRows(), TalvornDestination::shelf);
    ASSERT_NE(row, nullptr);
    std::unique_ptr<QWidget> page(row->make(*model, router));
    page->resize(640, 900);
    page->show();
    auto* shelfPage = page->findChild<QWidget*>(QStringLiteral("shelfPage"));
    ASSERT_NE(shelfPage, nullptr);
    // The width arrives through events after show(). The page may also be narrower than the 640
    // pixels of the widget around it, so a range is accepted and not one exact number.
    ASSERT_TRUE(waitUntil([&] { return shelfPage->width() > 0 && shelfPage->width() <= 640; }, 2'000))
        << "the page to take the window's width, got " << shelfPage->width();
    // Having the right width is not enough: the rows still have to be laid out for it before the
    // buttons' positions are read.
    settle();
    int checked = 0;
    for (QAbstractButton* button : shelfPage->findChildren<QAbstractButton*>()) {
        // isVisibleTo() tells whether the button would show if the page did, which leaves out
        // those hidden within the page. Buttons without text are passed over as well, so they do
        // not add to the count below.
        if (!button->isVisibleTo(shelfPage) || button->text().isEmpty())
            continue;
        ++checked;
        // The buttons sit in nested widgets, so their position is first mapped to the page.
        // QRect::right() is the left edge plus the width minus 1: a button at x 600 that is 40
        // wide ends at 639 and fits a page 640 wide.
        const QRect frame(button->mapTo(shelfPage, QPoint(0, 0)), button->size());
        EXPECT_LE(frame.right(), shelfPage->width()) << qPrintable(button->text()) << " runs off the right edge";
    }
    // Without a minimum, a page on which no button was found would pass, since the loop would have
    // compared nothing.
    EXPECT_GT(checked, 8) << "the page's buttons";
    for (const auto& [appearance, name] : {std::pair{lightAppearance(), "light"}, std::pair{darkAppearance(), "dark"}}) {
        KitEnvironment::setAppearance(page.get(), appearance);
        // The new appearance has to reach the widgets before the picture is taken, or the second
        // picture could still show the first appearance.
        settle();
        writeShot(*page, QStringLiteral("shelf-page-narrow-%1").arg(name));
    }
}

TEST_F(AppModelShelfTest, theShelfPanelHasAWindowOfItsOwnAndTheFileToolsOfferAddToShelf) {
    auto model = makeModel();
    settle();
    ASSERT_NE(model->shelf(), nullptr);
    const auto shelfWindows = [] {
        QList<QWidget*> found;
        // Qt lists hidden top-level widgets too, so visibility is asked for as well as the name; a
        // window that was closed but not yet deleted does not count.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == QLatin1String("shelf-window") && window->isVisible())
                found.append(window);
        return found;
    };
    showShelfWindow(*model);
    showShelfWindow(*model);
    ASSERT_EQ(shelfWindows().size(), 1) << "one window, brought forward again";
    QWidget* window = shelfWindows().first();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Shelf"));
    EXPECT_NE(window->findChild<QWidget*>(QStringLiteral("shelfPanel")), nullptr);
    window->close();

    // The archives' done card carries the button; every tool with an output source gets one.
    for (const ShelfFileTool tool : {ShelfFileTool::screenshots, ShelfFileTool::images, ShelfFileTool::pdf, ShelfFileTool::zip}) {
        std::unique_ptr<QWidget> button(makeShelfOutputButton(*model, tool));
        ASSERT_NE(button, nullptr);
        // The factory's result is held as a plain QWidget, and static_cast checks nothing at run
        // time. This line relies on makeShelfOutputButton() making a QAbstractButton; the null
        // check above must come first.
        EXPECT_EQ(static_cast<QAbstractButton*>(button.get())->text(), QStringLiteral("Add to Shelf…"));
    }
    NavigationRouter router;
    const DestinationPageRow* row = findDestinationPageRow(destinationPageRows(), TalvornDestination::fileTools);
    ASSERT_NE(row, nullptr);
    std::unique_ptr<QWidget> page(row->make(*model, router));
    // The buttons made in the loop had no place in this page and are already destroyed, so the one
    // found here was put in by the page itself.
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("shelfOutputButton")), nullptr);
}

} // namespace
} // namespace talvorn::testing
