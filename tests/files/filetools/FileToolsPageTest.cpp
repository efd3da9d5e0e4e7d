/*
 * Puts the file tools page on screen over real tool controllers and a fake navigation, then drives
 * it as its surroundings would: sheet and module requests, drops on tiles, clicks and keys. The
 * outcome is read from the page's state texts, its open sheet, its scroll position and the files
 * written to temporary folders. Jobs run on after the call that starts them, so a test checks the
 * busy state at once and then waits for the end. Controllers and navigation are declared before
 * the page that borrows them, so they are destroyed after it.
 */
#include "TALVORN/files/filetools/FileToolsPage.h"

#include "TALVORN/files/archives/ArchiveController.h"
#include "TALVORN/files/archives/ArchiveEngine.h"
#include "TALVORN/files/archives/ArchiveStudioView.h"
#include "TALVORN/files/archives/OtherArchiveError.h"

#include "TALVORN/files/filetools/FileRecipeRunner.h"
#include "TALVORN/files/filetools/RecipeTile.h"
#include "TALVORN/files/filetools/SoundConverterController.h"

#include "TALVORN/files/imagetools/ImageStudioView.h"
#include "TALVORN/files/imagetools/ImageToolController.h"
#include "TALVORN/files/imagetools/ImageToolEngine.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/files/pdf/PDFStudioView.h"
#include "TALVORN/files/rename/BatchRenameController.h"
#include "TALVORN/files/rename/RenameStudioView.h"
#include "TALVORN/files/pdf/PDFToolController.h"
#include "TALVORN/files/pdf/PDFToolEngine.h"
#include "TALVORN/files/pdf/PDFToolOptimizer.h"
#include "TALVORN/files/video/VideoQuickConverter.h"
#include "TALVORN/files/video/VideoToolController.h"
#include "TALVORN/files/video/VideoToolEngine.h"
#include "TALVORN/files/videoviews/VideoStudioView.h"
#include "TALVORN/files/videoviews/VideoToolsView.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/kit/V3SectionMenu.h"
#include "platform/appearance/Appearance.h"
#include "TALVORN/vocabulary/ModuleDirectory.h"
#include "TALVORN/vocabulary/Navigation.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/files/filetools/SoundFixtures.h"
#include "tests/files/pdf/PDFFixtures.h"
#include "tests/files/video/VideoFixtures.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QFile>
#include <QImageWriter>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <QUrl>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>

#include <QLineEdit>
#include "TALVORN/kit/V3SheetFrame.h"
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Holds the two requests the tests send to the page, a module and a sheet. The page can withdraw a
// sheet request only through the same setter, so an empty requestedSheet() afterwards means that
// it was taken up. The destination is fixed, and calls that change it or the section do nothing.
class FakeNavigation final : public Navigation {
public:
    TalvornDestination destination() const override { return TalvornDestination::fileTools; }
    std::optional<TalvornModule> module() const override { return m_module; }
    std::optional<PageSection> section() const override { return std::nullopt; }
    // Refers to the member itself, so a caller that keeps the reference sees it go empty when the
    // request is cleared. Whoever needs the id beyond that point has to copy it first.
    const std::optional<QString>& requestedSheet() const override { return m_sheet; }
    void setDestination(TalvornDestination) override {}
    // The new module is stored before the signal, so a listener can read it back. There is no
    // check for an equal value: going to the module already set signals again.
    void setModule(std::optional<TalvornModule> module) override
    {
        m_module = module;
        emit moduleChanged();
    }
    void setSection(std::optional<PageSection>) override {}
    // Clearing a request passes through here too, so a page that clears it while handling the
    // signal causes a second, nested one, this time with nothing in it.
    void setRequestedSheet(std::optional<QString> sheet) override
    {
        m_sheet = std::move(sheet);
        emit requestedSheetChanged();
    }
    void showDestination(TalvornDestination, std::optional<TalvornModule>) override {}
    void showSection(PageSection) override {}

private:
    std::optional<QString> m_sheet;
    std::optional<TalvornModule> m_module;
};

// The image tool's module switch, over the one controller.
class ImagesOnly final : public ModuleDirectory {
public:
    explicit ImagesOnly(ImageToolController& images)
        : m_images(images)
    {
    }
    // The list stays empty and moduleState() answers nothing for any module, so the page can learn
    // whether the tool is on only from the controller it was given.
    const QList<ModuleState>& moduleStates() const override { return m_states; }
    std::optional<ModuleState> moduleState(TalvornModule) const override { return std::nullopt; }
    // The controller is switched before the signal goes out, so a listener that looks at it in
    // response finds the new state. For any other module nothing is switched, but the signal is
    // still sent.
    void setModuleEnabled(TalvornModule module, bool enabled) override
    {
        if (module == TalvornModule::images)
            m_images.setEnabled(enabled);
        emit moduleStatesChanged();
    }
    void restartModule(TalvornModule) override {}

private:
    // Borrowed, not owned: the controller has to outlive this directory, which the tests ensure by
    // declaring it first.
    ImageToolController& m_images;
    QList<ModuleState> m_states;
};

