/*
 * Drives the settings transfer page through its own buttons, pickers and sheets, and checks both
 * what it shows and what the controller behind it holds. A test puts its stored settings,
 * displays, windows, devices or files in place, calls make(), and then acts on widgets looked up
 * by object name. Controller jobs end asynchronously, so a test waits for one with settle(), while
 * pump() is enough for a change that only redraws the page. Rebuilds replace widgets, so after
 * such a step they are looked up again instead of being kept by pointer.
 */
#include "TALVORN/maintenance/transferpage/ConfigurationTransferView.h"

#include "TALVORN/maintenance/transfer/ConfigurationExporter.h"
#include "TALVORN/maintenance/transfer/ConfigurationFileStore.h"
#include "TALVORN/maintenance/transfer/ConfigurationTransferController.h"
#include "TALVORN/maintenance/transfer/PortableConfiguration.h"
#include "TALVORN/maintenance/transferpage/ConfigurationJSONView.h"
#include "TALVORN/maintenance/transferpage/ConfigurationSectionPicker.h"
#include "TALVORN/windows/workspaces/WorkspacesSettingsSection.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/maintenance/transfer/LentSections.h"
#include "tests/maintenance/transfer/ProfileTransferFixtures.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QPointer>
#include <QTest>
#include <QToolButton>

namespace talvorn {
namespace {

using Section = ConfigurationSection;
using testing::temporaryFolder;
using testing::waitUntil;
using testing::writeShot;

// The page on a transfer controller over in-memory settings and a store in a temporary folder, with
// panels that answer what the test sets.
class ConfigurationTransferViewTest : public ::testing::Test {
protected:
    // Declared before `folder`, which is built from it: members are initialised in the order of
    // their declaration.
    QString root = temporaryFolder();
    QString folder = root + QStringLiteral("/Configuration");
    // A stored transform other than the "uppercase" that utilitiesFile() brings, so a preview can
    // be seen to show the file's value and not this one.
    platform::FakeDefaults defaults{
        QVariantMap{{QStringLiteral("talvorn.textActions.transform.v1"), QStringLiteral("plain")}}};
    // An empty value stands for a cancelled panel. The panels read these two when they are asked,
    // so a test may change them between clicks.
    std::optional<QString> chosenFile;
    std::optional<QString> savePath;
    // Gains an entry whenever the open panel is asked for, including when the answer is a cancel.
    QStringList acceptLabels;
    QStringList revealed;
    // The lookups read both lists at the moment they are called, so what a test puts here before
    // make() or before a refresh is what the controller finds.
    QList<WorkspaceDisplay> displays;
    QList<WorkspaceCandidate> windows;
    // Shared between the fixture and the controller, so that a later set() changes what the next
    // reading of the devices returns.
    std::shared_ptr<testing::ScriptedAudio> audio = std::make_shared<testing::ScriptedAudio>();
    // Declared last and so destroyed first, while the defaults and lists its controller reaches
    // through references and captured `this` still exist.
    std::unique_ptr<ConfigurationTransferView> view;

    // Builds and shows the page, then waits out any job it starts with. Saved settings that the
    // page should know from the beginning have to be in `defaults` before this call. The callbacks
    // capture the fixture and not copies of its members, so the answers can change afterwards.
    void make() {
        ConfigurationTransferDependencies dependencies;
        dependencies.defaults = &defaults;
        dependencies.storeFolder = folder;
        // The factory gives the controller the same defaults and store folder that the page gets,
        // so a copy the test writes into `folder` by hand is found by the controller too.
        dependencies.makeController = [this] {
            ConfigurationTransferController::Lookups lookups;
            lookups.captureCandidates = [this] {
                return settingsOpenWindows(windows);
            };
            lookups.currentDisplays = [this] {
                return settingsDisplays(displays);
            };
            lookups.audio = settingsAudioAccess(audio);
            return std::make_unique<ConfigurationTransferController>(defaults, ConfigurationFileStore(folder),
                                                                     lookups);
        };
        dependencies.chooseJSONFile = [this](QWidget*, const QString& label) {
            acceptLabels.append(label);
            return chosenFile;
        };
        dependencies.chooseSaveFile = [this](QWidget*, const QString&) {
            return savePath;
        };
        dependencies.reveal = [this](const QString& path) {
            revealed.append(path);
        };
        view = std::make_unique<ConfigurationTransferView>(std::move(dependencies));
        view->resize(ConfigurationTransferView::defaultSize);
        view->show();
        settle();
    }

