/*
 * Drives the teleprompter page as a user would and checks both what it shows and what its
 * controller holds. Files reach the page through importFiles or a chooser, are read while the
 * event loop runs, and end up as scripts in the controller, newest first, with the last one added
 * selected. Edits, deletion, settings and start or stop go through page widgets or methods and are
 * then read back from the controller. Because an import finishes later, tests wait for its
 * callback or the importFinished signal before they look at the scripts.
 */
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/launcher/teleprompter/TeleprompterController.h"
#include "TALVORN/launcher/teleprompter/TeleprompterPage.h"
#include "platform/appearance/Appearance.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QPainter>
#include <QPdfWriter>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QAbstractButton>
#include <QTest>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Member order matters: defaults and clock must exist before the controller is built from them.
// The page comes last, so it is destroyed first, while the controller and the toChoose list that
// its chooser reads are still there.
struct PageFixture {
    platform::FakeDefaults defaults;
    platform::FakeContinuousClock clock;
    TeleprompterController controller{TeleprompterController::Dependencies{defaults, clock}};
    QList<QUrl> toChoose;
    std::unique_ptr<TeleprompterPage> page;

    explicit PageFixture(platform::ColorScheme scheme = platform::ColorScheme::light) {
        // The chooser stands in for a file dialog and answers within the call. With toChoose empty
        // it never calls back, as when a user cancels.
        page = std::make_unique<TeleprompterPage>(TeleprompterPage::Dependencies{
            controller, [this](QWidget*, std::function<void(QList<QUrl>)> chosen) {
                if (!toChoose.isEmpty())
                    chosen(toChoose);
            }});
        platform::AppearanceState appearance;
        appearance.colorScheme = scheme;
        // The appearance is set before the page is shown, so its first painting already has the
        // wanted colours.
        KitEnvironment::setAppearance(page.get(), appearance);
        page->resize(900, 640);
        page->show();
    }
    QUrl file(const QString& name, const QByteArray& bytes) {
        const QString path = QDir(testing::temporaryFolder()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return QUrl::fromLocalFile(path);
    }
    // Runs the event loop until the import reports back, for at most 10 seconds. The optional
    // keeps "not finished yet" apart from "finished and added nothing"; a timeout fails the test
    // and also returns false.
    bool import(const QList<QUrl>& urls) {
        std::optional<bool> added;
        page->importFiles(urls, [&](bool a) { added = a; });
        EXPECT_TRUE(testing::waitUntil([&] { return added.has_value(); }, 10000)) << "waited for the import";
        return added.value_or(false);
    }
};

// Minutes are rounded up once there is at least a full one: 141 words at 140 a minute are just
// over 1 and read as 2, and 601 at 60 read as 11. Below one minute, as with 139 at 140, no number
// is given.
TEST(TeleprompterPageTest, ReadingTimesAndWordCountsReadAsTheirTableSays) {
    const struct {
        qsizetype words;
        qint64 wpm;
        const char* text;
    } cases[] = {{0, 140, "under a minute"}, {139, 140, "under a minute"}, {140, 140, "about 1 min"},
                 {141, 140, "about 2 min"},  {600, 60, "about 10 min"},    {601, 60, "about 11 min"}};
    for (const auto& c : cases)
        EXPECT_EQ(TeleprompterPage::readingTime(c.words, c.wpm), QString::fromLatin1(c.text)) << c.words;
    EXPECT_EQ(TeleprompterPage::rowDetail(0, 140), QStringLiteral("0 words · under a minute"));
}

TEST(TeleprompterPageTest, TheShotsOfThePage) {
    {
        PageFixture f;
        EXPECT_TRUE(f.page->showsEmptyState());
        EXPECT_FALSE(f.page->startButton()->isEnabled());
        testing::writeShot(*f.page, QStringLiteral("teleprompter-page-empty"));
    }
    for (const auto scheme : {platform::ColorScheme::light, platform::ColorScheme::dark}) {
        PageFixture f(scheme);
        f.controller.addScript(QStringLiteral("Quarterly update\n\nGood morning everyone. Thanks for joining."));
        f.controller.addScript(QStringLiteral("# Welcome\nHello and welcome to the show."));
        f.page->select(f.controller.scripts().first().id);
        EXPECT_FALSE(f.page->showsEmptyState());
        // The script added last is row 0. Its title loses the "#", but the count does not: "#" and
        // the seven words after it make 8.
        EXPECT_EQ(f.page->list()->item(0)->text(), QStringLiteral("Welcome\n8 words · under a minute"));
        EXPECT_TRUE(f.page->startButton()->isEnabled());
        testing::writeShot(*f.page, scheme == platform::ColorScheme::light ? QStringLiteral("teleprompter-page-light")
                                                                             : QStringLiteral("teleprompter-page-dark"));
    }
}

// The middle file holds only white space and fails, and the third still gets in. Success on a
// later file must not wipe the message about the earlier one, or the user would never learn which
// file was left out.
TEST(TeleprompterPageTest, AFailedImportStaysShownAfterALaterFileIsAdded) {
    PageFixture f;
    const QList<QUrl> urls{f.file(QStringLiteral("first.txt"), "First script"),
                           f.file(QStringLiteral("second.txt"), "  \n "),
                           f.file(QStringLiteral("third.txt"), "Third script")};
    f.toChoose = urls;
    std::optional<bool> added;
    // The connection is made before chooseFiles because the fixture's chooser answers inside that
    // call.
    QObject::connect(f.page.get(), &TeleprompterPage::importFinished, f.page.get(), [&](bool a) { added = a; });
    f.page->chooseFiles();
    ASSERT_TRUE(testing::waitUntil([&] { return added.has_value(); }, 10000));
    EXPECT_TRUE(*added);
    ASSERT_EQ(f.controller.scripts().size(), 2);
    EXPECT_EQ(f.controller.scripts().first().text, QStringLiteral("Third script"));
    EXPECT_EQ(f.page->selection(), f.controller.scripts().first().id);
    EXPECT_EQ(f.controller.message(), QStringLiteral("“second.txt”: This file has no text in it."));
    EXPECT_TRUE(f.page->messageLine()->isVisible());

    // Twelve files: only the first ten are read. A web link alone adds nothing.
    PageFixture g;
    QList<QUrl> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.append(g.file(QStringLiteral("s%1.txt").arg(i), QByteArray("Script ") + QByteArray::number(i)));
    EXPECT_TRUE(g.import(twelve));
    // Scripts s0 to s9 are in and the last two files are dropped, yet the import still reports
    // true because something was added.
    EXPECT_EQ(g.controller.scripts().size(), 10);
    EXPECT_FALSE(g.import({QUrl(QStringLiteral("https://example.org/script.txt"))}));
    EXPECT_EQ(g.controller.scripts().size(), 10);
}

// The page's own chooser, a real Qt file dialog without a native helper: a text file and a PDF chosen
// there become two scripts.
TEST(TeleprompterPageTest, ImportThroughTheRealFileDialogAddsTheChosenFiles) {
    platform::FakeDefaults defaults;
    platform::FakeContinuousClock clock;
    TeleprompterController controller{TeleprompterController::Dependencies{defaults, clock}};
    TeleprompterPage page(TeleprompterPage::Dependencies{controller, {}});
    page.resize(900, 640);
    page.show();
    const QString folder = testing::temporaryFolder();
    QFile text(folder + "/talk.txt");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("Good evening, everyone.");
    // Closing flushes the text, so the file has its content when the page reads it.
    text.close();
    {
        QPdfWriter writer(folder + "/notes.pdf");
        QPainter painter(&writer);
        QFont font = painter.font();
        font.setPointSize(14);
        painter.setFont(font);
        painter.drawText(QPointF(200, 400), QStringLiteral("Printed words"));
    }
    std::optional<bool> added;
    QObject::connect(&page, &TeleprompterPage::importFinished, &page, [&](bool a) { added = a; });
    page.chooseFiles();
    // The dialog is found as a child of the page after chooseFiles has returned, so that call must
    // not block until the user has chosen.
    QFileDialog* dialog = page.findChild<QFileDialog*>();
    ASSERT_TRUE(dialog) << "Import… opened no file dialog";
    // The test works on the dialog's own Qt widgets, which a native dialog would bypass.
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    dialog->setDirectory(folder);
    // Qt's dialog takes several files as quoted names separated by spaces, looked up in the
    // directory set just before.
    dialog->selectFile("\"talk.txt\" \"notes.pdf\"");
    // What the dialog's Open button does.
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    ASSERT_TRUE(testing::waitUntil([&] { return added.has_value(); }, 10000)) << "waited for the import";
    EXPECT_TRUE(*added);
    QStringList texts;
    for (const TeleprompterScript& script : controller.scripts())
        texts << script.text;
    // Sorting keeps the comparison independent of the order in which the two files were added.
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"Good evening, everyone.", "Printed words"}));
}

