/*
 * Drives the archive view as a user would, by clicking its buttons, and checks both what it shows
 * and what lands on disk. The buttons that choose files and folders reach two callbacks that hand
 * back the fixture's chosen and folder, so a test sets those before it clicks. Results arrive
 * through the event loop, so the tests go on through waitFor until the controller has its result
 * and is idle. Two smaller tests check text helpers without opening a window.
 */
#include "TALVORN/files/archives/ArchiveController.h"
#include "TALVORN/files/archives/ArchiveEngine.h"
#include "TALVORN/files/archives/ArchivePreviewModel.h"
#include "TALVORN/files/archives/ArchivesView.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QProcess>
#include <QPromise>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Turns the event loop in slices of up to 20 ms until the condition holds or 60 seconds have
// passed. One more round runs after that, so the view can catch up with queued signals, and the
// condition is then asked afresh: the answer describes the state the caller goes on with.
bool waitFor(const std::function<bool()>& condition)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    return condition();
}

// Makes the parent folders first, so nested paths can be given directly. A failed ASSERT returns
// from this helper alone; the calling test still goes on, with the failure recorded.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(ArchivePreviewModelTest, SearchIgnoresCaseAndAccentsAndKeepsOrder)
{
    // Path, query, expected match. A lone space is a real query and isn't trimmed: it finds "my
    // notes.txt" but not "notes.txt". An empty query matches, so a cleared search field hides
    // nothing.
    const std::vector<std::tuple<QString, QString, bool>> cases{
        {QStringLiteral("Photos/Été.jpg"), QStringLiteral("ete"), true},
        {QStringLiteral("Photos/Été.jpg"), QStringLiteral("PHOTOS/"), true},
        {QStringLiteral("notes.txt"), QStringLiteral(" "), false},
        {QStringLiteral("my notes.txt"), QStringLiteral(" "), true},
        {QStringLiteral("anything"), QString(), true},
    };
    for (const auto& [path, query, matches] : cases)
        EXPECT_EQ(ArchivePreviewModel::matches(path, query), matches) << path.toStdString() << " / " << query.toStdString();

    // A total of 0 means the count isn't known yet, so the title ends in an ellipsis and no "0 of
    // 0" appears.
    EXPECT_EQ(ArchivesView::progressLine(QStringLiteral("Reading ZIP Preview"), 0, 0), QStringLiteral("Reading ZIP Preview…"));
    EXPECT_EQ(ArchivesView::progressLine(QStringLiteral("Creating ZIP"), 3, 12000),
              QStringLiteral("Creating ZIP · 3 of 12000 items"));
}

// Holds a small source tree, a controller on fake defaults with real file operations, and a shown
// view wired to both.
class ArchivesViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = talvorn::testing::temporaryFolder();
        writeFile(base + QStringLiteral("/Photos/Été.txt"), "summer");
        // 2048 bytes here and the 6 of "summer" give the 2054 that the summary is checked against.
        writeFile(base + QStringLiteral("/Photos/deep/b.txt"), QByteArray(2048, 'b'));
        controller.setEnabled(true);
        view.resize(720, 900);
        // The view has to be shown: isVisible() is false for the children of a hidden window, and
        // several checks below depend on it.
        view.show();
    }

    QString base;
    platform::FakeDefaults defaults;
    // The order of these members matters. The controller is built from defaults, and the view from
    // the controller and the callbacks, so each must come after what it uses; destruction runs the
    // other way and takes the view down first.
    ArchiveController controller{{defaults, std::make_shared<ArchiveEngine>(std::make_shared<FileOpsLinux>())}};
    QStringList chosen;
    std::optional<QString> folder;
    // The callbacks capture this and read chosen and folder when they are called, so a test can
    // change them between clicks.
    ArchivesView view{{controller, [this](QWidget*, bool) { return chosen; }, [this](QWidget*) { return folder; }}};
};

