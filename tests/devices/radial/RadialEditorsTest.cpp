/*
 * Checks the widgets and helpers that edit radial rings: the symbol picker, the level functions of
 * RadialRings, the ring editor, the slice editor and the settings page. Most tests build a
 * controller over fakes, act through menu entries, clicks or typed keys, and then compare the
 * stored preferences with what the widgets show. Edits in the ring editor and the page travel
 * through the controller into the fake defaults, while the slice editor works on a lone item and
 * hands each new version back through its changed signal. Several tests carry state from one step
 * to the next, so their steps depend on their order.
 */
#include "TALVORN/devices/radial/RadialController.h"
#include "TALVORN/devices/radial/RadialItemEditor.h"
#include "TALVORN/devices/radial/RadialPage.h"
#include "TALVORN/devices/radial/RadialRingEditor.h"
#include "TALVORN/devices/radial/RadialRingView.h"
#include "TALVORN/devices/radial/RadialSymbolPicker.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2SwitchRow.h"
#include "TALVORN/kit/V3Idea.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeGlobalInput.h"
#include "tests/devices/radial/RadialTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace talvorn {
namespace {

using namespace Qt::StringLiterals;

// A controller over fakes whose installed applications are the two named here.
struct Radial {
    // The two fakes must stay declared above the controller: members are built in this order, and
    // the controller's initialiser already uses both. They are also destroyed after it, so it
    // never outlives them.
    platform::FakeDefaults defaults;
    platform::FakeGlobalInput input;
    RadialController controller{[this] {
        auto deps = testing::radialTestDependencies(defaults, input);
        // Matching the end of the entry lets a full path and a bare entry name give the same
        // answer. Anything else counts as not installed.
        deps.applicationName = [](const QString& entry) -> std::optional<QString> {
            if (entry.endsWith(u"org.gnome.gedit.desktop"_s))
                return u"Text Editor"_s;
            if (entry.endsWith(u"firefox.desktop"_s))
                return u"Firefox"_s;
            return std::nullopt;
        };
        return deps;
    }()};
};

// Flattens the groups into one list and keeps their order, so search results can be compared
// without regard to group titles.
QStringList symbolsOf(const QList<RadialSymbolGroup>& groups) {
    QStringList names;
    for (const RadialSymbolGroup& group : groups)
        names << group.symbols;
    return names;
}

// Searches depth first, so an entry inside a submenu is found by its text alone. The text must
// match exactly, including a trailing "…". The result is null when nothing matches, and the tests
// use it without a check, so renaming a menu entry means changing the title here as well.
QAction* actionTitled(QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions()) {
        if (action->text() == title)
            return action;
        if (action->menu())
            if (QAction* inner = actionTitled(*action->menu(), title))
                return inner;
    }
    return nullptr;
}

TEST(RadialSymbolPickerTest, NamesReadAsWordsAndTheSearchMatchesNamesAndGroupTitles) {
    const auto& groups = RadialSymbolPicker::iconGroups();
    ASSERT_EQ(groups.size(), 6);
    // The popup test below expects the same 91 cells, so adding or removing an icon changes both
    // numbers.
    EXPECT_EQ(symbolsOf(groups).size(), 91);
    // Every icon offered is drawn from the kit's table, never as the stand-in ring.
    for (const QString& symbol : symbolsOf(groups))
        EXPECT_FALSE(KitSymbols::iconName(symbol).isEmpty()) << symbol.toStdString();

    // Style words at the end are dropped and dots become spaces: "checkmark.circle.fill" loses two
    // parts and reads "checkmark". A leading "circle" stays, as in "circle grid 2x2", because
    // there it is part of the name.
    const struct {
        const char* symbol;
        const char* readable;
    } names[] = {{"rectangle.lefthalf.filled", "rectangle lefthalf"},
                 {"checkmark.circle.fill", "checkmark"},
                 {"record.circle", "record"},
                 {"circle.grid.2x2.fill", "circle grid 2x2"},
                 {"speaker.wave.2.fill", "speaker wave 2"}};
    for (const auto& name : names)
        EXPECT_EQ(RadialSymbolPicker::readableName(QString::fromUtf8(name.symbol)), QString::fromUtf8(name.readable));

    // The search looks at the readable names. "circle" therefore finds the grid but not
    // "record.circle", whose readable name is just "record", and "fill" finds nothing although
    // many full names end in it. In "media play" the first word is in neither symbol's name, so it
    // has to match through the group title while "play" narrows the group.
    const struct {
        const char* query;
        QStringList symbols;
    } searches[] = {
        {"media play", {u"play.fill"_s, u"playpause.fill"_s}},
        {"circle", {u"circle.grid.2x2.fill"_s}},
        {"fill", {}},
        {"nothing here", {}},
    };
    for (const auto& search : searches)
        EXPECT_EQ(symbolsOf(RadialSymbolPicker::filteredGroups(QString::fromUtf8(search.query))), search.symbols)
            << search.query;
    // A query of spaces alone counts as no query and gives back the full list.
    EXPECT_EQ(RadialSymbolPicker::filteredGroups(u"   "_s), groups);
    const auto web = RadialSymbolPicker::filteredGroups(u"WEB"_s);
    ASSERT_EQ(web.size(), 1);
    EXPECT_EQ(web.front(), groups[4]) << "the whole Files & web group, through its title";
}