TEST(FileToolsPageTest, ASizeLimitRequestOpensTheImageStudioSheetAndIsCleared)
{
    platform::FakeDefaults defaults;
    ImageToolController images({defaults, std::make_shared<ImageToolEngine>(std::make_shared<FileOpsLinux>())});
    ImagesOnly modules(images);
    FakeNavigation navigation;
    // The dependencies are filled by position: modules, defaults, navigation, images, archives,
    // sounds. Tools that come later in the list and are not named keep their defaults, so this
    // page has the image tool alone.
    FileToolsPage page({modules, defaults, navigation, &images, nullptr, {}});
    page.resize(900, 800);
    page.show();
    EXPECT_EQ(page.imagesState()->text(), QStringLiteral("Off"));
    talvorn::testing::writeShot(page, QStringLiteral("file-tools-page"));

    // Another module's studio is not this page's to open: the request waits.
    navigation.setRequestedSheet(QStringLiteral("size-limit-PDF"));
    // This page was given no PDF controller, so no sheet opens and the request stays set for
    // whoever can answer it. With a controller the same request opens the PDF sheet, as a later
    // test shows.
    EXPECT_FALSE(page.page()->sheet());
    EXPECT_TRUE(navigation.requestedSheet());

    // The request names its tool by the module's code after a fixed prefix. The page answers
    // within this call: the sheet and the cleared request are both checked before the event loop
    // gets a turn.
    navigation.setRequestedSheet(QStringLiteral("size-limit-") + moduleCode(TalvornModule::images));
    ASSERT_TRUE(page.page()->sheet());
    EXPECT_EQ(page.page()->sheet()->id, QString::fromLatin1(FileToolsPage::imagesSheet));
    EXPECT_FALSE(navigation.requestedSheet());
    QApplication::processEvents();
    ImageStudioView* studio = page.findChild<ImageStudioView*>();
    if (!studio) // the sheet frame may live in its own window
        for (QWidget* top : QApplication::topLevelWidgets())
            if ((studio = top->findChild<ImageStudioView*>()))
                break;
    ASSERT_TRUE(studio);

    // The studio's switch turns the module on, and the tile follows.
    modules.setModuleEnabled(TalvornModule::images, true);
    // Read straight after the switch, with no event loop turn in between, so the tile has to
    // update while the change is being signalled.
    EXPECT_EQ(page.imagesState()->text(), QStringLiteral("Ready"));
}

TEST(FileToolsPageTest, TheSoundTileConvertsIntoTheChosenFormatAndSaysWhatAnMp3Needs)
{
    platform::FakeDefaults defaults;
    ImageToolController images({defaults, std::make_shared<ImageToolEngine>(std::make_shared<FileOpsLinux>())});
    ImagesOnly modules(images);
    FakeNavigation navigation;
    // Built from an empty list, the converter reports a missing encoder for MP3 further down, yet
    // still converts to FLAC.
    SoundConverterController sounds{QStringList{}};
    FileToolsPage page({modules, defaults, navigation, &images, nullptr, &sounds, {}});
    page.resize(900, 800);
    page.show();
    // The lookup goes by type alone, so it relies on the format list being the first combo box
    // that findChild reaches.
    auto* format = page.findChild<QComboBox*>();
    ASSERT_TRUE(format);
    EXPECT_EQ(page.soundState()->text(), QStringLiteral("Ready"));
    // findText answers -1 for an entry that is not there, and setCurrentIndex(-1) clears the
    // choice. A renamed format would therefore show up as a wrong state text on the next line, not
    // as a failure here.
    format->setCurrentIndex(format->findText(QStringLiteral("MP3")));
    EXPECT_EQ(page.soundState()->text(), QStringLiteral("Needs LAME or FFmpeg (sudo apt install lame)"));

    QTemporaryDir folder;
    talvorn::testing::writeWav(folder.filePath(QStringLiteral("Talk.wav")), 16000, 1, 16000);
    format->setCurrentIndex(format->findText(QStringLiteral("FLAC")));
    page.convertSounds({folder.filePath(QStringLiteral("Talk.wav"))});
    // The conversion has to be over before its result is read, and also before the test ends,
    // because the temporary folder goes away with it.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !sounds.isBusy(); }, 10000)) << "waited for the conversion";
    EXPECT_EQ(page.soundState()->text(), QStringLiteral("Converted 1 file"));
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("Talk.flac"))));
    talvorn::testing::writeShot(page, QStringLiteral("file-tools-sound"));
}


// The caller owns the data. An empty list gives data without a single file in it, which is how the
// tests make an empty drop.
std::unique_ptr<QMimeData> filesData(const QStringList& files)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& file : files)
        urls.append(QUrl::fromLocalFile(file));
    data->setUrls(urls);
    return data;
}

// Drags the files over the widget and drops them, as the desktop would; answers whether it took them.
bool dropOn(QWidget& target, const QStringList& files)
{
    // Kept in a local until the function returns, because both events hold just a raw pointer to
    // it.
    const std::unique_ptr<QMimeData> data = filesData(files);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    // A widget that refuses the enter gets no drop in a real drag either, so the refusal is the
    // answer and no drop event is sent.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // sendEvent returns after the widget has handled the drop. Callers can therefore check for a
    // job it started, or a sheet it opened, as soon as dropOn answers.
    QCoreApplication::sendEvent(&target, &drop);
    return drop.isAccepted();
}

