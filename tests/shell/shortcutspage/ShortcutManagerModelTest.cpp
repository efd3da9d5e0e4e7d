/*
 * Drives the shortcuts page model against an application model whose hot keys, running
 * applications, permission and stored settings are controlled by the fixture. A test first
 * prepares the stored state, then builds the application model and the page on top of it, since
 * both start from what they find. Changes go in through the page, settle() lets them take effect,
 * and the results are read from the catalogue entries, the rows, the summary or the application
 * model. Entries carry the raw state, while rows add what the list shows: messages, notes,
 * dividers and visibility.
 */
#include "TALVORN/shell/shortcutspage/ShortcutManagerModel.h"

#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/vocabulary/DefaultWindowShortcuts.h"
#include "tests/shell/shortcutspage/ShortcutPageTestSupport.h"

#include <QSignalSpy>

namespace talvorn::testing {
namespace {

using A = ShortcutActionID;
using State = GlobalHotKeyRegistrationState;

// Follows "N of M" in the summary, where N counts the actions with keys and M the whole catalogue.
const QString summaryTail =
    QStringLiteral(" actions have a shortcut. Click one to record new keys; Esc cancels, Delete clears.");

class ShortcutManagerModelTest : public ShortcutPageTest {
protected:
    // Finds the entry by its action, not by position. The result refers into the page's own list,
    // so the tests look an entry up again after a change instead of holding on to it.
    static const ShortcutCatalogEntry& entryOf(const ShortcutManagerModel& page,
                                               const ShortcutActionID& action) {
        const auto& entries = page.catalogEntries();
        const auto found =
            std::find_if(entries.cbegin(), entries.cend(),
                         [&](const ShortcutCatalogEntry& entry) { return entry.id == action; });
        EXPECT_NE(found, entries.cend()) << action.label().toStdString();
        return *found;
    }
    // A row is found here even when a filter or search hides it; whether it is listed is told by
    // its isVisible flag.
    static const ShortcutPageRow& rowOf(const ShortcutManagerModel& page, const ShortcutActionID& action) {
        const int position = page.rows()->position(action);
        EXPECT_GE(position, 0) << action.label().toStdString();
        return page.rows()->row(position);
    }
    // Titles come in list order, so comparing them checks the order as well as the choice of
    // entries.
    static QStringList visibleTitles(const ShortcutManagerModel& page) {
        QStringList titles;
        for (const ShortcutCatalogEntry& entry : page.visibleEntries())
            titles.append(entry.title);
        return titles;
    }
};

TEST_F(ShortcutManagerModelTest, GathersTheArrangementsThenTheRegionsWithTheirOwnersState) {
    const SavedWindowRegion desk =
        region(QStringLiteral("Desk"), shortcut(18, QStringLiteral("1"), control | option));
    const SavedWindowRegion wall = region(QStringLiteral("Wall"));
    storeRegions({desk, wall});
    const auto model = makeModel();
    ShortcutManagerModel page(*model, sourcesWithRegions(*model));

    const QList<ShortcutCatalogEntry>& entries = page.catalogEntries();
    // The built-in catalogue has 95 actions and the two saved regions make 97. Positions 0 to 79
    // run from leftHalf to restore, and the regions follow at 80 and 81, before the remaining
    // actions.
    ASSERT_EQ(entries.size(), 97);
    EXPECT_EQ(entries.front().id, A::window(WindowArrangement::leftHalf));
    EXPECT_EQ(entries.at(79).id, A::window(WindowArrangement::restore));
    EXPECT_EQ(entries.at(80).id, A::region(desk.id));
    EXPECT_EQ(entries.at(80).title, "Region: Desk");
    EXPECT_EQ(entries.at(80).shortcut, desk.shortcut);
    EXPECT_EQ(entries.at(80).registration, State::active);
    EXPECT_EQ(entries.at(81).title, "Region: Wall");
    // A region saved without keys is still listed, but has nothing to register.
    EXPECT_EQ(entries.at(81).registration, State::inactive);

    const ShortcutCatalogEntry& leftHalf = entries.front();
    EXPECT_EQ(leftHalf.title, arrangementTitle(WindowArrangement::leftHalf));
    EXPECT_EQ(leftHalf.shortcut, shortcut(123, "←", chord));
    EXPECT_EQ(leftHalf.registration, State::active);
    EXPECT_TRUE(leftHalf.moduleEnabled);
    EXPECT_TRUE(leftHalf.permissionGranted);
    EXPECT_FALSE(leftHalf.recording);

    // Five actions have keys by default and Desk adds a sixth; Wall has none and does not count.
    EXPECT_EQ(page.assignedCount(), 6);
    EXPECT_EQ(page.summary(), "6 of 97" + summaryTail);
}

TEST_F(ShortcutManagerModelTest, StatusNotesFollowTheFirstRuleThatApplies) {
    {
        // With no module enabled, the note names the module that is off, where the entry's own
        // status text just says "Module is off".
        saveEnabled({});
        const auto model = makeModel();
        ShortcutManagerModel page(*model);
        const auto& leftHalf = entryOf(page, A::window(WindowArrangement::leftHalf));
        EXPECT_EQ(page.statusNote(leftHalf), "Window Management is off");
        // Recording starts on the very row under test, yet the module note stays, because that
        // rule comes before the pause.
        page.setShortcutRecording(A::window(WindowArrangement::leftHalf), true);
        settle();
        EXPECT_EQ(page.statusNote(entryOf(page, A::window(WindowArrangement::leftHalf))),
                  "Window Management is off");
        // An action without keys gets no note at all, even with its module off.
        EXPECT_EQ(page.statusNote(entryOf(page, A::window(WindowArrangement::topHalf))), std::nullopt);
    }
    // The two scopes below need the window module on again, and the setting has to be stored
    // before their models are built.
    saveEnabled({QStringLiteral("WIN"), QStringLiteral("SWITCH")});
    {
        // Permission is withdrawn before the model is built, so the page shows the missing window
        // manager from the start.
        trust->setTrusted(false);
        const auto model = makeModel();
        ShortcutManagerModel page(*model);
        EXPECT_EQ(page.statusNote(entryOf(page, A::window(WindowArrangement::leftHalf))),
                  "Needs an X11 session with a window manager");
        // Recording center also pauses leftHalf, and the pause outranks the missing permission.
        page.setShortcutRecording(A::window(WindowArrangement::center), true);
        settle();
        EXPECT_EQ(page.statusNote(entryOf(page, A::window(WindowArrangement::leftHalf))),
                  "Paused while you record keys");
        EXPECT_TRUE(entryOf(page, A::window(WindowArrangement::leftHalf)).recording);
        page.setShortcutRecording(A::window(WindowArrangement::center), false);
        settle();
        // Each start of recording has to be matched by an end; the count is back to zero here, so
        // no recorder is left holding the window keys paused.
        EXPECT_EQ(model->activeWindowShortcutRecorders(), 0);
    }
    {
        trust->setTrusted(true);
        // Window keys stand down while an excluded application is in front.
        WindowManagementPreferences preferences;
        // The excluded application must match the identifier of the one put in front below, and
        // both are set before the model is built.
        preferences.excludedBundleIDs = {QStringLiteral("org.example.game")};
        defaults->setValue(QString(LocalSettingsStore::windowBehaviorKey), preferences.toJsonData());
        applications->setFrontmost(platform::RunningApplication{
            .pid = 42, .identifier = "org.example.game", .name = "Game", .executable = {}, .launchDate = {}});
        const auto model = makeModel();
        ShortcutManagerModel page(*model);
        EXPECT_EQ(page.statusNote(entryOf(page, A::window(WindowArrangement::leftHalf))),
                  "Works when its feature is in use");
        applications->setFrontmost(std::nullopt);
        // With no application in front any more, registering again brings the keys back to active,
        // and an active shortcut needs no note.
        model->registerGlobalShortcuts();
        settle();
        EXPECT_EQ(page.statusNote(entryOf(page, A::window(WindowArrangement::leftHalf))), std::nullopt);
        EXPECT_FALSE(rowOf(page, A::window(WindowArrangement::leftHalf)).statusNote);
    }
}

TEST_F(ShortcutManagerModelTest, CollisionsAndRefusedKeysGiveTheRowsTheirMessages) {
    // These are center's built-in keys. Desk uses the same key code and modifiers with the label
    // "c", which still counts as the same combination.
    const KeyboardShortcut centerKeys = shortcut(8, "C", chord);
    const SavedWindowRegion desk = region(QStringLiteral("Desk"), shortcut(8, "c", chord));
    storeRegions({desk});
    const KeyboardShortcut taken = shortcut(7, "X", chord);
    // Marked as held by another program before the page asks for it, so the registration is
    // refused.
    hotKeys->markTaken(combination(taken));
    const auto model = makeModel();
    ShortcutManagerModel page(*model, sourcesWithRegions(*model));
    page.apply(taken, A::window(WindowArrangement::topHalf));
    settle();

    // A collision is between two actions of this catalogue, and each row names the other with its
    // module. A conflict, as on topHalf below, is a refusal from outside, so there is no action to
    // name.
    const ShortcutPageRow& center = rowOf(page, A::window(WindowArrangement::center));
    EXPECT_EQ(center.entry.shortcut, centerKeys);
    EXPECT_EQ(center.messageKind, ShortcutPageRow::MessageKind::collision);
    EXPECT_EQ(center.message, "Same keys as Region: Desk (Window Management).");
    EXPECT_EQ(rowOf(page, A::region(desk.id)).message,
              "Same keys as " + arrangementTitle(WindowArrangement::center) + " (Window Management).");

    const ShortcutPageRow& topHalf = rowOf(page, A::window(WindowArrangement::topHalf));
    EXPECT_EQ(topHalf.entry.registration, State::conflict);
    EXPECT_EQ(topHalf.messageKind, ShortcutPageRow::MessageKind::conflict);
    EXPECT_EQ(topHalf.message,
              "The desktop or another app already uses these keys. Pick others, or free them there and click "
              "Check Again.");
    EXPECT_EQ(rowOf(page, A::window(WindowArrangement::leftHalf)).messageKind,
              ShortcutPageRow::MessageKind::none);

    // The filter lists the colliding pair and the refused key, over the whole catalogue.
    page.setFilter(ShortcutFilter::conflicts);
    EXPECT_EQ(visibleTitles(page),
              (QStringList{arrangementTitle(WindowArrangement::topHalf),
                           arrangementTitle(WindowArrangement::center), "Region: Desk"}));
    // The five default shortcuts, topHalf and Desk make 7, and one region makes 96. The summary
    // ignores the filter, which lists three rows at this point.
    EXPECT_EQ(page.summary(), "7 of 96" + summaryTail);

    // Freed by the other program, the key is taken at the next check.
    hotKeys->markFree(combination(taken));
    // Checking again retries the keys already stored; the user does not have to record them a
    // second time.
    page.checkAgain();
    settle();
    EXPECT_EQ(rowOf(page, A::window(WindowArrangement::topHalf)).entry.registration, State::active);
}

TEST_F(ShortcutManagerModelTest, SearchAndFiltersChooseTheListedRows) {
    const auto model = makeModel();
    ShortcutManagerModel page(*model);
    // Counts the changes between having listed rows and having none, not every change of the list.
    QSignalSpy empty(&page, &ShortcutManagerModel::hasVisibleEntriesChanged);

    page.setFilter(ShortcutFilter::assigned);
    EXPECT_EQ(page.visibleEntries().size(), 5);
    // The query narrows the filter instead of replacing it: among the five assigned actions, only
    // leftHalf has both terms.
    page.setQuery(QStringLiteral("cmd left"));
    EXPECT_EQ(visibleTitles(page), QStringList{arrangementTitle(WindowArrangement::leftHalf)});
    page.setQuery(QStringLiteral("no such action"));
    EXPECT_FALSE(page.hasVisibleEntries());
    // The first two choices left rows listed, so the signal comes once, when the list becomes
    // empty.
    EXPECT_EQ(empty.count(), 1);
    EXPECT_EQ(page.summary(), "5 of 95" + summaryTail);

    // Shift alone is not an accepted modifier, which raises the error banner needed for the check
    // after showAll().
    page.apply(shortcut(0, "A", shift), A::window(WindowArrangement::center));
    settle();
    ASSERT_TRUE(page.errorMessage());
    page.showAll();
    EXPECT_EQ(page.query(), QString());
    EXPECT_EQ(page.filter(), ShortcutFilter::all);
    EXPECT_EQ(page.visibleEntries().size(), 95);
    EXPECT_TRUE(page.errorMessage()) << "Show All leaves the banner as it was";

    // The first listed row of a group has no divider, every later one has.
    page.setQuery(QStringLiteral("half"));
    // The "half" results lie in one group, so n listed rows have n - 1 dividers. Hidden rows are
    // skipped because the row model keeps them, and the divider belongs to the first row that is
    // actually shown.
    int dividers = 0;
    bool first = true;
    for (const ShortcutPageRow& row : page.rows()->rows()) {
        if (!row.isVisible)
            continue;
        EXPECT_EQ(row.showsDivider, !first);
        dividers += row.showsDivider ? 1 : 0;
        first = false;
    }
    EXPECT_EQ(dividers, int(page.visibleEntries().size()) - 1);
}

TEST_F(ShortcutManagerModelTest, RefusedKeysKeepTheOldShortcutAndTheMessageUntilAChangeGoesThrough) {
    const auto model = makeModel();
    ShortcutManagerModel page(*model);
    const A center = A::window(WindowArrangement::center);

    page.apply(shortcut(0, "A", shift), center);
    settle();
    EXPECT_EQ(page.errorMessage(), "Use a key with Ctrl, Alt, or Super.");
    // Refused keys are not stored: center keeps its built-in shortcut while the banner explains
    // the refusal.
    EXPECT_EQ(model->windowShortcut(WindowArrangement::center), shortcut(8, "C", chord));

    // Shift is fine next to Super. The accepted change also takes away the earlier error.
    page.apply(shortcut(7, "X", command | shift), center);
    settle();
    EXPECT_EQ(page.errorMessage(), std::nullopt);
    EXPECT_EQ(model->windowShortcut(WindowArrangement::center), shortcut(7, "X", command | shift));
    EXPECT_EQ(entryOf(page, center).shortcut, shortcut(7, "X", command | shift));
    EXPECT_FALSE(rowOf(page, center).isAtDefault);
    // The help text names the built-in keys a reset would bring back, not the ones now in use.
    EXPECT_EQ(rowOf(page, center).resetHelp, "Back to Ctrl+Alt+Super+C");
    EXPECT_EQ(rowOf(page, center).resetAccessibleName,
              "Restore Default for " + arrangementTitle(WindowArrangement::center));

    page.apply(std::nullopt, center);
    settle();
    EXPECT_EQ(model->windowShortcut(WindowArrangement::center), std::nullopt);
    // Clearing center leaves four of the five default shortcuts.
    EXPECT_EQ(page.assignedCount(), 4);

    page.apply(shortcut(0, "A", shift), center);
    settle();
    // The banner can also be closed by hand, with no successful change needed.
    page.dismissError();
    EXPECT_EQ(page.errorMessage(), std::nullopt);
}

TEST_F(ShortcutManagerModelTest, RestoringDefaultsPutsBackTheBuiltInKeysOrClears) {
    const SavedWindowRegion desk = region(QStringLiteral("Desk"), shortcut(18, "1", control | option));
    storeRegions({desk});
    const auto model = makeModel();
    ShortcutManagerModel page(*model, sourcesWithRegions(*model));

    page.apply(shortcut(0, "A", chord), A::window(WindowArrangement::leftHalf));
    settle();
    page.apply(shortcut(1, "S", chord), A::window(WindowArrangement::topHalf));
    settle();
    // topHalf has no built-in keys, so its reset promises to clear the shortcut.
    EXPECT_EQ(rowOf(page, A::window(WindowArrangement::topHalf)).resetHelp, "Back to no shortcut");
    EXPECT_TRUE(rowOf(page, A::window(WindowArrangement::bottomHalf)).isAtDefault);

    page.restoreDefault(A::window(WindowArrangement::leftHalf));
    settle();
    EXPECT_EQ(model->windowShortcut(WindowArrangement::leftHalf), shortcut(123, "←", chord));
    page.restoreDefault(A::window(WindowArrangement::topHalf));
    settle();
    EXPECT_EQ(model->windowShortcut(WindowArrangement::topHalf), std::nullopt);
    // A region has no built-in keys either. Restoring it drops the keys it was saved with, and
    // having none then counts as its default.
    page.restoreDefault(A::region(desk.id));
    settle();
    EXPECT_EQ(model->windowBehavior().regions.front().shortcut, std::nullopt);
    EXPECT_TRUE(rowOf(page, A::region(desk.id)).isAtDefault);
}

TEST_F(ShortcutManagerModelTest, RegionChangesGoThroughTheWindowPreferences) {
    const SavedWindowRegion desk = region(QStringLiteral("Desk"));
    storeRegions({desk});
    const auto model = makeModel();
    ShortcutManagerModel page(*model, sourcesWithRegions(*model));
    QSignalSpy behaviorUpdates(model.get(), &AppModel::windowBehaviorChanged);

    const KeyboardShortcut keys = shortcut(18, "1", control | option);
    page.apply(keys, A::region(desk.id));
    settle();
    // Storing keys for a region is one change of the window behavior, so listeners hear of it
    // once.
    EXPECT_EQ(behaviorUpdates.count(), 1);
    EXPECT_EQ(model->windowBehavior().regions.front().shortcut, keys);
    EXPECT_EQ(entryOf(page, A::region(desk.id)).registration, State::active);
    EXPECT_TRUE(hotKeys->isGrabbed(combination(keys)));

    // A region deleted meanwhile: nothing stored, the page says so.
    const A gone = A::region(QUuid::createUuid());
    // A fresh identifier belongs to no saved region. Even clearing its keys is answered with an
    // error, and the update count stays at 1 since nothing was written.
    page.apply(std::nullopt, gone);
    settle();
    EXPECT_EQ(page.errorMessage(), "This custom region no longer exists. Choose another action.");
    EXPECT_EQ(behaviorUpdates.count(), 1);
    EXPECT_EQ(model->windowBehavior().regions.size(), 1);
}

TEST_F(ShortcutManagerModelTest, ThePageListsTheArrangementsAndTheSavedRegionsOfTheModel) {
    const SavedWindowRegion desk = region(QStringLiteral("Desk"), shortcut(18, "1", control | option));
    storeRegions({desk});
    const auto model = makeModel();
    // Built without explicit sources, the page still lists the model's saved regions: 95 built-in
    // actions and Desk make 96.
    ShortcutManagerModel page(*model);
    EXPECT_EQ(page.totalCount(), 96);
    EXPECT_EQ(page.catalogEntries().at(79).id, A::window(WindowArrangement::restore));
    EXPECT_EQ(page.catalogEntries().at(80).id, A::region(desk.id));
}

TEST_F(ShortcutManagerModelTest, RestoringTheWindowDefaultsNeedsAChangeAndConfirmation) {
    const SavedWindowRegion desk = region(QStringLiteral("Desk"), shortcut(18, "1", control | option));
    storeRegions({desk});
    const auto model = makeModel();
    ShortcutManagerModel page(*model, sourcesWithRegions(*model));
    // Desk has keys of its own, yet there is nothing to restore: region shortcuts do not count as
    // a change to the window defaults.
    EXPECT_FALSE(page.canRestoreWindowDefaults());

    page.apply(shortcut(0, "A", chord), A::window(WindowArrangement::topHalf));
    settle();
    EXPECT_TRUE(page.canRestoreWindowDefaults());
    page.setShortcutRecording(A::window(WindowArrangement::leftHalf), true);
    settle();
    // Restoring is held back while keys are being recorded, although topHalf still differs from
    // its default.
    EXPECT_FALSE(page.canRestoreWindowDefaults());
    EXPECT_TRUE(page.isRecording());
    page.setShortcutRecording(A::window(WindowArrangement::leftHalf), false);
    settle();

    // Asking only opens the confirmation. The answer goes to finishRestoreWindowDefaults(), and
    // false closes it with all keys kept.
    page.requestRestoreWindowDefaults();
    EXPECT_TRUE(page.confirmRestore());
    page.finishRestoreWindowDefaults(false);
    settle();
    EXPECT_FALSE(page.confirmRestore());
    EXPECT_EQ(model->windowShortcut(WindowArrangement::topHalf), shortcut(0, "A", chord));

    page.requestRestoreWindowDefaults();
    page.finishRestoreWindowDefaults(true);
    settle();
    EXPECT_EQ(model->windowShortcuts(), defaultWindowShortcuts());
    // Confirming resets the arrangements alone; the region keeps its shortcut.
    EXPECT_EQ(model->windowBehavior().regions.front().shortcut, desk.shortcut);
    EXPECT_FALSE(page.canRestoreWindowDefaults());
}

TEST_F(ShortcutManagerModelTest, TheRowBeingRecordedStaysListedWhilePausingClearsItsConflict) {
    const KeyboardShortcut taken = shortcut(7, "X", chord);
    hotKeys->markTaken(combination(taken));
    const auto model = makeModel();
    ShortcutManagerModel page(*model);
    const A topHalf = A::window(WindowArrangement::topHalf);
    page.apply(taken, topHalf);
    settle();
    // The refused key on topHalf is the only entry this filter lists, so the checks below show
    // whether the row survives the pause.
    page.setFilter(ShortcutFilter::conflicts);
    ASSERT_EQ(page.visibleEntries().size(), 1);

    // Recording pauses the window keys, so the registration turns from conflict to inactive and no
    // longer fits the filter. The row has to stay listed, or the field would vanish while the user
    // is pressing keys in it.
    page.setShortcutRecording(topHalf, true);
    settle();
    EXPECT_EQ(entryOf(page, topHalf).registration, State::inactive);
    EXPECT_TRUE(rowOf(page, topHalf).isVisible);
    EXPECT_EQ(model->activeWindowShortcutRecorders(), 1);

    page.setShortcutRecording(topHalf, false);
    settle();
    EXPECT_EQ(model->activeWindowShortcutRecorders(), 0);
    // Ending the recording registers the keys again; they are still taken, so the conflict returns
    // and the row now fits the filter by itself.
    EXPECT_EQ(entryOf(page, topHalf).registration, State::conflict);
    EXPECT_TRUE(rowOf(page, topHalf).isVisible);
}

TEST_F(ShortcutManagerModelTest, OtherWindowUtilitiesAreNamedWhenTheRunningSetIsRead) {
    // Set before the model is built, so its first reading of the running applications already
    // finds this one.
    applications->setOthers({platform::RunningApplication{.pid = 7,
                                                          .identifier = "com.knollsoft.Rectangle",
                                                          .name = "Rectangle",
                                                          .executable = {},
                                                          .launchDate = {}}});
    const auto model = makeModel();
    // The page is built before the running set was read, as at start: the note comes when it is.
    ShortcutManagerModel page(*model);
    EXPECT_EQ(page.utilitiesNote(), std::nullopt);
    // Watching starts while the note is still empty, so the count below covers its arrival and
    // nothing before.
    QSignalSpy note(&page, &ShortcutManagerModel::utilitiesNoteChanged);
    settle();
    EXPECT_EQ(page.utilitiesNote(),
              "Rectangle is also running. If a shortcut won't work, that app may be using the same keys.");
    EXPECT_EQ(note.count(), 1);

    note.clear();
    // The utility quits.
    applications->setOthers({});
    // The changed set is noticed through this notification. The spy was cleared before, so its
    // count of 1 stands for the note's removal alone.
    applications->notifyLaunchedOrQuit();
    settle();
    EXPECT_EQ(page.utilitiesNote(), std::nullopt);
    EXPECT_EQ(note.count(), 1);
}

TEST_F(ShortcutManagerModelTest, UpdatesInPlaceUnlessTheActionsChange) {
    const auto model = makeModel();
    ShortcutManagerModel page(*model, sourcesWithRegions(*model));
    // A reset makes attached views drop their selection and current row, so it is reserved for a
    // changed set of actions. New keys and a new search arrive as changed data on the existing
    // rows.
    QSignalSpy resets(page.rows(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(page.rows(), &QAbstractItemModel::dataChanged);

    page.apply(shortcut(0, "A", chord), A::window(WindowArrangement::topHalf));
    settle();
    page.setQuery(QStringLiteral("top"));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GT(changes.count(), 0);

    // A region added elsewhere brings a new row.
    WindowConfiguration configuration;
    configuration.behavior.regions.append(region(QStringLiteral("Desk")));
    // The configuration starts empty, so the current shortcuts are copied in; that leaves the new
    // region as the one intended difference.
    for (auto it = model->windowShortcuts().cbegin(); it != model->windowShortcuts().cend(); ++it)
        configuration.shortcuts.insert(rawValue(it.key()), it.value());
    ASSERT_TRUE(model->applyWindowConfiguration(configuration));
    // Checked without settle(), so the new row has to be there as soon as the configuration is
    // applied.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(page.rows()->rowCount(), 96);
}

TEST_F(ShortcutManagerModelTest, EveryCaptureActionHasItsRowWithItsDefaultAndConflicts) {
    // With no stored capture shortcuts the model starts from the first-launch keys, which the
    // checks on the bar rely on.
    defaults->remove(CaptureShortcutMap::key);
    saveEnabled({QStringLiteral("WIN"), QStringLiteral("SWITCH"), QStringLiteral("SHOTS")});
    const KeyboardShortcut taken = shortcut(0, "A", command | shift);
    hotKeys->markTaken(combination(taken));
    const auto model = makeModel();
    ASSERT_NE(model->capture(), nullptr);
    ShortcutManagerModel page(*model);

    // Found by searching, under Screenshots, the bar on the key a first launch binds.
    page.setQuery(QStringLiteral("screenshot"));
    EXPECT_EQ(visibleTitles(page), (QStringList{"Open the Capture Bar", "Screenshot of an Area", "Screenshot of a Window",
                                                "Screenshot of the Screen", "Record the Screen", "Copy Text from the Screen",
                                   "Scrolling Screenshot"}));
    page.setQuery(QStringLiteral("capture"));
    // Search works on an entry's words: "screenshot" finds all seven actions, "capture" just the
    // one with that word in its title.
    EXPECT_EQ(visibleTitles(page), QStringList{"Open the Capture Bar"});
    const ShortcutPageRow& bar = rowOf(page, A::capture(CaptureShortcutAction::bar));
    EXPECT_EQ(bar.groupTitle, "Screenshots");
    EXPECT_EQ(bar.entry.shortcut, shortcut(23, "5", command | option | shift));
    EXPECT_EQ(bar.entry.registration, State::active);
    EXPECT_TRUE(bar.isAtDefault);
    EXPECT_EQ(bar.statusNote, std::nullopt);

    // A key set on the page is the coordinator's, stored and registered; keys the desktop holds are a
    // conflict explained on the row.
    const KeyboardShortcut areaKeys = shortcut(1, "S", command | option);
    page.apply(areaKeys, A::capture(CaptureShortcutAction::area));
    page.apply(taken, A::capture(CaptureShortcutAction::screen));
    // One settle() covers both changes; the accepted key and the refused one do not disturb each
    // other.
    settle();
    EXPECT_EQ(model->capture()->shortcuts().value(CaptureShortcutAction::area), areaKeys);
    EXPECT_TRUE(defaults->value(CaptureShortcutMap::key));
    EXPECT_EQ(rowOf(page, A::capture(CaptureShortcutAction::area)).entry.registration, State::active);
    const ShortcutPageRow& screen = rowOf(page, A::capture(CaptureShortcutAction::screen));
    EXPECT_EQ(screen.entry.registration, State::conflict);
    EXPECT_EQ(screen.message, ShortcutManagerModel::conflictMessage);

    // The same keys as a window arrangement collide on both rows.
    page.apply(areaKeys, A::window(WindowArrangement::center));
    settle();
    // Collisions are found across modules, and the name in brackets tells the user where the other
    // action belongs.
    EXPECT_EQ(rowOf(page, A::capture(CaptureShortcutAction::area)).message,
              "Same keys as " + arrangementTitle(WindowArrangement::center) + " (Window Management).");
    EXPECT_EQ(rowOf(page, A::window(WindowArrangement::center)).message,
              "Same keys as Screenshot of an Area (Screenshots).");

    // Cleared and restored, the bar is back on its first-launch keys; an action without one clears.
    page.apply(std::nullopt, A::capture(CaptureShortcutAction::bar));
    settle();
    // The bar has built-in keys, so an empty shortcut is a departure from its default.
    EXPECT_FALSE(rowOf(page, A::capture(CaptureShortcutAction::bar)).isAtDefault);
    page.restoreDefault(A::capture(CaptureShortcutAction::bar));
    page.restoreDefault(A::capture(CaptureShortcutAction::area));
    settle();
    QMap<CaptureShortcutAction, KeyboardShortcut> restored = CaptureShortcutMap::defaults();
    // Starts from the defaults and adds screen, the one action not restored. The area action has
    // no default, so its restored state is no entry at all.
    restored.insert(CaptureShortcutAction::screen, taken);
    EXPECT_EQ(model->capture()->shortcuts(), restored);

    // Off with the Screenshots module, the rows say so.
    model->setModuleEnabled(TalvornModule::screenshots, false);
    settle();
    // The bar has its default keys again, yet the module rule comes first and the note names the
    // module.
    EXPECT_EQ(rowOf(page, A::capture(CaptureShortcutAction::bar)).statusNote, "Screenshots is off");
}

} // namespace
} // namespace talvorn::testing