TEST(RadialSymbolPickerTest, PickingHandsBackTheFullNameOnceAndTheSearchStays) {
    RadialSymbolPicker picker(u"star.fill"_s);
    QSignalSpy picked(&picker, &RadialSymbolPicker::picked);
    picker.show();
    picker.openPopup();
    RadialSymbolPopup* popup = picker.popup();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->cells().size(), 91);
    // The capital F is kept in the message below, so the text quotes the query as it was typed.
    QTest::keyClicks(&popup->searchField(), u"Fill"_s);
    EXPECT_TRUE(popup->cells().isEmpty());
    EXPECT_TRUE(popup->emptyText()->isVisibleTo(popup));
    EXPECT_EQ(popup->emptyText()->text(), u"No icon matches “Fill”."_s);

    popup->searchField().clear();
    QTest::keyClicks(&popup->searchField(), u"heart"_s);
    ASSERT_EQ(popup->cells().size(), 1);
    // Cells are replaced as the query changes, and the new ones may not be visible at once. The
    // wait comes first because the picture and the click need cells that are on screen.
    ASSERT_TRUE(testing::waitUntil([&] { return popup->cells().front()->isVisible(); }, 2000)) << "the new cells showing";
    popup->searchField().clear();
    QTest::keyClicks(&popup->searchField(), u"f"_s);
    ASSERT_TRUE(testing::waitUntil([&] { return popup->cells().front()->isVisible(); }, 2000)) << "the new cells showing";
    testing::writeShot(*popup, u"radial-symbol-picker"_s);
    popup->searchField().clear();
    QTest::keyClicks(&popup->searchField(), u"heart"_s);
    ASSERT_EQ(popup->cells().size(), 1);
    QTest::mouseClick(popup->cells().front(), Qt::LeftButton);
    ASSERT_EQ(picked.size(), 1);
    // The query matched the short name, yet the signal carries the full one, which is what a slice
    // has to store.
    EXPECT_EQ(picked.front().front().toString(), u"heart.fill"_s);
    EXPECT_FALSE(popup->isVisible());
    // The popup pointer from the first opening is used again here, so the picker must keep the
    // same popup between openings rather than build a new one.
    picker.openPopup();
    EXPECT_EQ(popup->searchField().text(), u"heart"_s);
    popup->hide();
}

