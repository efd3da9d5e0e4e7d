/*
 * Drives the archives page through its own widgets with a real controller and engine, so that a
 * drop or a click runs the actual listing, creation or extraction on files in a temporary folder.
 * Work finishes in the background and reaches the page through the event loop, so tests call
 * waitFor before they read it. Failures that are awkward to produce are fed to the controller as
 * jobs that end at once. Further tests measure drawn rows in pixels, type paths into the file
 * panel and watch for stray windows.
 */
#include "TALVORN/files/archives/ArchivePreviewModel.h"
#include "TALVORN/files/archives/ArchiveController.h"
#include "TALVORN/files/archives/ArchiveEngine.h"
#include "TALVORN/files/archives/ArchiveStudioView.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/files/studio/StudioDone.h"
#include "TALVORN/files/studio/StudioFiles.h"
#include "TALVORN/files/studio/StudioKit.h"
#include "TALVORN/files/studio/StudioSaveBar.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/KitTextField.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Empty.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <cmath>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Keeps the event loop turning until the condition holds or 60 seconds pass; a plain sleep would
// block the events that carry results to the controller.
bool waitFor(const std::function<bool()>& condition)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // One more pass lets the view catch up with what made the condition true. The condition is
    // then asked again, so a timeout, or a state that did not last, returns false.
    QCoreApplication::processEvents();
    return condition();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Makes a job that ignores cancellation and progress and returns a finished future, so a test can
// put the controller in a chosen end state without an archive. The outcome is captured by value,
// since the job may run after this call returns.
ArchiveController::Work ending(ArchiveController::Outcome outcome)
{
    return [outcome](const ArchiveCancellation&, const ArchiveProgressHandler&) { return QtFuture::makeReadyFuture(outcome); };
}

class ArchiveStudioViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = talvorn::testing::temporaryFolder();
        writeFile(base + QStringLiteral("/Photos/a.txt"), "alpha");
        writeFile(base + QStringLiteral("/Photos/deep/b.txt"), QByteArray(5000, 'b'));
        // Turned on for every test; the one about the off state turns it off again.
        controller.setEnabled(true);
        view.resize(640, 760);
    }

    // Runs a script in the temporary folder, so the relative names in it land there, and records
    // its error output if it fails.
    void python(const QString& script)
    {
        QProcess process;
        process.setWorkingDirectory(base);
        process.start(QStringLiteral("python3"), {QStringLiteral("-c"), script});
        ASSERT_TRUE(process.waitForFinished(30000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }

    bool settledWithDestination()
    {
        // Being idle is not enough, since the controller is idle before any work starts, and a
        // destination is not enough, since a job may still be running.
        return waitFor([this] { return controller.destination() && !controller.isBusy(); });
    }

    QString base;
    platform::FakeDefaults defaults;
    // Members are built in the order of declaration and destroyed in reverse, so the defaults
    // exist before the controller and the controller outlives the view that uses it.
    ArchiveController controller{
        {defaults, std::make_shared<ArchiveEngine>(std::make_shared<FileOpsLinux>()), {}, [](const QString&) {}}};
    bool turnedOn = false;
    // The view's choosing callback returns this list when it is called, so a test sets it before
    // pressing the button and no panel opens.
    QStringList chosen;
    std::optional<QString> chosenFolder;
    ArchiveStudioView view{{controller,
                            [this] {
                                turnedOn = true;
                                controller.setEnabled(true);
                            },
                            [this](QWidget*) { return chosen; }, [this](QWidget*) { return chosenFolder; }}};
};

TEST_F(ArchiveStudioViewTest, OffItOffersToTurnOnAndTakesNoDrop)
{
    controller.setEnabled(false);
    // isVisible is false for a child of a hidden window, so the view must be shown before the
    // checks on its parts mean anything.
    view.show();
    EXPECT_TRUE(view.offNotice()->isVisible());
    EXPECT_FALSE(view.dropArea()->isEnabled());
    talvorn::testing::writeShot(view, QStringLiteral("archives-studio-off"));
    // Calling receive directly goes around the disabled drop area, so the page itself has to
    // refuse the files.
    view.receive({base + QStringLiteral("/Photos")});
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller.isBusy());

    auto* turnOn = view.offNotice()->findChild<V2Button*>();
    ASSERT_NE(turnOn, nullptr);
    turnOn->click();
    EXPECT_TRUE(turnedOn);
    EXPECT_FALSE(view.offNotice()->isVisible());
    EXPECT_TRUE(view.dropArea()->isEnabled());
    EXPECT_TRUE(view.dropArea()->isEmpty());
    // With nothing chosen yet there is nothing to save, so the bar stays hidden although the page
    // is on.
    EXPECT_FALSE(view.saveBar()->isVisible());
    talvorn::testing::writeShot(view, QStringLiteral("archives-studio-empty"));
}