TEST(ArchivePreviewModelTest, SizesAreDecimalAndOneByteIsSingular)
{
    const QLocale previous;
    // The decimal separator follows the default locale, so "1.5 kB" needs a fixed one. The checks
    // below are EXPECTs, which don't return early, so the previous locale is put back even after a
    // mismatch.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(ArchivePreviewModel::formattedBytes(0), QStringLiteral("0 bytes"));
    EXPECT_EQ(ArchivePreviewModel::formattedBytes(1), QStringLiteral("1 byte"));
    EXPECT_EQ(ArchivePreviewModel::formattedBytes(2), QStringLiteral("2 bytes"));
    // 1500 / 1000 = 1.5; counting in units of 1024 would give 1.46 and fail here.
    EXPECT_EQ(ArchivePreviewModel::formattedBytes(1500), QStringLiteral("1.5 kB"));
    QLocale::setDefault(previous);
}

TEST_F(ArchivesViewTest, CreatesAZipFromChosenSourcesAndExtractsItAgain)
{
    EXPECT_FALSE(view.clearButton()->isEnabled());
    chosen = {base + QStringLiteral("/Photos")};
    folder = base;
    // Buttons are found by their label. If a label changes, nothing is clicked and the wait that
    // follows runs out after a minute.
    for (KitBorderedButton* button : view.findChildren<KitBorderedButton*>()) {
        if (button->text() == QStringLiteral("Choose Files or Folders…"))
            button->click();
    }
    ASSERT_TRUE(waitFor([this] { return controller.plan() && !controller.isBusy(); }));
    for (KitBorderedButton* button : view.findChildren<KitBorderedButton*>()) {
        if (button->text() == QStringLiteral("Choose Destination…"))
            button->click();
    }
    ASSERT_TRUE(waitFor([this] { return controller.destination() && !controller.isBusy(); }));
    // The tree counts as two files (Été.txt, b.txt) and two folders (Photos, deep), which is also
    // why the preview has four rows.
    EXPECT_EQ(view.summaryText(), QStringLiteral("2 files · 2 folders · ") + ArchivePreviewModel::formattedBytes(2054)
                                      + QStringLiteral(" uncompressed"));
    EXPECT_EQ(view.preview().visibleRows().size(), 4);
    // Column 2 is the stored size, which can't be known before the ZIP is written.
    EXPECT_EQ(view.preview().data(view.preview().index(0, 2)), QVariant(QStringLiteral("After creation")));
    EXPECT_EQ(view.preview().data(view.preview().index(0, 1)), QVariant(QStringLiteral("—")));

    // Upper case without accents still finds Été.txt, the one match among the four paths. The
    // caption must go on to say that the search narrows the view and not the operation.
    view.searchField()->setText(QStringLiteral("ETE"));
    EXPECT_EQ(view.preview().visibleRows().size(), 1);
    EXPECT_EQ(view.captionText(), QStringLiteral("Showing 1 of 4 items. The operation includes the entire preview."));
    view.searchField()->setText(QStringLiteral("nothing"));
    EXPECT_EQ(view.captionText(), QStringLiteral("No archive paths match this search.\n"
                                                 "Showing 0 of 4 items. The operation includes the entire preview."));
    // Left in place on purpose: this search hides Été.txt, yet that file is read back from the
    // extracted archive at the end, so creation took the whole plan and not just the visible rows.
    view.searchField()->setText(QStringLiteral("deep"));
    talvorn::testing::writeShot(view, QStringLiteral("archives-classic-create"));

    ASSERT_TRUE(view.mainButton()->isEnabled());
    EXPECT_EQ(view.mainButton()->text(), QStringLiteral("Create ZIP"));
    view.mainButton()->click();
    ASSERT_TRUE(waitFor([this] { return controller.output() && !controller.isBusy(); }));
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("/Archive.zip")).isFile());
    EXPECT_EQ(view.searchField()->text(), QStringLiteral("deep")); // the same plan: the search stays

    // The new archive's path can be selected and copied whole.
    QLabel* lastPath = nullptr;
    for (QLabel* label : view.findChildren<QLabel*>()) {
        if (label->isVisible() && label->text().endsWith(QStringLiteral("/Archive.zip")))
            lastPath = label;
    }
    ASSERT_TRUE(lastPath);
    // The click gives the label keyboard focus; without it, Ctrl+A would have no selectable text
    // to act on.
    QTest::mouseClick(lastPath, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::keyClick(lastPath, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(lastPath->selectedText(), lastPath->text());

    // Extract mode: the ZIP just made, listed with its stored sizes.
    view.operation()->setCurrentIndex(1);
    EXPECT_EQ(controller.mode(), ArchiveMode::extract);
    EXPECT_TRUE(view.searchField()->text().isEmpty());
    chosen = {base + QStringLiteral("/Archive.zip")};
    for (KitBorderedButton* button : view.findChildren<KitBorderedButton*>()) {
        if (button->text() == QStringLiteral("Choose ZIP…"))
            button->click();
    }
    ASSERT_TRUE(waitFor([this] { return controller.contents() && !controller.isBusy(); }));
    EXPECT_EQ(view.preview().visibleRows().size(), 4);
    // The archive now exists, so its rows carry real stored sizes in place of the text used for a
    // plan.
    EXPECT_NE(view.preview().data(view.preview().index(3, 2)), QVariant(QStringLiteral("After creation")));
    EXPECT_EQ(view.mainButton()->text(), QStringLiteral("Extract to New Folder"));
    talvorn::testing::writeShot(view, QStringLiteral("archives-classic-extract"));
    view.mainButton()->click();
    // Creating a ZIP also sets an output, but that one is a file; asking for a directory makes
    // sure that the wait ends on the extraction's result.
    ASSERT_TRUE(waitFor([this] { return controller.output() && controller.output()->directory && !controller.isBusy(); }));
    // The new folder takes the archive's name without ".zip" and lands in base, beside the
    // archive. The accented name must come through the round trip unchanged.
    QFile extracted(base + QStringLiteral("/Archive/Photos/Été.txt"));
    ASSERT_TRUE(extracted.open(QIODevice::ReadOnly));
    EXPECT_EQ(extracted.readAll(), QByteArray("summer"));

    view.openLimits(true);
    EXPECT_TRUE(view.limits()->isVisible());
    talvorn::testing::writeShot(view, QStringLiteral("archives-classic-limits"));
}

// "Choose ZIP…" reads as the drop area and the Extract tile do: what our ZIP reader refuses (ZIP64, a
// password) is listed by the other formats' reader, and a password is asked for in a field that takes the
// keys as it appears, Return reading the archive again with it.
TEST_F(ArchivesViewTest, AChosenZIPIsReadAsTheOtherToolsReadItAndAsksForItsPassword)
{
    writeFile(base + QStringLiteral("/note.txt"), "what the archive holds");
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty()) << "zip is in the package list";
    struct Case {
        QString archive;
        QStringList arguments;
        bool password;
    };
    // The switch -fz forces ZIP64 records even for this tiny file, and -P encrypts with the given
    // password, so both refusals are met without a huge fixture.
    const Case cases[] = {
        {QStringLiteral("large.zip"), {"-q", "-fz", "large.zip", "note.txt"}, false},
        {QStringLiteral("locked.zip"), {"-q", "-P", "opensesame", "locked.zip", "note.txt"}, true},
    };
    view.operation()->setCurrentIndex(1);
    folder = base;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive.toStdString());
        QProcess zip;
        zip.setWorkingDirectory(base);
        zip.start(QStringLiteral("zip"), c.arguments);
        ASSERT_TRUE(zip.waitForFinished(30000) && zip.exitCode() == 0);
        // Drops the archive of the previous case, so that its listing, password field and output
        // can't satisfy the checks of this one. On the first pass there is nothing to clear.
        view.clearButton()->click();
        chosen = {base + QLatin1Char('/') + c.archive};
        for (KitBorderedButton* button : view.findChildren<KitBorderedButton*>()) {
            if (button->text() == QStringLiteral("Choose ZIP…"))
                button->click();
        }
        // Waits for idleness alone, because the result differs by case: the locked archive is
        // still without a listing here and gets one after its password is typed.
        ASSERT_TRUE(waitFor([this] { return !controller.isBusy(); }));
        EXPECT_EQ(view.passwordField()->isVisible(), c.password);
        if (c.password) {
            EXPECT_EQ(view.window()->focusWidget(), view.passwordField()) << "the password is typed without a click";
            QTest::keyClicks(view.passwordField(), QStringLiteral("opensesame"));
            QTest::keyClick(view.passwordField(), Qt::Key_Return);
            ASSERT_TRUE(waitFor([this] { return controller.other() && !controller.isBusy(); }));
            EXPECT_TRUE(view.passwordField()->isVisible()) << "kept for the extraction";
        }
        EXPECT_FALSE(controller.failed()) << controller.message().value_or(QString()).toStdString();
        // An ASSERT, since the next line takes first(), which needs a list that isn't empty.
        ASSERT_EQ(view.preview().allRows().size(), 1);
        EXPECT_EQ(view.preview().allRows().first().path, QStringLiteral("note.txt"));
        // Listed by a reader that gives no stored size: none is shown, and none is promised "after creation".
        EXPECT_EQ(view.preview().data(view.preview().index(0, 2)), QVariant(QStringLiteral("—")));
        for (KitBorderedButton* button : view.findChildren<KitBorderedButton*>()) {
            if (button->text() == QStringLiteral("Choose Destination…"))
                button->click();
        }
        ASSERT_TRUE(waitFor([this] { return controller.destination() && !controller.isBusy(); }));
        ASSERT_TRUE(view.mainButton()->isEnabled());
        view.mainButton()->click();
        ASSERT_TRUE(waitFor([this] { return controller.output() && !controller.isBusy(); }));
        // The path is taken from the controller instead of being assumed: base already holds the
        // source note.txt, and the output may be the file itself or a folder around it. Both forms
        // are accepted.
        const QString output = controller.output()->url.toLocalFile();
        QFile extracted(QFileInfo(output).isDir() ? QDir(output).filePath(QStringLiteral("note.txt")) : output);
        ASSERT_TRUE(extracted.open(QIODevice::ReadOnly)) << output.toStdString();
        EXPECT_EQ(extracted.readAll(), QByteArray("what the archive holds"));
    }
}