TEST(RadialRingEditingTest, ALevelIsEditedAlongItsPathCutToEightAndWrittenBackUp) {
    RadialPreferences preferences;
    // A reference into the preferences, so filling in the ring below changes them directly. The
    // copies taken later with currentMenu do not follow such edits.
    RadialMenu& ring = preferences.menus.front();
    RadialItem more;
    more.title = u"More"_s;
    RadialItem inner;
    inner.title = u"Inner"_s;
    // An empty list is not the same as no list: it makes Inner a smaller ring without slices,
    // which a path can lead into.
    inner.children = std::vector<RadialItem>{};
    more.children = std::vector<RadialItem>{inner};
    ring.items = {RadialItem::fromCommand(RadialCommand::leftHalf), more};
    const QUuid ringID = ring.id;

    // Nine slices into the smaller ring of "Inner": eight are kept, and the path is written back.
    EXPECT_TRUE(RadialRings::editLevel(preferences, ringID, {more.id, inner.id}, [](std::vector<RadialItem>& level) {
        for (int i = 0; i < 9; ++i)
            level.push_back(RadialItem::fromCommand(RadialCommand::playPause));
    }));
    const RadialMenu edited = RadialRings::currentMenu(preferences, ringID);
    EXPECT_EQ(RadialRings::levelItems(edited, {more.id, inner.id}).size(), 8u);
    EXPECT_EQ(RadialRings::levelTitle(edited, {more.id, inner.id}), u"Inner"_s);
    EXPECT_EQ(edited.items.size(), 2u);

    // A missing ring or a broken path changes nothing and shows an empty level.
    const RadialPreferences before = preferences;
    // This edit would be visible wherever it was applied, so equal preferences afterwards prove
    // that neither failed call touched a level.
    const auto add = [](std::vector<RadialItem>& level) { level.push_back(RadialItem{}); };
    EXPECT_FALSE(RadialRings::editLevel(preferences, QUuid::createUuid(), {}, add));
    EXPECT_FALSE(RadialRings::editLevel(preferences, ringID, {QUuid::createUuid()}, add));
    EXPECT_EQ(preferences, before);
    EXPECT_TRUE(RadialRings::levelItems(edited, {QUuid::createUuid()}).empty());
    EXPECT_EQ(RadialRings::currentMenu(preferences, QUuid::createUuid()).id, ringID) << "falls back to Everywhere";

    // Moving wraps around at both ends; a single slice stays where it is.
    const auto slices = RadialRings::slicesOf({RadialCommand::leftHalf, RadialCommand::rightHalf, RadialCommand::center});
    // Wrapping swaps the slice with the one at the other end instead of shifting the rest along.
    // Moving slice 0 by -1 turns 0, 1, 2 into 2, 1, 0, where a shift would give 1, 2, 0. Slice 1
    // moved by +1 simply trades places with its neighbour.
    const struct {
        int moved;
        int offset;
        QList<int> order;
    } moves[] = {{0, -1, {2, 1, 0}}, {2, +1, {2, 1, 0}}, {1, +1, {0, 2, 1}}};
    for (const auto& move : moves) {
        std::vector<RadialItem> level = slices;
        // The slice is named by its id, which survives the move. Each case starts from a fresh
        // copy, so the untouched list can translate ids back into starting positions.
        RadialRings::moveSlice(level, slices[size_t(move.moved)].id, move.offset);
        QList<int> order;
        for (const RadialItem& item : level)
            order << int(std::ranges::find(slices, item.id, &RadialItem::id) - slices.begin());
        EXPECT_EQ(order, move.order) << move.moved << " by " << move.offset;
    }
    std::vector<RadialItem> one{slices.front()};
    RadialRings::moveSlice(one, one.front().id, 1);
    EXPECT_EQ(one.front().id, slices.front().id);
}

