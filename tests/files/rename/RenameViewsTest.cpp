// The batch rename pages on real folders: the full page's options form, preview table, confirmations
// and record section, and the studio's drop zone, name list, automatic preview, Rename button and
// record card.

#include "TALVORN/files/rename/BatchRenameController.h"
#include "TALVORN/files/rename/BatchRenameView.h"
#include "TALVORN/files/rename/RenameOptionsView.h"
#include "TALVORN/files/rename/RenameStudioView.h"
#include "TALVORN/files/studio/StudioChips.h"
#include "TALVORN/files/studio/StudioFiles.h"
#include "TALVORN/kit/KitText.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace talvorn::files {
namespace {

// Waits up to 30 seconds for the condition, then runs the event loop once more, so updates the
// views have queued arrive before a test reads them. It returns void because a fatal ASSERT needs
// that, and the macro below carries the failure on to the caller.
void settleFor(const std::function<bool()>& condition, const char* what) {
    ASSERT_TRUE(testing::waitUntil(condition, 30000)) << what;
    QCoreApplication::processEvents();
}
// A wait that ran out ends the test (or its set-up) where it stands, rather than letting it go on to
// use a preview or record that never came.
#define SETTLE(...) ASSERT_NO_FATAL_FAILURE(settleFor(__VA_ARGS__))

// Runs a real engine and controller over nine small files, with the dialogs replaced by fields. A
// test sets chosen, exportTo or confirms before the click that reads them, then looks at asked for
// the questions put. The record lives in a state folder beside Scans, so names() lists only the
// files of the batch folder.
class RenameViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = testing::temporaryFolder();
        folder = root + "/Scans";
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const char* name : {"scan 10.png", "scan 2.png", "scan 1.png", "receipt.pdf", "letter.pdf", "invoice.pdf",
                                 "notes.txt", "map.png", "ticket.pdf"})
            put(folder + "/" + name, name);
        auto engine = std::make_shared<BatchRenameEngine>(RenameRecordStore(root + "/state/LastRename.json"),
                                                          std::make_unique<SystemRenameFiles>());
        controller = std::make_unique<BatchRenameController>(defaults, engine);
        // Enabling starts the load of the last record, so the wait has to come after it; a test
        // that began sooner could find the controller busy.
        controller->setEnabled(true);
        SETTLE([this] { return !controller->isBusy(); }, "the record load");
    }
    static void put(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QStringList names() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
    QString at(const char* name) const { return folder + "/" + name; }
    // Selecting everything first makes the first key replace the old text. The keys go in one by
    // one, so a view sees each partial text on the way, as with a person typing.
    static void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    // The callbacks capture the fixture and read its fields when they are called, not when the
    // page is built, so a test can change confirms or exportTo while the page is open.
    BatchRenameView::Dependencies pageDependencies() {
        return {*controller, [this](QWidget*) { return chosen; }, [this](QWidget*) { return exportTo; },
                [this](QWidget*, const QString& title, const QString&, const QString&, bool) {
                    asked.append(title);
                    return confirms;
                }};
    }

    QString root;
    QString folder;
    // Declared before controller, which is built on it: members are destroyed in reverse order, so
    // the defaults outlive the controller.
    platform::FakeDefaults defaults;
    std::unique_ptr<BatchRenameController> controller;
    QStringList chosen;
    std::optional<QString> exportTo;
    QStringList asked;
    bool confirms = true;
};