    // Waits up to 20 seconds for the controller's job and then lets the page catch up with its
    // result. On a timeout the assertion returns from this helper and not from the test that
    // called it, so the test runs on with its failure already noted.
    void settle() {
        ASSERT_TRUE(waitUntil([&] { return !view->controller().isBusy(); }, 20'000)) << "the job never ended";
        pump();
    }

    // Rebuilds after a change wait for the next turn of the event loop, and so do the new widgets' showing.
    static void pump() {
        for (int turn = 0; turn < 3; ++turn)
            QApplication::processEvents();
    }

    // Looks below the page for a child with this object name and type, a push button unless told
    // otherwise. The result is null when there is none, which the tests use to show that a control
    // is absent.
    template <typename T = QPushButton> T* find(const QString& name) const {
        return view->findChild<T*>(name);
    }

    // Works because the page gives its buttons their visible text as object name. Most callers use
    // the result at once, so a renamed button shows up as a null pointer there and not as a failed
    // expectation.
    QPushButton* buttonNamed(const QString& text) const { return find(text); }

    // Gives an empty text both when the page has no message line and when the line is blank, so a
    // caller cannot tell the two apart.
    QString messageLine() const {
        auto* line = find<QLabel>(QStringLiteral("configuration-message"));
        return line ? line->text() : QString();
    }

    // A shared file of `sections`, written where the user would pick it.
    QString sharedFile(const PortableConfiguration& record,
                       const QString& name = QStringLiteral("shared.json")) {
        // A second file in one test needs its own `name`, since opening for writing empties an
        // existing file at the same path.
        const QString path = root + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Encoding can be refused. The checks here do not end the function, since a fatal
        // assertion cannot be used where a value is returned; a refused record leaves an empty
        // file and a noted failure.
        const auto bytes = PortableConfiguration::encoded(record);
        EXPECT_TRUE(bytes.has_value());
        if (bytes)
            file.write(*bytes);
        // The file object closes as the function returns, so its buffered bytes are on disk before
        // the caller hands the path to the page.
        return path;
    }

    // Starts from an export of empty settings and not of the fixture's own, then sets the
    // transform to "uppercase". The file therefore holds the utilities section alone, with one
    // value that is easy to recognise later.
    QString utilitiesFile() {
        platform::FakeDefaults other;
        auto record = ConfigurationExporter::fromDefaults(other, {Section::utilities});
        EXPECT_TRUE(record.has_value());
        testing::editLent<PortableUtilityPreferences>(
            *record, [](auto& utilities) { utilities.textTransform = QStringLiteral("uppercase"); });
        return sharedFile(*record);
    }

    // Answers the panel with `path`, starts the import and waits until the file has been read. It
    // does not check the outcome: a refused file ends here as well, so callers look at the
    // controller or the message line next. The answer stays set for later clicks.
    void openFile(const QString& path) {
        chosenFile = path;
        buttonNamed(QStringLiteral("Import Shared Configuration…"))->click();
        settle();
    }

    // Lets the event loop turn first, so that a box opened or closed by the last click has reached
    // the page's state. Null when no confirmation is open.
    QMessageBox* confirmation() const {
        pump();
        return view->confirmation();
    }

    // Needs an open confirmation, since it goes through its buttons without asking. Null when none
    // of them has this text.
    QAbstractButton* confirmationButton(const QString& text) const {
        for (QAbstractButton* button : confirmation()->buttons())
            if (button->text() == text)
                return button;
        return nullptr;
    }
};

// Follows the export selection from its start, with everything chosen, through an empty one to a
// single section. The preview button has to follow it at each stop, while the groups for importing
// and for recovery copies are there from the beginning.
TEST_F(ConfigurationTransferViewTest, ANewPageExportsEverySectionAndNeedsOneToPreview) {
    make();
    EXPECT_EQ(view->exportSections().size(), 12);
    auto* picker = view->findChild<ConfigurationSectionPicker*>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->rowCount(), 6) << "twelve sections fill six rows of two";
    // Qt draws a doubled ampersand as one and takes a single one as the mark of a shortcut letter.
    // The doubling is undone here, "&&" back to "&", so that the label can be compared with the
    // plain title.
    EXPECT_EQ(picker->checkBox(Section::windows)->text().replace(QStringLiteral("&&"), QStringLiteral("&")),
              configurationSectionTitle(Section::windows))
        << "an ampersand in a title is shown, not taken for a mnemonic";
    EXPECT_TRUE(buttonNamed(QStringLiteral("Preview Export…"))->isEnabled());
    EXPECT_EQ(find<QGroupBox>(QStringLiteral("Prepared for Next Launch")), nullptr);
    EXPECT_NE(find<QGroupBox>(QStringLiteral("Shared Configuration")), nullptr);
    EXPECT_NE(find<QGroupBox>(QStringLiteral("Local Recovery Copies")), nullptr);
    // The store's folder holds no recovery copies yet, so there is nothing to reveal, while making
    // a first backup is already possible.
    EXPECT_FALSE(buttonNamed(QStringLiteral("Show in File Manager"))->isEnabled()) << "no copies to show";
    EXPECT_TRUE(buttonNamed(QStringLiteral("Create Local Backup"))->isEnabled());
    writeShot(*view, QStringLiteral("configuration-start"));

    picker->deselectAllButton()->click();
    pump();
    EXPECT_TRUE(view->exportSections().isEmpty());
    EXPECT_FALSE(buttonNamed(QStringLiteral("Preview Export…"))->isEnabled());
    // The picker is looked up again because changing the selection can rebuild the page and leave
    // the earlier pointer dangling.
    view->findChild<ConfigurationSectionPicker*>()->checkBox(Section::utilities)->click();
    pump();
    EXPECT_EQ(view->exportSections(), QSet<Section>{Section::utilities});
    EXPECT_TRUE(buttonNamed(QStringLiteral("Preview Export…"))->isEnabled());
}

// The sheet has to show, save and hold the same bytes, so what a user reads before saving is what
// lands in the file. It also covers the keyboard path, a failed save and closing with Escape.
TEST_F(ConfigurationTransferViewTest, TheExportSheetShowsAndSavesTheVeryBytesOfTheSharedFile) {
    make();
    buttonNamed(QStringLiteral("Preview Export…"))->click();
    pump();
    ConfigurationExportPreview* sheet = view->exportPreview();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->message(), std::nullopt) << "a new sheet has no message line";
    const auto expected = ConfigurationExporter::fromDefaults(
        defaults, QSet<Section>(allConfigurationSections().begin(), allConfigurationSections().end()));
    ASSERT_TRUE(expected.has_value());
    // Compared as UTF-8 bytes, since the document is a byte array and the editor holds a QString;
    // a change made on the way into the editor would show here.
    EXPECT_EQ(sheet->jsonView()->text().toUtf8(), sheet->value().document);
    EXPECT_TRUE(sheet->jsonView()->editor()->isReadOnly());
    // The search selects its match in the editor, which gives the redraw below a selection that it
    // could lose.
    EXPECT_TRUE(sheet->jsonView()->findNext(QStringLiteral("app.talvorn.shared-configuration")));
    EXPECT_TRUE(sheet->jsonView()->editor()->textCursor().hasSelection());
    // A redraw with the same text keeps the selection.
    const int selected = sheet->jsonView()->editor()->textCursor().selectionStart();
    // Setting a text editor's contents anew would put its cursor back at the start and drop the
    // selection, so setting an equal text has to leave the editor alone.
    sheet->jsonView()->setText(sheet->value().text);
    EXPECT_EQ(sheet->jsonView()->editor()->textCursor().selectionStart(), selected);
    writeShot(*sheet, QStringLiteral("configuration-export-preview"));