TEST(FileToolsPageTest, WithThePDFToolThePageOffersItsRecipesAndOpensItsStudioOnRequest)
{
    platform::FakeDefaults defaults;
    ImageToolController images({defaults, std::make_shared<ImageToolEngine>(std::make_shared<FileOpsLinux>())});
    ImagesOnly modules(images);
    FakeNavigation navigation;
    PDFToolController pdf({std::make_shared<PDFToolEngine>(std::make_shared<FileOpsLinux>(), std::make_shared<BuiltInReencoderSettings>())});
    FileRecipeRunner::Dependencies runnerDependencies{modules, navigation};
    // The PDF tool is the only one the runner gets. The recipes shown depend on which tools it
    // has, so this line decides the short list expected below.
    runnerDependencies.pdf = &pdf;
    FileRecipeRunner recipes(std::move(runnerDependencies));
    // Images, archives and sounds are null here: the page has to stand with the PDF tool as its
    // only one. The runner and the PDF controller are the eighth and ninth dependencies.
    FileToolsPage page({modules, defaults, navigation, nullptr, nullptr, nullptr, {}, &recipes, &pdf});
    page.resize(900, 800);
    page.show();

    QList<FileRecipe> shown;
    for (RecipeTile* tile : page.recipeTiles())
        shown.append(tile->recipe());
    EXPECT_EQ(shown, (QList<FileRecipe>{FileRecipe::combinePDF, FileRecipe::smallerPDF}));
    EXPECT_TRUE(page.findChild<QWidget*>(QStringLiteral("recipeStatus-pdf")));
    talvorn::testing::writeShot(page, QStringLiteral("file-tools-page-pdf-recipes"));

    navigation.setRequestedSheet(QStringLiteral("size-limit-PDF"));
    ASSERT_TRUE(page.page()->sheet());
    EXPECT_EQ(page.page()->sheet()->id, QString::fromLatin1(FileToolsPage::pdfSheet));
    EXPECT_FALSE(navigation.requestedSheet());

    // The tile's state line follows the tool: off, ready, the job running, then what was read.
    EXPECT_EQ(page.pdfState()->text(), QStringLiteral("Off"));
    // Switched on at the controller itself, since ImagesOnly ignores the PDF module. The tile
    // therefore has to follow the tool's own change and not a signal from the module directory.
    pdf.setEnabled(true);
    EXPECT_EQ(page.pdfState()->text(), QStringLiteral("Ready"));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Two.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(talvorn::testing::textPDF({QStringLiteral("One"), QStringLiteral("Two")}));
    // Written bytes may still sit in QFile's buffer until the file is closed; without this the
    // tool could read a PDF that is cut short.
    file.close();
    ASSERT_TRUE(pdf.readPages({path}));
    // The running text is checked straight after the call that starts the reading. A wait in
    // between could outlast the job and find the final text instead.
    EXPECT_EQ(page.pdfState()->text(), QStringLiteral("Reading PDFs…"));
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !pdf.isBusy(); }, 30000));
    EXPECT_EQ(page.pdfState()->text(), QStringLiteral("2 pages from 1 PDF"));

    // Return in the sheet's range field keeps those pages and leaves the sheet open.
    V3SheetFrame* frame = page.page()->sheetFrame();
    ASSERT_TRUE(frame);
    QLineEdit* range = nullptr;
    // The sheet may hold several line edits, so the field is picked by its accessible name.
    // Renaming that label leaves range null, and the assertion after the loop reports it.
    for (QLineEdit* field : frame->findChildren<QLineEdit*>())
        if (field->accessibleName() == QStringLiteral("Keep only some pages"))
            range = field;
    ASSERT_TRUE(range);
    // A widget gets the application's focus only while its window is active, and activation may
    // arrive some time after it is asked for. That is why the focus is waited for and not checked
    // at once.
    frame->window()->activateWindow();
    range->setFocus();
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return QApplication::focusWidget() == range; }, 5000))
        << "the range field to take the focus";
    // Two pages were read and the range "2" keeps the second, so the count goes from 2 to 1.
    QTest::keyClicks(range, QStringLiteral("2"));
    QTest::keyClick(range, Qt::Key_Return);
    EXPECT_EQ(pdf.pages().size(), 1) << "the field's own action";
    EXPECT_TRUE(page.page()->sheet()) << "the sheet stays open";
    // The same frame pointer shows that the sheet was not closed and opened again in between,
    // which the check on sheet() alone would miss.
    EXPECT_EQ(page.page()->sheetFrame(), frame);
}

TEST(FileToolsPageTest, TheVideoToolsOpenTheirStudioAndTheQuickRecipesConvertBesideTheSource)
{
    platform::FakeDefaults defaults;
    ImageToolController images({defaults, std::make_shared<ImageToolEngine>(std::make_shared<FileOpsLinux>())});
    ImagesOnly modules(images);
    FakeNavigation navigation;
    VideoQuickConverter converter(defaults);
    FileRecipeRunner::Dependencies runnerDependencies{modules, navigation};
    // The runner gets a function that answers the converter, not the converter itself. The lambda
    // captures it by reference, so the converter has to outlive both the runner and the page,
    // which gets a lambda of the same kind.
    runnerDependencies.videoQuick = [&converter] { return &converter; };
    FileRecipeRunner recipes(std::move(runnerDependencies));
    FileToolsPage page({modules, defaults, navigation, nullptr, nullptr, nullptr, {}, &recipes, nullptr, {},
                        [&converter] { return &converter; }});
    page.resize(1000, 900);
    page.show();

    QList<FileRecipe> shown;
    for (RecipeTile* tile : page.recipeTiles())
        shown.append(tile->recipe());
    // Making a video smaller waits for the classic tool.
    EXPECT_EQ(shown, (QList<FileRecipe>{FileRecipe::shareVideo, FileRecipe::bestVideo, FileRecipe::gifVideo,
                                        FileRecipe::audioVideo}));
    QAbstractButton* open = nullptr;
    for (QAbstractButton* button : page.findChildren<QAbstractButton*>()) {
        if (button->accessibleName() == QStringLiteral("Open Video Tools"))
            open = button;
    }
    ASSERT_TRUE(open);
    // The state line is reached by position, as the third text inside the tile, so a text added
    // ahead of it shifts the index. With fewer than three texts value(2) gives null, which the
    // next assertion catches.
    KitText* state = page.findChild<QWidget*>(QStringLiteral("videoToolsTile"))->findChildren<KitText*>().value(2);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->text(), QStringLiteral("Ready"));
    open->click();
    ASSERT_TRUE(page.page()->sheet());
    EXPECT_EQ(page.page()->sheet()->id, QString::fromLatin1(FileToolsPage::videosSheet));

    const QString folder = talvorn::testing::temporaryFolder();
    const QString clip = talvorn::testing::makeClip(folder, QStringLiteral("Trip.mp4"), QStringLiteral("320x240"), 1.0, 12);
    // The recipe is started at the runner and not through a tile. The Video Tools tile still has
    // to show the work, since the page and the runner share one converter.
    QFuture<void> run = recipes.run(FileRecipe::gifVideo, {clip});
    EXPECT_EQ(state->text(), QStringLiteral("Converting\u2026"));
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return run.isFinished(); }, 30000));
    // The result lands beside its source, with the kind in brackets after the base name: Trip.mp4
    // becomes "Trip (GIF).gif". The status and the state line both have to name this file.
    const QString gif = QDir(folder).filePath(QStringLiteral("Trip (GIF).gif"));
    EXPECT_EQ(recipes.status(FileRecipeTool::videos)->result, gif);
    // The clip was made with 12 as its last argument and the GIF has to hold 12 frames, so a
    // conversion that dropped or repeated frames would show here.
    EXPECT_EQ(talvorn::testing::countFrames(gif), 12);
    EXPECT_EQ(page.recipeState(FileRecipeTool::videos)->text(), QStringLiteral("Done. Saved as \u201CTrip (GIF).gif\u201D"));
}

