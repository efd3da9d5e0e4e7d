/*
 * Runs whole recipes on real files in a temporary folder and checks both what is written and what
 * the runner reports. The fixture builds the image and sound controllers, and on request the PDF
 * one, and gives them to a FileRecipeRunner with a navigation that records what it is asked to
 * show. A test calls run, waits in settle until the returned future is finished and then reads the
 * status of the tool concerned. A run may end with a result, a problem or a studio left open for
 * the user. Recipes borrow the controllers the user works with, so several tests compare the
 * options before and after.
 */
#include "TALVORN/files/filetools/FileRecipeRunner.h"

#include "TALVORN/files/archives/ArchiveController.h"
#include "TALVORN/files/archives/ArchiveEngine.h"
#include "TALVORN/files/filetools/FileRecipe.h"
#include "TALVORN/files/filetools/SoundConverterController.h"
#include "TALVORN/files/imagetools/ImageToolController.h"
#include "TALVORN/files/imagetools/ImageToolEngine.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/files/pdf/PDFToolController.h"
#include "TALVORN/files/pdf/PDFToolEngine.h"
#include "TALVORN/files/pdf/PDFToolOptimizer.h"
#include "TALVORN/vocabulary/ModuleDirectory.h"
#include "TALVORN/vocabulary/Navigation.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/files/filetools/SoundFixtures.h"
#include "tests/files/pdf/PDFFixtures.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Remembers the destination, module and sheet it was last given, so a test can read where the
// runner sent the user. Sections are dropped, and section() reports none whatever was set.
class RecordingNavigation final : public Navigation {
public:
    TalvornDestination destination() const override { return m_destination; }
    std::optional<TalvornModule> module() const override { return m_module; }
    std::optional<PageSection> section() const override { return std::nullopt; }
    const std::optional<QString>& requestedSheet() const override { return m_sheet; }
    void setDestination(TalvornDestination destination) override { m_destination = destination; }
    void setModule(std::optional<TalvornModule> module) override { m_module = module; }
    void setSection(std::optional<PageSection>) override {}
    void setRequestedSheet(std::optional<QString> sheet) override { m_sheet = std::move(sheet); }
    void showDestination(TalvornDestination destination, std::optional<TalvornModule> module) override
    {
        m_destination = destination;
        m_module = module;
    }
    void showSection(PageSection) override {}

private:
    TalvornDestination m_destination = TalvornDestination::home;
    std::optional<TalvornModule> m_module;
    std::optional<QString> m_sheet;
};

// Module switches over the image tool; the others are taken as on.
class Switches final : public ModuleDirectory {
public:
    explicit Switches(ImageToolController& images) : m_images(images) {}
    const QList<ModuleState>& moduleStates() const override { return m_states; }
    std::optional<ModuleState> moduleState(TalvornModule module) const override
    {
        ModuleState state;
        state.module = module;
        state.isEnabled = module != TalvornModule::images || m_images.isEnabled();
        return state;
    }
    // Only the image module has a controller to switch here. The request is noted for each module
    // alike, so a test can see that the runner asked.
    void setModuleEnabled(TalvornModule module, bool enabled) override
    {
        if (module == TalvornModule::images)
            m_images.setEnabled(enabled);
        switched.append(module);
    }
    void restartModule(TalvornModule) override {}
    QList<TalvornModule> switched;

private:
    ImageToolController& m_images;
    // Stays empty, so anything that walks the whole list finds no modules; a single module has to
    // be asked for by name.
    QList<ModuleState> m_states;
};

// A subject (a dark disc) on a plain light background, or only the background.
void writePicture(const QString& path, bool subject = true, const char* format = "png")
{
    // The disc has its centre at 80, 60 and a radius of 35, so it reaches from 45 to 115 across
    // and from 25 to 95 down. Tests rely on this when they expect pixel 2, 2 to be background and
    // 80, 60 to be subject.
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(QColor(235, 235, 230));
    if (subject) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(30, 60, 150));
        painter.drawEllipse(QPoint(80, 60), 35, 35);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(QImageWriter(&file, format).write(image));
}

void settle(const QFuture<void>& run)
{
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return run.isFinished(); }, 60000)) << "the recipe to finish";
    // One more round of the event loop delivers what was queued as the run finished, so the status
    // and the controllers have settled before the test reads them.
    QCoreApplication::processEvents();
}

class FileRecipeRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = talvorn::testing::temporaryFolder();
        // Built first, because the switches keep a reference to this controller and the runner
        // gets a plain pointer to it.
        images = std::make_unique<ImageToolController>(ImageToolController::Dependencies{defaults, engine});
        images->setEnabled(true);
        switches = std::make_unique<Switches>(*images);
        // This folder is never made, so no MP3 encoder is found even on a machine that has one
        // installed.
        sounds = std::make_unique<SoundConverterController>(QStringList{base + QStringLiteral("/no-encoders")});
        // The null pointer is the place of the archive controller, and the PDF tool is not set at
        // all. Tests that need either one build another runner.
        runner = std::make_unique<FileRecipeRunner>(FileRecipeRunner::Dependencies{
            *switches, navigation, images.get(), nullptr, sounds.get(), [this] { ++mainWindowShown; },
            [this](const QString& path) { revealed.append(path); }});
    }

    // A runner that also has the PDF tool, switched on as the module directory reports it.
    void withPDF()
    {
        pdf = std::make_unique<PDFToolController>(PDFToolController::Dependencies{pdfEngine});
        pdf->setEnabled(true);
        // No callback for showing a file is given here, so revealed stays empty in the PDF tests.
        FileRecipeRunner::Dependencies dependencies{*switches, navigation, images.get(), nullptr, sounds.get(),
                                                    [this] { ++mainWindowShown; }};
        dependencies.pdf = pdf.get();
        // Replaces the runner from SetUp along with the statuses it held, so this has to be called
        // before the first run of a test.
        runner = std::make_unique<FileRecipeRunner>(std::move(dependencies));
    }

    // Each string becomes the text of one page, which lets a test tell by pageText where a page
    // ended up.
    void writePDF(const QString& name, const QStringList& pages)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(talvorn::testing::textPDF(pages));
    }

    QString path(const QString& name) const { return QDir(base).filePath(name); }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // runner goes before the controllers and the navigation it points to, and the switches before
    // the image controller they refer to.
    platform::FakeDefaults defaults;
    std::shared_ptr<ImageToolEngine> engine = std::make_shared<ImageToolEngine>(std::make_shared<FileOpsLinux>());
    std::unique_ptr<ImageToolController> images;
    std::unique_ptr<Switches> switches;
    std::unique_ptr<SoundConverterController> sounds;
    RecordingNavigation navigation;
    std::shared_ptr<PDFToolEngine> pdfEngine =
        std::make_shared<PDFToolEngine>(std::make_shared<FileOpsLinux>(), std::make_shared<BuiltInReencoderSettings>());
    std::unique_ptr<PDFToolController> pdf;
    std::unique_ptr<FileRecipeRunner> runner;
    QString base;
    QStringList revealed;
    // Counts how often the runner asked for the main window: 1 where a studio has to open, 0 where
    // the work is finished without one.
    int mainWindowShown = 0;
};

TEST(FileRecipeTest, TheCatalogueKeepsItsOrderRawValuesAndTools)
{
    const auto& all = FileRecipes::all();
    ASSERT_EQ(all.size(), 21u);
    EXPECT_EQ(all.front(), FileRecipe::smallerImages);
    EXPECT_EQ(all.back(), FileRecipe::unzip);
    // Each recipe must come back from its own raw value, which also proves that no two of them
    // share one.
    for (const FileRecipe recipe : all)
        EXPECT_EQ(FileRecipes::fromRawValue(FileRecipes::rawValue(recipe)), recipe);
    EXPECT_EQ(FileRecipes::fromRawValue(QStringLiteral("heicImages")), FileRecipe::heicImages);
    // Raw values match as a whole and by case: a capital letter, a shortened name and no text at
    // all are all turned down.
    for (const QString& wrong : {QStringLiteral("HeicImages"), QStringLiteral("heic"), QString()})
        EXPECT_FALSE(FileRecipes::fromRawValue(wrong)) << wrong.toStdString();
    EXPECT_EQ(FileRecipes::toolFromRawValue(QStringLiteral("zip")), FileRecipeTool::zip);
    // The tool's raw value is zip although its module is archives, so the module's name must not
    // be accepted in its place.
    EXPECT_FALSE(FileRecipes::toolFromRawValue(QStringLiteral("archives")));
    EXPECT_EQ(FileRecipes::module(FileRecipeTool::zip), TalvornModule::archives);
    // Each comparison adds 1 when it holds. Of the 21 recipes 11 belong to the videos tool, and
    // the sound recipes are among them, which is why their tests ask for the status of videos.
    int videos = 0;
    for (const FileRecipe recipe : all)
        videos += FileRecipes::tool(recipe) == FileRecipeTool::videos;
    EXPECT_EQ(videos, 11);
    EXPECT_EQ(FileRecipes::tool(FileRecipe::audioVideo), FileRecipeTool::videos);
    EXPECT_EQ(FileRecipes::symbolName(FileRecipe::smallerImages), FileRecipes::symbolName(FileRecipe::smallerVideo));
    EXPECT_EQ(FileRecipeRunner::panelMessage(FileRecipe::audioWAV),
              QStringLiteral("Sound to WAV: Uncompressed, for editing. The originals stay as they are."));
}

TEST(FileRecipeTest, TheMp3LineFollowsAnEncoderInstalledMeanwhile)
{
    const QString folder = talvorn::testing::temporaryFolder();
    // The same call is made before and after the encoder appears. An answer kept from the first
    // time would still ask for an installation at the end.
    EXPECT_EQ(FileRecipes::subtitle(FileRecipe::audioMP3, {folder}), QStringLiteral("Needs LAME or FFmpeg (sudo apt install lame)"));
    QFile lame(QDir(folder).filePath(QStringLiteral("lame")));
    ASSERT_TRUE(lame.open(QIODevice::WriteOnly));
    lame.write("#!/bin/sh\nexit 0\n");
    lame.close();
    // The execute bit is what makes the file count as an encoder. setPermissions sets the whole
    // list anew, so reading and writing have to be named again.
    lame.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(FileRecipes::subtitle(FileRecipe::audioMP3, {folder}), QStringLiteral("For old players and websites"));
}

