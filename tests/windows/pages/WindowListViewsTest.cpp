/*
 * Tests the pages and sheets that list windows and explain the window modules, over the shared
 * page fixture with its three windows. A test builds a model, lays a view over it, then changes
 * the model or presses a button and reads the view's texts, rows and buttons again. The starting
 * state, such as the enabled modules and the permission, has to be set before build(), and
 * settle() follows the clicks that change the access state. The filter test needs no model, since
 * searching and counting are static functions of a list.
 */
#include "TALVORN/shell/tools/ToolDependencies.h"
#include "TALVORN/kit/KitSearchField.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3SheetFrame.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/kit/TalvornSurface.h"
#include "TALVORN/shortcuts/KeyboardShortcut.h"
#include "TALVORN/windows/inventory/ManagedWindowRow.h"
#include "TALVORN/windows/modelviews/WindowBatchControls.h"
#include "TALVORN/windows/modelviews/WindowBatchEditor.h"
#include "TALVORN/windows/pages/WindowAccessView.h"
#include "TALVORN/windows/pages/WindowInventoryView.h"
#include "TALVORN/windows/pages/WindowListSheet.h"
#include "TALVORN/windows/pages/WindowModuleView.h"
#include "TALVORN/windows/pages/WindowWorkflowView.h"
#include "TALVORN/windows/pages/WindowWorkspacesView.h"
#include "TALVORN/windows/pages/WindowsPageV2.h"
#include "TALVORN/windows/switcher/SwitcherPreferences.h"
#include "TALVORN/windows/switcher/WindowSwitcherController.h"
#include "TALVORN/windows/switcher/SwitcherSheetView.h"
#include "tests/windows/pages/WindowPagesTestSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QToolButton>
#include <algorithm>