// Follows one batch across the whole page: choose, set options, preview, decline, rename, undo,
// export, clear, switch off. Each stage starts from the state the one before left, so a step
// cannot be moved or dropped by itself.
TEST_F(RenameViewsTest, TheFullPageChoosesPreviewsRenamesAfterConfirmingAndUndoesFromTheRecord) {
    BatchRenameView page(pageDependencies());
    page.resize(900, 1200);
    page.show();
    EXPECT_EQ(page.countText(), "0 files selected");
    EXPECT_FALSE(page.clearSelectionButton()->isEnabled());
    EXPECT_FALSE(page.previewButton()->isEnabled());
    testing::writeShot(page, "batch-rename-empty");

    chosen = {at("scan 10.png"), at("scan 2.png"), at("scan 1.png")};
    page.chooseFiles();
    EXPECT_EQ(page.countText(), "3 files selected");
    EXPECT_EQ(page.statusText(), "Create a preview to review every resulting file name.");

    // The form writes through to the options; numbering None keeps the number fields off.
    RenameOptionsView& form = *page.options();
    EXPECT_FALSE(form.startField()->isEnabled());
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the signal is sent by hand.
    form.numbering()->setCurrentIndex(1);
    Q_EMIT form.numbering()->activated(1);
    EXPECT_EQ(controller->options().numbering, RenameNumbering::prefix);
    EXPECT_TRUE(form.startField()->isEnabled());
    // This number reaches the options as typed and is not cut down; what it costs is the Preview
    // button, which stays off until 1000 takes its place.
    type(form.startField(), "1000000");
    EXPECT_EQ(controller->options().start, 1000000);
    EXPECT_FALSE(page.previewButton()->isEnabled());
    type(form.startField(), "1000");
    EXPECT_EQ(form.startField()->text(), "1000");
    EXPECT_TRUE(page.previewButton()->isEnabled());
    type(form.prefixField(), "Tax ");
    EXPECT_EQ(page.statusText(), "Options changed. Create a new preview.");
    EXPECT_FALSE(form.date()->isEnabled());

    page.previewButton()->click();
    SETTLE([&] { return controller->preview() && !controller->isBusy(); }, "the preview");
    QTableWidget& table = *page.previewTable();
    ASSERT_EQ(table.rowCount(), 3);
    // The files were chosen as 10, 2, 1, yet the rows follow the numbers in the names, where plain
    // text order would put scan 10 before scan 2. Numbering runs in that row order from 1000, so
    // the rows get 1000, 1001 and 1002, each set before the typed prefix.
    EXPECT_EQ(table.item(0, 0)->text(), "scan 1.png");
    EXPECT_EQ(table.item(0, 1)->text(), "1000-Tax scan 1.png");
    EXPECT_EQ(table.item(2, 1)->text(), "1002-Tax scan 10.png");
    EXPECT_EQ(table.item(1, 2)->text(), "Ready");
    EXPECT_EQ(page.applyButton()->text(), "Rename 3 Files…");
    EXPECT_TRUE(page.applyButton()->isEnabled());
    testing::writeShot(page, "batch-rename-preview");

    // Declining the confirmation changes nothing; accepting renames.
    confirms = false;
    page.applyButton()->click();
    EXPECT_EQ(asked, QStringList{"Apply the reviewed names?"});
    EXPECT_FALSE(controller->isBusy());
    confirms = true;
    page.applyButton()->click();
    SETTLE([&] { return controller->receipt() && !controller->isBusy(); }, "the rename");
    EXPECT_TRUE(names().contains("1001-Tax scan 2.png"));
    EXPECT_TRUE(page.showsRecord());
    ASSERT_EQ(page.recordTable()->rowCount(), 3);
    EXPECT_EQ(page.recordTable()->item(0, 2)->text(), "Renamed");
    EXPECT_EQ(page.recordTable()->item(0, 0)->toolTip(), controller->receipt()->items[0].entry.parentPath);
    EXPECT_TRUE(page.undoButton()->isEnabled());
    EXPECT_EQ(page.statusText(), "Renamed 3 files. File contents were not modified.");
    testing::writeShot(page, "batch-rename-record");

    page.undoButton()->click();
    // An undone record is closed but not gone: the page goes on showing it, now with Restored and
    // without Undo, until it is cleared further down.
    SETTLE([&] { return !controller->isBusy() && !controller->hasOpenRecord(); }, "the undo");
    EXPECT_TRUE(names().contains("scan 2.png"));
    EXPECT_EQ(page.recordTable()->item(0, 2)->text(), "Restored");
    EXPECT_FALSE(page.undoButton()->isEnabled());

    exportTo = root + "/TALVORN-Rename-Record.json";
    page.exportRecord();
    // This condition also holds if nothing has started, so it is the status text that proves the
    // export took place.
    SETTLE([&] { return !controller->isBusy(); }, "the export");
    EXPECT_EQ(page.statusText(), "Rename record exported.");
    page.confirmClear();
    SETTLE([&] { return !controller->isBusy(); }, "the clear");
    EXPECT_FALSE(page.showsRecord());

    controller->setEnabled(false);
    EXPECT_TRUE(page.showsOffPanel());
    testing::writeShot(page, "batch-rename-off");
}