// An archive opened with TALVORN, or a Shelf item sent to the video tools, goes to this page with that
// tool's module: its section comes up, as choosing it in the section menu would.
TEST(FileToolsPageTest, GoingToAToolOfThePageBringsItsSectionUp)
{
    platform::FakeDefaults defaults;
    ImageToolController images({defaults, std::make_shared<ImageToolEngine>(std::make_shared<FileOpsLinux>())});
    ImagesOnly modules(images);
    FakeNavigation navigation;
    VideoQuickConverter converter(defaults);
    FileToolsPage page({modules, defaults, navigation, &images, nullptr, nullptr, {}, nullptr, nullptr, {},
                        [&converter] { return &converter; }});
    // A window only 320 high makes the page longer than its view. Without something to scroll the
    // checks below would prove nothing, so the two ASSERT_GT lines confirm it first.
    page.resize(1000, 320);
    page.show();
    QApplication::processEvents();
    QScrollBar* bar = page.page()->scrollArea()->verticalScrollBar();
    V3Section* videos = nullptr;
    for (V3Section* section : page.findChildren<V3Section*>())
        if (section->id() == QStringLiteral("videos"))
            videos = section;
    ASSERT_TRUE(videos);
    const auto videosTop = [&] { return videos->mapTo(page.page()->scrollViewport(), QPoint(0, 0)).y(); };
    // Measured in the viewport's coordinates before any scrolling, so this distance is also the
    // scroll value that would bring the section to the top. Later calls would give smaller numbers
    // as the page moves.
    const int offset = videosTop();
    ASSERT_GT(offset, 0);
    ASSERT_GT(bar->maximum(), 0);

    navigation.setModule(TalvornModule::videos);
    // At the top of the view, or as near as the page's length lets it come.
    const int wanted = std::min(offset, bar->maximum());
    // The wanted value is capped by the scroll range: a section 700 down a page that scrolls 500
    // at most ends at 500. The bar moves over time, so it is polled, and one unit of difference is
    // allowed.
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return std::abs(bar->value() - wanted) <= 1; }, 5000))
        << "scrolled to " << bar->value() << " of " << wanted;
    // A module the page has no section for leaves it where it is.
    const int before = bar->value();
    navigation.setModule(TalvornModule::clipboard);
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), before);
    // The first tool's module (where the sidebar's row lands) opens the page at its title.
    navigation.setModule(TalvornModule::images);
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return bar->value() == 0; }, 5000)) << "scrolled to " << bar->value();
    EXPECT_TRUE(page.page()->titleText()->isVisible());
    // The first tool chosen while the page is still on its way to another: it ends at its top, and
    // the scroll under way does not carry it back down when it settles.
    navigation.setModule(TalvornModule::videos);
    // Waits just for the first movement, so that the next request arrives while the scroll to the
    // videos is still under way.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return bar->value() > 0; }, 5000));
    navigation.setModule(TalvornModule::images);
    // A fixed wait is needed because the point is that nothing happens afterwards. Polling for 0
    // would succeed the first time the bar got there, before a late step of the older scroll could
    // move it again.
    QTest::qWait(1500);     // longer than the scroll takes to settle
    EXPECT_EQ(bar->value(), 0);
}