TEST_F(ArchiveStudioViewTest, ADroppedFolderBecomesAZipNextToItUnderAFreeName)
{
    // Takes the name the page would suggest first, which makes it offer "Photos 2.zip".
    writeFile(base + QStringLiteral("/Photos.zip"), "taken");
    view.show();
    chosen = {base + QStringLiteral("/Photos")};
    view.dropArea()->chooseButton()->click();
    ASSERT_TRUE(settledWithDestination());
    EXPECT_EQ(controller.mode(), ArchiveMode::create);
    // Two files of 5 and 5000 bytes; the size goes through the page's own formatter, so its
    // wording is not repeated here.
    EXPECT_EQ(view.summaryText(), QStringLiteral("2 files · ") + ArchivePreviewModel::formattedBytes(5005));
    EXPECT_TRUE(view.compressionStep()->isVisible());
    EXPECT_FALSE(view.contentsStep()->isVisible());
    EXPECT_EQ(view.saveBar()->nameField()->text(), QStringLiteral("Photos 2.zip"));
    EXPECT_EQ(view.saveBar()->saveButton()->text(), QStringLiteral("Make ZIP"));
    EXPECT_EQ(view.saveBar()->folderText(), QFileInfo(base).fileName());
    ASSERT_TRUE(view.saveBar()->saveButton()->isEnabled());
    talvorn::testing::writeShot(view, QStringLiteral("archives-studio-create"));

    // A name the rules refuse shows the sentence and blocks the save.
    QTest::keyClicks(view.saveBar()->nameField(), QStringLiteral("/x"));
    EXPECT_FALSE(view.saveBar()->nameErrorText().isEmpty());
    EXPECT_FALSE(view.saveBar()->saveButton()->isEnabled());
    // The archives page never hides the name; a page that does hides its error with it.
    EXPECT_FALSE(view.saveBar()->hidesName());
    EXPECT_TRUE(view.saveBar()->nameField()->isVisible());
    view.saveBar()->setHidesName(true);
    EXPECT_FALSE(view.saveBar()->nameField()->isVisible());
    EXPECT_TRUE(view.saveBar()->nameErrorText().isEmpty());
    // The refused text is still in the field, so showing the field again brings its error back.
    view.saveBar()->setHidesName(false);
    EXPECT_FALSE(view.saveBar()->nameErrorText().isEmpty());
    // keyClicks adds to what is already in the field, so the refused name has to be cleared first.
    // The new one is typed without a suffix, and the file still becomes Holiday.zip.
    view.saveBar()->nameField()->clear();
    QTest::keyClicks(view.saveBar()->nameField(), QStringLiteral("Holiday"));
    EXPECT_EQ(controller.outputName(), QStringLiteral("Holiday"));

    view.saveBar()->saveButton()->click();
    // Waits for the end of the job as well as for the output.
    ASSERT_TRUE(waitFor([this] { return controller.output().has_value() && !controller.isBusy(); }));
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("/Holiday.zip")).isFile());
    EXPECT_TRUE(view.doneCard()->isVisible());
    EXPECT_EQ(view.doneCard()->title(), QStringLiteral("Made the ZIP"));
    EXPECT_EQ(view.doneCard()->itemName(), QStringLiteral("Holiday.zip"));
    talvorn::testing::writeShot(view, QStringLiteral("archives-studio-done"));
}