    savePath = root + QStringLiteral("/saved.json");
    EXPECT_EQ(QApplication::focusWidget(), sheet->saveButton()) << "Return saves, not searches";
    // The key goes to whichever widget has the focus and not to the save button by name, so the
    // step also proves that Return reaches the button without a click first.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(sheet->message(), QStringLiteral("Shared configuration exported."));
    QFile saved(*savePath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Read back from disk and compared with the text on screen, not with a second export, which
    // closes the circle from sheet to file.
    EXPECT_EQ(saved.readAll(), sheet->jsonView()->text().toUtf8());
    EXPECT_TRUE(PortableConfiguration::decode(sheet->value().document).has_value());

    // The parent folder does not exist, so the file cannot be created. The failure has to replace
    // the success message left by the first save.
    savePath = root + QStringLiteral("/no/such/folder/saved.json");
    sheet->saveButton()->click();
    ASSERT_TRUE(sheet->message().has_value());
    EXPECT_TRUE(sheet->message()->startsWith(QStringLiteral("Export failed. ")))
        << sheet->message()->toStdString();
    EXPECT_TRUE(sheet->isVisible()) << "saving never closes the sheet";

    QTest::keyClick(sheet, Qt::Key_Escape);
    pump();
    // Closing the sheet and the page forgetting it need not happen in the same turn of the event
    // loop, so the test waits for the pointer to become null.
    EXPECT_TRUE(waitUntil([&] { return view->exportPreview() == nullptr; }));
}

// One unreadable stored value stops the whole export, and the error stays on the page until a
// later preview succeeds. Leaving out the section with the bad value is enough to get there; the
// value itself is never repaired.
TEST_F(ConfigurationTransferViewTest, AFailingExportIsShownAtTheTopUntilAPreviewSucceeds) {
    // A stored favourites list the exporter cannot read.
    (void)defaults.setValue(QStringLiteral("talvorn.finderFavorites.v1"), QByteArray("{not json"));
    make();
    buttonNamed(QStringLiteral("Preview Export…"))->click();
    pump();
    ASSERT_TRUE(view->exportError().has_value());
    EXPECT_EQ(view->exportPreview(), nullptr) << "no sheet for a failed export";
    // The message line repeats the export error word for word, and the page scrolls to the top,
    // where that line stands.
    EXPECT_EQ(messageLine(), *view->exportError());
    EXPECT_EQ(view->lastScrollAnchor(), QStringLiteral("configuration-top"));

    // Sections start selected, so this click takes favourites out and the exporter no longer has
    // to read the broken list.
    view->findChild<ConfigurationSectionPicker*>()->checkBox(Section::favorites)->click();
    pump();
    buttonNamed(QStringLiteral("Preview Export…"))->click();
    pump();
    // A preview that succeeds clears the error of the previous attempt as well as opening the
    // sheet.
    EXPECT_EQ(view->exportError(), std::nullopt);
    EXPECT_NE(view->exportPreview(), nullptr);
    EXPECT_TRUE(messageLine().isEmpty());
}

// Walks the whole import: cancelled panel, review, preview, confirmation refused, confirmation
// given, prepared state and cancelling it again. Preparing only stores a record for the next
// launch, so the controller's prepared record is what tells whether a step took effect.
TEST_F(ConfigurationTransferViewTest, ASharedFileIsReviewedPreviewedConfirmedAndPreparedForTheNextLaunch) {
    make();
    // A cancelled panel changes nothing.
    chosenFile.reset();
    // pump() and not settle(), because a cancelled panel must not start a job; the next check
    // would prove nothing if a running job had been waited out first.
    buttonNamed(QStringLiteral("Import Shared Configuration…"))->click();
    pump();
    EXPECT_FALSE(view->controller().isBusy());
    EXPECT_TRUE(view->lastScrollAnchor().isEmpty());
    // The label was noted although the panel was cancelled, which shows that the panel was really
    // asked.
    EXPECT_EQ(acceptLabels, QStringList{QStringLiteral("Review Import")});

    openFile(utilitiesFile());
    ASSERT_TRUE(view->controller().shared().has_value()) << messageLine().toStdString();
    EXPECT_EQ(view->lastScrollAnchor(), QStringLiteral("configuration-review"));
    EXPECT_NE(find<QGroupBox>(QStringLiteral("Review Shared Import")), nullptr);
    EXPECT_EQ(find<QGroupBox>(QStringLiteral("Shared Configuration")), nullptr)
        << "no export while reviewing";
    EXPECT_TRUE(find<QLabel>(QStringLiteral("configuration-footnote"))->isHidden());
    writeShot(*view, QStringLiteral("configuration-review-shared"));

    // The export picker left with its group, so the picker found now belongs to the review and
    // lists what the file offers.
    auto* picker = view->findChild<ConfigurationSectionPicker*>();
    picker->deselectAllButton()->click();
    pump();
    EXPECT_FALSE(buttonNamed(QStringLiteral("Preview Selected Settings…"))->isEnabled());
    EXPECT_FALSE(buttonNamed(QStringLiteral("Prepare for Next Launch…"))->isEnabled());
    // The footnote was hidden while a section was chosen and comes back with the empty selection
    // that switches off both buttons.
    EXPECT_FALSE(find<QLabel>(QStringLiteral("configuration-footnote"))->isHidden());
    view->findChild<ConfigurationSectionPicker*>()->selectAllButton()->click();
    pump();

    buttonNamed(QStringLiteral("Preview Selected Settings…"))->click();
    pump();
    ASSERT_NE(view->settingsPreview(), nullptr);
    EXPECT_FALSE(view->settingsPreview()->value().isMigration);
    EXPECT_TRUE(view->settingsPreview()->explanation().startsWith(
        QStringLiteral("These are the selected source values.")));
    // "uppercase" comes from the file, while the fixture's settings hold "plain", so the preview
    // shows the values to be imported and not the current ones.
    EXPECT_TRUE(view->settingsPreview()->jsonView()->text().contains(QStringLiteral("uppercase")));
    view->settingsPreview()->reject();
    pump();

    // The confirmation's Cancel only closes it.
    buttonNamed(QStringLiteral("Prepare for Next Launch…"))->click();
    // The click returned with the box still open, so the box does not block in a loop of its own,
    // and the test can go on to read it and press its buttons.
    ASSERT_NE(confirmation(), nullptr);
    EXPECT_EQ(confirmation()->text(), QStringLiteral("Prepare this import for the next launch?"));
    EXPECT_EQ(confirmation()->informativeText(), ConfigurationTransferView::prepareMessage(false, false));
    confirmationButton(QStringLiteral("Cancel"))->click();
    settle();
    // Cancelling must leave no record behind, or the next launch would carry out an import that
    // the user turned down.
    EXPECT_FALSE(view->controller().hasPreparedRecord());

    buttonNamed(QStringLiteral("Prepare for Next Launch…"))->click();
    ASSERT_NE(confirmation(), nullptr);
    confirmationButton(QStringLiteral("Prepare Import"))->click();
    settle();
    ASSERT_TRUE(view->controller().hasPreparedRecord()) << messageLine().toStdString();
    EXPECT_EQ(view->lastScrollAnchor(), QStringLiteral("configuration-top"));
    // Said once: the status with its date, not again above it.
    int saidPrepared = 0;
    // isVisibleTo() asks whether a label would show when the page does, so hidden labels that
    // still carry the text are not counted. Exactly one may remain.
    for (const QLabel* label : view->findChildren<QLabel*>())
        saidPrepared += label->isVisibleTo(view.get()) && label->text().contains(QStringLiteral("Import prepared.")) ? 1 : 0;
    EXPECT_EQ(saidPrepared, 1);
    // The file held one section, so the list of prepared sections is that section's title alone,
    // without separators.
    EXPECT_EQ(find<QLabel>(QStringLiteral("configuration-prepared"))->text(),
              configurationSectionTitle(Section::utilities));
    // One prepared record can stand at a time: importing stays off until the record is cancelled,
    // which the last lines check.
    EXPECT_FALSE(buttonNamed(QStringLiteral("Import Shared Configuration…"))->isEnabled());
    EXPECT_FALSE(view->controller().recoveries().isEmpty()) << "preparing keeps a recovery copy";
    // The copy made for the prepared import cannot go while it stands; no restore can start.
    const QString row =
        QStringLiteral("recovery:") + view->controller().pending()->id.toString(QUuid::WithoutBraces);
    // The row is found by the pending record's own identifier, so the recovery copy carries the
    // same one as the import it was made for.
    auto* line = view->findChild<QWidget*>(row);
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->findChild<QPushButton*>(QStringLiteral("Delete…"))->isEnabled());
    EXPECT_FALSE(line->findChild<QPushButton*>(QStringLiteral("Review Restore…"))->isEnabled());
    writeShot(*view, QStringLiteral("configuration-prepared"));

