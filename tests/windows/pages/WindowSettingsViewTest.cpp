/*
 * Checks the window settings page, its region editor and the export and import of settings. The
 * view tests build a model, put a view over it, drive a control and then compare the model, the
 * stored defaults and the text shown. The tests of the region editor and the region list need no
 * model and work on plain values. The file tests swap the file panels for lambdas that answer from
 * fixture fields, so a test sets the path and the answer before it starts an import.
 */
#include "TALVORN/shell/tools/ToolDependencies.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/windows/inventory/ApplicationExclusionsView.h"
#include "TALVORN/windows/pages/WindowBehaviorChange.h"
#include "TALVORN/windows/pages/WindowBehaviorSettingsView.h"
#include "TALVORN/windows/pages/WindowConfigurationControls.h"
#include "TALVORN/windows/pages/WindowRegionEditor.h"
#include "TALVORN/windows/pages/WindowRegionList.h"
#include "TALVORN/windows/pages/WindowRegionsPage.h"
#include "TALVORN/windows/pages/WindowSettingsFile.h"
#include "tests/windows/pages/WindowPagesTestSupport.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace talvorn::testing {
namespace {

// The sentence expected for each refused file, whatever is wrong with it.
const QString unsupported =
    QStringLiteral("This is not a supported TALVORN window configuration. Nothing was changed.");

class WindowSettingsViewTest : public WindowPagesTest {};

// With nothing stored the layout page opens. The stored name must match exactly: "applications" in
// lower case falls back to layout, while "Applications", the form the view writes, is found again.
TEST_F(WindowSettingsViewTest, OpensOnTheStoredPageAndRemembersTheChoice) {
    EXPECT_EQ(WindowBehaviorSettingsView::pageFromRaw(std::nullopt), WindowBehaviorSettingsView::Page::layout);
    EXPECT_EQ(WindowBehaviorSettingsView::pageFromRaw(QStringLiteral("applications")),
              WindowBehaviorSettingsView::Page::layout);
    const auto model = build();
    {
        // This view is gone at the end of the block, so the second view can learn the page only
        // from what was stored.
        WindowBehaviorSettingsView view(windowPageDependencies(*model, model->router()));
        EXPECT_EQ(view.page(), WindowBehaviorSettingsView::Page::layout);
        // Counted from zero: 2 is the Applications page, as the stored name below shows.
        view.pagePicker()->setCurrentIndex(2);
    }
    EXPECT_EQ(defaults->string(WindowBehaviorSettingsView::pageKey), QStringLiteral("Applications"));
    WindowBehaviorSettingsView again(windowPageDependencies(*model, model->router()));
    EXPECT_EQ(again.page(), WindowBehaviorSettingsView::Page::applications);
}

TEST_F(WindowSettingsViewTest, ShowsTheDefaultsAndAppliesEachControlAtOnce) {
    // No window behaviour has been changed yet, so the controls show what the view makes of absent
    // and default values.
    const auto model = build();
    WindowBehaviorSettingsView view(windowPageDependencies(*model, model->router()));
    view.resize(720, 900);
    view.show();
    EXPECT_TRUE(view.hintsRow()->isChecked()) << "absent hints show on";
    EXPECT_FALSE(view.regionSnapRow()->isChecked()) << "absent region snapping shows off";
    EXPECT_EQ(view.gapSlider()->value(), 0);
    EXPECT_EQ(view.thresholdSlider()->value(), 20);
    EXPECT_EQ(view.modifierPicker()->currentText(), QStringLiteral("Just drag"));
    EXPECT_EQ(view.gapRow()->hintText()->text(), QStringLiteral("0 px"));
    writeShot(view, QStringLiteral("windows-settings-snapping"));

    // Calls `toggled` directly instead of clicking, so this tests the step from the row to the
    // model.
    view.hintsRow()->toggled(false);
    // Compared with false rather than negated: the setting can be absent, which the page shows as
    // on, and an absent value must not pass for a stored "off".
    EXPECT_EQ(model->windowBehavior().showsShortcutHints, false);
    // A slider reports a change only when its value differs from the current one; it stood at 0,
    // so 12 reaches the model and the hint text.
    view.gapSlider()->setValue(12);
    EXPECT_EQ(model->windowBehavior().gap, 12);
    EXPECT_EQ(view.gapRow()->hintText()->text(), QStringLiteral("12 px"));
    // Sends the signal by hand with the entry's index, counted from zero, so 3 is the fourth
    // choice.
    emit view.modifierPicker()->activated(3);
    EXPECT_EQ(model->windowBehavior().snapModifier, SnapModifier::command);
    // Reads the behaviour back through another store over the same defaults; a change kept only in
    // the model would fail here.
    EXPECT_EQ(LocalSettingsStore::standard(defaults).windowBehavior(), model->windowBehavior());
    // The fraction is cut off, not rounded: 12.7 gives 12, where rounding would give 13.
    EXPECT_EQ(WindowBehaviorSettingsView::pointsHint(12.7), QStringLiteral("12 px"));

    EXPECT_EQ(WindowBehaviorSettingsView::snappingStatus(*model), QStringLiteral("Snapping is off."));
    model->setEdgeSnappingEnabled(true);
    EXPECT_EQ(WindowBehaviorSettingsView::snappingStatus(*model), QStringLiteral("Ready: drag a window to an edge."));
    // Snapping was switched on just before, yet the sentence now names the module: the snapping
    // switch alone does not make the page say "Ready".
    model->setModuleEnabled(TalvornModule::windows, false);
    EXPECT_EQ(WindowBehaviorSettingsView::snappingStatus(*model), QStringLiteral("Turn on Windows to snap by dragging."));
}

TEST_F(WindowSettingsViewTest, ARefusedChangeSnapsBackAndSaysWhy) {
    const auto model = build();
    WindowBehaviorSettingsView view(windowPageDependencies(*model, model->router()));
    // Long identifiers: a set that the store still keeps, and one more that it would not.
    auto longID = [](int i) { return QStringLiteral("%1.").arg(i) + QString(240, QChar(0x4E00)); };
    // Each identifier holds 240 characters that take three bytes apiece in UTF-8, about 720 bytes
    // in all. So the sets grow quickly, and their size in bytes is far above their number of
    // characters.
    WindowManagementPreferences large = model->windowBehavior();
    WindowManagementPreferences larger = large;
    // `larger` runs one identifier ahead. Each round first copies it to `large`, which the loop
    // condition has just shown to fit, and then adds the next one. When the loop ends, `large` is
    // the last set within the limit and `larger` is the first one over it.
    for (int i = 0; larger.toJsonData().size() <= LocalSettingsStore::windowRecordByteLimit; ++i) {
        large = larger;
        larger.excludedBundleIDs.insert(longID(i));
    }
    // The larger set breaks no rule about values, so the refusal below can come only from its
    // size.
    ASSERT_TRUE(larger.isValid());
    ASSERT_TRUE(model->updateWindowBehavior(large));
    EXPECT_TRUE(view.exclusions()->excluded() == large.excludedBundleIDs);

    SwitcherApplication another;
    another.name = QStringLiteral("Another");
    // The two sets differ by the loop's last insertion, so the difference has one element to take.
    // `subtract` changes the set it is called on, hence the copy.
    another.bundleID = *QSet<QString>(larger.excludedBundleIDs).subtract(large.excludedBundleIDs).cbegin();
    view.exclusions()->exclude(another);
    EXPECT_EQ(view.refusal(), QStringLiteral("The window settings would be too large to save (over 128 KB), so this "
                                             "change was not applied."));
    // The view is never shown in this test, so `isVisible()` would be false; `isVisibleTo` asks
    // whether the label would appear if the view did.
    EXPECT_TRUE(view.refusalLabel()->isVisibleTo(&view));
    EXPECT_TRUE(model->windowBehavior() == large) << "not shown as applied";
    EXPECT_TRUE(view.exclusions()->excluded() == large.excludedBundleIDs)
        << "the list snaps back: " << view.exclusions()->excluded().size() << " of " << large.excludedBundleIDs.size();
    // The store must still hold the earlier set too, or the refused change would come back when
    // the settings are next loaded.
    EXPECT_TRUE(LocalSettingsStore::standard(defaults).windowBehavior() == large)
        << LocalSettingsStore::standard(defaults).windowBehavior().excludedBundleIDs.size() << " "
        << large.toJsonData().size();

    view.hintsRow()->toggled(false);
    EXPECT_FALSE(view.refusal()) << "an applied change clears the sentence";
    WindowManagementPreferences invalid = model->windowBehavior();
    // A value out of range gets a sentence of its own, not the one about size.
    invalid.gap = 65;
    EXPECT_EQ(WindowBehaviorChange::apply(*model, invalid),
              QStringLiteral("This change is outside the limits of the window settings, so it was not applied."));
}

TEST_F(WindowSettingsViewTest, RegionsAreAddedSelectedEditedAndRemoved) {
    const auto model = build();
    WindowBehaviorSettingsView view(windowPageDependencies(*model, model->router()));
    WindowRegionsPage* page = view.regionsPage();
    // Without regions there is nothing to select, so the page shows the empty text in place of the
    // selection row.
    EXPECT_TRUE(page->emptyText()->isVisibleTo(page));
    EXPECT_FALSE(page->selectionRow()->isVisibleTo(page));

    page->addRegion();
    ASSERT_TRUE(page->editor());
    EXPECT_EQ(page->editor()->nameField()->text(), QStringLiteral("Custom Region"));
    EXPECT_EQ(page->editor()->percentField(0)->text(), QStringLiteral("15"));
    writeShot(*page->editor(), QStringLiteral("windows-region-editor"));
    page->editor()->saveButton()->click();
    ASSERT_EQ(model->windowBehavior().regions.size(), 1);
    // Regions are told apart by id, not by position or name; this one is used to check the
    // selection and later to remove the region.
    const QUuid first = model->windowBehavior().regions[0].id;
    EXPECT_EQ(model->windowBehavior().selectedRegionID, first) << "the first region saved is selected";

    // The tests run inside the application's loop, so the closed editor's deferred delete waits for
    // that loop, which a nested wait never returns to: delete it the way the loop would.
    EXPECT_TRUE(page->editor()->isHidden()) << "the editor closes once saved";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(page->editor()) << "a closed editor is deleted";
    page->addRegion();
    // Given a name of its own, or both regions would be listed as "Custom Region" and the picker
    // check could not tell their order.
    page->editor()->nameField()->setText(QStringLiteral("Right"));
    page->editor()->saveButton()->click();
    EXPECT_EQ(model->windowBehavior().regions.size(), 2);
    EXPECT_EQ(model->windowBehavior().selectedRegionID, first) << "a later save keeps the selection";
    // The picker has one entry more than there are regions: "None" comes first and the regions
    // follow in the order they were saved.
    EXPECT_EQ(page->selectionPicker()->choices(),
              (QStringList{QStringLiteral("None"), QStringLiteral("Custom Region"), QStringLiteral("Right")}));
    view.setPage(WindowBehaviorSettingsView::Page::regions);
    view.resize(720, 500);
    view.show();
    writeShot(view, QStringLiteral("windows-settings-regions"));

    // Removes the selected region while "Right" is still there: the selection is cleared and does
    // not move on to the region that is left.
    page->removeRegion(first);
    EXPECT_FALSE(model->windowBehavior().selectedRegionID);
    EXPECT_EQ(page->selectionPicker()->currentText(), QStringLiteral("None"));
}

TEST(WindowRegionEditorTest, SaveFollowsTheSaveRule) {
    struct Case {
        QString name;
        QStringList percents;
        bool enabled;
    };
    // The longest name that can be saved; the last case adds one character and is refused at 81.
    const QString n80(80, QLatin1Char('n'));
    // Percents are typed text, in the order of the fields 0 to 3. In the first case fields 0 and 2
    // add up to 30 + 70 = 100 and Save is on; 30.5 takes the sum to 100.5 and Save goes off. It is
    // also off for 4.9 in field 2, for a word in place of a number and for a name of spaces only.
    const QList<Case> cases{
        {QStringLiteral("R"), {"30", "0", "70", "100"}, true},
        {QStringLiteral("R"), {"30.5", "0", "70", "100"}, false},
        {QStringLiteral("R"), {"0", "0", "4.9", "50"}, false},
        {QStringLiteral("R"), {"0", "0", "ten", "50"}, false},
        {QStringLiteral("   "), {"0", "0", "50", "50"}, false},
        {n80, {"0", "0", "50", "50"}, true},
        {n80 + QLatin1Char('n'), {"0", "0", "50", "50"}, false},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so that a region saved by an earlier one cannot pass for this
        // one's. It stands before the editor because the callback refers to it and must not
        // outlive it.
        std::optional<SavedWindowRegion> saved;
        WindowRegionEditor editor(WindowRegionList::newRegion(), [&saved](const SavedWindowRegion& r) { saved = r; });
        editor.nameField()->setText(c.name);
        for (int i = 0; i < 4; ++i)
            editor.percentField(i)->setText(c.percents[i]);
        // Read once the name and all four fields are in, so what counts is the final state and not
        // the steps on the way.
        EXPECT_EQ(editor.saveButton()->isEnabled(), c.enabled) << c.name.size() << " " << c.percents.join(',').toStdString();
        if (c.enabled) {
            // Clicked only where Save is enabled, since a disabled button ignores `click()` and
            // `saved` would stay empty.
            editor.saveButton()->click();
            ASSERT_TRUE(saved);
            EXPECT_EQ(saved->name, c.name);
        }
    }
}

TEST(WindowRegionListTest, SavingReplacesInPlaceAndRemovingClearsTheSelection) {
    WindowManagementPreferences behavior;
    SavedWindowRegion a = WindowRegionList::newRegion();
    // The two regions need different ids: with the same one, the second save would replace the
    // first and the list would hold one region, not two.
    SavedWindowRegion b = WindowRegionList::newRegion();
    // The functions of `WindowRegionList` return the changed preferences, so each result has to be
    // assigned back or the step is lost.
    behavior = WindowRegionList::saveRegion(behavior, a);
    behavior = WindowRegionList::saveRegion(behavior, b);
    // Only the name changes. The id stays, so the save finds the region at index 0 and replaces it
    // there, with the count still 2.
    a.name = QStringLiteral("Edited");
    behavior = WindowRegionList::saveRegion(behavior, a);
    ASSERT_EQ(behavior.regions.size(), 2);
    EXPECT_EQ(behavior.regions[0].name, QStringLiteral("Edited"));
    EXPECT_EQ(behavior.selectedRegionID, a.id);
    const KeyboardShortcut keys{2, QStringLiteral("D"), ShortcutModifiers{ShortcutModifiers::option}};
    // The region is found by its id; `b` was saved second, so the shortcut shows up at index 1.
    behavior = WindowRegionList::setRegionShortcut(behavior, b.id, keys);
    EXPECT_EQ(behavior.regions[1].shortcut, keys);
    behavior = WindowRegionList::removeRegion(behavior, a.id);
    EXPECT_FALSE(behavior.selectedRegionID);
    EXPECT_EQ(behavior.regions.size(), 1);
}

// The panel lambdas hold `this`, so controls made here must be destroyed before the fixture. A
// test keeps them in a local variable, which ends first.
class WindowSettingsFileTest : public WindowPagesTest {
protected:
    // Controls whose panels answer from the test: the paths given and "Replace Settings" when `replace`.
    std::unique_ptr<WindowConfigurationControls> makeControls(AppModel& model) {
        WindowConfigurationControls::Panels panels;
        // Notes the suggested name but answers with a fixed path, so each export lands in the
        // temporary folder.
        panels.exportPath = [this](QWidget*, const QString& name) -> std::optional<QString> {
            suggested = name;
            return folder.filePath(QStringLiteral("export.json"));
        };
        // `importPath` is read when the panel is asked for, so one set of controls can import a
        // different file each time.
        panels.importPath = [this](QWidget*, const QString&) { return importPath; };
        // Counts the questions as well as answering them, so a test can tell an import that was
        // declined from one that never got as far as asking.
        panels.confirmReplace = [this](QWidget*) {
            ++confirmations;
            return replace;
        };
        return std::make_unique<WindowConfigurationControls>(model, panels);
    }