TEST_F(ArchivesViewTest, ShowsProgressAndCancelsOnce)
{
    // The test owns this promise, so the job stays in progress until finish() is called below, and
    // the state between the click and the end can be looked at without a race.
    auto promise = std::make_shared<QPromise<ArchiveController::Outcome>>();
    // The job ignores the progress handler it is given, so no count arrives and the text stays at
    // the title with an ellipsis.
    auto job = controller.startJob(QStringLiteral("Extracting ZIP"), QUuid::createUuid(),
                                   [promise](const ArchiveCancellation&, const ArchiveProgressHandler&) {
                                       promise->start();
                                       return promise->future();
                                   });
    ASSERT_TRUE(job);
    EXPECT_EQ(view.progressText(), QStringLiteral("Extracting ZIP…"));
    talvorn::testing::writeShot(view, QStringLiteral("archives-classic-progress"));
    view.cancelButton()->click();
    // The click alone doesn't end the job. The button is renamed and disabled while the work winds
    // down, so a second click can't cancel again.
    EXPECT_EQ(view.cancelButton()->text(), QStringLiteral("Cancelling…"));
    EXPECT_FALSE(view.cancelButton()->isEnabled());
    // Plays the part of an operation that noticed the cancellation. The result must be added
    // before finish(), as a finished promise takes no more results.
    promise->addResult(std::unexpected(ArchiveFailure(ArchiveError::cancelled())));
    promise->finish();
    ASSERT_TRUE(waitFor([job] { return job->isFinished(); }));
    EXPECT_TRUE(view.progressText().isEmpty());
}

} // namespace
} // namespace talvorn