// The Extract tile hands a password ZIP to the page and goes to Archives: whatever had the keys before,
// they land in the password field.
TEST(FileToolsPageTest, GoingToArchivesWhileItAsksForAPasswordPutsTheKeysInItsField)
{
    platform::FakeDefaults defaults;
    ImageToolController images({defaults, std::make_shared<ImageToolEngine>(std::make_shared<FileOpsLinux>())});
    ArchiveController archives({defaults, std::make_shared<ArchiveEngine>(std::make_shared<FileOpsLinux>())});
    archives.setEnabled(true);
    ImagesOnly modules(images);
    FakeNavigation navigation;
    FileToolsPage page({modules, defaults, navigation, &images, &archives});
    page.resize(1000, 500);
    page.show();
    QApplication::processEvents();
    ASSERT_TRUE(page.archiveStudio());
    archives.setMode(ArchiveMode::extract);
    // Brings up the password question without a real ZIP: the job hands back a future that is
    // already finished and holds the needsPassword failure. The controller treats it like the end
    // of any other job.
    ASSERT_TRUE(archives.startJob(QStringLiteral("Reading ZIP"), QUuid::createUuid(),
                                  [](const ArchiveCancellation&, const ArchiveProgressHandler&) {
                                      return QtFuture::makeReadyFuture(ArchiveController::Outcome(
                                          std::unexpected(ArchiveFailure(OtherArchiveError::needsPassword()))));
                                  }));
    // Both conditions count: the job has to be over, and its failure has to have been turned into
    // the question. The next line then looks for that question on screen.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !archives.isBusy() && archives.asksPassword(); }, 5000));
    ASSERT_TRUE(page.archiveStudio()->passwordQuestion()->isVisible());
    // Something else takes the keys meanwhile, as the page's own controls may when it comes up.
    page.findChild<V3SectionMenu*>()->setFocus();
    navigation.setModule(TalvornModule::archives);
    EXPECT_TRUE(talvorn::testing::waitUntil(
        [&] {
            // Asks the page which of its widgets holds the focus, not the application. The answer
            // does not need the window to be active, so the check also works where the desktop
            // withholds activation.
            QWidget* focused = page.focusWidget();
            return focused && page.archiveStudio()->passwordQuestion()->isAncestorOf(focused);
        },
        5000))
        << "the keys went to " << (page.focusWidget() ? page.focusWidget()->metaObject()->className() : "nothing");
}

TEST(FileToolsPageTest, ASizeLimitRequestForVideosOpensTheStudioOnTheClassicTool)
{
    platform::FakeDefaults defaults;
    ImageToolController images({defaults, std::make_shared<ImageToolEngine>(std::make_shared<FileOpsLinux>())});
    ImagesOnly modules(images);
    FakeNavigation navigation;
    VideoQuickConverter converter(defaults);
    const QString scratch = talvorn::testing::temporaryFolder();
    // One file operations object and one scratch folder serve both the video engine and the
    // playback storage.
    auto ops = std::make_shared<FileOpsLinux>();
    VideoToolController classic({defaults, std::make_shared<VideoToolEngine>(ops, scratch),
                                 std::make_shared<VideoPlaybackController>(std::make_shared<VideoPlaybackStorage>(ops, scratch))});
    FileToolsPage::Dependencies dependencies{modules, defaults, navigation, nullptr, nullptr, nullptr, {}, nullptr, nullptr, {},
                                             [&converter] { return &converter; }};
    // Set by name because this member lies beyond the ones filled by position above. The page now
    // has both video tools: the quick converter through the function and the classic one through
    // this pointer.
    dependencies.videos = &classic;
    FileToolsPage page(std::move(dependencies));
    page.show();
    navigation.setRequestedSheet(QStringLiteral("size-limit-") + moduleCode(TalvornModule::videos));
    ASSERT_TRUE(page.page()->sheet());
    EXPECT_EQ(page.page()->sheet()->id, QString::fromLatin1(FileToolsPage::videosSheet));
    QApplication::processEvents();
    VideoStudioView* studio = page.findChild<VideoStudioView*>();
    if (!studio)
        for (QWidget* top : QApplication::topLevelWidgets())
            if ((studio = top->findChild<VideoStudioView*>()))
                break;
    ASSERT_TRUE(studio);
    // The request has to do more than open the sheet: the studio must already be turned to the
    // classic tool, with no click on its link.
    EXPECT_TRUE(studio->showsClassic());
    ASSERT_TRUE(studio->classicView());
    // isVisibleTo asks whether the view would show if the studio did, so the answer does not
    // depend on the sheet's window being on screen.
    EXPECT_TRUE(studio->classicView()->isVisibleTo(studio));
    // Going back hides the classic view but keeps it: classicView() is still used after the click.
    // In its place the link that leads to the classic tool comes up.
    studio->backLink()->click();
    EXPECT_FALSE(studio->classicView()->isVisibleTo(studio));
    EXPECT_TRUE(studio->classicLink()->isVisibleTo(studio));
}

// Every recipe's title and line fit the room its tile leaves them in the narrowest column the page's
// grid makes, at the standard text size and under a desktop's text half as large again.
TEST(FileToolsPageTest, EveryRecipeTileHoldsItsTitleAndLineAtTheDesktopsTextSize)
{
    // The font belongs to the whole application, so it is put back at the end; otherwise tests
    // that run later in this process would lay out at 15 points.
    const QFont original = QApplication::font();
    for (const int points : {10, 15}) {
        QFont font = original;
        font.setPointSize(points);
        QApplication::setFont(font);
        // Made after the font is set, so that its size hint is taken at the text size under test.
        // This one tile's height then serves for the lines of all recipes.
        const RecipeTile tile(FileRecipe::smallerImages, QString(), {});
        // The narrowest width forces the most line breaks, so a line that fits here also fits a
        // wider tile of the same height.
        const QSizeF size(KitFont::textLength(RecipeTile::minimumTileWidth), tile.sizeHint().height());
        const QRectF title = RecipeTile::titleFrame(size);
        const QRectF line = RecipeTile::subtitleFrame(size);
        // The 1 added allows for rounding: a title frame may be up to one unit lower than the
        // font's own height.
        EXPECT_GE(title.height() + 1, QFontMetricsF(KitFont::make(14, QFont::DemiBold)).height()) << points << " pt";
        const QFontMetricsF lineFont(KitFont::make(11, QFont::Normal));
        for (const FileRecipe recipe : FileRecipes::all()) {
            const QString subtitle = FileRecipes::subtitle(recipe, {});
            // With word wrap the frame's width decides where the text breaks, but the rectangle
            // returned may be taller than the frame passed in. That surplus is what the comparison
            // on the next line catches.
            const QRectF needed = lineFont.boundingRect(line, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, subtitle);
            EXPECT_LE(needed.height(), line.height()) << points << " pt: " << subtitle.toStdString();
        }
    }
    QApplication::setFont(original);
}