TEST(RadialRingEditorTest, SlicesAreAddedUpToEightAndASmallerRingIsOpenedAndLeft) {
    Radial radial;
    radial.controller.update([](RadialPreferences& preferences) { preferences.menus.front().items.clear(); });
    RadialRingEditor editor(radial.controller);
    editor.resize(700, 420);
    EXPECT_EQ(editor.paneTexts().value(0), u"This ring is empty"_s);
    EXPECT_FALSE(actionTitled(editor.ringMenu(), u"Clear All Slices…"_s)->isEnabled());

    actionTitled(editor.addSliceMenu(), u"Submenu"_s)->trigger();
    ASSERT_EQ(editor.currentItems().size(), 1u);
    const RadialItem more = editor.currentItems().front();
    EXPECT_EQ(more.title, u"More"_s);
    // Comparing with an empty list also fails when there is no list at all, so this proves that
    // the new slice is a smaller ring and not a plain one.
    EXPECT_EQ(more.children, std::vector<RadialItem>{});
    EXPECT_EQ(editor.selected(), more.id) << "a new slice is selected";
    ASSERT_TRUE(editor.itemEditor());
    EXPECT_EQ(editor.itemEditor()->note()->text(), u"Opens a smaller ring with 0 slices."_s);

    QTest::mouseClick(editor.itemEditor()->editSlicesButton(), Qt::LeftButton);
    EXPECT_EQ(editor.path(), QList<QUuid>{more.id});
    EXPECT_EQ(editor.paneTexts().value(0), u"This smaller ring is empty"_s);
    EXPECT_EQ(editor.caption().text(), u"Inside “More”. The middle goes back."_s);
    EXPECT_EQ(editor.ring().values().depth, 1);
    EXPECT_TRUE(actionTitled(editor.ringMenu(), u"Clear All Slices…"_s)->isEnabled()) << "its top level holds More";

    // The path still points inside "More", so these eight go into the smaller ring and the top
    // level keeps its single slice.
    for (int i = 0; i < 8; ++i)
        actionTitled(editor.addSliceMenu(), u"Website"_s)->trigger();
    EXPECT_EQ(editor.currentItems().size(), 8u);
    EXPECT_FALSE(editor.addSliceButton().isEnabled());
    // Calling addSlice directly goes past the disabled button, so the limit of eight has to be
    // held by the method itself.
    editor.addSlice(RadialItem::fromCommand(RadialCommand::emoji));
    EXPECT_EQ(editor.currentItems().size(), 8u) << "a ninth slice is refused whatever its source";
    // Reads the saved JSON back instead of asking the controller, which shows that edits in a
    // smaller ring reach the store without a separate save.
    const auto stored = RadialPreferences::fromJson(*radial.defaults.data(RadialPreferences::defaultsKey));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->everywhereMenu().items.front().children->size(), 8u) << "stored below its slice";

    // The middle leads one level up. The selection does not come along, so the slice editor is
    // gone until a slice is selected again.
    editor.ring().middle();
    EXPECT_TRUE(editor.path().isEmpty());
    EXPECT_EQ(editor.itemEditor(), nullptr);
    editor.selectSlice(0);
    ASSERT_TRUE(editor.itemEditor());
    EXPECT_EQ(editor.itemEditor()->note()->text(), u"Opens a smaller ring with 8 slices."_s);
    editor.show();
    testing::writeShot(editor, u"radial-ring-editor"_s);
}

TEST(RadialRingEditorTest, AnApplicationGetsOneRingOfItsOwnThatReadyMadeSetsAndRemovalTouchAlone) {
    Radial radial;
    RadialPage page(radial.controller, radial.defaults);
    page.resize(900, 1600);
    RadialRingEditor& editor = page.ringEditor();
    // A copy taken before any edit; comparing with it later shows that filling the application's
    // ring left Everywhere alone.
    const std::vector<RadialItem> everywhere = radial.controller.preferences().everywhereMenu().items;
    // One answer for each click on the button, in this order: a new application, the same one
    // again, an entry with no installed application, and a cancelled pick. A fifth question would
    // find the list empty.
    QList<std::optional<QString>> answers{u"/usr/share/applications/org.gnome.gedit.desktop"_s,
                                          u"/usr/share/applications/org.gnome.gedit.desktop"_s,
                                          u"/tmp/not-installed.desktop"_s, std::nullopt};
    int asked = 0;
    // Takes the place of the file dialog and answers at once, so the result of a click can be
    // checked on the next line.
    editor.choosePath = [&](RadialRingEditor::ImportKind kind, std::function<void(std::optional<QString>)> done) {
        EXPECT_EQ(kind, RadialRingEditor::ImportKind::appMenu);
        ++asked;
        done(answers.takeFirst());
    };
    QTest::mouseClick(&editor.ringForAppButton(), Qt::LeftButton);
    ASSERT_EQ(radial.controller.preferences().menus.size(), 2);
    const RadialMenu ring = radial.controller.preferences().menus.back();
    // The id is the entry's file name without its folder and ".desktop", while the shown name
    // comes from the fake application lookup.
    EXPECT_EQ(ring.appBundleID, u"org.gnome.gedit"_s);
    EXPECT_EQ(ring.appName, u"Text Editor"_s);
    EXPECT_EQ(editor.currentMenu().id, ring.id);
    EXPECT_EQ(editor.paneTexts().value(2), u"While it's empty, Text Editor shows the Everywhere ring."_s);
    EXPECT_EQ(page.readyMadeText().text(),
              u"Use puts a whole set into the ring for Text Editor. It replaces the slices there. Change any slice "
              "afterwards."_s);

    // The same application again selects its ring; an entry that names no installed application, or a
    // cancelled pick, adds nothing.
    editor.selectRing(radial.controller.preferences().menus.front().id);
    // Everywhere is selected first, so that the repeated pick has a selection to change. The two
    // picks after it must leave that selection where it is. With the first click this makes the 4
    // questions counted below.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(&editor.ringForAppButton(), Qt::LeftButton);
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(radial.controller.preferences().menus.size(), 2);
    EXPECT_EQ(editor.currentMenu().id, ring.id);

    // "Use" fills that ring alone.
    ASSERT_EQ(page.readyMadeCards().size(), 4);
    // The set goes into whichever ring is current, so this relies on the application's ring still
    // being selected.
    QTest::mouseClick(page.readyMadeCards()[1], Qt::LeftButton);
    const RadialMenu media = RadialRings::currentMenu(radial.controller.preferences(), ring.id);
    ASSERT_EQ(media.items.size(), 7u);
    EXPECT_EQ(media.items.front().title, radialCommandLabel(RadialCommand::playPause));
    EXPECT_EQ(media.items.front().actions, QList<RadialAction>{RadialAction{RadialAction::Talvorn{RadialCommand::playPause}}});
    EXPECT_EQ(radial.controller.preferences().everywhereMenu().items, everywhere);
    ASSERT_EQ(editor.ringChips().size(), 2);
    EXPECT_EQ(editor.ringChips().back()->text(), u"Text Editor"_s);

    // Removing the current application ring goes back to Everywhere.
    actionTitled(editor.ringMenu(), u"Remove the Ring for Text Editor"_s)->trigger();
    EXPECT_EQ(radial.controller.preferences().menus.size(), 1);
    EXPECT_EQ(editor.currentMenu().id, radial.controller.preferences().everywhereMenu().id);
    // Everywhere has to exist for the others to fall back on, so its menu offers a reset where an
    // application's ring offers removal.
    EXPECT_TRUE(actionTitled(editor.ringMenu(), u"Start Over with the Standard Ring"_s));
}

