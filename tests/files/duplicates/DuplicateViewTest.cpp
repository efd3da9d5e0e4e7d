/*
 * Drives the two duplicate pages against real files in a temporary folder, with one controller
 * that both pages read and act on. The fixture writes two sets of identical files; each test then
 * builds its pages, switches the module on and starts a scan through a page. A scan does not
 * finish within the call that starts it, so the tests wait on the controller before they read
 * results, or hold the scan to look at it in progress. Folder choices and the move confirmation
 * are answered from fixture fields, which a test sets before it presses a button. Buttons are
 * found by their text, so a changed label fails a test too.
 */
#include "tests/files/duplicates/DuplicateTestSupport.h"
#include "TALVORN/files/duplicates/DuplicateController.h"
#include "TALVORN/files/duplicates/DuplicateReportDocument.h"
#include "TALVORN/files/duplicates/DuplicateView.h"
#include "TALVORN/files/duplicates/DuplicatesWorkspace.h"
#include "platform/files/TrashFreedesktop.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::ScriptedFileOps;
using testing::TestFolderAccess;
using testing::writeFile;

// Visibility is asked relative to the page, which works although the page itself may not be shown
// on screen. A label matches on a part of its text, but a button only on the whole, so "Scan"
// would not find "Scan Again".
bool showsText(const QWidget& widget, const QString& text) {
    for (const QLabel* label : widget.findChildren<QLabel*>())
        if (label->isVisibleTo(&widget) && label->text().contains(text))
            return true;
    for (const QAbstractButton* button : widget.findChildren<QAbstractButton*>())
        if (button->isVisibleTo(&widget) && button->text() == text)
            return true;
    return false;
}