TEST(FileToolsPageTest, RecipeTilesRunWhatIsDroppedAndShowTheToolsState)
{
    platform::FakeDefaults defaults;
    ImageToolController images({defaults, std::make_shared<ImageToolEngine>(std::make_shared<FileOpsLinux>())});
    images.setEnabled(true);
    ImagesOnly modules(images);
    FakeNavigation navigation;
    SoundConverterController sounds{QStringList{}};
    // Images and sounds are set, while archives is null and the PDF and video tools are left out.
    // Recipes of those tools are therefore missing from the list expected below.
    FileRecipeRunner recipes({modules, navigation, &images, nullptr, &sounds});
    FileToolsPage page({modules, defaults, navigation, &images, nullptr, &sounds, {}, &recipes});
    page.resize(1000, 1100);
    page.show();

    QList<FileRecipe> shown;
    for (RecipeTile* tile : page.recipeTiles())
        shown.append(tile->recipe());
    EXPECT_EQ(shown, (QList<FileRecipe>{FileRecipe::smallerImages, FileRecipe::jpegImages, FileRecipe::pngImages,
                                        FileRecipe::heicImages, FileRecipe::webImages, FileRecipe::cutOut,
                                        FileRecipe::audioM4A, FileRecipe::audioMP3, FileRecipe::audioLossless,
                                        FileRecipe::audioFLAC, FileRecipe::audioWAV, FileRecipe::audioAIFF}))
        << "every recipe whose tool this program has, in the catalogue's order";

    QTemporaryDir folder;
    QImage picture(200, 150, QImage::Format_RGB32);
    picture.fill(QColor(240, 240, 240));
    // The painter is a temporary and ends with this statement, so the drawing is complete before
    // the picture is written to disk.
    QPainter(&picture).fillRect(60, 40, 80, 70, QColor(200, 30, 30));
    ASSERT_TRUE(QImageWriter(folder.filePath(QStringLiteral("Logo.png")), "png").write(picture));
    RecipeTile* jpeg = page.findChild<RecipeTile*>(QStringLiteral("recipeTile-jpegImages"));
    RecipeTile* png = page.findChild<RecipeTile*>(QStringLiteral("recipeTile-pngImages"));
    RecipeTile* wav = page.findChild<RecipeTile*>(QStringLiteral("recipeTile-audioWAV"));
    ASSERT_TRUE(jpeg && png && wav);
    EXPECT_FALSE(dropOn(*jpeg, {})) << "an empty drop is refused";
    ASSERT_TRUE(dropOn(*jpeg, {folder.filePath(QStringLiteral("Logo.png"))}));
    // The drop has been handled by now and the job is running, so the line names the recipe at
    // work. The tiles are checked in the same moment, before anything waits.
    EXPECT_EQ(page.recipeState(FileRecipeTool::images)->text(), QStringLiteral("Convert to JPEG\u2026"));
    EXPECT_FALSE(png->isEnabled()) << "every tile of a working tool is off";
    EXPECT_FALSE(dropOn(*png, {folder.filePath(QStringLiteral("Logo.png"))}));
    EXPECT_TRUE(wav->isEnabled()) << "another tool's tiles stay on";
    talvorn::testing::writeShot(page, QStringLiteral("file-tools-working"));

    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !recipes.isWorking(FileRecipeTool::images); }, 30000));
    // A flat logo is smaller as a PNG than as a JPEG, and the state says the new file grew.
    const QString state = page.recipeState(FileRecipeTool::images)->text();
    // Which file comes out larger depends on the image encoders, so both endings are allowed here.
    // The next check ties the wording to the real sizes: "Larger" has to appear exactly when the
    // JPEG outgrew the PNG.
    EXPECT_TRUE(state == QStringLiteral("Done. Saved as \u201CJPEG Images\u201D")
                || state.startsWith(QStringLiteral("Done. Saved as \u201CJPEG Images\u201D. Larger than its original: \u201CLogo.jpg\u201D (")))
        << state.toStdString();
    EXPECT_EQ(state.contains(QStringLiteral("Larger")),
              QFileInfo(folder.filePath(QStringLiteral("JPEG Images/Logo.jpg"))).size()
                  > QFileInfo(folder.filePath(QStringLiteral("Logo.png"))).size());
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("JPEG Images/Logo.jpg"))));
    talvorn::testing::writeShot(page, QStringLiteral("file-tools-done"));
    // The outcome stays on the page after the job until it is dismissed. The text is hidden then,
    // not removed, since recipeState() still answers it.
    recipes.dismiss(FileRecipeTool::images);
    EXPECT_FALSE(page.recipeState(FileRecipeTool::images)->isVisibleTo(&page));
}