// Replacing receipt with letter turns receipt.pdf into letter.pdf, while letter.pdf has nothing to
// replace and keeps its name. Two files would end up with one name, so both rows carry the
// message, the unchanged one included, and the whole batch is held back.
TEST_F(RenameViewsTest, TheFullPageMarksCollisionsAndKeepsRenamingOff) {
    BatchRenameView page(pageDependencies());
    page.resize(900, 1100);
    page.show();
    chosen = {at("receipt.pdf"), at("letter.pdf")};
    page.chooseFiles();
    type(page.options()->findField(), "receipt");
    type(page.options()->replacementField(), "letter");
    page.previewButton()->click();
    SETTLE([&] { return controller->preview() && !controller->isBusy(); }, "the preview");
    const QString clash = BatchRenameEngine::severalFilesMessage();
    ASSERT_EQ(page.previewTable()->rowCount(), 2);
    EXPECT_EQ(page.previewTable()->item(0, 2)->text(), clash);
    EXPECT_EQ(page.previewTable()->item(1, 2)->text(), clash);
    EXPECT_EQ(page.previewTable()->item(1, 2)->toolTip(), clash);
    EXPECT_FALSE(page.applyButton()->isEnabled());
    testing::writeShot(page, "batch-rename-collisions");
}

// Takes the studio from switched off through preview, rename and undo to the classic face. Unlike
// on the full page, no button is pressed for a preview: choosing files or changing an option
// schedules one, and the test waits for it to arrive.
TEST_F(RenameViewsTest, TheStudioPreviewsByItselfRenamesAndPutsTheOldNamesBack) {
    bool turnedOn = false;
    // SetUp has already enabled the controller; it goes off again so that the studio opens on its
    // notice.
    controller->setEnabled(false);
    RenameStudioView studio(RenameStudioView::Dependencies{*controller, [&] {
                                                               turnedOn = true;
                                                               controller->setEnabled(true);
                                                           },
                                                           {}, {}, [&](QWidget*, const QString& title, const QString&,
                                                                       const QString&, bool) {
                                                               asked.append(title);
                                                               return true;
                                                           }});
    studio.resize(820, 1000);
    studio.show();
    EXPECT_TRUE(studio.showsOffNotice());
    EXPECT_FALSE(studio.dropZone()->isEnabled());
    testing::writeShot(studio, "rename-studio-off");
    studio.turnOnButton()->click();
    EXPECT_TRUE(turnedOn);
    SETTLE([&] { return !controller->isBusy(); }, "the record load");
    EXPECT_FALSE(studio.showsOffNotice());
    EXPECT_TRUE(studio.dropZone()->isEnabled());
    EXPECT_FALSE(studio.showsEditing());
    testing::writeShot(studio, "rename-studio-empty");

    // Nine files given out of order: eight rows in numbering order, "…" until the preview, one more.
    studio.chooseFiles({at("ticket.pdf"), at("scan 10.png"), at("scan 2.png"), at("scan 1.png"), at("receipt.pdf"),
                        at("letter.pdf"), at("invoice.pdf"), at("notes.txt"), at("map.png")});
    EXPECT_EQ(studio.headerText(), "9 files");
    EXPECT_EQ(studio.moreText(), "and 1 more");
    ASSERT_EQ(studio.rowTexts().size(), 8);
    EXPECT_EQ(studio.rowTexts()[0], "invoice.pdf → …");
    EXPECT_TRUE(studio.isPreviewScheduled());
    SETTLE([&] { return controller->preview() && !controller->isBusy(); }, "the automatic preview");
    // No option has been set, so the proposed names equal the old ones. The preview is complete
    // and still leaves nothing to rename, hence the plain label and the disabled button.
    EXPECT_EQ(studio.statusText(), "No name changes yet.");
    EXPECT_EQ(studio.renameButton()->text(), "Rename");
    EXPECT_FALSE(studio.renameButton()->isEnabled());

    // A burst of typing makes one preview after the last key; numbering chips show the stepper.
    studio.chooseFiles({at("scan 10.png"), at("scan 2.png"), at("scan 1.png")});
    // The new choice replaces the nine files instead of adding to them, as the three rows checked
    // further down show.
    SETTLE([&] { return controller->preview() && !controller->isBusy(); }, "the preview of three");
    type(studio.prefixField(), "2026 ");
    // Typing drops the old preview at once, before the new one runs. The wait further down depends
    // on this: with the old preview still in place it could end too early.
    EXPECT_FALSE(controller->preview());
    EXPECT_EQ(studio.statusText(), "Options changed. Create a new preview.");
    EXPECT_TRUE(studio.isPreviewScheduled());
    EXPECT_FALSE(studio.startStepper()->isVisible());
    studio.numbering()->chip(2)->click();
    EXPECT_EQ(controller->options().numbering, RenameNumbering::suffix);
    EXPECT_TRUE(studio.startStepper()->isVisible());
    studio.digits()->chip(0)->click();
    EXPECT_EQ(controller->options().digits, 1);
    SETTLE([&] { return controller->preview() && !controller->isBusy(); }, "the preview after typing");
    // The prefix goes in front, and the number follows the base name after a hyphen, ahead of the
    // extension. Counting starts at 1 and one digit leaves it unpadded: scan 10.png is third, so
    // it becomes 2026 scan 10-3.png.
    EXPECT_EQ(studio.rowTexts(), (QStringList{"scan 1.png → 2026 scan 1-1.png", "scan 2.png → 2026 scan 2-2.png",
                                              "scan 10.png → 2026 scan 10-3.png"}));
    EXPECT_EQ(studio.statusText(), "3 names change.");
    EXPECT_EQ(studio.renameButton()->text(), "Rename 3 Files");
    testing::writeShot(studio, "rename-studio-names");

    studio.renameButton()->click();
    SETTLE([&] { return controller->receipt() && !controller->isBusy(); }, "the rename");
    EXPECT_TRUE(names().contains("2026 scan 10-3.png"));
    EXPECT_TRUE(studio.showsRecordCard());
    EXPECT_EQ(studio.statusText(), "Renamed 3 files. File contents were not modified.");
    EXPECT_FALSE(studio.renameButton()->isEnabled());
    // The chosen files follow to their new names, and no preview starts by itself.
    EXPECT_FALSE(studio.isPreviewScheduled());
    testing::writeShot(studio, "rename-studio-done");

    studio.undoButton()->click();
    // A single title in the list shows that Rename itself asked nothing; in the studio the
    // question comes with the undo. The full page asks before renaming.
    EXPECT_EQ(asked, QStringList{"Put the old names back?"});
    SETTLE([&] { return !controller->isBusy() && !controller->hasOpenRecord(); }, "the undo");
    EXPECT_TRUE(names().contains("scan 10.png"));
    // Here the card goes once the undo is done, whereas the full page keeps its table until the
    // record is cleared.
    EXPECT_FALSE(studio.showsRecordCard());

    // The classic face and back; coming back schedules a new preview.
    studio.showClassic(true);
    EXPECT_TRUE(studio.isClassic());
    EXPECT_FALSE(studio.isPreviewScheduled());
    studio.showClassic(false);
    EXPECT_TRUE(studio.isPreviewScheduled());
    SETTLE([&] { return controller->preview() && !controller->isBusy(); }, "the preview after the classic face");
}