    void importNow(WindowConfigurationControls& controls) {
        // The spy has to exist before the import starts, or a signal sent during
        // `importSettings()` would be missed.
        QSignalSpy finished(&controls, &WindowConfigurationControls::importFinished);
        controls.importSettings();
        // `wait()` sees only signals that arrive after it is called, so the count is looked at
        // first. A failure here leaves this helper, not the test that called it.
        ASSERT_TRUE(finished.count() > 0 || finished.wait(5000));
    }

    QTemporaryDir folder;
    QString suggested;
    std::optional<QString> importPath;
    bool replace = true;
    int confirmations = 0;
};

TEST_F(WindowSettingsFileTest, ExportThenImportRoundTripsEveryField) {
    const auto model = build();
    WindowManagementPreferences behavior = model->windowBehavior();
    // These values differ from what the page shows by default, such as a gap of 8 against 0 and a
    // threshold of 30 against 20. A field lost on the way through the file would come back with
    // another value and fail the comparison.
    behavior.gap = 8;
    behavior.cyclesRepeatedHalves = true;
    behavior.snapModifier = SnapModifier::control;
    behavior.snapThreshold = 30;
    behavior.bottomEdgeThirds = true;
    behavior.snapToCustomRegions = true;
    behavior.restoresSizeOnDrag = false;
    behavior.showsShortcutHints = false;
    behavior.excludedBundleIDs = {QStringLiteral("org.example.Term")};
    SavedWindowRegion region = WindowRegionList::newRegion();
    region.shortcut = KeyboardShortcut{2, QStringLiteral("D"), ShortcutModifiers{ShortcutModifiers::control}};
    behavior = WindowRegionList::saveRegion(behavior, region);
    ASSERT_TRUE(model->updateWindowBehavior(behavior));
    // Taken before the shortcuts are reset below, as the state the import has to bring back.
    const auto exported = model->windowShortcuts();

    const auto controls = makeControls(*model);
    // The export has to be finished when `click()` returns, because the file is opened right after
    // it.
    controls->exportButton()->click();
    EXPECT_EQ(suggested, QStringLiteral("TALVORN-window-settings"));
    QFile file(folder.filePath(QStringLiteral("export.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    // Expects the indented form of `QJsonDocument`: four spaces, with the keys sorted, so
    // "behavior" comes first and "version" last.
    EXPECT_TRUE(data.startsWith("{\n    \"behavior\""));
    EXPECT_LT(data.indexOf("\"shortcuts\""), data.indexOf("\"version\": 1"));

    // Change everything, then import the file back.
    ASSERT_TRUE(model->updateWindowBehavior(WindowManagementPreferences{}));
    model->resetWindowShortcuts();
    // A reset alone might give back the very shortcuts that were exported, so one is removed to
    // make the model differ from the file.
    model->setWindowShortcut(WindowArrangement::leftHalf, std::nullopt);
    importPath = file.fileName();
    importNow(*controls);
    EXPECT_EQ(confirmations, 1);
    EXPECT_EQ(model->windowBehavior(), behavior);
    EXPECT_EQ(model->windowShortcuts(), exported);
    EXPECT_EQ(controls->message(),
              QStringLiteral("Window settings imported. Previous settings were kept in a recovery backup."));
    // The message speaks of a backup, so its data must be there under the recovery key.
    EXPECT_TRUE(defaults->data(QString(AppModel::windowConfigurationRecoveryKey)));
    controls->show();
    writeShot(*controls, QStringLiteral("windows-settings-transfer"));
}

TEST_F(WindowSettingsFileTest, OversizeMalformedOrSpecialFilesChangeNothing) {
    const auto model = build();
    const auto controls = makeControls(*model);
    const WindowManagementPreferences before = model->windowBehavior();
    // The base for the cases below: most of them alter this one file, so that a refusal has a
    // single cause.
    const QByteArray valid = *WindowSettingsFile::encode(before, model->windowShortcuts());

    // The file is closed as the lambda returns, so its bytes are on disk before a path is read.
    auto writeFile = [this](const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // Fills the file up to the limit with spaces, which JSON allows after its last bracket, so
    // only the size changes. A file of 1,000 bytes would get 130,072 of them to reach 131,072.
    QByteArray exactly = valid;
    exactly.append(QByteArray(WindowSettingsFile::byteLimit - valid.size(), ' '));
    EXPECT_TRUE(WindowSettingsFile::read(writeFile(QStringLiteral("exact.json"), exactly))) << "131,072 bytes are read";

    const QString fifo = folder.filePath(QStringLiteral("pipe.json"));
    // Opening a pipe for reading blocks until something opens it for writing, and nothing does
    // here. An import that simply opened the path would hang, so this kind of file has to be
    // turned away beforehand.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // "over.json" is the accepted file plus one space, 131,073 bytes. The version case needs the
    // text `"version": 1` exactly as the encoder writes it; if it were not found, the file would
    // stay valid and the test would fail. The list ends with two paths that are not regular files:
    // the pipe and the folder itself.
    const QList<QString> refused{
        writeFile(QStringLiteral("over.json"), exactly + ' '),
        writeFile(QStringLiteral("version2.json"), QByteArray(valid).replace("\"version\": 1", "\"version\": 2")),
        writeFile(QStringLiteral("noshortcuts.json"), "{\"version\": 1, \"behavior\": {}}"),
        writeFile(QStringLiteral("garbage.json"), "not json"),
        writeFile(QStringLiteral("empty.json"), QByteArray()),
        fifo,
        folder.path(),
    };
    for (const QString& path : refused) {
        importPath = path;
        importNow(*controls);
        EXPECT_EQ(controls->message(), unsupported) << path.toStdString();
    }
    // The file is judged before the question is put, so nobody is asked to confirm an import that
    // cannot happen.
    EXPECT_EQ(confirmations, 0);
    EXPECT_EQ(model->windowBehavior(), before);
    EXPECT_FALSE(defaults->data(QString(AppModel::windowConfigurationRecoveryKey)));

    // Cancelling the confirmation changes nothing either.
    replace = false;
    // This file is valid, so the import gets as far as the question and stops only because of the
    // answer. No recovery backup may be written before that answer is yes.
    importPath = writeFile(QStringLiteral("valid.json"), valid);
    importNow(*controls);
    EXPECT_EQ(confirmations, 1);
    EXPECT_FALSE(defaults->data(QString(AppModel::windowConfigurationRecoveryKey)));
}

} // namespace
} // namespace talvorn::testing