TEST(FileToolsPageTest, SoundFilesDroppedOnTheSoundTileConvertBesideThemselves)
{
    platform::FakeDefaults defaults;
    ImageToolController images({defaults, std::make_shared<ImageToolEngine>(std::make_shared<FileOpsLinux>())});
    ImagesOnly modules(images);
    FakeNavigation navigation;
    SoundConverterController sounds{QStringList{}};
    FileToolsPage page({modules, defaults, navigation, &images, nullptr, &sounds, {}});
    page.show();
    auto* format = page.findChild<QComboBox*>();
    ASSERT_TRUE(format && page.soundTile());
    // The target format is the one the source already has, which sets up the clash of names
    // checked at the end.
    format->setCurrentIndex(format->findText(QStringLiteral("WAV")));
    QTemporaryDir folder;
    talvorn::testing::writeWav(folder.filePath(QStringLiteral("Voice.wav")), 22050, 1, 22050);
    EXPECT_FALSE(dropOn(*page.soundTile(), {}));
    ASSERT_TRUE(dropOn(*page.soundTile(), {folder.filePath(QStringLiteral("Voice.wav"))}));
    // The job is running as soon as the drop returns. That also makes the second drop a fair test,
    // because it reaches the tile while the first is still being converted.
    EXPECT_TRUE(sounds.isBusy());
    EXPECT_FALSE(dropOn(*page.soundTile(), {folder.filePath(QStringLiteral("Voice.wav"))})) << "busy: refused";
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !sounds.isBusy(); }, 10000));
    // The converted file would have the name of its own source, so it gets a number and the source
    // is not written over: Voice.wav gives "Voice 2.wav".
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("Voice 2.wav"))));
}

// Batch rename's module switch, over its one controller.
class RenameOnly final : public ModuleDirectory {
public:
    explicit RenameOnly(files::BatchRenameController& rename) : m_rename(rename) {}
    const QList<ModuleState>& moduleStates() const override { return m_states; }
    std::optional<ModuleState> moduleState(TalvornModule) const override { return std::nullopt; }
    // Works as in ImagesOnly: the switch reaches the controller first and the signal follows,
    // whichever module was named.
    void setModuleEnabled(TalvornModule module, bool enabled) override
    {
        if (module == TalvornModule::rename)
            m_rename.setEnabled(enabled);
        emit moduleStatesChanged();
    }
    void restartModule(TalvornModule) override {}

private:
    files::BatchRenameController& m_rename;
    QList<ModuleState> m_states;
};