    buttonNamed(QStringLiteral("Cancel Prepared Import"))->click();
    settle();
    EXPECT_FALSE(view->controller().hasPreparedRecord());
    EXPECT_TRUE(buttonNamed(QStringLiteral("Import Shared Configuration…"))->isEnabled());
}

// A refused file leaves the page outside a review: no pending import, a message in its place, and
// a scroll to the top where the message can be read.
TEST_F(ConfigurationTransferViewTest, AFileTheControllerRefusesIsShownAtTheTop) {
    make();
    const QString path = root + QStringLiteral("/broken.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Well-formed JSON, so the refusal comes from checking what the file says and not from a
    // syntax error.
    file.write("{\"format\": \"something else\"}");
    // Closed by hand because the object lives until the end of the test; the bytes have to be on
    // disk before the page reads the file.
    file.close();
    openFile(path);
    EXPECT_FALSE(view->controller().hasPendingImport());
    EXPECT_FALSE(messageLine().isEmpty());
    EXPECT_EQ(view->lastScrollAnchor(), QStringLiteral("configuration-top"));
}

// Takes recovery copies through their life: made by hand, listed beside a damaged one, deleted
// after a confirmation, and opened for a restore that is then given up. The damaged copy is the
// one deleted, so the good backup is still there for the restore review.
TEST_F(ConfigurationTransferViewTest, RecoveryCopiesAreMadeListedRestoredAndDeletedAfterAConfirmation) {
    make();
    // Deliberately not followed by settle(), so that the checks below meet the page while the job
    // is still running.
    buttonNamed(QStringLiteral("Create Local Backup"))->click();
    // While the job runs every control that starts or changes a transfer is off.
    ASSERT_TRUE(view->controller().isBusy());
    EXPECT_NE(find<QProgressBar>(QStringLiteral("configuration-progress")), nullptr);
    for (const QString& name :
         {QStringLiteral("Create Local Backup"), QStringLiteral("Refresh"), QStringLiteral("Preview Export…"),
          QStringLiteral("Import Shared Configuration…"), QStringLiteral("Select All"),
          QStringLiteral("Deselect All")})
        EXPECT_FALSE(buttonNamed(name)->isEnabled()) << name.toStdString();
    // The section check boxes are locked as well, so the selection cannot change under a running
    // job.
    for (QCheckBox* box : view->findChildren<QCheckBox*>())
        EXPECT_FALSE(box->isEnabled());
    writeShot(*view, QStringLiteral("configuration-busy"));
    settle();
    ASSERT_EQ(view->controller().recoveries().size(), 1);
    EXPECT_EQ(messageLine(),
              QStringLiteral("Local configuration backup created. It can contain private paths and "
                             "references; keep it on this computer."));

    // A damaged copy is listed last, cannot be reviewed, and can be deleted.
    const QUuid damaged = QUuid::createUuid();
    // The name comes from the store itself, so the file is taken for a recovery copy; its
    // contents, an empty object, cannot be read as one.
    QFile broken(folder + QLatin1Char('/') + ConfigurationFileStore::recoveryFileName(damaged));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{}");
    broken.close();
    // The file was written behind the page's back, so the list knows nothing of it until it is
    // read again.
    buttonNamed(QStringLiteral("Refresh"))->click();
    settle();
    const QList<ConfigurationRecoverySummary>& copies = view->controller().recoveries();
    ASSERT_EQ(copies.size(), 2);
    EXPECT_EQ(copies.last().id, damaged);
    auto* damagedRow =
        view->findChild<QWidget*>(QStringLiteral("recovery:") + damaged.toString(QUuid::WithoutBraces));
    ASSERT_NE(damagedRow, nullptr);
    EXPECT_FALSE(damagedRow->findChild<QPushButton*>(QStringLiteral("Review Restore…"))->isEnabled());
    EXPECT_TRUE(damagedRow->findChild<QPushButton*>(QStringLiteral("Delete…"))->isEnabled());
    QStringList texts;
    for (QLabel* label : damagedRow->findChildren<QLabel*>())
        texts.append(label->text());
    // An unreadable copy has two lines, a fixed title and the reason. It has no line of sections,
    // since none could be read from it.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Unreadable Recovery Copy"),
                                  ConfigurationRecoverySummary::unreadableMessage}));
    // The identifier is copied out because later steps change the list that `copies` looks at, and
    // the backup has to be found again after the deletion.
    const QUuid backup = copies.first().id;
    auto* backupRow =
        view->findChild<QWidget*>(QStringLiteral("recovery:") + backup.toString(QUuid::WithoutBraces));
    ASSERT_NE(backupRow, nullptr);
    QStringList titles;
    for (const Section section : allConfigurationSections())
        titles.append(configurationSectionTitle(section));
    EXPECT_EQ(backupRow->findChildren<QLabel*>().last()->text(), titles.join(QStringLiteral(", ")))
        << "a manual backup names all twelve sections in their order";