namespace talvorn::testing {
namespace {

// Keeps the order of the list, so a comparison with expected ids also proves that filtering does
// not reorder windows.
QList<quint32> ids(const QList<WindowSnapshot>& windows) {
    QList<quint32> result;
    for (const WindowSnapshot& window : windows)
        result.append(window.windowID);
    return result;
}

// Fills in what the filter test needs and leaves the other fields at their defaults. The process
// id follows from the window id, so every snapshot belongs to a different process.
WindowSnapshot snapshot(quint32 id, const QString& owner, const QString& title) {
    WindowSnapshot window;
    window.windowID = id;
    window.ownerName = owner;
    window.title = title;
    window.processID = qint32(id) + 100;
    return window;
}

using WindowListViewsTest = WindowPagesTest;

TEST(WindowInventoryFilterTest, EveryWordMatchesOwnerOrTitleInAnyOrderAndCase) {
    const QList<WindowSnapshot> windows{snapshot(1, QStringLiteral("Éditeur"), QStringLiteral("Notes du jour")),
                                        snapshot(2, QStringLiteral("Editor"), QStringLiteral("Plans")),
                                        snapshot(3, QStringLiteral("Terminal"), QStringLiteral("editor plans"))};
    struct Case {
        QString search;
        QList<quint32> matching;
    };
    // A window matches when each word is found in its owner or its title, not necessarily both in
    // the same one. "PLANS editor" finds window 2 through title and owner, and window 3 through
    // its title alone. Accents are ignored, so "editeur" finds "Éditeur", and a tab separates
    // words as a space does. "notes plans" finds none, because no window has both words.
    const QList<Case> cases{
        {QStringLiteral("   "), {1, 2, 3}},
        {QStringLiteral("PLANS editor"), {2, 3}},
        {QStringLiteral("jour editeur"), {1}},
        {QStringLiteral("term\tPlans"), {3}},
        {QStringLiteral("notes plans"), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(WindowInventoryView::filteredWindows(windows, c.search)), c.matching) << c.search.toStdString();
    // The last argument says whether a search is active. It alone decides on the "of" form, even
    // when the search leaves out no window.
    EXPECT_EQ(WindowInventoryView::countText(3, 3, true), QStringLiteral("3 of 3 windows"));
    EXPECT_EQ(WindowInventoryView::countText(1, 3, false), QStringLiteral("3 windows"));
}

// Leads one view through a blank search, a match, no match and a disabled module. The counts are
// read straight after each change, so the view has to follow at once.
TEST_F(WindowListViewsTest, TheInventoryListsSearchesAndFollowsTheModule) {
    const auto model = build();
    WindowInventoryView view(*model, TalvornModule::windows);
    view.resize(640, 600);
    view.show();
    EXPECT_EQ(view.count()->text(), QStringLiteral("3 windows"));
    EXPECT_EQ(view.rows().size(), 3);
    EXPECT_TRUE(view.refreshButton()->isEnabled());
    EXPECT_TRUE(view.updated()->isVisibleTo(&view));
    writeShot(view, QStringLiteral("windows-inventory"));

    // Blanks filter nothing out, yet they are text in the field. The count switches to the search
    // form and the clear button appears, so the user can get back to an empty field.
    view.setSearch(QStringLiteral("  "));
    EXPECT_EQ(view.count()->text(), QStringLiteral("3 of 3 windows"));
    EXPECT_TRUE(view.searchField()->clearButton()->isVisibleTo(&view)) << "any text shows Clear Search";
    view.setSearch(QStringLiteral("shell TERM"));
    ASSERT_EQ(view.rows().size(), 1);
    EXPECT_EQ(view.count()->text(), QStringLiteral("1 of 3 windows"));
    // The placeholder repeats the search text, so an empty list is explained by what was typed.
    view.setSearch(QStringLiteral("nothing"));
    EXPECT_TRUE(view.rows().isEmpty());
    EXPECT_TRUE(view.placeholder().contains(QStringLiteral("nothing")));

    // The search is emptied first, so the placeholder that follows can only come from the module
    // being off.
    view.setSearch(QString());
    model->setModuleEnabled(TalvornModule::windows, false);
    EXPECT_EQ(view.count()->text(), QStringLiteral("3 windows")) << "the last known windows are still counted";
    EXPECT_FALSE(view.refreshButton()->isEnabled());
    EXPECT_EQ(view.placeholder(),
              QStringLiteral("Window actions are off. Enable the module to refresh and use this list."));
}

// Walks the three states in the order a user meets them: module off, no access, ready. Each state
// offers exactly one button, and pressing it leads on to the next.
TEST_F(WindowListViewsTest, TheAccessViewOffersWhatFixesEachState) {
    // Overrides the fixture's saved modules, and must come before build() so that the model starts
    // with the module off.
    saveEnabled({});
    trust->setTrusted(false);
    const auto model = build();
    WindowAccessView view(*model, TalvornModule::windows);
    ASSERT_EQ(view.shownState(), WindowAccessView::State::off);
    ASSERT_NE(view.surface(), nullptr);
    EXPECT_EQ(view.surface()->title()->text(), moduleTitle(TalvornModule::windows) + QStringLiteral(" Is Off"));
    ASSERT_EQ(view.buttons().size(), 1);
    EXPECT_EQ(view.buttons()[0]->text(), QStringLiteral("Enable ") + moduleTitle(TalvornModule::windows));

    // Enabling the module is not enough, because the permission is still missing; the view goes to
    // needsAccess and not straight to ready.
    view.buttons()[0]->click();
    settle();
    ASSERT_EQ(view.shownState(), WindowAccessView::State::needsAccess);
    EXPECT_EQ(view.surface()->title()->text(), QStringLiteral("Window Manager Required"));
    ASSERT_EQ(view.buttons().size(), 1);
    writeShot(view, QStringLiteral("windows-access-required"));

    // Granted meanwhile: checking again turns the surface into the ready row.
    trust->setTrusted(true);
    // The buttons are fetched anew after every change of state, since the first button now has
    // another purpose than the one pressed before. A pointer kept from the earlier state must not
    // be relied on.
    view.buttons()[0]->click();
    settle();
    EXPECT_EQ(view.shownState(), WindowAccessView::State::ready);
    EXPECT_EQ(view.surface(), nullptr);
    ASSERT_EQ(view.buttons().size(), 1);
    EXPECT_EQ(view.buttons()[0]->text(), QStringLiteral("Check Access"));
}

// Opens the sheets one after another on the same page without closing any, so each openSheet()
// must also replace the sheet before it. The last call uses an id that has no sheet.
TEST_F(WindowListViewsTest, TheMenuOpensEachSheetWithItsContent) {
    const auto model = build();
    NavigationRouter router;
    WindowsPageV2 page(windowPageDependencies(*model, router));
    page.resize(1000, 1200);
    page.show();
    struct Case {
        const char* entry;
        const char* title;
    };
    // The menu's entry and the sheet's title differ on purpose in the comparison: "Title bar"
    // opens "Title Bar & Tucking Away".
    const Case cases[] = {{"All open windows", "All Open Windows"},
                          {"Title bar", "Title Bar & Tucking Away"},
                          {"Several at once", "Several at Once"},
                          {"Snapping & regions", "Snapping & Regions"}};
    for (const Case& c : cases) {
        // Looked up by the visible title, so a renamed entry fails here with its name instead of
        // opening the wrong sheet.
        const auto item = std::find_if(WindowsPageV2::sections().cbegin(), WindowsPageV2::sections().cend(),
                                       [&c](const V3SectionItem& i) { return i.title == QLatin1String(c.entry); });
        ASSERT_NE(item, WindowsPageV2::sections().cend()) << c.entry;
        EXPECT_FALSE(item->isInline);
        page.openSheet(*item);
        ASSERT_TRUE(page.page()->sheet()) << c.entry;
        EXPECT_EQ(page.page()->sheet()->title, QLatin1String(c.title));
        ASSERT_NE(page.page()->sheetFrame(), nullptr);
    }
    // Found by id this time, and dereferenced without a check, so an entry with the id "shortcuts"
    // must exist. Its sheet holds the list of windows.
    page.openSheet(*std::find_if(WindowsPageV2::sections().cbegin(), WindowsPageV2::sections().cend(),
                                 [](const V3SectionItem& i) { return i.id == QStringLiteral("shortcuts"); }));
    auto* list = page.page()->sheetFrame()->findChild<WindowListSheet*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->inventory()->rows().size(), 3);
    writeShot(*page.page()->sheetFrame(), QStringLiteral("windows-sheet-all-windows"));

    // From here on the items are made by hand with empty titles, which shows that openSheet() goes
    // by the id.
    page.openSheet(V3SectionItem{QStringLiteral("extras"), QString(), QString(), false});
    ASSERT_NE(page.extrasSection(), nullptr);
    writeShot(*page.page()->sheetFrame(), QStringLiteral("windows-sheet-green-button"));
    page.openSheet(V3SectionItem{QStringLiteral("several"), QString(), QString(), false});
    ASSERT_NE(page.page()->sheetFrame()->findChild<WindowBatchControls*>(), nullptr);
    writeShot(*page.page()->sheetFrame(), QStringLiteral("windows-sheet-several"));

    // The switcher's sheet: its settings once the switcher runs, a sentence before that.
    page.openSheet(V3SectionItem{QStringLiteral("switcherOptions"), QString(), QString(), false});
    ASSERT_TRUE(page.page()->sheet());
    EXPECT_EQ(page.page()->sheet()->title, QStringLiteral("Window Switcher"));
    // Compares two conditions instead of expecting one: the settings view must be there exactly
    // when the model has a switcher, whichever of the two holds in this test.
    EXPECT_EQ(page.page()->sheetFrame()->findChild<SwitcherSheetView*>() != nullptr, model->switcher() != nullptr);

    page.openSheet(V3SectionItem{QStringLiteral("none"), QString(), QString(), false});
    EXPECT_FALSE(page.page()->sheet()) << "an entry without a sheet closes the sheet";
}

// Builds the same page class for both modules and checks what each one has and the other lacks.
// The windows page has the batch controls and workspaces but no shortcut value; the switcher's
// page shows the shortcut and an extra sentence about its list.
TEST_F(WindowListViewsTest, EachWindowModulePageExplainsItsOwnModule) {
    const auto model = build();
    QList<SettingsTab> opened;
    // Both pages report to this one list, so the final comparison proves that each settings button
    // opened its own module's tab, in the order of the clicks.
    const auto open = [&opened](SettingsTab tab) { opened.append(tab); };

    WindowModuleView windows(windowPageDependencies(*model, model->router()), TalvornModule::windows, open);
    windows.resize(900, 1400);
    windows.show();
    EXPECT_EQ(windows.workflowView()->surface()->title()->text(), QStringLiteral("Arrange Your Workspace"));
    EXPECT_NE(windows.workflowView()->batchControls(), nullptr);
    EXPECT_NE(windows.workflowView()->workspacesView(), nullptr);
    EXPECT_EQ(windows.workflowView()->shortcutValue(), nullptr);
    EXPECT_EQ(windows.inventory()->rows().size(), 3);
    windows.workflowView()->settingsButton()->click();
    writeShot(windows, QStringLiteral("windows-module-page"));

    WindowModuleView switcher(windowPageDependencies(*model, model->router()), TalvornModule::switcher, open);
    switcher.resize(900, 1000);
    switcher.show();
    EXPECT_EQ(switcher.workflowView()->surface()->title()->text(), QStringLiteral("Switch Between Windows"));
    EXPECT_EQ(switcher.workflowView()->shortcutValue()->text(), QStringLiteral("No shortcut assigned"));
    // The sentence has no accessor of its own, so it is searched for among all the labels inside
    // the inventory.
    const QList<QLabel*> labels = switcher.inventory()->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.cbegin(), labels.cend(), [](const QLabel* label) {
        return label->text().startsWith(QStringLiteral("This list shows windows currently on screen."));
    })) << "the switcher's page only";
    switcher.workflowView()->settingsButton()->click();
    writeShot(switcher, QStringLiteral("windows-switcher-module-page"));
    EXPECT_EQ(opened, (QList<SettingsTab>{SettingsTab::windowOptions, SettingsTab::switcherOptions}));