// With 49 scripts in place, "A" becomes the fiftieth and "B" finds the library full. The import
// still counts as a success, "A" stays selected, and the message tells why the rest is missing.
TEST(TeleprompterPageTest, AFullLibrarySaysSoAfterTheFirstOfThreeFiles) {
    PageFixture f;
    for (int i = 0; i < 49; ++i)
        f.controller.addScript(QStringLiteral("Old %1").arg(i));
    EXPECT_TRUE(f.import({f.file(QStringLiteral("a.txt"), "A"), f.file(QStringLiteral("b.txt"), "B"),
                          f.file(QStringLiteral("c.txt"), "C")}));
    EXPECT_EQ(f.controller.scripts().first().text, QStringLiteral("A"));
    EXPECT_EQ(f.page->selection(), f.controller.scripts().first().id);
    EXPECT_EQ(f.controller.message(), QStringLiteral("The library holds 50 scripts. Delete one to add another."));
}

TEST(TeleprompterPageTest, EditingDeletingAndTheSettingsGoThroughTheController) {
    PageFixture f;
    f.controller.addScript(QStringLiteral("Older"));
    f.controller.addScript(QStringLiteral("Newer"));
    // Both scripts were added while the page was already visible. Hiding and showing it again
    // makes it pick a selection.
    f.page->hide();
    f.page->show();
    ASSERT_EQ(f.page->selection(), f.controller.scripts().first().id) << "a shown page selects the first script";
    f.page->editor()->setPlainText(QStringLiteral("Newer and edited"));
    EXPECT_EQ(f.controller.scripts().first().text, QStringLiteral("Newer and edited"));
    f.page->hide(); // leaving the page writes at once
    ASSERT_TRUE(f.defaults.data(TeleprompterController::storageKey));
    EXPECT_TRUE(f.defaults.data(TeleprompterController::storageKey)->contains("Newer and edited"));
    f.page->show();

    f.page->askToDelete(*f.page->selection());
    ASSERT_TRUE(f.page->deleteConfirmation());
    EXPECT_EQ(f.page->deleteConfirmation()->text(), QStringLiteral("Delete this script?"));
    // The box's own Delete button, as the user clicks it.
    QAbstractButton* remove = nullptr;
    // The button is looked up by its label, so the test clicks what the user sees and fails if the
    // label changes.
    for (QAbstractButton* button : f.page->deleteConfirmation()->buttons())
        if (button->text() == QStringLiteral("Delete"))
            remove = button;
    ASSERT_TRUE(remove);
    QTest::mouseClick(remove, Qt::LeftButton);
    ASSERT_EQ(f.controller.scripts().size(), 1) << "the Delete button left the script";
    // After a deletion the selection moves to a script that remains, and the editor follows it.
    // Otherwise typing would go to a script that is gone.
    EXPECT_EQ(f.page->selection(), f.controller.scripts().first().id);
    EXPECT_EQ(f.page->editor()->toPlainText(), QStringLiteral("Older"));

    // While the voice sets the pace the slider has no effect, so it is disabled and the label says
    // so. The second click brings back the fixed speed before the slider is moved.
    f.page->checkbox(QStringLiteral("Follow my voice"))->click();
    EXPECT_TRUE(f.controller.preferences().followsVoice);
    EXPECT_EQ(f.page->speedLabel()->text(), QStringLiteral("Speed: follows your voice"));
    EXPECT_FALSE(f.page->speedSlider()->isEnabled());
    f.page->checkbox(QStringLiteral("Follow my voice"))->click();
    f.page->speedSlider()->setValue(200);
    EXPECT_EQ(f.controller.preferences().wordsPerMinute, 200);
    EXPECT_EQ(f.page->speedLabel()->text(), QStringLiteral("Speed: 200 words a minute"));

    f.page->startOrStop();
    // Counting down is on by default, so a start leads to the countdown first, and the same button
    // already stops it there.
    EXPECT_EQ(f.controller.phase().kind, TeleprompterController::PhaseKind::countdown);
    EXPECT_EQ(f.page->startButton()->text(), QStringLiteral("Stop"));
    f.page->startOrStop();
    EXPECT_EQ(f.controller.phase().kind, TeleprompterController::PhaseKind::idle);

    f.page->askToDelete(*f.page->selection());
    // Confirms without going through the box's button, which was covered above. With the last
    // script deleted the page returns to its empty state.
    f.page->deleteConfirmed();
    EXPECT_TRUE(f.page->showsEmptyState());
}

} // namespace
} // namespace talvorn