TEST(FileToolsPageTest, FilesDroppedOnTheRenameTileSwitchItOnAndOpenTheStudioOnThem)
{
    QTemporaryDir folder;
    // Created and later dropped with b ahead of a, so a studio that sorted its files would fail
    // the comparison with the dropped list. Opening for writing is enough to create each empty
    // file, and it closes at the end of its turn.
    for (const char* name : {"b.txt", "a.txt"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    platform::FakeDefaults defaults;
    // The record of the last rename is kept inside the temporary folder. It starts out absent, and
    // the run does not touch a record the user may have.
    files::BatchRenameController rename(defaults, std::make_shared<files::BatchRenameEngine>(
                                                      files::RenameRecordStore(folder.filePath(QStringLiteral("state/LastRename.json"))),
                                                      std::make_unique<files::SystemRenameFiles>()));
    RenameOnly modules(rename);
    FakeNavigation navigation;
    FileToolsPage::Dependencies dependencies{modules, defaults, navigation};
    dependencies.rename = &rename;
    FileToolsPage page(std::move(dependencies));
    page.resize(900, 800);
    page.show();
    ASSERT_TRUE(page.renameTile());
    EXPECT_EQ(page.renameState()->text(), QStringLiteral("Off"));

    // Files handed over from the Shelf ask for the studio.
    navigation.setRequestedSheet(QString::fromLatin1(FileToolsPage::renameSheet));
    ASSERT_TRUE(page.page()->sheet());
    EXPECT_EQ(page.page()->sheet()->id, QString::fromLatin1(FileToolsPage::renameSheet));
    EXPECT_FALSE(navigation.requestedSheet());
    // Closed by hand between the steps, so that the next check cannot pass on a sheet left open by
    // the one before.
    page.page()->setSheet(std::nullopt);
    // So does going to the module.
    navigation.setModule(TalvornModule::rename);
    ASSERT_TRUE(page.page()->sheet());
    EXPECT_EQ(page.page()->sheet()->id, QString::fromLatin1(FileToolsPage::renameSheet));
    page.page()->setSheet(std::nullopt);

    const QStringList files{folder.filePath(QStringLiteral("b.txt")), folder.filePath(QStringLiteral("a.txt"))};
    ASSERT_TRUE(dropOn(*page.renameTile(), files));
    // The tool was off when the page came up, so it is the drop that switched it on. This and the
    // open sheet are checked at once, while the files themselves arrive later.
    EXPECT_TRUE(rename.isEnabled());
    ASSERT_TRUE(page.page()->sheet());
    EXPECT_EQ(page.page()->sheet()->id, QString::fromLatin1(FileToolsPage::renameSheet));
    // The record is read first; the files are chosen once it is.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return rename.files() == files; }, 30000));
    EXPECT_EQ(page.renameState()->text(), QStringLiteral("2 files chosen"));
    QApplication::processEvents();
    // The studio has no meta-object of its own: found by its name, then its type.
    const auto find = [](QWidget* root) { return dynamic_cast<files::RenameStudioView*>(root->findChild<QWidget*>(QStringLiteral("renameStudio"))); };
    // The page is searched first, then each top-level window, because the sheet may stand in a
    // window of its own. A name that is not found gives null, and dynamic_cast passes the null on,
    // so the search simply continues.
    files::RenameStudioView* studio = find(&page);
    if (!studio)
        for (QWidget* top : QApplication::topLevelWidgets())
            if ((studio = find(top)))
                break;
    ASSERT_TRUE(studio);
    EXPECT_EQ(studio->headerText(), QStringLiteral("2 files"));
}

// The page stands on the scaffold the other pages have: each kind of file is a titled section of it,
// listed in its section menu, each studio's tile one of the page's cards; and in a 640-point window
// no card, button or text runs off the right edge.
TEST(FileToolsPageTest, EachKindOfFileIsASectionOfThePageWithItsCardsAndNothingIsCutAt640Points)
{
    QTemporaryDir folder;
    platform::FakeDefaults defaults;
    ImageToolController images({defaults, std::make_shared<ImageToolEngine>(std::make_shared<FileOpsLinux>())});
    ImagesOnly modules(images);
    FakeNavigation navigation;
    PDFToolController pdf({std::make_shared<PDFToolEngine>(std::make_shared<FileOpsLinux>(), std::make_shared<BuiltInReencoderSettings>())});
    SoundConverterController sounds{QStringList{}};
    VideoQuickConverter converter(defaults);
    files::BatchRenameController rename(defaults, std::make_shared<files::BatchRenameEngine>(
                                                      files::RenameRecordStore(folder.filePath(QStringLiteral("state/LastRename.json"))),
                                                      std::make_unique<files::SystemRenameFiles>()));
    // The runner and the page each get their own dependencies, and a tool has to be named in both.
    // The runner decides which recipes exist, the page which sections and studio tiles do.
    FileRecipeRunner::Dependencies runnerDependencies{modules, navigation, &images, nullptr, &sounds};
    runnerDependencies.pdf = &pdf;
    runnerDependencies.videoQuick = [&converter] { return &converter; };
    FileRecipeRunner recipes(std::move(runnerDependencies));
    FileToolsPage::Dependencies dependencies{modules, defaults, navigation, &images, nullptr, &sounds};
    dependencies.recipes = &recipes;
    dependencies.pdf = &pdf;
    dependencies.videoQuick = [&converter] { return &converter; };
    dependencies.rename = &rename;
    FileToolsPage page(std::move(dependencies));
    page.resize(640, 900);
    page.show();
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return page.page()->scrollViewport()->width() > 0; }, 2000))
        << "the page to lay out";
    // Handling one layout request can post another to a parent or child, so a single turn may
    // leave sizes unsettled. The positions measured below need the final layout.
    for (int turn = 0; turn < 10; ++turn)
        QApplication::processEvents();

    const QStringList expected{QStringLiteral("Images"), QStringLiteral("PDFs"), QStringLiteral("Renaming"),
                               QStringLiteral("Videos and sound")};
    QStringList titles;
    for (const V3SectionItem& item : page.page()->sections())
        titles.append(item.title);
    EXPECT_EQ(titles, expected) << "the section menu's entries";
    EXPECT_NE(page.page()->sectionMenu(), nullptr);
    QStringList shown;
    // findChildren walks the object tree in order, so this compares the order of the sections as
    // well as their titles. A section built twice would show up as an extra entry.
    for (const V3Section* section : page.page()->findChildren<V3Section*>())
        shown.append(section->title());
    EXPECT_EQ(shown, expected) << "the page's sections";
    for (const char* name : {"imageToolsTile", "pdfToolsTile", "renameTile", "videoToolsTile", "soundTile"}) {
        auto* tile = page.findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(tile, nullptr) << name;
        EXPECT_NE(dynamic_cast<V3Card*>(tile), nullptr) << name << " is one of the page's cards";
        bool inSection = false;
        // Climbs from the tile's parent until a section turns up or the parents run out. A tile
        // standing anywhere below a section counts, however many containers lie between them.
        for (const QWidget* up = tile->parentWidget(); up && !inSection; up = up->parentWidget())
            inSection = qobject_cast<const V3Section*>(up) != nullptr;
        EXPECT_TRUE(inSection) << name << " stands in a section";
    }

    // What the scroll view shows across: a control or text past its right edge is cut.
    const QWidget* viewport = page.page()->scrollViewport();
    int checked = 0;
    // The search starts at the scrolled content, so parts of the page outside the scroll area are
    // not measured.
    for (QWidget* widget : page.page()->scrollArea()->widget()->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget);
        // Widgets that are hidden may not have been laid out, so their positions mean nothing.
        // Plain containers are skipped too: only what a reader sees or clicks is held to the edge.
        if (!widget->isVisibleTo(&page) || !(control || qobject_cast<KitText*>(widget) || dynamic_cast<V3Card*>(widget)))
            continue;
        ++checked;
        // In the viewport's coordinates 0 is its left edge. QRect::right() is left + width - 1, so
        // a widget that fills a viewport 640 wide reads 639.
        const QRect frame(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
        // The name serves only the failure message: the accessible name first, then a button's own
        // text. For a KitText its text replaces both.
        QString name = widget->accessibleName();
        if (auto* button = qobject_cast<QAbstractButton*>(widget); button && name.isEmpty())
            name = button->text();
        if (auto* text = qobject_cast<KitText*>(widget))
            name = text->text();
        EXPECT_LE(frame.right(), viewport->width()) << qPrintable(widget->objectName() + QLatin1Char(' ') + name)
                                                    << " runs off the right edge";
        EXPECT_GE(frame.left(), 0) << qPrintable(name);
    }
    // Guards the loop itself: if the filter let nothing through, all the edge checks would pass
    // without having measured anything.
    EXPECT_GT(checked, 30) << "the page's cards, controls and texts";

    platform::AppearanceState dark;
    dark.colorScheme = platform::ColorScheme::dark;
    // The look is changed on the live page, so both pictures show the same layout. The event loop
    // gets a turn after each change, before the picture is taken.
    for (const auto& [appearance, name] : {std::pair{dark, "dark"}, std::pair{platform::AppearanceState{}, "light"}}) {
        KitEnvironment::setAppearance(&page, appearance);
        QApplication::processEvents();
        talvorn::testing::writeShot(page, QStringLiteral("file-tools-page-640-%1").arg(QLatin1String(name)));
    }
}

} // namespace
} // namespace talvorn