    // This test never calls startSwitcher(), so there is nothing the button could show.
    EXPECT_FALSE(switcher.workflowView()->showButton()->isEnabled()) << "no switcher runs";
}

// Changes the running switcher through its controller, not through the view. The panel has to
// follow each change at once, as no settle() stands between a change and its check.
TEST_F(WindowListViewsTest, TheSwitcherPanelFollowsTheSwitchersKeyAndConfirmation) {
    const auto model = build();
    // Must come first: the next line dereferences the model's switcher, which does not exist until
    // it is started. The model keeps it, so the model has to outlive the reference.
    model->startSwitcher();
    WindowSwitcherController& controller = *model->switcher();
    WindowWorkflowView view(windowPageDependencies(*model, model->router()), TalvornModule::switcher, {});
    KeyboardShortcut key;
    key.keyCode = 48;
    key.keyLabel = QStringLiteral("Tab");
    key.modifiers = ShortcutModifiers(ShortcutModifiers::option);
    controller.setShortcut(key);
    EXPECT_EQ(view.shortcutValue()->text(), key.displayText());
    // Compared with the controller and not with a fixed value, so the button must agree with the
    // switcher whether or not it is enabled.
    EXPECT_EQ(view.showButton()->isEnabled(), controller.isEnabled());
    EXPECT_TRUE(view.heldModifiers()->isVisibleTo(&view)) << "released modifiers confirm by default";

    // options() is read into a local value, changed in one field and stored back in `advanced`.
    // Without that last step the change would stay in the local value, and the other options are
    // carried over as they were.
    controller.updatePreferences([](SwitcherPreferences& preferences) {
        SwitcherOptions options = preferences.options();
        options.confirmation = SwitcherConfirmation::explicit_;
        preferences.advanced = options;
    });
    // With explicit confirmation, releasing the modifiers no longer chooses a window, so the hint
    // about holding them must go.
    EXPECT_FALSE(view.heldModifiers()->isVisibleTo(&view));

    // Clearing the key while the switcher exists brings back the same text that the page shows
    // when no switcher runs.
    controller.setShortcut(std::nullopt);
    EXPECT_EQ(view.shortcutValue()->text(), QStringLiteral("No shortcut assigned"));
    EXPECT_FALSE(view.heldModifiers()->isVisibleTo(&view));
}

} // namespace
} // namespace talvorn::testing