// Hidden buttons are found too, because tests also check that a button is not visible. With
// several of one text the first found is taken; without a match the answer is null.
QPushButton* button(const QWidget& widget, const QString& text) {
    for (QPushButton* b : widget.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// The order of the members matters. The trash takes its path from the temporary folder, and the
// controller uses the access stub, the file calls, the trash and the answer fields, so it is
// declared last and destroyed first, while all of these still exist.
class DuplicateViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // Links in the path are resolved first, so the paths built from it name the folder's real
        // location.
        m_base = QDir(m_dir.path()).canonicalPath();
        m_root = m_base + QStringLiteral("/Downloads");
        // Equal bytes make a set, not equal names. Two files of 5,000 bytes leave 5,000 to free,
        // and three of 2,000 leave 4,000, which fixes the order of the sets. The accented name
        // serves the search check, and the three depths of photo.jpg serve the shortest path rule.
        writeFile(m_root + "/R\u00e9sum\u00e9.pdf", QByteArray(5000, 'r'));
        writeFile(m_root + "/old/Resume copy.pdf", QByteArray(5000, 'r'));
        writeFile(m_root + "/photo.jpg", QByteArray(2000, 'p'));
        writeFile(m_root + "/backup/photo.jpg", QByteArray(2000, 'p'));
        writeFile(m_root + "/backup/2024/photo.jpg", QByteArray(2000, 'p'));
    }
    void scanAndWait() {
        m_controller.scan(m_root, std::nullopt);
        ASSERT_TRUE(testing::waitUntil([&] { return !m_controller.isScanning(); }, 30'000));
        ASSERT_TRUE(m_controller.snapshot().has_value()) << m_controller.message().value_or(QString()).toStdString();
    }

    QTemporaryDir m_dir{QDir::currentPath() + QStringLiteral("/duplicate-view-XXXXXX")};
    QString m_base;
    QString m_root;
    // Shared by the scanner and the controller, so setting `hold` here reaches a scan started from
    // either page.
    std::shared_ptr<TestFolderAccess> m_access = std::make_shared<TestFolderAccess>();
    ScriptedFileOps m_ops;
    // The data folder lies inside the temporary folder but beside the scanned one, so it is
    // removed with the fixture and is not part of a scan of Downloads.
    platform::TrashFreedesktop m_trash{QDir(QDir(m_dir.path()).canonicalPath()).filePath(QStringLiteral("data"))};
    // The one folder chooser and the one move confirmation, which both pages reach through the controller.
    QList<QWidget*> m_choosers;
    // Empty stands for a cancelled chooser: the callback below then answers no value.
    QString m_folder;
    // Title, message and button label of the last confirmation. Empty means that none was asked
    // since the start or since a test cleared it.
    QStringList m_asked;
    bool m_answer = true;
    // The callbacks read the fixture's fields when they are called, not when the controller is
    // built, so a test can change an answer between two presses.
    DuplicateController m_controller{DuplicateController::Dependencies{
        std::make_shared<DuplicateScanner>(testing::scannerDependencies(m_access, m_ops)), m_access, &m_trash, {},
        [](const QString&) { return true; },
        [this](QWidget* parent) {
            // Recorded before the answer is worked out, so a cancelled chooser is counted as well.
            m_choosers.append(parent);
            return m_folder.isEmpty() ? std::nullopt : std::optional<QString>(m_folder);
        },
        [this](const QString& title, const QString& message, const QString& label) {
            m_asked = {title, message, label};
            return m_answer;
        }}};
};

// Takes one view through off, empty, scanning, result, search and off again. Each stage starts
// from the state the one before it left, so the stages cannot be reordered freely.
TEST_F(DuplicateViewTest, ThePageFollowsTheModuleTheScanAndItsResult) {
    m_folder = m_root;
    DuplicateView view(DuplicateView::Dependencies{m_controller});
    view.resize(900, 1100);
    EXPECT_TRUE(showsText(view, QStringLiteral("Duplicate Finder Is Off")));
    testing::writeShot(view, QStringLiteral("duplicates-off"));

    m_controller.setEnabled(true);
    EXPECT_TRUE(showsText(view, QStringLiteral("Find Repeated Content")));
    EXPECT_FALSE(button(view, QStringLiteral("Export Review…"))->isEnabled());
    testing::writeShot(view, QStringLiteral("duplicates-empty"));

    // While this is set, the access stub sleeps in `makeReference` and the scan cannot finish. It
    // has to be set before the scan starts and released before the wait below, or the checks in
    // between could meet a finished scan.
    m_access->hold = true;
    view.chooseFolder();
    // Checked without waiting: the controller counts as scanning by the time the chooser call
    // returns.
    EXPECT_TRUE(m_controller.isScanning());
    EXPECT_TRUE(showsText(view, QStringLiteral("Comparing File Contents")));
    EXPECT_TRUE(showsText(view, QStringLiteral("Finding Files")));
    EXPECT_TRUE(button(view, QStringLiteral("Cancel Scan"))->isVisibleTo(&view));
    EXPECT_FALSE(button(view, QStringLiteral("Scan Again"))->isVisibleTo(&view));
    testing::writeShot(view, QStringLiteral("duplicates-scanning"));
    m_access->hold = false;
    ASSERT_TRUE(testing::waitUntil([&] { return !m_controller.isScanning(); }, 30'000));

    // The first group is selected; its copies are listed, the top copy's folder is the selected folder.
    ASSERT_TRUE(view.selectedGroup().has_value());
    EXPECT_EQ(view.selectedGroup()->files.size(), 2); // the two 5 KB résumés free the most
    // The photos come second: two extra copies of 2,000 bytes free 4,000, less than the 5,000 of
    // the first group.
    view.selectGroup(m_controller.snapshot()->groups[1].id());
    EXPECT_EQ(view.selectedGroup()->files.size(), 3);
    EXPECT_EQ(view.countText(), QStringLiteral("2 groups shown. Search finds matching groups; all copies in the selected group remain visible."));
    EXPECT_TRUE(showsText(view, QStringLiteral("Scanned · ")));
    // Files are named by their path below the scanned folder, so this is the top copy and not one
    // of those in backup.
    view.selectFile(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(view.selectedFile().has_value());
    button(view, QStringLiteral("Keep This Copy"))->click();
    EXPECT_TRUE(showsText(view, QStringLiteral("Marked to Keep")));
    // The keep button stays in place with a new text and is disabled, so it has to be looked up
    // again under that text.
    EXPECT_FALSE(button(view, QStringLiteral("Marked to Keep"))->isEnabled());
    EXPECT_TRUE(button(view, QStringLiteral("Clear Keep Choice"))->isVisibleTo(&view));
    testing::writeShot(view, QStringLiteral("duplicates-result"));

    // Search ignores case and accents; a search that matches nothing says so with the plural.
    view.setQuery(QStringLiteral("resume"));
    // Both "Résumé.pdf" and "Resume copy.pdf" belong to the one set that matches; no photo path
    // contains the word.
    EXPECT_EQ(view.filteredGroups().size(), 1);
    EXPECT_TRUE(view.countText().startsWith(QStringLiteral("1 group shown.")));
    view.setQuery(QStringLiteral("nothing-like-this"));
    EXPECT_TRUE(view.countText().startsWith(QStringLiteral("0 groups shown.")));
    EXPECT_EQ(view.emptyTitle(), QStringLiteral("No Matching Groups"));
    // Cleared so that the steps below do not run with every group filtered out.
    view.setQuery(QString());

    for (QToolButton* toggle : view.findChildren<QToolButton*>())
        if (toggle->text().startsWith(QStringLiteral("Scan Details")))
            toggle->setChecked(true);
    // The fixture writes plain visible files and no links, so each of these counts is zero.
    EXPECT_TRUE(view.detailsText().contains(QStringLiteral("Skipped: 0 hidden items, 0 packages, 0 links/aliases")));
    testing::writeShot(view, QStringLiteral("duplicates-details"));

    const QString saved = m_base + QStringLiteral("/review.csv");
    // A second view on the same controller, this one with a save chooser that answers a fixed
    // path. The expected text is built from the controller's snapshot and keepers, so the export
    // must not depend on which view a copy was marked in.
    DuplicateView exporter(DuplicateView::Dependencies{m_controller, [&](QWidget*, const QString& name) {
                                                           EXPECT_EQ(name, QStringLiteral("TALVORN-Duplicate-Review.csv"));
                                                           return std::optional<QString>(saved);
                                                       }});
    exporter.exportReview();
    EXPECT_EQ(exporter.exportMessage(), QStringLiteral("Duplicate review exported."));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), DuplicateReportDocument::makeText(*m_controller.snapshot(), m_controller.keepers()));

    // Switching the module off clears the page's own state.
    m_controller.setEnabled(false);
    EXPECT_TRUE(showsText(view, QStringLiteral("Duplicate Finder Is Off")));
    EXPECT_FALSE(view.selectedGroup().has_value());
}

// Follows one workspace from picking a place to the finished move. The rule and the clicks only
// change the plan; files are touched after `requestMove` has asked.
TEST_F(DuplicateViewTest, TheWorkspaceKeepsByRuleOrClickAndMovesOnlyThePlannedCopiesAfterAsking) {
    const QStringList& asked = m_asked;
    DuplicatesWorkspace workspace(
        DuplicatesWorkspace::Dependencies{m_controller, {{QStringLiteral("Downloads"), m_root}, {QStringLiteral("Home"), m_base}}});
    workspace.resize(860, 1000);
    m_controller.setEnabled(true);
    EXPECT_TRUE(workspace.shownTexts().join('\n').contains(QStringLiteral("Pick where to look.")));
    testing::writeShot(workspace, QStringLiteral("storage-duplicates-places"));

    // Scans the given place directly, without the folder chooser: `m_folder` is empty in this
    // test, which would count as a cancelled choice.
    workspace.pickPlace(m_root);
    ASSERT_TRUE(testing::waitUntil([&] { return !m_controller.isScanning(); }, 30'000));
    ASSERT_EQ(workspace.sortedGroups().size(), 2);
    // One of the two résumés and two of the three photos: 1 + 2 = 3.
    EXPECT_EQ(workspace.extraCopyCount(), 3);
    const QString texts = workspace.shownTexts().join('\n');
    EXPECT_TRUE(texts.contains(QStringLiteral("2 sets of identical files in Downloads · 3 copies to let go"))) << texts.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Move 3 to Trash…")));
    // The largest set first: two 5 KB copies beat two 2 KB extras (5,000 against 4,000 bytes).
    const DuplicateGroup resumes = workspace.sortedGroups()[0];
    const DuplicateGroup photos = workspace.sortedGroups()[1];
    EXPECT_EQ(resumes.files.size(), 2);
    testing::writeShot(workspace, QStringLiteral("storage-duplicates-sets"));

    // The oldest by birth; the nearest the top by path pieces; a click overrides the rule for its set.
    workspace.setRule(DuplicateKeepRule::shortestPath);
    // The paths have one piece for photo.jpg, two for backup/photo.jpg and three for
    // backup/2024/photo.jpg, so the rule keeps the first.
    EXPECT_EQ(workspace.keepPlan().value(photos.id()), QStringLiteral("photo.jpg"));
    // The deepest copy is the one this rule ranks last, so the plan can name it only because of
    // the click.
    workspace.choose(photos, photos.files[0]); // "backup/2024/photo.jpg"
    EXPECT_EQ(workspace.keepPlan().value(photos.id()), QStringLiteral("backup/2024/photo.jpg"));
    // A choice naming a copy that is not in its set keeps that whole set, and the confirmation
    // counts only what the plan moves.
    workspace.choose(resumes, DuplicateFile{QStringLiteral("elsewhere.pdf"), {}});
    // Two photos of 2,000 bytes each. The résumés add nothing, because the copy chosen for them is
    // not one of their files.
    EXPECT_EQ(workspace.plannedBytes(), 4000);
    EXPECT_EQ(workspace.confirmationMessage(), QStringLiteral("One copy of each set stays: the one marked Keep. About 4 KB goes to the Trash."));
    testing::writeShot(workspace, QStringLiteral("storage-duplicates-confirm"));

    workspace.requestMove();
    EXPECT_EQ(asked.value(0), QStringLiteral("Move 3 copies to the Trash?"));
    EXPECT_EQ(asked.value(2), QStringLiteral("Move to the Trash"));
    ASSERT_TRUE(testing::waitUntil([&] { return !workspace.working(); }, 30'000));
    EXPECT_EQ(m_controller.message(), QStringLiteral("Moved 2 copies to the Trash."));
    // The clicked copy stays although the rule preferred photo.jpg, and the two other photos are
    // gone. The résumé copy below is still there because its whole set was kept.
    EXPECT_TRUE(QFileInfo::exists(m_root + "/backup/2024/photo.jpg"));
    EXPECT_FALSE(QFileInfo::exists(m_root + "/photo.jpg"));
    EXPECT_FALSE(QFileInfo::exists(m_root + "/backup/photo.jpg"));
    EXPECT_TRUE(QFileInfo::exists(m_root + "/old/Resume copy.pdf"));
    EXPECT_TRUE(workspace.shownTexts().join('\n').contains(QStringLiteral("Moved 2 copies to the Trash.")));
    // With one photo left there is no repeated content in that set, so it drops out. The résumés
    // remain with one extra copy.
    EXPECT_EQ(workspace.sortedGroups().size(), 1);
    EXPECT_TRUE(workspace.shownTexts().join('\n').contains(QStringLiteral("1 set of identical files in Downloads · 1 copy to let go")));
}

// Both pages of the duplicate finder press through to the controller's one action per button: the
// same folder chooser, the same scan, the same stop and the one confirmation before copies move, so
// either page shows what the other did.
TEST_F(DuplicateViewTest, BothPagesReachTheControllersOneChooserScanStopAndConfirmedMove) {
    DuplicateView page(DuplicateView::Dependencies{m_controller});
    DuplicatesWorkspace workspace(DuplicatesWorkspace::Dependencies{m_controller, {{QStringLiteral("Downloads"), m_root}}});
    m_controller.setEnabled(true);
    m_folder = m_root;
    // Requires what a user would need, a button that exists, is visible in its window and is
    // enabled. A missing button is recorded as a failure and not clicked, so the test goes on
    // without using null.
    const auto pressed = [](QPushButton* pushed) {
        EXPECT_TRUE(pushed && pushed->isVisibleTo(pushed->window()) && pushed->isEnabled());
        if (pushed)
            pushed->click();
    };

    // Choose Folder… on either page: the one chooser, asked with that page as its parent, and the same result.
    pressed(button(page, QStringLiteral("Choose Folder…")));
    ASSERT_TRUE(testing::waitUntil([&] { return !m_controller.isScanning(); }, 30'000));
    ASSERT_TRUE(m_controller.snapshot().has_value());
    const QStringList firstGroups = [&] {
        QStringList ids;
        for (const DuplicateGroup& group : m_controller.snapshot()->groups)
            ids.append(group.id());
        return ids;
    }();
    EXPECT_EQ(firstGroups.size(), 2);
    pressed(button(workspace, QStringLiteral("Choose Folder…")));
    ASSERT_TRUE(testing::waitUntil([&] { return !m_controller.isScanning(); }, 30'000));
    // One entry for each press, in the order of the presses, so the parents below show which page
    // asked.
    ASSERT_EQ(m_choosers.size(), 2);
    EXPECT_EQ(m_choosers[0], &page);
    EXPECT_EQ(m_choosers[1], &workspace);
    EXPECT_EQ(page.filteredGroups().size(), 2);
    EXPECT_EQ(workspace.sortedGroups().size(), 2);
    // A cancelled chooser scans nothing on either page.
    m_folder.clear();
    // The chooser still runs and records its parent, but it answers no value. A scan would show at
    // once in `isScanning`, so no wait is needed before the check.
    pressed(button(page, QStringLiteral("Choose Folder…")));
    pressed(button(workspace, QStringLiteral("Choose Folder…")));
    EXPECT_FALSE(m_controller.isScanning());
    m_folder = m_root;

    // Stopping a running scan from either page stops the one scan, and both leave the result shown.
    for (const bool fromPage : {true, false}) {
        // Set again in each round, since the stub must be holding before Scan Again starts the
        // scan that is to be stopped.
        m_access->hold = true;
        pressed(button(page, QStringLiteral("Scan Again")));
        ASSERT_TRUE(m_controller.isScanning());
        pressed(fromPage ? button(page, QStringLiteral("Cancel Scan")) : button(workspace, QStringLiteral("Stop")));
        // Read straight after the press and while `hold` is still set: the stop must not depend on
        // the scan getting further. The stub leaves its waiting loop once a stop is requested.
        EXPECT_FALSE(m_controller.isScanning()) << (fromPage ? "the page's Cancel Scan" : "the workspace's Stop");
        m_access->hold = false;
        // The groups are those of the last finished scan; a stopped scan must not empty them.
        EXPECT_EQ(page.filteredGroups().size(), 2);
        EXPECT_EQ(workspace.sortedGroups().size(), 2);
    }

    // The page offers no move of its own; the workspace's move asks the controller's one confirmation,
    // and declining it moves nothing.
    for (const QPushButton* each : page.findChildren<QPushButton*>())
        EXPECT_FALSE(each->text().contains(QStringLiteral("Trash"))) << each->text().toStdString();
    m_answer = false;
    pressed(button(workspace, QStringLiteral("Move 3 to Trash…")));
    // Waits for the question and does not expect it within the click itself.
    ASSERT_TRUE(testing::waitUntil([&] { return !m_asked.isEmpty(); }, 30'000)) << "no confirmation after the move button";
    // The title comes from the controller and the message from the workspace, so this also checks
    // that the two are joined in one confirmation.
    EXPECT_EQ(m_asked, (QStringList{m_controller.moveConfirmationTitle(), workspace.confirmationMessage(),
                                    QStringLiteral("Move to the Trash")}));
    EXPECT_EQ(m_asked.value(0), QStringLiteral("Move 3 copies to the Trash?"));
    EXPECT_FALSE(m_controller.isMoving());
    EXPECT_TRUE(QFileInfo::exists(m_root + "/photo.jpg") && QFileInfo::exists(m_root + "/backup/photo.jpg"));

    // Without this the wait below could be met by the answers left from the declined move, before
    // the second one has begun.
    m_asked.clear();
    m_answer = true;
    pressed(button(workspace, QStringLiteral("Move 3 to Trash…")));
    // All three conditions are needed: the question was asked, the workspace is done, and the
    // controller is done moving.
    ASSERT_TRUE(testing::waitUntil([&] { return !m_asked.isEmpty() && !workspace.working() && !m_controller.isMoving(); }, 30'000));
    EXPECT_EQ(m_controller.message(), QStringLiteral("Moved 3 copies to the Trash."));
    // Both pages show the one outcome: no set is left to review on either.
    EXPECT_TRUE(page.filteredGroups().isEmpty());
    // One copy is left of each set, so neither counts as repeated content any more.
    EXPECT_TRUE(workspace.sortedGroups().isEmpty());
    EXPECT_TRUE(showsText(page, QStringLiteral("Moved 3 copies to the Trash.")));
    EXPECT_TRUE(workspace.shownTexts().join('\n').contains(QStringLiteral("Moved 3 copies to the Trash.")));
}

} // namespace
} // namespace talvorn
