/*
 * Exercises the sheet that names a new favorite collection or renames an existing one. The sheet
 * gets the controller, the library revision at opening and a starting name; it judges the typed
 * name itself and leaves the rest, such as names already taken, to the controller. Save starts an
 * asynchronous job: success closes the sheet, and a refusal keeps it open with a message. The
 * tests hold back the store's saves when they need to look at the sheet while a job is still
 * running.
 */
#include "tests/clipboard/controller/ClipboardControllerFixture.h"

#include "TALVORN/clipboard/sheets/ClipboardCollectionEditor.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace talvorn {
namespace {

using namespace talvorn::testing;

// History is watching in each test, so a copy made in the middle of one changes the library under
// an open sheet.
class ClipboardCollectionEditorTest : public ClipboardControllerFixture {
protected:
    void SetUp() override { startWatching(); }

    // An empty collection opens the sheet for a new one, an id for a rename. The revision is read
    // at this moment, so changes meant to come before the sheet must be finished by then.
    std::unique_ptr<ClipboardCollectionEditor> open(std::optional<QUuid> collection, const QString& name) {
        auto sheet = std::make_unique<ClipboardCollectionEditor>(*controller, collection, controller->revision(), name);
        sheet->show();
        return sheet;
    }
    // Takes the first label among the sheet's children, so it relies on the heading being created
    // before the other labels.
    QString heading(const ClipboardCollectionEditor& sheet) const {
        return sheet.findChildren<QLabel*>().first()->text();
    }
};

// The limit is 256 bytes of UTF-8, spaces included, and a name of nothing but white space is
// refused. One space, 254 letters and one space make 256 and pass; with 255 letters it is 257 and
// fails.
TEST_F(ClipboardCollectionEditorTest, nameRuleDecidesSaveCountedAsTyped) {
    auto sheet = open(std::nullopt, QString());
    const struct {
        QString name;
        bool enabled;
    } cases[] = {
        {QString(), false},
        {QStringLiteral("   \n "), false},
        {QString(256, u'n'), true},
        {QString(257, u'n'), false},
        // Surrounding spaces count towards the limit.
        {QStringLiteral(" ") + QString(254, u'n') + QStringLiteral(" "), true},
        {QStringLiteral(" ") + QString(255, u'n') + QStringLiteral(" "), false},
        // Two UTF-8 bytes each: 128 fit, 129 do not.
        {QString(128, QChar(0x00e9)), true},
        {QString(129, QChar(0x00e9)), false},
    };
    for (const auto& [name, enabled] : cases) {
        // The same sheet takes all the names in turn, so Save has to switch both ways and not just
        // start out right.
        sheet->nameField().setText(name);
        EXPECT_EQ(sheet->saveButton().isEnabled(), enabled) << name.size();
    }
}

TEST_F(ClipboardCollectionEditorTest, newCollectionIsAddedAndTheSheetCloses) {
    auto sheet = open(std::nullopt, QString());
    EXPECT_EQ(heading(*sheet), QStringLiteral("New Favorite Collection"));
    sheet->nameField().setText(QStringLiteral("Work"));
    writeShot(*sheet, QStringLiteral("clipboard-collection-editor-new"));
    QSignalSpy accepted(sheet.get(), &QDialog::accepted);
    // With saves held, the job cannot finish before the busy state is checked.
    store->holdSaves();
    sheet->saveButton().click();
    EXPECT_FALSE(sheet->cancelButton().isEnabled()) << "busy while the job runs";
    store->releaseSaves();
    // The sheet closes from the event loop once the job is done, so the test waits for the signal
    // and does not expect it right after the release.
    ASSERT_TRUE(waitUntil([&] { return accepted.count() == 1; })) << message().toStdString();
    const auto& collections = controller->library().collections;
    ASSERT_EQ(collections.size(), 2);
    EXPECT_EQ(collections.last().name, QStringLiteral("Work"));
}

TEST_F(ClipboardCollectionEditorTest, renameKeepsTheSheetOpenWhenTheControllerRefuses) {
    wait(controller->addFavoriteCollection(QStringLiteral("Work")));
    const QUuid work = controller->library().collections.last().id;
    const QString existing = controller->library().collections.first().name;
    auto sheet = open(work, QStringLiteral("Work"));
    EXPECT_EQ(heading(*sheet), QStringLiteral("Rename Collection"));
    // Another collection's name in other letter case: refused by the controller, which says why.
    sheet->nameField().setText(existing.toUpper());
    // The name is within the length rule, so the sheet lets it through and the refusal can only
    // come from the controller.
    ASSERT_TRUE(sheet->saveButton().isEnabled());
    QSignalSpy finished(sheet.get(), &QDialog::finished);
    sheet->saveButton().click();
    // Gives a close that was queued by the click the chance to happen, so that the checks below
    // would notice it.
    QCoreApplication::processEvents();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(sheet->messageLabel().isVisibleTo(sheet.get()));
    EXPECT_FALSE(sheet->messageLabel().text().isEmpty());
    EXPECT_EQ(sheet->nameField().text(), existing.toUpper());
    writeShot(*sheet, QStringLiteral("clipboard-collection-editor-refused"));

    // The refusal changed nothing in the library, so the sheet's revision still holds and the same
    // sheet can save a better name.
    sheet->nameField().setText(QStringLiteral("Projects"));
    sheet->saveButton().click();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(controller->library().collections.last().name, QStringLiteral("Projects"));
}

// The sheet is bound to the revision it was opened at. A new clipboard record is enough to outdate
// it, though no collection has changed, and typing another name does not bring Save back.
TEST_F(ClipboardCollectionEditorTest, aChangedLibraryDisablesSaveForGood) {
    auto sheet = open(std::nullopt, QStringLiteral("Later"));
    ASSERT_TRUE(sheet->saveButton().isEnabled());
    copyText(QStringLiteral("a new copy"));
    tick();
    EXPECT_FALSE(sheet->saveButton().isEnabled());
    sheet->nameField().setText(QStringLiteral("Other"));
    EXPECT_FALSE(sheet->saveButton().isEnabled());
    // Return does nothing while Save is disabled.
    sheet->nameField().setFocus();
    QSignalSpy finished(sheet.get(), &QDialog::finished);
    // Sent directly, as the field would on Return, to show that this way is closed too and not
    // only the button.
    emit sheet->nameField().returnPressed();
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(controller->library().collections.size(), 1);
}

TEST_F(ClipboardCollectionEditorTest, escapeClosesUnlessTheControllerIsBusy) {
    auto sheet = open(std::nullopt, QStringLiteral("Work"));
    QSignalSpy finished(sheet.get(), &QDialog::finished);
    store->holdSaves();
    // Started past the sheet, straight on the controller, so the sheet must follow the
    // controller's busy state and not just jobs of its own.
    const ClipboardController::Job job = controller->addFavoriteCollection(QStringLiteral("Busy"));
    ASSERT_TRUE(job);
    ASSERT_TRUE(controller->isBusy());
    EXPECT_FALSE(sheet->cancelButton().isEnabled());
    EXPECT_FALSE(sheet->saveButton().isEnabled());
    // This is the call Escape makes in a QDialog. While the controller is busy the sheet ignores
    // it and stays open.
    sheet->reject();
    EXPECT_TRUE(sheet->isVisible());
    store->releaseSaves();
    wait(job);
    EXPECT_TRUE(sheet->cancelButton().isEnabled());
    sheet->reject();
    // One signal after two calls to reject, so the one made during the job did not finish the
    // dialog.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
}

} // namespace
} // namespace talvorn