TEST_F(ArchiveStudioViewTest, ADroppedArchiveIsListedWithItsOptionsAndExtracted)
{
    // Writes f0.txt to f9.txt with 1 to 10 bytes, 55 in all, and a link that must not be
    // extracted, and packs them under the single top folder "many". That folder stays on disk, so
    // its name is taken when the page suggests one.
    python(QStringLiteral("import tarfile,os\n"
                          "os.makedirs('many', exist_ok=True)\n"
                          "for i in range(10): open('many/f%d.txt' % i, 'w').write('x' * (i + 1))\n"
                          "os.symlink('/etc/passwd', 'many/link')\n"
                          "t = tarfile.open('Many.tar.gz', 'w:gz'); t.add('many'); t.close()\n"));
    view.show();
    view.receive({base + QStringLiteral("/Many.tar.gz")});
    ASSERT_TRUE(settledWithDestination());
    ASSERT_TRUE(controller.other());
    EXPECT_EQ(view.summaryText(), QStringLiteral("Many.tar.gz · ") + controller.other()->format
                                      + QStringLiteral(" · 10 files · ") + ArchivePreviewModel::formattedBytes(55)
                                      + QStringLiteral(" inside"));
    // Eight rows and "2 more" make the ten files; neither the folder nor the link is counted among
    // them.
    EXPECT_EQ(view.rowTexts().size(), 8);
    EXPECT_EQ(view.moreText(), QStringLiteral("and 2 more"));
    EXPECT_EQ(view.skippedText(), QStringLiteral("1 link or unsafe name will be left out"));
    EXPECT_TRUE(view.contentsStep()->isVisible());
    EXPECT_FALSE(view.compressionStep()->isVisible());
    EXPECT_EQ(view.saveBar()->saveButton()->text(), QStringLiteral("Extract"));
    // The one top folder names the output; "many" itself is taken next to the archive.
    EXPECT_EQ(view.saveBar()->nameField()->text(), QStringLiteral("many 2"));
    talvorn::testing::writeShot(view, QStringLiteral("archives-studio-extract"));

    view.saveBar()->saveButton()->click();
    ASSERT_TRUE(waitFor([this] { return controller.output().has_value() && !controller.isBusy(); }));
    EXPECT_EQ(view.doneCard()->title(), QStringLiteral("Extracted"));
    // The output folder takes the place of the archive's top folder: many/f9.txt becomes "many
    // 2/f9.txt", with no second "many" inside.
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("/many 2/f9.txt")).isFile());
    // QFileInfo follows links, and this link's target exists on Linux, so an extracted link would
    // be noticed.
    EXPECT_FALSE(QFileInfo(base + QStringLiteral("/many 2/link")).exists());
}