// Colons and line breaks are ordinary Linux names; a file that cannot take its new name is taken
// out of the batch from either page, and the others are renamed.
TEST_F(RenameViewsTest, NamesWithColonsAndLineBreaksRenameAndABlockedFileCanBeLeftOut) {
    const QString colon = "Screenshot 2026-12-29 10:00:00.png";
    const QString newline = "two\nlines.txt";
    // 250 letters and .txt make 254 bytes, which fits the usual Linux limit of 255 for one name.
    // The prefix "Tax " adds 4 and gives 258, so the file can exist but cannot take its new name.
    const QString tooLong = QString(250, 'l') + ".txt";
    for (const QString& name : {colon, newline, tooLong})
        put(folder + "/" + name, "x");
    BatchRenameView page(pageDependencies());
    page.resize(900, 1200);
    page.show();
    chosen = {folder + "/" + colon, folder + "/" + newline, folder + "/" + tooLong};
    page.chooseFiles();
    type(page.options()->prefixField(), "Tax ");
    page.previewButton()->click();
    SETTLE([&] { return controller->preview() && !controller->isBusy(); }, "the preview");
    ASSERT_EQ(controller->preview()->changeCount(), 2);
    ASSERT_EQ(controller->preview()->issueCount(), 1);
    // One issue holds back the whole batch, the two good files included.
    EXPECT_FALSE(page.applyButton()->isEnabled());
    QTableWidget& table = *page.previewTable();
    // The row is looked up by its status, so the test does not depend on where the long name is
    // sorted. The -1 lets the assertion stop the test before a row that was not found is used.
    int blocked = -1;
    for (int row = 0; row < table.rowCount(); ++row)
        if (table.item(row, 2)->text() != "Ready")
            blocked = row;
    ASSERT_GE(blocked, 0);
    EXPECT_EQ(table.item(blocked, 0)->text(), tooLong);
    // The review's case: the line break showed as a space, so "two\nlines" read as "two lines".
    QStringList shownNames;
    for (int row = 0; row < table.rowCount(); ++row)
        shownNames << table.item(row, 0)->text() << table.item(row, 1)->text();
    // A visible return arrow takes the place of the line break, in the old name and in the new
    // one. The name on disk keeps its real line break, as the checks after the rename show.
    EXPECT_TRUE(shownNames.contains(QStringLiteral("two\u21B5lines.txt"))) << shownNames.join('|').toStdString();
    EXPECT_TRUE(shownNames.contains(QStringLiteral("Tax two\u21B5lines.txt"))) << shownNames.join('|').toStdString();
    // Removal acts on the selected row, so without a selection the button is off.
    EXPECT_FALSE(page.removeButton()->isEnabled());
    table.selectRow(blocked);
    ASSERT_TRUE(page.removeButton()->isEnabled());
    page.removeButton()->click();
    EXPECT_EQ(controller->files().size(), 2);
    EXPECT_FALSE(controller->files().contains(folder + "/" + tooLong));
    page.previewButton()->click();
    SETTLE([&] { return controller->preview() && !controller->isBusy(); }, "the preview without the long name");
    EXPECT_EQ(controller->preview()->issueCount(), 0);
    ASSERT_TRUE(page.applyButton()->isEnabled());
    page.applyButton()->click();
    SETTLE([&] { return controller->receipt() && !controller->isBusy(); }, "the rename");
    EXPECT_TRUE(names().contains("Tax " + colon));
    EXPECT_TRUE(names().contains("Tax " + newline));
    EXPECT_TRUE(names().contains(tooLong));

    // The studio's ✕ on a row leaves that file out and previews the rest.
    controller->clearRecord();
    // Clearing forgets the record alone; the two files keep their new names. The studio below then
    // starts without a record from the earlier batch.
    SETTLE([&] { return !controller->isBusy() && !controller->receipt(); }, "the record to clear");
    RenameStudioView studio(RenameStudioView::Dependencies{*controller, {}, {}, {}, {}});
    studio.resize(820, 1000);
    studio.show();
    studio.chooseFiles({at("notes.txt"), at("map.png")});
    SETTLE([&] { return controller->preview() && !controller->isBusy(); }, "the studio preview");
    // The buttons are found by object name and come in row order. map.png sorts before notes.txt,
    // so the first one belongs to it although it was chosen second.
    const auto removers = studio.findChildren<QAbstractButton*>("removeFromBatch");
    ASSERT_EQ(removers.size(), 2);
    EXPECT_EQ(removers[0]->accessibleName(), "Remove map.png from the batch");
    removers[0]->click();
    SETTLE([&] { return controller->files() == QStringList{at("notes.txt")}; }, "the studio to drop map.png");
    EXPECT_EQ(studio.headerText(), "1 file");
}