TEST(RadialRingEditorTest, ClearingAsksFirstAndPicksMakeSlicesOfApplicationsAndFiles) {
    Radial radial;
    RadialRingEditor editor(radial.controller);
    // Triggering the entry returns while the question is still open, which is why the test can
    // look at the box and then press its button.
    actionTitled(editor.ringMenu(), u"Clear All Slices…"_s)->trigger();
    ASSERT_TRUE(editor.clearConfirmation());
    EXPECT_EQ(editor.clearConfirmation()->text(), u"Clear all slices of the Everywhere ring?"_s);
    EXPECT_EQ(editor.currentItems().size(), RadialMenu::standardItems().size()) << "nothing cleared before the answer";
    QAbstractButton* clear = nullptr;
    for (QAbstractButton* button : editor.clearConfirmation()->findChildren<QAbstractButton*>())
        if (button->text() == u"Clear All Slices"_s)
            clear = button;
    ASSERT_TRUE(clear);
    clear->click();
    EXPECT_TRUE(editor.currentItems().empty());

    QTemporaryDir folder;
    // finishImport is the step after the file dialog, called here with the chosen path. The folder
    // really exists, so it can be recognised as one and given the folder symbol. No path, as in
    // the third call, means a cancelled pick and adds nothing.
    editor.finishImport(RadialRingEditor::ImportKind::file, folder.path());
    editor.finishImport(RadialRingEditor::ImportKind::app, u"/usr/share/applications/firefox.desktop"_s);
    editor.finishImport(RadialRingEditor::ImportKind::file, std::nullopt);
    const std::vector<RadialItem> items = editor.currentItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].symbol, u"folder"_s);
    EXPECT_EQ(items[0].title, QFileInfo(folder.path()).fileName());
    EXPECT_EQ(items[1].title, u"Firefox"_s);
    // The entry is stored with its whole path; the lookup supplies the title alone.
    EXPECT_EQ(items[1].actions.front(), RadialAction{RadialAction::OpenApp{u"/usr/share/applications/firefox.desktop"_s}});
}