    buttonNamed(QStringLiteral("Show in File Manager"))->click();
    // The folder is handed over and not a single copy's file.
    EXPECT_EQ(revealed, QStringList{folder});

    // Delete, then Cancel: the copy stays and nothing waits for deletion.
    damagedRow->findChild<QPushButton*>(QStringLiteral("Delete…"))->click();
    ASSERT_NE(confirmation(), nullptr);
    // The page remembers which copy the open question is about. Cancelling has to clear this, or a
    // later confirmation could concern the wrong copy.
    EXPECT_EQ(view->deleteID(), damaged);
    EXPECT_EQ(confirmation()->text(), QStringLiteral("Delete this local recovery copy?"));
    confirmationButton(QStringLiteral("Cancel"))->click();
    pump();
    EXPECT_EQ(view->deleteID(), std::nullopt);
    EXPECT_EQ(view->controller().recoveries().size(), 2);

    // Found anew, as the page may have been rebuilt since `damagedRow` was looked up.
    view->findChild<QWidget*>(QStringLiteral("recovery:") + damaged.toString(QUuid::WithoutBraces))
        ->findChild<QPushButton*>(QStringLiteral("Delete…"))
        ->click();
    ASSERT_NE(confirmation(), nullptr);
    confirmationButton(QStringLiteral("Delete Recovery Copy"))->click();
    // Deleting is a job of the controller, unlike the cancel above, so the list is checked only
    // after it has ended.
    settle();
    EXPECT_EQ(view->deleteID(), std::nullopt);
    ASSERT_EQ(view->controller().recoveries().size(), 1);
    writeShot(*view, QStringLiteral("configuration-recovery-copies"));

    // The restore review of the backup: its own wording, no mapping, its own confirmation.
    view->findChild<QWidget*>(QStringLiteral("recovery:") + backup.toString(QUuid::WithoutBraces))
        ->findChild<QPushButton*>(QStringLiteral("Review Restore…"))
        ->click();
    settle();
    ASSERT_TRUE(view->controller().restoring().has_value()) << messageLine().toStdString();
    EXPECT_NE(find<QGroupBox>(QStringLiteral("Review Local Recovery")), nullptr);
    EXPECT_EQ(view->lastScrollAnchor(), QStringLiteral("configuration-review"));
    // Mapping choices belong to shared files. A local copy is restored as it was saved, so the
    // button is missing altogether and not merely off.
    EXPECT_EQ(find(QStringLiteral("Refresh Mapping Choices")), nullptr);
    auto* picker = view->findChild<ConfigurationSectionPicker*>();
    picker->deselectAllButton()->click();
    pump();
    view->findChild<ConfigurationSectionPicker*>()->selectAllButton()->click();
    pump();
    // The manual backup holds twelve sections, so emptying the selection and choosing everything
    // again has to end with twelve.
    EXPECT_EQ(view->controller().selectedSections.size(), 12) << "Select All chooses the copy's own sections";
    writeShot(*view, QStringLiteral("configuration-review-restore"));
    buttonNamed(QStringLiteral("Prepare for Next Launch…"))->click();
    ASSERT_NE(confirmation(), nullptr);
    EXPECT_EQ(confirmation()->text(), QStringLiteral("Prepare this restore for the next launch?"));
    EXPECT_NE(confirmationButton(QStringLiteral("Prepare Restore")), nullptr);
    // Dismissing the box without a button counts as a cancel: the review is still open and has to
    // be left by its own button.
    confirmation()->reject();
    pump();
    buttonNamed(QStringLiteral("Cancel Review"))->click();
    pump();
    EXPECT_FALSE(view->controller().hasPendingImport());
    EXPECT_NE(find<QGroupBox>(QStringLiteral("Shared Configuration")), nullptr);
}