// Keeping the new names means giving up the way back: the record goes, the files stay as renamed.
// Neither the rename nor the keep button puts a question, though a callback is there to note one.
TEST_F(RenameViewsTest, KeepNewNamesClearsTheRecordWithoutAsking) {
    RenameStudioView studio(RenameStudioView::Dependencies{*controller, {}, {}, {}, [&](QWidget*, const QString& title,
                                                                                         const QString&, const QString&, bool) {
                                                               asked.append(title);
                                                               return true;
                                                           }});
    studio.show();
    studio.chooseFiles({at("notes.txt")});
    type(studio.prefixField(), "old-");
    SETTLE([&] { return controller->preview() && !controller->isBusy(); }, "the preview");
    EXPECT_EQ(studio.statusText(), "1 name changes.");
    EXPECT_EQ(studio.renameButton()->text(), "Rename");
    studio.renameButton()->click();
    SETTLE([&] { return controller->receipt() && !controller->isBusy(); }, "the rename");
    studio.keepButton()->click();
    SETTLE([&] { return !controller->isBusy() && !controller->receipt(); }, "the clear");
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(studio.showsRecordCard());
    EXPECT_TRUE(names().contains("old-notes.txt"));
    EXPECT_EQ(studio.statusText(), "Last rename record cleared. Files were not changed.");
}