TEST(RadialItemEditorTest, NamesAreCutAtFortyCharactersAsTheUserSeesThem) {
    // One visible character made of three people and two joiners, 8 UTF-16 units in all. 41 of
    // them are 328 units, and the cut keeps 320, which is 40 whole families. Counting units
    // instead would stop at 40, after just five.
    const QString family = u"👨‍👩‍👧"_s;
    QString families;
    for (int i = 0; i < 41; ++i)
        families += family;
    const struct {
        QString typed;
        QString kept;
    } cases[] = {{QString(41, u'x'), QString(40, u'x')}, {QString(40, u'y'), QString(40, u'y')},
                 {families, families.left(40 * family.size())}, {u"Short"_s, u"Short"_s}};
    for (const auto& c : cases)
        EXPECT_EQ(RadialItemEditor::cutTitle(c.typed), c.kept);

    RadialItem slice = RadialItem::fromCommand(RadialCommand::emoji);
    RadialItemEditor editor(slice);
    QString stored;
    // Keeps the title from the latest signal, so the check below sees what an owner of the editor
    // would store.
    QObject::connect(&editor, &RadialItemEditor::changed, &editor, [&](const RadialItem& item) { stored = item.title; });
    editor.nameField().clear();
    // The last five keys have no effect, either in the field or in the item handed out, so the two
    // cannot drift apart.
    QTest::keyClicks(&editor.nameField(), QString(45, u'n'));
    EXPECT_EQ(editor.nameField().text(), QString(40, u'n'));
    EXPECT_EQ(stored, QString(40, u'n'));
}

TEST(RadialItemEditorTest, StepsAreAddedEditedAndRemovedByTheirPlace) {
    RadialItem app;
    app.title = u"Firefox"_s;
    app.symbol = u"app"_s;
    app.actions = {RadialAction{RadialAction::OpenApp{u"firefox.desktop"_s}}};
    RadialItemEditor editor(app);
    editor.resize(420, 360);
    RadialItem latest = app;
    // Plays the part of the owner: it stores the new version and hands it straight back. The
    // editor therefore has to cope with setItem being called while its own signal is still being
    // delivered.
    QObject::connect(&editor, &RadialItemEditor::changed, &editor, [&](const RadialItem& item) {
        latest = item;
        editor.setItem(item);
    });
    EXPECT_EQ(editor.symbolPicker(), nullptr) << "the ring shows the application's own icon";

    // Two equal "Wait" steps are two rows, each edited on its own.
    actionTitled(*editor.addStepMenu(), u"Wait a Moment"_s)->trigger();
    actionTitled(*editor.addStepMenu(), u"Wait a Moment"_s)->trigger();
    ASSERT_TRUE(editor.symbolPicker()) << "with a second step the slice shows its symbol again";
    ASSERT_EQ(latest.actions.size(), 3);
    EXPECT_EQ(latest.actions[1], RadialAction{RadialAction::Delay{0.5}});
    // Rows count from 0: the application is 0 and the two waits are 1 and 2. Equal steps cannot be
    // told apart by value, so an edit has to go by place.
    auto* wait = qobject_cast<QDoubleSpinBox*>(editor.stepEditor(2));
    ASSERT_TRUE(wait);
    // The same spin box is used again further down, after the item has been set anew, so a refresh
    // must keep the widget being edited instead of replacing it.
    wait->setValue(20);
    EXPECT_EQ(latest.actions[2], RadialAction{RadialAction::Delay{10}}) << "at most 10 seconds";
    EXPECT_EQ(latest.actions[1], RadialAction{RadialAction::Delay{0.5}});
    wait->setValue(0);
    EXPECT_EQ(latest.actions[2], RadialAction{RadialAction::Delay{0.1}}) << "at least 0.1 seconds";

    actionTitled(*editor.addStepMenu(), u"Press Keys"_s)->trigger();
    // A new key step starts with Control+A, so it is complete before the user records anything.
    const KeyboardShortcut selectAll{0, u"A"_s, ShortcutModifiers(ShortcutModifiers::control)};
    EXPECT_EQ(latest.actions.back(), RadialAction{RadialAction::Keys{selectAll}});
    actionTitled(*editor.addStepMenu(), radialCommandTitle(RadialCommand::newTodo))->trigger();
    EXPECT_EQ(latest.actions.back(), RadialAction{RadialAction::Talvorn{RadialCommand::newTodo}});
    actionTitled(*editor.addStepMenu(), u"Open Website"_s)->trigger();
    // Place 5 is the sixth step, after the application, two waits, the keys and the command.
    auto* address = qobject_cast<QLineEdit*>(editor.stepEditor(5));
    ASSERT_TRUE(address);
    // The focus matters: each typed letter sends the item round through setItem, and the refresh
    // must not overwrite the field or move its cursor.
    address->setFocus();
    QTest::keyClicks(address, u"example.org"_s);
    EXPECT_EQ(latest.actions[5], RadialAction{RadialAction::OpenURL{u"https://example.org"_s}});
    EXPECT_EQ(address->text(), u"https://example.org"_s) << "the field being typed in keeps its text";
    editor.show();
    testing::writeShot(editor, u"radial-item-editor"_s);

    // Removing the first "Wait" leaves the second.
    QTest::mouseClick(editor.removeStepButton(1), Qt::LeftButton);
    // Six steps become five. The wait now at place 1 is the one set to 0.1, which shows that the
    // row's place decided what was removed and not its value.
    ASSERT_EQ(latest.actions.size(), 5);
    EXPECT_EQ(latest.actions[1], RadialAction{RadialAction::Delay{0.1}});
    // With five steps the valid places are 0 to 4. Both 5, one past the end, and -1 are refused
    // with false.
    EXPECT_FALSE(RadialItemEditor::replaceStep(latest, 5, RadialAction{}));
    EXPECT_FALSE(RadialItemEditor::removeStep(latest, -1));

    RadialItem empty;
    RadialItemEditor nothing(empty);
    ASSERT_TRUE(nothing.note());
    EXPECT_EQ(nothing.note()->text(), u"Nothing yet."_s);
    RadialItem parent;
    // One child, so that the note has to use the singular "slice".
    parent.children = std::vector<RadialItem>{RadialItem{}};
    RadialItemEditor ring(parent);
    EXPECT_EQ(ring.note()->text(), u"Opens a smaller ring with 1 slice."_s);
    EXPECT_EQ(ring.addStepButton(), nullptr) << "a smaller ring's steps are not shown";
}