TEST_F(FileRecipeRunnerTest, ConvertToJpegNamesItsFolderPastTakenNamesAndKeepsTheUsersOptions)
{
    writePicture(path(QStringLiteral("a.png")));
    writePicture(path(QStringLiteral("b.png")));
    // A folder takes the first name and a plain file the second. Either kind of entry blocks a
    // name, so the recipe has to go on to JPEG Images 3.
    QDir(base).mkdir(QStringLiteral("JPEG Images"));
    QFile taken(path(QStringLiteral("JPEG Images 2")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    // These options differ from those the recipe needs, in format and in quality, so settings left
    // over from the run would show up in the comparison.
    ImageToolOptions mine = images->options();
    mine.format = ImageToolFormat::png;
    mine.quality = 33;
    images->setOptions(mine);
    images->saveOptions();
    // The raw stored bytes are kept as well as the options in memory, because a recipe could put
    // the options back in one place and forget the other.
    const std::optional<QByteArray> stored = defaults.data(QLatin1String(ImageToolController::optionsKey));

    // An open studio asks for its automatic jobs on every change; while the recipe drives the tool none
    // may start, or the recipe's next step would be refused.
    QObject::connect(images.get(), &ImageToolController::stateChanged, images.get(),
                     [this] { images->scheduleAutomaticPreview(); });
    // Off again just before the run, so that the recipe itself has to ask for the module through
    // the switches.
    images->setEnabled(false);
    settle(runner->run(FileRecipe::jpegImages, {path(QStringLiteral("a.png")), path(QStringLiteral("b.png"))}));

    EXPECT_TRUE(switches->switched.contains(TalvornModule::images)) << "the module is switched on for the run";
    const std::optional<FileRecipeStatus> status = runner->status(FileRecipeTool::images);
    ASSERT_TRUE(status);
    ASSERT_TRUE(status->result) << status->problem.value_or(QString()).toStdString();
    EXPECT_EQ(*status->result, path(QStringLiteral("JPEG Images 3")));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("JPEG Images 3/a.jpg"))));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("JPEG Images 3/b.jpg"))));
    EXPECT_EQ(images->options(), mine);
    EXPECT_EQ(defaults.data(QLatin1String(ImageToolController::optionsKey)), stored) << "the stored options never changed";
    // The hold belongs to the run alone and has to be released with it.
    EXPECT_FALSE(images->isHeldByRecipe());

    // Shown inside the folder that was written, at its first picture, not as a name in the sources' folder.
    runner->reveal(FileRecipeTool::images);
    EXPECT_EQ(revealed, QStringList{path(QStringLiteral("JPEG Images 3/a.jpg"))});
}

TEST_F(FileRecipeRunnerTest, ASecondRunOfABusyToolAndAnEmptyRunChangeNothing)
{
    writePicture(path(QStringLiteral("a.png")));
    const QFuture<void> first = runner->run(FileRecipe::pngImages, {path(QStringLiteral("a.png"))});
    EXPECT_TRUE(runner->isWorking(FileRecipeTool::images));
    EXPECT_EQ(runner->status(FileRecipeTool::images)->working, QStringLiteral("Convert to PNG\u2026"));
    // There is no settle between the two calls, so the tool is still at work on the first. The
    // second gets a future that is already finished, and the status goes on naming PNG.
    const QFuture<void> second = runner->run(FileRecipe::jpegImages, {path(QStringLiteral("a.png"))});
    EXPECT_TRUE(second.isFinished());
    EXPECT_EQ(runner->status(FileRecipeTool::images)->working, QStringLiteral("Convert to PNG\u2026"));
    // With no files there is nothing to report either: the future is finished at once and the tool
    // gets no status at all.
    EXPECT_TRUE(runner->run(FileRecipe::audioWAV, {}).isFinished());
    EXPECT_FALSE(runner->status(FileRecipeTool::videos));
    settle(first);
    EXPECT_TRUE(runner->status(FileRecipeTool::images)->result);
}