// A batch the program did not live to finish is no success: the card counts what was and was not
// renamed under a warning mark, while a whole batch keeps its check.
TEST_F(RenameViewsTest, TheStudioCardOfAnInterruptedBatchCountsAndWarns) {
    RenameStudioView studio(RenameStudioView::Dependencies{*controller, {}, {}, {}, {}});
    studio.show();
    studio.chooseFiles({at("notes.txt"), at("map.png")});
    type(studio.prefixField(), "old-");
    SETTLE([&] { return controller->preview() && !controller->isBusy(); }, "the preview");
    studio.renameButton()->click();
    SETTLE([&] { return controller->receipt() && !controller->isBusy(); }, "the rename");
    ASSERT_TRUE(studio.showsRecordCard());
    EXPECT_EQ(studio.recordMark()->text(), "✓");

    // The same record as a kill after the first file leaves it: no closing message, one file pending.
    RenameReceipt killed = *controller->receipt();
    // A closing message would be shown as it stands; without one the summary counts the outcomes
    // instead.
    killed.message.reset();
    killed.items[1].outcome = RenameOutcome::pending;
    // A second store on the same path writes the changed record to disk, past the controller that
    // made it, so the result is read through a new controller below.
    ASSERT_TRUE(RenameRecordStore(root + "/state/LastRename.json").save(killed));
    // That file was never renamed: the disk says so too, and the record is read as the disk has it.
    ASSERT_TRUE(QFile::rename(killed.items[1].entry.parentPath + "/" + killed.items[1].entry.proposedName,
                              killed.items[1].entry.parentPath + "/" + killed.items[1].entry.originalName));
    // Stands for the next start of the program: a new engine and controller that know the batch
    // only from the record on disk. They share the defaults with the first.
    BatchRenameController restarted(defaults, std::make_shared<BatchRenameEngine>(RenameRecordStore(root + "/state/LastRename.json"),
                                                                                  std::make_unique<SystemRenameFiles>()));
    restarted.setEnabled(true);
    SETTLE([&] { return restarted.receipt() && !restarted.isBusy(); }, "the record load after the restart");
    // Made after the load has finished, so the card has to come from what the controller already
    // holds, not from a signal it sends later.
    RenameStudioView after(RenameStudioView::Dependencies{restarted, {}, {}, {}, {}});
    after.show();
    ASSERT_TRUE(after.showsRecordCard());
    EXPECT_EQ(after.recordMessage()->text(), "The rename was interrupted: 1 of 2 files renamed, 1 not renamed.");
    EXPECT_EQ(after.recordMark()->text(), "!");
    testing::writeShot(after, "rename-studio-interrupted");
}

} // namespace
} // namespace talvorn::files