// Checks that a shared file asks for what it cannot carry from another computer, and that each
// answer reaches the controller's mappings. The record is built so that every kind of question has
// one item that needs an answer and a neighbour that behaves differently.
TEST_F(ConfigurationTransferViewTest, ASharedFileAsksForFoldersDisplaysWindowsAndConditionValues) {
    PortableConfiguration record;
    // The entries carry an identifier and a kind but no name or path, so the page can only number
    // them, as "Folder 1" and "Folder 2".
    testing::setLent(record, QList<PortableFavorite>{PortableFavorite{QUuid::createUuid(), SavedFolderKind::favorite},
                                                     PortableFavorite{QUuid::createUuid(), SavedFolderKind::project}});
    const auto region = NormalizedWindowRegion{0, 0, 0.5, 0.5};
    // The order matters: display-2 comes before display-1, which appears twice. Two display
    // pickers are expected later, so the page has to drop the repeat and sort the rest. The third
    // window belongs to an application that has no open window here.
    PortableWorkspace workspace{
        QUuid::createUuid(),
        {PortableWorkspaceWindow{QUuid::createUuid(), QStringLiteral("org.gnome.TextEditor"),
                                 QStringLiteral("display-2"), region},
         PortableWorkspaceWindow{QUuid::createUuid(), QStringLiteral("org.gnome.TextEditor"),
                                 QStringLiteral("display-1"), region},
         PortableWorkspaceWindow{QUuid::createUuid(), QStringLiteral("org.example.Absent"),
                                 QStringLiteral("display-1"), region}}};
    testing::setLent(record, QList<PortableWorkspace>{workspace});
    PortableAwakeRule rule;
    rule.id = QUuid::createUuid();
    rule.trigger = PortableAwakeRule::Trigger::systemConditions;
    rule.mode = AwakeSystemConditions::Mode::all;
    PortableAwakePredicate network;
    network.id = QUuid::createUuid();
    network.kind = AwakePredicateKind::networkInterface;
    PortableAwakePredicate power;
    power.id = QUuid::createUuid();
    power.kind = AwakePredicateKind::externalPower;
    // The pair separates the conditions that need a local value, here a network interface, from
    // those that mean the same on any computer, here external power.
    rule.predicates = QList<PortableAwakePredicate>{network, power};
    testing::setLent(record, QList<PortableAwakeRule>{rule});

    // Only display-1 is connected, so the file's display-2 is the missing one.
    displays = {WorkspaceDisplay{QStringLiteral("display-1"), {}}};
    // The fractions show that sizes are cut and not rounded: 1600.7 has to appear as 1600, where
    // rounding would give 1601.
    displays[0].geometry.visibleFrame = QRectF(0, 0, 1600.7, 1000.2);
    WorkspaceCandidate open{WindowSnapshot{}, QStringLiteral("org.gnome.TextEditor"), std::nullopt};
    open.window.windowID = 5;
    open.window.ownerName = QStringLiteral("Text Editor");
    // The window has an owner but no title, so its picker entry has to fall back on the owner's
    // name.
    windows = {open};
    make();
    openFile(sharedFile(record));
    ASSERT_TRUE(view->controller().shared().has_value()) << messageLine().toStdString();

    EXPECT_NE(find(QStringLiteral("Refresh Mapping Choices")), nullptr);
    EXPECT_NE(find<QWidget>(QStringLiteral("configuration-missing-apps")), nullptr);
    QStringList lines;
    for (QLabel* label : view->findChildren<QLabel*>())
        lines.append(label->text());
    EXPECT_TRUE(lines.contains(QStringLiteral("Folder 1 \u00B7 Favorite")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Folder 2 \u00B7 Project")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Source Display 1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Source Display 2")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Workspace 1, Window 3 \u00B7 org.example.Absent")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Rule 1 \u00B7 ") + awakepredicatekind::title(AwakePredicateKind::networkInterface)));
    EXPECT_TRUE(lines.contains(QStringLiteral("Enter the value used on this computer. For example, eth0.")));

    // Two distinct displays, sorted; the connected one is proposed as itself.
    auto* first = find<QComboBox>(QStringLiteral("display:display-1"));
    auto* second = find<QComboBox>(QStringLiteral("display:display-2"));
    ASSERT_TRUE(first && second);
    // Entry 0 is the prompt, and its wording tells a connected source display from a missing one.
    // The real displays follow from entry 1.
    EXPECT_EQ(first->itemText(0), QStringLiteral("Choose Display"));
    EXPECT_EQ(second->itemText(0), QStringLiteral("Missing Display: Choose Replacement"));
    EXPECT_EQ(first->itemText(1), QStringLiteral("Display 1 \u00B7 1600 \u00D7 1000"));
    EXPECT_EQ(first->currentData().toString(), QStringLiteral("display-1"));

    // Three window pickers; one whose application has no window offers only the first option.
    const auto windowPicker = [&](int index) {
        // The picker's name ends in the same joined key of workspace and window that the
        // controller's mapping uses, so two windows of one application stay apart.
        return find<QComboBox>(QStringLiteral("window:") +
                               ConfigurationMappings::joinedKey(workspace.id, workspace.windows[index].id));
    };
    ASSERT_TRUE(windowPicker(0) && windowPicker(1) && windowPicker(2));
    EXPECT_EQ(windowPicker(2)->count(), 1);
    EXPECT_EQ(windowPicker(0)->itemText(1), QStringLiteral("Text Editor"))
        << "an untitled window goes by its owner";
    windowPicker(0)->setCurrentIndex(1);
    // Changing the index from code does not send `activated`, which Qt keeps for a user's choice.
    // Without this line the picker would show the window but the mapping would stay empty.
    emit windowPicker(0)->activated(1);
    EXPECT_EQ(
        view->controller()
            .mappings.windows.value(ConfigurationMappings::joinedKey(workspace.id, workspace.windows[0].id))
            .windowID,
        5U);

    // Only the condition that names something of this computer asks for a value, cut at 512 characters.
    auto* field =
        find<QLineEdit>(QStringLiteral("condition:") + ConfigurationMappings::joinedKey(rule.id, network.id));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(
        find<QLineEdit>(QStringLiteral("condition:") + ConfigurationMappings::joinedKey(rule.id, power.id)),
        nullptr);
    field->setFocus();
    // 600 characters are typed one by one and 512 have to arrive in the mapping, so the stored
    // value is checked and not just the text in the field.
    QTest::keyClicks(field, QString(600, QLatin1Char('e')));
    EXPECT_EQ(view->controller()
                  .mappings.predicateValues.value(ConfigurationMappings::joinedKey(rule.id, network.id))
                  .size(),
              512);
    writeShot(*view, QStringLiteral("configuration-mappings"));

    // The missing applications' list, once opened, stays open through a rebuild, and is never shown as a
    // window of its own on the way there.
    auto* missing = find<QToolButton>(QStringLiteral("configuration-missing-apps"));
    ASSERT_NE(missing, nullptr);
    missing->click();
    // Becomes null when the old button is destroyed, which is the proof that the page was really
    // rebuilt. A plain pointer could not tell.
    const QPointer<QToolButton> before = missing;
    {
        // The block keeps this watcher alive for the refresh alone, so windows shown earlier or
        // later in the test do not count.
        talvorn::testing::WindowsShown rebuilding;
        find(QStringLiteral("Refresh Mapping Choices"))->click();
        // Both conditions are needed: the job may end before the old widgets are gone, and
        // checking the new button too early would find the old one.
        ASSERT_TRUE(testing::waitUntil([&] { return !before && !view->controller().isBusy(); }, 10'000))
            << "the page was not built again";
        pump();
        EXPECT_TRUE(rebuilding.classes.isEmpty()) << rebuilding.classes.join(QStringLiteral(", ")).toStdString();
    }
    missing = find<QToolButton>(QStringLiteral("configuration-missing-apps"));
    ASSERT_NE(missing, nullptr);
    // The new button is a different widget, so its open state has to come from something the page
    // keeps across rebuilds.
    EXPECT_TRUE(missing->isChecked());

    // A deselected section shows no rows, yet the refresh stays while the file holds rules.
    for (const Section section : {Section::favorites, Section::workspaces, Section::rules}) {
        // Each click switches a section off and may rebuild the page, so the picker is looked up
        // again in every round.
        view->findChild<ConfigurationSectionPicker*>()->checkBox(section)->click();
        pump();
    }
    EXPECT_EQ(
        find<QLineEdit>(QStringLiteral("condition:") + ConfigurationMappings::joinedKey(rule.id, network.id)),
        nullptr);
    EXPECT_NE(find(QStringLiteral("Refresh Mapping Choices")), nullptr);
}

// The profiles of a shared file, each with its own choices: taken or not, beside or instead of the
// saved profile of its identifier, and a device of this computer for each route it changes.
TEST_F(ConfigurationTransferViewTest, SharedProfilesAreChosenMatchedToDevicesAndPrepared) {
    using namespace testing;
    const TalvornProfile saved = savedProfile(QStringLiteral("Focus"));
    // Stored before make(), so the count and the offer to replace can take the existing "Focus"
    // profile into account from the first review.
    ASSERT_TRUE(defaults.setValue(TalvornProfileLibrary::key, storedLibrary({saved})).has_value());
    // `both` reuses the saved profile's identifier, which is what makes replacing possible, and
    // changes the output and the input. `awake` has a fresh identifier and changes neither route.
    const PortableProfile both{saved.id, 45, true, true, false, false};
    const PortableProfile awake{QUuid::createUuid(), 90, false, false, true, true};
    // The headset can serve both routes and the microphone only the input, so the output picker
    // must offer just the headset.
    audio->set({audioDevice(1, QStringLiteral("usb.headset"), QStringLiteral("Headset"), true, true),
                audioDevice(2, QStringLiteral("usb.mic"), QStringLiteral("Microphone"), false, true)});
    PortableConfiguration record;
    record.createdAt = QDateTime::currentDateTimeUtc();
    testing::setLent(record, QList<PortableProfile>{both, awake});
    make();
    openFile(sharedFile(record));
    ASSERT_NE(find<QWidget>(QStringLiteral("configuration-profiles")), nullptr) << messageLine().toStdString();

    // Widget names of profiles carry the identifier without braces and in upper case, unlike those
    // of the recovery rows, which leave the case alone.
    const QString bothID = both.id.toString(QUuid::WithoutBraces).toUpper();
    // This and the lambdas below look their widget up on each call, because a choice can rebuild
    // the list of profiles.
    const auto count = [&] { return find<QLabel>(QStringLiteral("configuration-profile-count"))->text(); };
    const auto issue = [&] {
        auto* line = find<QLabel>(QStringLiteral("configuration-profile-issue"));
        return line ? line->text() : QString();
    };
    const auto output = [&] { return find<QComboBox>(QStringLiteral("profile-device:output:") + bothID); };
    const auto items = [](QComboBox* picker) {
        QStringList texts;
        for (int index = 0; index < picker->count(); ++index)
            texts.append(picker->itemText(index));
        return texts;
    };
    // Picks an entry by its text and sends `activated` itself, since setting the index does not. A
    // text that is missing ends this lambda but not the test.
    const auto choose = [&](QComboBox* picker, const QString& text) {
        const int index = picker->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        picker->setCurrentIndex(index);
        emit picker->activated(index);
        pump();
    };

    // One saved profile and two imported ones, neither replacing anything yet: 1 + 2 = 3.
    EXPECT_EQ(count(), QStringLiteral("3 of 32 profiles after import"));
    auto* replace = find<QComboBox>(QStringLiteral("profile-replace:") + bothID);
    ASSERT_NE(replace, nullptr);
    EXPECT_EQ(items(replace), (QStringList{QStringLiteral("Add as a New Profile"), QStringLiteral("Replace \u201CFocus\u201D")}));
    EXPECT_EQ(replace->currentIndex(), 0) << "a matching profile starts as an added one";
    EXPECT_EQ(find<QComboBox>(QStringLiteral("profile-device:output:") +
                              awake.id.toString(QUuid::WithoutBraces).toUpper()),
              nullptr)
        << "a keep-awake profile changes no route";
    ASSERT_NE(output(), nullptr);
    EXPECT_EQ(items(output()), (QStringList{QStringLiteral("Choose a Device"), QStringLiteral("Leave Output Unchanged"),
                                            QStringLiteral("Headset")}))
        << "an input-only device is no output";
    // No device is proposed on its own, even with a single candidate: until each changed route has
    // an answer the profile counts as unfinished and preparing stays off.
    EXPECT_EQ(issue(), ConfigurationTransferError::profileNeedsDevice().message);
    EXPECT_FALSE(buttonNamed(QStringLiteral("Prepare for Next Launch…"))->isEnabled());

    choose(output(), QStringLiteral("Headset"));
    // Leaving a route unchanged is an answer too, so after this no route is open.
    choose(find<QComboBox>(QStringLiteral("profile-device:input:") + bothID), QStringLiteral("Leave Input Unchanged"));
    choose(find<QComboBox>(QStringLiteral("profile-replace:") + bothID), QStringLiteral("Replace \u201CFocus\u201D"));
    // Replacing takes the saved profile's place instead of adding one: 1 saved, 1 in its place, 1
    // added, which makes 2.
    EXPECT_EQ(count(), QStringLiteral("2 of 32 profiles after import"));
    EXPECT_EQ(issue(), QString());
    EXPECT_TRUE(buttonNamed(QStringLiteral("Prepare for Next Launch…"))->isEnabled());
    // Leaving out the keep-awake profile removes the only addition, so the count falls from 2 to
    // 1.
    find<QCheckBox>(QStringLiteral("profile:") + awake.id.toString(QUuid::WithoutBraces).toUpper())->click();
    pump();
    EXPECT_EQ(count(), QStringLiteral("1 of 32 profiles after import"));
    auto* profiles = find<QWidget>(QStringLiteral("configuration-profiles"));
    // Only for the picture taken next; the checks do not depend on the scroll position.
    view->scrollArea()->ensureWidgetVisible(profiles);
    pump();
    writeShot(*view, QStringLiteral("configuration-profiles"));

    // The headset is unplugged: the stored choice shows as unavailable and preparing waits.
    audio->set({audioDevice(2, QStringLiteral("usb.mic"), QStringLiteral("Microphone"), false, true)});
    // The page learns of the changed devices only through this new reading. The next two checks
    // come before settle() because they are about the page while the devices are being read.
    buttonNamed(QStringLiteral("Refresh Audio Devices"))->click();
    EXPECT_FALSE(find<QCheckBox>(QStringLiteral("profile:") + bothID)->isEnabled()) << "busy while the devices are read";
    EXPECT_FALSE(buttonNamed(QStringLiteral("Refresh Audio Devices"))->isEnabled());
    settle();
    // The chosen headset is kept as an unavailable entry and not quietly swapped for another
    // device, so the user sees which answer has to be given again.
    EXPECT_EQ(output()->currentText(), QStringLiteral("Unavailable Device"));
    EXPECT_EQ(issue(), ConfigurationTransferError::profileNeedsDevice().message);
    choose(output(), QStringLiteral("Leave Output Unchanged"));
    EXPECT_EQ(issue(), ConfigurationTransferError::profileEmpty().message)
        << "both routes left alone and no keep-awake: the profile would do nothing";
}

// Goes from an exported Rectangle file to a prepared change of the window shortcuts. Unlike a
// shared file it starts with nothing selected, and two rows that ask for the same action have to
// be sorted out before preparing is possible.
TEST_F(ConfigurationTransferViewTest, ARectangleExportIsReviewedShortcutByShortcutAndPrepared) {
    const QString path = root + QStringLiteral("/rectangle.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Four entries, of which "Select Supported" later takes two, topHalf and topSide. Their key
    // codes differ, 126 and 125, so their conflict comes from the shared action and not from the
    // keys.
    file.write(R"({"bundleId":"com.knollsoft.Rectangle","version":"0.77","defaults":{},"shortcuts":{
        "topHalf":{"keyCode":126,"modifierFlags":1572864},
        "topSide":{"keyCode":125,"modifierFlags":1572864},
        "nextDisplay":{"keyCode":-1,"modifierFlags":0},
        "specified":{"keyCode":3,"modifierFlags":1572864}}})");
    file.close();
    make();
    chosenFile = path;
    buttonNamed(QStringLiteral("Review Rectangle Export…"))->click();
    settle();
    // The same panel callback serves both kinds of file; the label is what shows that the
    // Rectangle button asked for it.
    EXPECT_EQ(acceptLabels, QStringList{QStringLiteral("Review Shortcuts")});
    ASSERT_TRUE(view->controller().rectangle().has_value()) << messageLine().toStdString();
    EXPECT_NE(find<QGroupBox>(QStringLiteral("Review Rectangle Shortcuts")), nullptr);
    // Nothing is chosen in advance, so the first issue asks for a selection and preparing is off.
    EXPECT_EQ(find<QLabel>(QStringLiteral("rectangle-selected-count"))->text(), QStringLiteral("0 selected"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("rectangle-issue"))->text(),
              RectangleMigrationError::of(RectangleMigrationError::Kind::selection).message);
    EXPECT_NE(find<QWidget>(QStringLiteral("rectangle-skipped")), nullptr);
    EXPECT_TRUE(find<QLabel>(QStringLiteral("configuration-footnote"))->isHidden())
        << "no footnote for Rectangle";
    EXPECT_FALSE(buttonNamed(QStringLiteral("Prepare for Next Launch…"))->isEnabled());

    // Both rows take the top half: each conflicts with the other until one is deselected.
    buttonNamed(QStringLiteral("Select Supported"))->click();
    pump();
    EXPECT_EQ(find<QLabel>(QStringLiteral("rectangle-selected-count"))->text(), QStringLiteral("2 selected"));
    // One conflict label for each of the two rows, so the user sees both sides of the clash and
    // can drop either.
    EXPECT_EQ(view->findChildren<QLabel*>(QStringLiteral("conflict")).size(), 2);
    EXPECT_EQ(find<QLabel>(QStringLiteral("rectangle-issue"))->text(),
              RectangleMigrationError::of(RectangleMigrationError::Kind::conflicts).message);
    writeShot(*view, QStringLiteral("rectangle-review"));
    // Dropping one side has to clear the label on the other row as well, since its conflict
    // existed only through this one.
    view->findChild<QWidget*>(QStringLiteral("rectangle:topSide"))->findChild<QCheckBox*>()->click();
    pump();
    EXPECT_TRUE(view->findChildren<QLabel*>(QStringLiteral("conflict")).isEmpty());
    EXPECT_EQ(find<QLabel>(QStringLiteral("rectangle-issue")), nullptr);
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("rectangle:topHalf"))
                    ->findChild<QLabel*>(QStringLiteral("combinations"))
                    ->text()
                    .startsWith(QStringLiteral("Not assigned")));

    buttonNamed(QStringLiteral("Preview Selected Settings…"))->click();
    pump();
    ASSERT_NE(view->settingsPreview(), nullptr);
    // A migration is previewed as the window settings that would result, where a shared file shows
    // its own source values; the flag chooses the explanation that goes with it.
    EXPECT_TRUE(view->settingsPreview()->value().isMigration);
    EXPECT_TRUE(view->settingsPreview()->explanation().startsWith(
        QStringLiteral("These are the resulting window settings")));
    view->settingsPreview()->reject();

    buttonNamed(QStringLiteral("Prepare for Next Launch…"))->click();
    ASSERT_NE(confirmation(), nullptr);
    EXPECT_EQ(confirmation()->text(), QStringLiteral("Prepare this import for the next launch?"));
    // The first argument is true here and was false for the shared file, so the confirmation has
    // its own wording for Rectangle even though the question above it is the same.
    EXPECT_EQ(confirmation()->informativeText(), ConfigurationTransferView::prepareMessage(true, false));
    confirmationButton(QStringLiteral("Prepare Import"))->click();
    settle();
    ASSERT_TRUE(view->controller().pending().has_value()) << messageLine().toStdString();
    // The pending record remembers where it came from, and it touches the windows section alone,
    // whatever else the settings hold.
    EXPECT_EQ(view->controller().pending()->source, PendingConfiguration::Source::rectangle);
    EXPECT_EQ(view->controller().pending()->sections, QList<Section>{Section::windows});
}

} // namespace
} // namespace talvorn