TEST_F(FileRecipeRunnerTest, UnreadablePicturesAreTheToolsOwnProblem)
{
    QFile text(path(QStringLiteral("notes.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    settle(runner->run(FileRecipe::webImages, {path(QStringLiteral("notes.png"))}));
    const FileRecipeStatus status = *runner->status(FileRecipeTool::images);
    ASSERT_TRUE(status.problem);
    // A failed run must fill only the problem. A result or an open studio beside it would tell the
    // user two different things.
    EXPECT_FALSE(status.result);
    EXPECT_FALSE(status.reviewing);
    // The output folder must not be left behind empty when no picture could be read.
    EXPECT_FALSE(QDir(path(QStringLiteral("Web Images"))).exists());
}

TEST_F(FileRecipeRunnerTest, MakeSmallerOpensTheStudioAtItsSizeLimitAndWaitsForReview)
{
    writePicture(path(QStringLiteral("a.png")));
    settle(runner->run(FileRecipe::smallerImages, {path(QStringLiteral("a.png"))}));
    const FileRecipeStatus status = *runner->status(FileRecipeTool::images);
    // Without an ending given, this recipe stops at the open studio and leaves the saving to the
    // user, so the status is reviewing instead of a result.
    EXPECT_TRUE(status.reviewing);
    EXPECT_FALSE(status.problem);
    EXPECT_EQ(navigation.requestedSheet(), QStringLiteral("size-limit-IMAGES"));
    EXPECT_EQ(navigation.destination(), TalvornDestination::fileTools);
    EXPECT_EQ(mainWindowShown, 1);
    // The picture has to stay loaded, since the user goes on with it in the studio. The limit is
    // in decimal bytes, 500000 for 500 kB, and the format stays as it was, so only the size is
    // asked to change.
    EXPECT_EQ(images->inputs().size(), 1);
    EXPECT_TRUE(images->options().targetEnabled);
    EXPECT_EQ(images->options().targetDecimalBytes, 500'000);
    EXPECT_EQ(images->options().format, ImageToolFormat::original);
}

TEST_F(FileRecipeRunnerTest, MakeSmallerSavedBesideWritesTheSmallerPicturesThereWithNoStudioAndKeepsTheUsersOptions)
{
    // Noise, which no format squeezes much: a photograph far above the limit, and as PNG one that no
    // quality setting brings under it.
    QImage noisy(1400, 1000, QImage::Format_RGB32);
    // A fixed seed with a multiply and an add gives the same noise on every run. Unsigned
    // arithmetic wraps around at 32 bits by definition, and the mask sets the top byte so that
    // each pixel is opaque.
    quint32 seed = 7;
    for (int y = 0; y < noisy.height(); ++y)
        for (int x = 0; x < noisy.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            noisy.setPixel(x, y, seed | 0xff000000u);
        }
    ASSERT_TRUE(noisy.save(path(QStringLiteral("big.jpg")), "JPEG", 95));
    // Makes sure the picture starts above the limit; otherwise the check on the smaller file would
    // hold without any work done.
    ASSERT_GT(QFileInfo(path(QStringLiteral("big.jpg"))).size(), 500'000);
    writePicture(path(QStringLiteral("small.png")));
    ImageToolOptions mine = images->options();
    // WebP with no size limit is the opposite of what the recipe needs, so it has to replace both
    // settings for the run and bring both back.
    mine.format = ImageToolFormat::webp;
    mine.targetEnabled = false;
    images->setOptions(mine);
    images->saveOptions();
    const std::optional<QByteArray> stored = defaults.data(QLatin1String(ImageToolController::optionsKey));

    settle(runner->run(FileRecipe::smallerImages, {path(QStringLiteral("big.jpg")), path(QStringLiteral("small.png"))},
                       FileRecipeRunner::Ending::savedBeside));
    const FileRecipeStatus status = *runner->status(FileRecipeTool::images);
    ASSERT_TRUE(status.result) << status.problem.value_or(QString()).toStdString();
    EXPECT_FALSE(status.reviewing);
    EXPECT_EQ(*status.result, path(QStringLiteral("Smaller Images")));
    const QFileInfo big(path(QStringLiteral("Smaller Images/big.jpg")));
    ASSERT_TRUE(big.exists()) << "each picture keeps its format";
    // This ending saves without asking, so the limit has to hold in the written file itself.
    EXPECT_LE(big.size(), 500'000);
    // At 160 by 120 pixels this picture is 76800 bytes even uncompressed, far below the limit. It
    // is written all the same, so the new folder holds each picture that was given.
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Smaller Images/small.png"))));
    EXPECT_EQ(mainWindowShown, 0) << "no studio opens";
    EXPECT_FALSE(navigation.requestedSheet());
    EXPECT_EQ(images->options(), mine);
    EXPECT_EQ(defaults.data(QLatin1String(ImageToolController::optionsKey)), stored);

    // 1400 * 1000 pixels at three bytes are 4200000 bytes. PNG loses nothing and noise hardly
    // compresses, so 500000 is out of reach.
    ASSERT_TRUE(noisy.save(path(QStringLiteral("noise.png"))));
    settle(runner->run(FileRecipe::smallerImages, {path(QStringLiteral("noise.png"))}, FileRecipeRunner::Ending::savedBeside));
    const FileRecipeStatus tooBig = *runner->status(FileRecipeTool::images);
    EXPECT_FALSE(tooBig.result);
    ASSERT_TRUE(tooBig.problem);
    EXPECT_TRUE(tooBig.problem->startsWith(QStringLiteral("Closest we could get."))) << tooBig.problem->toStdString();
    // The first run took Smaller Images, so a second folder would carry the number 2. Its absence
    // shows that no folder was made for a result that was turned down.
    EXPECT_FALSE(QDir(path(QStringLiteral("Smaller Images 2"))).exists()) << "nothing above the limit is saved";
    EXPECT_EQ(images->options(), mine);
}

TEST_F(FileRecipeRunnerTest, CutOutsGoBesideTheOriginalUnderFreeNamesAndAFailureDoesNotStopTheOthers)
{
    writePicture(path(QStringLiteral("Portrait.png")));
    writePicture(path(QStringLiteral("Empty.png")), false);
    writePicture(path(QStringLiteral("Cup.jpg")), true, "jpeg");
    // The bytes are kept to compare after two runs, as the cut-outs are written right beside this
    // file.
    const QByteArray original = talvorn::testing::contents(path(QStringLiteral("Portrait.png")));

    settle(runner->run(FileRecipe::cutOut, {path(QStringLiteral("Portrait.png"))}));
    EXPECT_EQ(runner->status(FileRecipeTool::images)->result, path(QStringLiteral("Portrait cut out.png")));
    // The picture without a subject stands in the middle, so the one before it shows that work
    // already done is kept and the one after it that the run goes on. Portrait comes a second time
    // and must be numbered, as its first cut-out is still there.
    settle(runner->run(FileRecipe::cutOut, {path(QStringLiteral("Portrait.png")), path(QStringLiteral("Empty.png")),
                                            path(QStringLiteral("Cup.jpg"))}));
    const FileRecipeStatus status = *runner->status(FileRecipeTool::images);
    // The problem names the file it belongs to, since with three pictures the reason alone would
    // not say which one failed.
    EXPECT_EQ(status.problem, QStringLiteral("Empty.png: No subject found. Nothing in this picture stands out to cut out."));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Portrait cut out 2.png"))));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Cup cut out.png"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Empty cut out.png"))));
    // With two pictures made, the output is the first of them, not the last.
    EXPECT_EQ(runner->cutOutOutput(), path(QStringLiteral("Portrait cut out 2.png")));
    EXPECT_EQ(talvorn::testing::contents(path(QStringLiteral("Portrait.png"))), original);
    const QImage cut(path(QStringLiteral("Portrait cut out.png")));
    ASSERT_FALSE(cut.isNull());
    EXPECT_EQ(cut.size(), QSize(160, 120));
    // The pixel near the corner lies outside the disc and must be clear, while the centre of the
    // disc must be fully opaque.
    EXPECT_EQ(qAlpha(cut.pixel(2, 2)), 0);
    EXPECT_EQ(qAlpha(cut.pixel(80, 60)), 255);

    // A conversion after a cut-out reports its own folder, not the earlier picture.
    settle(runner->run(FileRecipe::pngImages, {path(QStringLiteral("Cup.jpg"))}));
    EXPECT_EQ(runner->status(FileRecipeTool::images)->result, path(QStringLiteral("PNG Images")));
    // A lossless copy of a JPEG is larger than it, and the status says so.
    const QString madePNG = path(QStringLiteral("PNG Images/Cup.png"));
    // Checks the premise first: if the PNG were not larger than its JPEG, there would be no note
    // to look for.
    ASSERT_GT(QFileInfo(madePNG).size(), QFileInfo(path(QStringLiteral("Cup.jpg"))).size());
    const std::optional<QString> note = runner->status(FileRecipeTool::images)->note;
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->startsWith(QStringLiteral("Larger than its original: \u201CCup.png\u201D ("))) << note->toStdString();
}

TEST_F(FileRecipeRunnerTest, RemoveBackgroundTakesTheFirstFiftyPictures)
{
    QStringList files;
    for (int i = 0; i < 60; ++i) {
        // Numbers are padded to two digits, p00 to p59, so that the order of the names is also the
        // order of the list.
        files.append(path(QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0'))));
        writePicture(files.last());
    }
    settle(runner->run(FileRecipe::cutOut, files));
    // Going over the limit is not a failure: the first fifty are made and the run still ends with
    // a result.
    EXPECT_TRUE(runner->status(FileRecipeTool::images)->result);
    const QStringList made = QDir(base).entryList({QStringLiteral("* cut out.png")}, QDir::Files);
    EXPECT_EQ(made.size(), 50);
    // Counting starts at 0, so fifty pictures are p00 to p49 and p50 is the first one left out.
    EXPECT_TRUE(made.contains(QStringLiteral("p49 cut out.png")));
    EXPECT_FALSE(made.contains(QStringLiteral("p50 cut out.png")));
}

TEST_F(FileRecipeRunnerTest, SoundRecipesGoOnPastAFailedFileAndReportTheLastFailure)
{
    QFile broken(path(QStringLiteral("a.wav")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not sound at all");
    broken.close();
    talvorn::testing::writeWav(path(QStringLiteral("b.wav")), 44100, 2, 44100);
    // The broken file comes first, so b.m4a can only exist if the run went on after a failure.
    settle(runner->run(FileRecipe::audioM4A, {path(QStringLiteral("a.wav")), path(QStringLiteral("b.wav"))}));
    const FileRecipeStatus status = *runner->status(FileRecipeTool::videos);
    // Success and failure stand side by side: soundOutput gives the file that was made, while the
    // problem tells of the one that was not.
    EXPECT_EQ(runner->soundOutput(), path(QStringLiteral("b.m4a")));
    ASSERT_TRUE(status.problem);
    EXPECT_TRUE(status.problem->startsWith(QStringLiteral("a.wav: "))) << status.problem->toStdString();
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("b.m4a"))));

    // No encoder anywhere: every file fails with the encoder's own message.
    settle(runner->run(FileRecipe::audioMP3, {path(QStringLiteral("b.wav"))}));
    const FileRecipeStatus mp3 = *runner->status(FileRecipeTool::videos);
    EXPECT_FALSE(mp3.result);
    ASSERT_TRUE(mp3.problem);
    EXPECT_TRUE(mp3.problem->startsWith(QStringLiteral("b.wav: "))) << mp3.problem->toStdString();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("b.mp3"))));
}

TEST_F(FileRecipeRunnerTest, CombinePDFsWritesTheNextFreeNameInTheOrderGivenAndPutsTheOptionsBack)
{
    // SetUp gives the runner no PDF tool, and the recipe is offered once withPDF has added one.
    EXPECT_FALSE(runner->offers(FileRecipe::combinePDF)) << "no PDF tool, no PDF recipes";
    withPDF();
    EXPECT_TRUE(runner->offers(FileRecipe::combinePDF));
    EXPECT_TRUE(runner->offers(FileRecipe::smallerPDF));
    writePDF(QStringLiteral("b.pdf"), {QStringLiteral("Bravo one"), QStringLiteral("Bravo two")});
    writePDF(QStringLiteral("a.pdf"), {QStringLiteral("Alpha")});
    // Both files are only created and stay empty, so any byte found in Combined.pdf later would
    // mean the recipe wrote over it. With the plain name and number 2 taken, the result has to be
    // number 3.
    for (const char* name : {"Combined.pdf", "Combined 2.pdf"}) {
        QFile taken(path(QLatin1String(name)));
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    }
    // A low quality and a limit of 3 MB are options that should not survive from the user into the
    // recipe or be lost by it, so they are compared after the run.
    PDFToolOptions mine;
    mine.quality = PDFToolQuality::screen;
    mine.targetEnabled = true;
    mine.targetMegabytes = 3;
    pdf->setOptions(mine);

    // b.pdf is given before a.pdf, against the order of the alphabet, so sorting by name would be
    // caught: pages 1 and 2 must be Bravo and page 3 Alpha.
    settle(runner->run(FileRecipe::combinePDF, {path(QStringLiteral("b.pdf")), path(QStringLiteral("a.pdf"))}));
    const FileRecipeStatus status = *runner->status(FileRecipeTool::pdf);
    ASSERT_TRUE(status.result) << status.problem.value_or(QString()).toStdString();
    EXPECT_EQ(*status.result, path(QStringLiteral("Combined 3.pdf")));
    EXPECT_FALSE(status.reviewing);
    EXPECT_EQ(talvorn::testing::contents(path(QStringLiteral("Combined.pdf"))), QByteArray()) << "a taken name is never written";
    EXPECT_TRUE(talvorn::testing::pageText(*status.result, 1).contains(QStringLiteral("Bravo one")));
    EXPECT_TRUE(talvorn::testing::pageText(*status.result, 2).contains(QStringLiteral("Bravo two")));
    EXPECT_TRUE(talvorn::testing::pageText(*status.result, 3).contains(QStringLiteral("Alpha")));
    EXPECT_EQ(pdf->options(), mine);
    EXPECT_EQ(pdf->pages().size(), 3) << "the result stays in the tool to look at";
    EXPECT_EQ(mainWindowShown, 0) << "combining opens no studio";
}

TEST_F(FileRecipeRunnerTest, CombinePDFsReportsTheToolsProblemAndABusyToolIsLeftAlone)
{
    withPDF();
    QFile notPDF(path(QStringLiteral("notes.pdf")));
    ASSERT_TRUE(notPDF.open(QIODevice::WriteOnly));
    notPDF.write("plain words, no PDF here");
    notPDF.close();
    PDFToolOptions mine;
    mine.quality = PDFToolQuality::jpeg;
    pdf->setOptions(mine);
    settle(runner->run(FileRecipe::combinePDF, {path(QStringLiteral("notes.pdf"))}));
    const FileRecipeStatus failed = *runner->status(FileRecipeTool::pdf);
    ASSERT_TRUE(failed.problem);
    EXPECT_FALSE(failed.result);
    // The tool's own message is passed on when it has one, and the general sentence serves only
    // where it has none.
    EXPECT_EQ(failed.problem, pdf->message().value_or(QStringLiteral("These PDFs can't be read.")));
    EXPECT_EQ(pdf->options(), mine) << "the options come back after a failure too";
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Combined.pdf"))));

    writePDF(QStringLiteral("a.pdf"), {QStringLiteral("Alpha")});
    // Starts a job in the tool itself, past the runner, so the runner has no run of its own to go
    // by and must see from the tool that it is busy.
    const std::optional<PDFToolController::Task> reading = pdf->readPages({path(QStringLiteral("a.pdf"))});
    ASSERT_TRUE(reading);
    ASSERT_TRUE(pdf->isBusy());
    settle(runner->run(FileRecipe::combinePDF, {path(QStringLiteral("a.pdf"))}));
    // A busy tool is reported as a problem, which replaces the one from the failed run before.
    EXPECT_EQ(runner->status(FileRecipeTool::pdf)->problem, QStringLiteral("PDFs are busy with another job."));
    EXPECT_EQ(pdf->options(), mine);
    settle(*reading);
    // Counted only after the job has finished, since its source would be gone if the refused
    // recipe had emptied the tool first.
    EXPECT_EQ(pdf->sources().size(), 1) << "the tool's own job was not cleared";
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Combined.pdf"))));
}

TEST_F(FileRecipeRunnerTest, MakePDFsSmallerOpensThePDFStudioAtItsSizeLimitAndWritesNothing)
{
    withPDF();
    writePDF(QStringLiteral("a.pdf"), {QStringLiteral("Alpha")});
    settle(runner->run(FileRecipe::smallerPDF, {path(QStringLiteral("a.pdf"))}));
    const FileRecipeStatus status = *runner->status(FileRecipeTool::pdf);
    EXPECT_TRUE(status.reviewing);
    EXPECT_FALSE(status.problem);
    EXPECT_EQ(navigation.requestedSheet(), QStringLiteral("size-limit-PDF"));
    EXPECT_EQ(navigation.destination(), TalvornDestination::fileTools);
    EXPECT_EQ(mainWindowShown, 1);
    EXPECT_EQ(pdf->sources().size(), 1);
    // Unlike a run that saves beside the originals, this one leaves its settings in the tool,
    // because the studio now open works with them: screen quality and a limit of 500000 bytes.
    EXPECT_EQ(pdf->options().quality, PDFToolQuality::screen);
    EXPECT_TRUE(pdf->options().targetEnabled);
    EXPECT_EQ(pdf->options().targetDecimalBytes, 500'000);
    // The folder still holds the source alone, as nothing is saved before the user has looked at
    // it.
    EXPECT_EQ(QDir(base).entryList(QDir::Files), QStringList{QStringLiteral("a.pdf")});

    QFile broken(path(QStringLiteral("b.pdf")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Begins like a PDF and then breaks off, so a look at the first bytes accepts it and only real
    // reading finds the fault.
    broken.write("%PDF-1.7 but nothing after it");
    broken.close();
    settle(runner->run(FileRecipe::smallerPDF, {path(QStringLiteral("b.pdf"))}));
    const FileRecipeStatus unread = *runner->status(FileRecipeTool::pdf);
    EXPECT_FALSE(unread.reviewing);
    ASSERT_TRUE(unread.problem);
    // The a.pdf loaded by the run before has to be gone as well, or the user would find an old
    // file where the new one failed.
    EXPECT_TRUE(pdf->sources().isEmpty());
}

TEST_F(FileRecipeRunnerTest, MakePDFsSmallerSavedBesideWritesOneSmallerPDFBesideEachAndSaysWhichFailed)
{
    withPDF();
    writePDF(QStringLiteral("a.pdf"), {QStringLiteral("Alpha")});
    writePDF(QStringLiteral("b.pdf"), {QStringLiteral("Bravo one"), QStringLiteral("Bravo two")});
    // Takes the first name the recipe would choose for a.pdf, which makes a smaller 2.pdf the next
    // one. b.pdf has no such rival and keeps the plain name.
    QFile taken(path(QStringLiteral("a smaller.pdf")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    QFile broken(path(QStringLiteral("c.pdf")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("%PDF-1.7 but nothing after it");
    broken.close();
    PDFToolOptions mine;
    mine.quality = PDFToolQuality::jpeg;
    pdf->setOptions(mine);

    // The broken file stands between the two good ones, so both must come out for the run to count
    // as having gone on.
    settle(runner->run(FileRecipe::smallerPDF,
                       {path(QStringLiteral("a.pdf")), path(QStringLiteral("c.pdf")), path(QStringLiteral("b.pdf"))},
                       FileRecipeRunner::Ending::savedBeside));
    const FileRecipeStatus status = *runner->status(FileRecipeTool::pdf);
    ASSERT_TRUE(status.result) << status.problem.value_or(QString()).toStdString();
    EXPECT_FALSE(status.reviewing);
    EXPECT_EQ(talvorn::testing::contents(path(QStringLiteral("a smaller.pdf"))), QByteArray()) << "a taken name is never written";
    EXPECT_TRUE(talvorn::testing::pageText(path(QStringLiteral("a smaller 2.pdf")), 1).contains(QStringLiteral("Alpha")));
    EXPECT_TRUE(talvorn::testing::pageText(path(QStringLiteral("b smaller.pdf")), 2).contains(QStringLiteral("Bravo two")));
    EXPECT_FALSE(talvorn::testing::pageText(path(QStringLiteral("b smaller.pdf")), 1).contains(QStringLiteral("Alpha")))
        << "each PDF is made smaller on its own";
    // Two of three files were made, so the run has a result, and the one that failed is named in
    // the note beside it.
    ASSERT_TRUE(status.note);
    EXPECT_TRUE(status.note->startsWith(QStringLiteral("c.pdf: "))) << status.note->toStdString();
    EXPECT_EQ(pdf->options(), mine);
    EXPECT_EQ(mainWindowShown, 0);
}

// Extract reads every archive the Archives drop area reads, through the same reading: a ZIP our own
// reader refuses goes on to the reader of the other formats, and a password ZIP is left loaded in the
// page, whose password question finishes the extraction.
TEST_F(FileRecipeRunnerTest, ExtractOpensWhatArchivesOpensAndAsksForAPassword)
{
    // Shares the fixture's defaults but works on a real engine, so the archives below are truly
    // unpacked.
    ArchiveController archives({defaults, std::make_shared<ArchiveEngine>(std::make_shared<FileOpsLinux>())});
    archives.setEnabled(true);
    // The fourth entry is the archive controller, which SetUp leaves null.
    FileRecipeRunner::Dependencies dependencies{*switches, navigation, images.get(), &archives, sounds.get(),
                                                [this] { ++mainWindowShown; }};
    runner = std::make_unique<FileRecipeRunner>(std::move(dependencies));
    QFile note(path(QStringLiteral("note.txt")));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("what the archive holds");
    note.close();
    // Runs in the test folder, so the arguments can use bare file names and the archive stores
    // note.txt without a path. The way the process ended is checked before its code, since an exit
    // code means nothing after a crash.
    const auto make = [&](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setWorkingDirectory(base);
        process.start(program, arguments);
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    };
    for (const char* program : {"zip", "bsdtar", "python3"})
        ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            << program << " is in the package list";
    struct Case {
        QString archive;
        QString program;
        QStringList arguments;
        bool password;
    };
    // Each row is a different road to the same note.txt. The -fz switch makes zip write ZIP64
    // records for a file far too small to need them, bsdtar adds them to a ZIP written as a
    // stream, and the last row is the only one that must stop for a password.
    const Case cases[] = {
        {"plain.zip", "zip", {"-q", "plain.zip", "note.txt"}, false},
        {"large.zip", "zip", {"-q", "-fz", "large.zip", "note.txt"}, false},
        // A central directory that gives the sizes in ZIP64 fields only, as it does for a member past 4 GB.
        {"past4GB.zip", "python3", {"-c", "import zipfile\nz = zipfile.ZipFile('past4GB.zip', 'w')\n"
                                          "z.write('note.txt')\nzipfile.ZIP64_LIMIT = 0\nz.close()"}, false},
        {"streamed.zip", "bsdtar", {"--format", "zip", "--options", "zip:zip64", "-cf", "streamed.zip", "note.txt"}, false},
        {"note.tar.gz", "tar", {"-czf", "note.tar.gz", "note.txt"}, false},
        {"note.7z", "bsdtar", {"--format", "7zip", "-cf", "note.7z", "note.txt"}, false},
        {"locked.zip", "zip", {"-q", "-P", "opensesame", "locked.zip", "note.txt"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive.toStdString());
        ASSERT_TRUE(make(c.program, c.arguments));
        // Clears the status of the case before, and the counter below it goes back to 0, so the
        // single window expected for the locked archive is counted on its own.
        runner->dismiss(FileRecipeTool::zip);
        mainWindowShown = 0;
        settle(runner->run(FileRecipe::unzip, {path(c.archive)}));
        const FileRecipeStatus status = *runner->status(FileRecipeTool::zip);
        if (c.password) {
            // A password still to be typed is not a failure: the run ends as reviewing, with no
            // problem set and the archive page in front.
            EXPECT_TRUE(status.reviewing) << status.problem.value_or(QString()).toStdString();
            EXPECT_FALSE(status.problem);
            EXPECT_EQ(navigation.module(), TalvornModule::archives) << "the page with the password question";
            EXPECT_EQ(mainWindowShown, 1);
            EXPECT_TRUE(archives.destination()) << "the folder beside the archive is chosen";
            // Recorded as a failure without leaving the test, so that the loop can go on. Starting
            // without these three in place would only run into the long wait below.
            if (!archives.other() || !archives.other()->encrypted || !archives.destination()) {
                ADD_FAILURE() << "the archive is not left waiting for its password";
                continue;
            }
            // Does what the page does once the user has typed: sets the password and starts the
            // archive tool directly, with no second run of the recipe.
            archives.setPassword(QStringLiteral("opensesame"));
            ASSERT_TRUE(archives.start());
            ASSERT_TRUE(talvorn::testing::waitUntil([&] { return archives.output().has_value(); }, 30000))
                << "the extraction with the password typed";
        } else {
            EXPECT_FALSE(status.problem) << status.problem.value_or(QString()).toStdString();
            EXPECT_TRUE(status.result);
            if (!status.result)
                continue;
        }
        // A single item comes out as itself, beside the archive; more come out in a folder.
        const QString output = c.password ? archives.output()->url.toLocalFile() : *status.result;
        // The original note.txt already lies beside the archive, so the extracted one may carry
        // another name. Its path is therefore taken from what was reported, not put together here.
        QFile extracted(QFileInfo(output).isDir() ? QDir(output).filePath(QStringLiteral("note.txt")) : output);
        EXPECT_TRUE(extracted.open(QIODevice::ReadOnly)) << output.toStdString();
        EXPECT_EQ(extracted.readAll(), "what the archive holds");
        runner->dismiss(FileRecipeTool::zip);
    }
}

TEST(FileRecipeNamesTest, NumberedNamesSkipWhatTheFolderHolds)
{
    const QString folder = talvorn::testing::temporaryFolder();
    // The plain name comes first and carries no number. Counting begins at 2, so after
    // Combined.pdf and Combined 2.pdf the next is Combined 3.pdf.
    EXPECT_EQ(FileRecipeRunner::freeNumberedName(folder, QStringLiteral("Combined"), QStringLiteral("pdf")),
              QStringLiteral("Combined.pdf"));
    for (const char* name : {"Combined.pdf", "Combined 2.pdf"}) {
        QFile file(QDir(folder).filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(FileRecipeRunner::freeNumberedName(folder, QStringLiteral("Combined"), QStringLiteral("pdf")),
              QStringLiteral("Combined 3.pdf"));
    // With no extension the name is used bare, without a dot at its end, as a folder needs it.
    EXPECT_EQ(FileRecipeRunner::freeNumberedName(folder, QStringLiteral("Archive"), std::nullopt), QStringLiteral("Archive"));
}

} // namespace
} // namespace talvorn