TEST_F(ArchiveStudioViewTest, APasswordQuestionAndAFailedCleanupShowUntilAnswered)
{
    controller.setMode(ArchiveMode::extract);
    view.show();
    // The job ends at once with the error of a locked archive, which is enough to raise the
    // question although no archive was opened.
    ASSERT_TRUE(controller.startJob(QStringLiteral("Reading 7Z"), QUuid::createUuid(),
                                    ending(std::unexpected(ArchiveFailure(OtherArchiveError::needsPassword())))));
    // Each job is waited out before the next one starts, so the page has taken in one outcome
    // before the other arrives.
    ASSERT_TRUE(waitFor([this] { return !controller.isBusy(); }));
    EXPECT_TRUE(view.passwordQuestion()->isVisible());
    // The question takes the keys as it appears: the password is typed without a click.
    QWidget* focused = view.window()->focusWidget();
    // The window's focusWidget names the child that has or would get the focus even while the
    // window is not active, so the check does not depend on the window manager.
    EXPECT_TRUE(focused && qobject_cast<QLineEdit*>(focused) && view.passwordQuestion()->isAncestorOf(focused));
    EXPECT_FALSE(view.saveBar()->isVisible());
    talvorn::testing::writeShot(view, QStringLiteral("archives-studio-password"));

    // The path is only named in the error; nothing is created there.
    const QString partial = base + QStringLiteral("/Half");
    ASSERT_TRUE(controller.startJob(QStringLiteral("Extracting RAR"), QUuid::createUuid(),
                                    ending(std::unexpected(ArchiveFailure(ArchiveError::cleanupIncomplete(partial))))));
    ASSERT_TRUE(waitFor([this] { return !controller.isBusy(); }));
    ASSERT_TRUE(view.cleanupNotice()->isVisible());
    talvorn::testing::writeShot(view, QStringLiteral("archives-studio-cleanup"));
    QAbstractButton* keep = nullptr;
    // The button is found by its label, so changing that text makes the check for null below fail.
    for (QAbstractButton* button : view.cleanupNotice()->findChildren<QAbstractButton*>()) {
        if (button->text() == QStringLiteral("Keep It"))
            keep = button;
    }
    ASSERT_NE(keep, nullptr);
    keep->click();
    EXPECT_FALSE(view.cleanupNotice()->isVisible());
    // Keeping the partial output also clears the failure from the controller, not just the notice
    // from the page.
    EXPECT_FALSE(controller.failed());
}

// The Choose… panel: a path typed into its name field is taken as it stands, wherever the panel shows.
// Each listed entry's symbol stands level with its name's line, as a list row's icon does, not below it.
TEST_F(ArchiveStudioViewTest, EachRowsSymbolStandsLevelWithItsName)
{
    // Three entries are few enough for each to get a row of its own, with none left over for a
    // "more" line.
    python(QStringLiteral("import zipfile\n"
                          "z = zipfile.ZipFile('Level.zip', 'w')\n"
                          "for i in range(3): z.writestr('docs/report %d.txt' % i, 'x' * (i + 1))\n"
                          "z.close()\n"));
    view.show();
    view.receive({base + QStringLiteral("/Level.zip")});
    ASSERT_TRUE(settledWithDestination());
    ASSERT_EQ(view.rowTexts().size(), 3);
    // Lets pending layout work finish, since positions and sizes are read next.
    QCoreApplication::processEvents();
    const auto rows = view.findChildren<QWidget*>(QStringLiteral("archiveRow"));
    ASSERT_EQ(rows.size(), 3);
    // The middle of what is drawn (the ink) in `area` of a row's picture.
    const auto inkMiddle = [](const QImage& picture, const QRect& area) -> std::optional<qreal> {
        // The top right corner of the area is taken as the background, so nothing may be drawn in
        // that pixel.
        const QRgb ground = picture.pixel(area.right(), area.top());
        int top = -1;
        int bottom = -1;
        // Goes down line by line; the first line with ink sets the top and the last one the
        // bottom. Ink is more than 40 grey levels darker than the background: on a ground of 250,
        // 209 counts and 210 does not. Faint edges are thus ignored, and only dark drawing on a
        // lighter ground is found. The break leaves the current line, not the whole search.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qGray(picture.pixel(x, y)) + 40 < qGray(ground)) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                    break;
                }
        if (top < 0)
            return std::nullopt;
        return (top + bottom) / 2.0;
    };
    for (QWidget* row : rows) {
        auto* symbol = row->findChild<SymbolTile*>();
        auto* name = row->findChild<KitText*>();
        ASSERT_NE(symbol, nullptr);
        ASSERT_NE(name, nullptr);
        const QImage picture = row->grab().toImage();
        const qreal scale = picture.devicePixelRatio();
        // Widgets measure in logical pixels and the picture in device pixels. At a ratio of 2, an
        // area at (4, 6) sized 60 by 20 becomes (8, 12) sized 120 by 40.
        const auto scaled = [scale](const QRect& area) {
            return QRect((area.topLeft().toPointF() * scale).toPoint(), (area.size().toSizeF() * scale).toSize());
        };
        // mapTo gives the position within the row even if the symbol sits in a nested widget,
        // where its own position would be relative to that parent.
        const auto symbolMiddle = inkMiddle(picture, scaled(QRect(symbol->mapTo(row, QPoint(0, 0)), symbol->size())));
        // Only the first 60 logical pixels of the name are searched, but its full height, since
        // the vertical middle is what counts.
        const auto nameMiddle = inkMiddle(picture, scaled(QRect(name->mapTo(row, QPoint(0, 0)), QSize(60, name->height()))));
        ASSERT_TRUE(symbolMiddle && nameMiddle) << "nothing drawn for " << name->text().toStdString();
        // Allows 2 logical pixels, scaled like the picture: 4 device pixels at a ratio of 2.
        EXPECT_LE(std::abs(*symbolMiddle - *nameMiddle), 2.0 * scale)
            << name->text().toStdString() << ": the symbol's middle is at " << *symbolMiddle / scale
            << " px, the name's at " << *nameMiddle / scale << " px";
    }
    talvorn::testing::writeShot(view, QStringLiteral("archives-studio-rows"));
}