TEST(RadialPageTest, HowItOpensNamesTheTriggerAndWarnsOfTheDictationKey) {
    Radial radial;
    RadialPage page(radial.controller, radial.defaults);
    page.resize(900, 1600);
    // The hook holds a reference to this variable, so changing it later changes what the page is
    // told the next time it asks.
    std::optional<QString> dictation = u"rightOption"_s;
    page.setHooks({.setShortcutRecording = {}, .dictationKey = [&] { return dictation; }});
    page.showOptions();
    const QString base = u"Off by default; while on, TALVORN watches only for this trigger."_s;
    EXPECT_EQ(page.triggerNote(), base + u" Dictation uses the same key. Pick another for one of them."_s);
    dictation.reset();
    // Clearing a local variable notifies nobody. The update that follows is what gives the page a
    // reason to work out its note again, so the two steps must stay in this order.
    radial.controller.update([](RadialPreferences& preferences) { preferences.holdKey = RadialHoldKey::rightControl; });
    EXPECT_EQ(page.howItOpens().noteText()->text(), base);

    // Selecting an entry from code does not make a combo box emit activated, which is reserved for
    // the user's choice, so the signal is sent by hand. The entry is looked up by its stored
    // value, not its position.
    emit page.triggerPicker().activated(page.triggerPicker().findData(int(RadialTrigger::shortcut)));
    EXPECT_TRUE(page.shortcutRow().isVisibleTo(&page));
    EXPECT_FALSE(page.mouseButtonRow().isVisibleTo(&page));
    radial.controller.setEnabled(true);
    EXPECT_EQ(page.enabledRow().titleView()->text(), u"Hold your shortcut anywhere"_s);

    radial.controller.update([](RadialPreferences& preferences) {
        preferences.trigger = RadialTrigger::mouseButton;
        preferences.mouseButton = 5;
    });
    // The dictation key was cleared above, so the sentence about the pointer is the one addition
    // to the base text.
    EXPECT_EQ(page.howItOpens().noteText()->text(), base + u" The app under the pointer still gets the click."_s);
    // The title words the stored 5 as 10, so the number shown is not the number kept in the
    // preferences.
    EXPECT_EQ(page.enabledRow().titleView()->text(), u"Hold the mouse button 10 anywhere"_s);
    page.show();
    testing::writeShot(page.howItOpens(), u"radial-options"_s);
}

} // namespace
} // namespace talvorn