TEST(FilesAndFoldersPanel, ATypedPathIsChosenWhateverTheShownFolder)
{
    const QString base = talvorn::testing::temporaryFolder();
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/Elsewhere/Project")));
    QFile file(base + QStringLiteral("/Elsewhere/notes.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const struct {
        const char* label;
        QString typed;
        QStringList chosen;
    } cases[] = {
        {"an absolute folder", base + QStringLiteral("/Elsewhere/Project"), {base + QStringLiteral("/Elsewhere/Project")}},
        {"an absolute file", base + QStringLiteral("/Elsewhere/notes.txt"), {base + QStringLiteral("/Elsewhere/notes.txt")}},
        {"a name in the shown folder", QStringLiteral("Project"), {base + QStringLiteral("/Elsewhere/Project")}},
    };
    // Each case gets a new panel, so no folder, text or selection carries over.
    for (const auto& c : cases) {
        const auto panel = makeFilesAndFoldersPanel(nullptr, QStringLiteral("Choose"));
        panel->setDirectory(base + QStringLiteral("/Elsewhere"));
        // The label decides the setup: cases that start with "an absolute" show the root folder,
        // away from the item, while the plain name needs Elsewhere shown because it is resolved
        // there. Rewording a label can change what its case tests.
        if (QString::fromLatin1(c.label).startsWith(QLatin1String("an absolute")))
            panel->setDirectory(QDir::rootPath());
        panel->show();
        // This is the object name of the field inside Qt's own panel; a native panel has no such
        // child.
        auto* field = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(field, nullptr) << "Qt's panel has no name field";
        // Typed as a user types, into the focused field, while the panel's completion selects matches.
        QApplication::setActiveWindow(panel.get());
        field->setFocus();
        QTest::keyClicks(field, c.typed);
        // Completion may offer matches while the keys arrive, but it must not add to the typed
        // text or replace it.
        EXPECT_EQ(field->text(), c.typed) << c.label;
        // QFileDialog declares accept as protected, so it is called by name as a slot.
        QMetaObject::invokeMethod(panel.get(), "accept");
        EXPECT_EQ(panel->result(), QDialog::Accepted) << c.label;
        EXPECT_EQ(filesAndFoldersChosen(*panel), c.chosen) << c.label;
    }
}

// The finished line's parts are placed before any is shown: one shown while it has no parent is
// mapped as a window of its own for a moment, which the window manager may focus.
TEST(StudioDoneTest, BuildingItShowsNoWindowOfItsOwn)
{
    talvorn::testing::WindowsShown shown;
    {
        // Both are built and destroyed while the watcher runs, one with a callback and one with an
        // empty one, since what they are given may change which parts they build.
        StudioDone revealing([](const QString&) {});
        StudioDone plain({});
    }
    EXPECT_TRUE(shown.classes.isEmpty()) << shown.classes.join(QStringLiteral(", ")).toStdString();
}

} // namespace
} // namespace talvorn
