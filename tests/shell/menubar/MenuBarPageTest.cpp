/*
 * Covers the Tray page from its small rules up to the real main window: label cutting and look
 * storage, the look editor, the panel builder, the tray icons section, the cards, and the layout
 * at several window sizes. The editors keep their results in the shared interface settings, so
 * most tests act on a widget and then read the preferences back. A recurring rule is that a choice
 * equal to the default is stored as no value, not as a copy of the default. Waits between an
 * action and its check let layouts and queued events finish, and many tests also write pictures.
 */
#include "TALVORN/shell/menubar/MenuBarPage.h"

#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/FittingText.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/shell/entry/scenes/SceneBridge.h"
#include "TALVORN/shell/entry/scenes/Scenes.h"
#include "TALVORN/shell/mainwindow/DestinationPage.h"
#include "TALVORN/shell/mainwindow/MainWindowView.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/panel/MenuBarPanelView.h"
#include "TALVORN/shell/tiles/QuickTogglesTile.h"
#include "TALVORN/shortcuts/TextLength.h"
#include "platform/testing/FakeAppearance.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "platform/power/Power.h"
#include "platform/testing/FakeSystemReadings.h"
#include "tests/power/keepawake/PowerTestFixture.h"
#include "TALVORN/shell/delegate/ValueItemsSurface.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/tiles/KeepAwakeTile.h"
#include "TALVORN/shell/tiles/MenuBarPanelBuilder.h"
#include "TALVORN/shell/tiles/WindowsTile.h"
#include "TALVORN/shell/tiles/TileBoard.h"
#include "TALVORN/shell/tiles/TileGallery.h"
#include "TALVORN/shell/tiles/TileSymbolButton.h"
#include "TALVORN/statistics/menubar/MenuBarIconsSection.h"
#include "TALVORN/statistics/menubar/MenuBarLookEditing.h"
#include "TALVORN/statistics/menubar/MenuBarLookEditor.h"
#include "TALVORN/statistics/menubar/MenuBarManager.h"
#include "TALVORN/statistics/menubar/MenuBarStrip.h"
#include "platform/statusitems/HidingStatusBarLinux.h"
#include "platform/testing/FakeSystemActions.h"
#include "tests/kit/KitShots.h"
#include "tests/shell/entry/scenes/SceneTestModel.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QFrame>
#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using T = ControlTile;
using K = MenuBarValueKind;

// The user's flip of a switch row, which the row reports (setChecked only shows a value).
void flip(V3OptionRow* row) {
    // In a helper a failed ASSERT leaves the helper and not the calling test, which carries on
    // after the failure is recorded.
    ASSERT_TRUE(row);
    qobject_cast<QAbstractButton*>(row->control())->click();
}

// Ten short turns instead of one, because a layout pass can queue further events that need a turn
// of their own.
void settle() {
    for (int turn = 0; turn < 10; ++turn)
        QTest::qWait(1);
}

// Gives each tile a plain label as its content, so that tests of the board and the builder do not
// depend on what the real tiles need. The tile is captured by value because the function runs
// after this loop has ended.
std::vector<ControlTileView::Row> labelTiles() {
    std::vector<ControlTileView::Row> rows;
    for (T tile : allControlTiles())
        rows.push_back({tile, [tile](AppModel&, bool) { return new QLabel(controlTileTitle(tile)); }});
    return rows;
}

struct MenuBarPageFixture : ::testing::Test {
    // The function swaps in the platform parts before the model uses them: the Linux status bar,
    // which cannot hide items, and system actions that are fakes.
    testing::SceneTestModel app{std::nullopt, {}, [](platform::Platform& platform) {
                                    platform.hidingStatusBar = std::make_unique<platform::HidingStatusBarLinux>();
                                    platform.systemActions = std::make_unique<platform::FakeSystemActions>();
                                }};
    InterfaceSettings& interface() { return app.model->interfaceSettings(); }
    // Returns a reference to the live preferences. A test that needs the earlier state has to copy
    // it before the next change.
    const InterfacePreferences& preferences() { return interface().preferences(); }
};

TEST(MenuBarLookEditingTest, LabelsCountWhatAReaderSeesAndStandardLooksAreNotStored) {
    struct Cut {
        QString typed;
        QString kept;
    };
    // Each of these samples is one character to a reader but several UTF-16 units in a QString: 4
    // for the thumb, 8 for the family, 2 for the accented e. Cutting by QString length would split
    // them.
    const QString thumb = QStringLiteral("👍🏽");              // an emoji with a skin-tone modifier
    const QString family = QStringLiteral("👨‍👩‍👧");  // joined emoji
    const QString accented = QStringLiteral("e\u0301");      // e and a combining accent
    // The limit is eight characters as seen. The family and eight accented letters make nine, so
    // one letter goes and seven stay. Spaces count and are not trimmed: two spaces, CPU and three
    // more spaces already make eight, so the x is dropped.
    for (const Cut& row : {Cut{QStringLiteral("ABCDEFGH"), QStringLiteral("ABCDEFGH")},
                           Cut{QStringLiteral("ABCDEFGHI"), QStringLiteral("ABCDEFGH")},
                           Cut{QStringLiteral("  CPU   x"), QStringLiteral("  CPU   ")},
                           Cut{QStringLiteral("ABCDEFG") + thumb + QStringLiteral("Z"), QStringLiteral("ABCDEFG") + thumb},
                           Cut{thumb.repeated(9), thumb.repeated(8)},
                           Cut{family + accented.repeated(8), family + accented.repeated(7)},
                           Cut{QString(), QString()}})
        EXPECT_EQ(menubarlook::cutLabel(row.typed), row.kept) << row.typed.toStdString();
    EXPECT_EQ(userPerceivedLength(thumb.repeated(8)), 8);
    // An empty label means no label of its own, so it becomes nullopt instead of an empty string.
    EXPECT_EQ(menubarlook::withLabel(MenuBarLook::standard(K::cpu), QString()).label, std::nullopt);

    MenuBarLook bar = MenuBarLook::standard(K::cpu);
    bar.style = MenuBarLook::Style::meter;
    menubarlook::Looks looks = menubarlook::storing(std::nullopt, K::cpu, bar);
    ASSERT_TRUE(looks);
    EXPECT_EQ(looks->value(K::cpu), bar);
    // A second kind is stored first, so that removing CPU leaves a dictionary with something in
    // it. Removing memory afterwards then shows the step from one entry to none.
    MenuBarLook coloured = MenuBarLook::standard(K::memory);
    coloured.colored = true;
    looks = menubarlook::storing(looks, K::memory, coloured);
    looks = menubarlook::storing(looks, K::cpu, MenuBarLook::standard(K::cpu));
    ASSERT_TRUE(looks);
    EXPECT_FALSE(looks->contains(K::cpu)) << "a look equal to the standard one is removed";
    looks = menubarlook::storing(looks, K::memory, MenuBarLook::standard(K::memory));
    EXPECT_EQ(looks, std::nullopt) << "an empty dictionary is stored as none";
    // Storing a standard look where nothing is stored must not create an empty dictionary.
    EXPECT_EQ(menubarlook::storing(std::nullopt, K::gpu, MenuBarLook::standard(K::gpu)), std::nullopt);

    EXPECT_EQ(menubarlook::styleChoices(K::battery).first(), MenuBarLook::standard(K::battery).style);
    // The look editor's test relies on this order: it clicks the first choice to get back to the
    // standard style.
    for (const K kind : allMenuBarValueKinds())
        EXPECT_EQ(menubarlook::styleChoices(kind).first(), MenuBarLook::standard(kind).style) << title(kind).toStdString();
}

TEST_F(MenuBarPageFixture, TheLookEditorStoresEachChoiceAndDropsANinthCharacter) {
    // The editor gets functions for reading and writing the look instead of the settings
    // themselves. The writing one passes the whole dictionary through storing(), which is why a
    // return to the standard look also clears the stored value.
    MenuBarLookEditor::Dependencies dependencies{
        K::cpu, true, [this] { return preferences().menuBarLook(K::cpu); },
        [this](const MenuBarLook& look) {
            (void)interface().update([&look](InterfacePreferences& p) { p.menuBarLooks = menubarlook::storing(p.menuBarLooks, K::cpu, look); });
        },
        [](const QDateTime&) {
            MenuBarItemContent content;
            content.caption = QStringLiteral("CPU");
            content.value = QStringLiteral("23%");
            content.symbol = QStringLiteral("cpu");
            content.fraction = 0.23;
            content.history = {0.1, 0.4, 0.2, 0.6, 0.23};
            return content;
        },
        std::nullopt, {}};
    MenuBarLookEditor editor(dependencies);
    editor.resize(820, 420);
    // Nothing differs from the standard look yet, so there is nothing to restore.
    EXPECT_FALSE(editor.standardButton()->isEnabled());
    ASSERT_EQ(editor.styleChoices().size(), 5);
    for (int index = 0; index < editor.styleChoices().size(); ++index) {
        // The choices are fetched from the editor again after each click, not kept across it, and
        // are matched to styleChoices() by index.
        editor.styleChoices()[index]->click();
        const MenuBarLook::Style style = menubarlook::styleChoices(K::cpu)[index];
        EXPECT_EQ(preferences().menuBarLook(K::cpu).style, style);
        EXPECT_TRUE(editor.styleChoices()[index]->isSelectedStyle());
        // The icon style shows no text, so the editor has no label field then and labelField()
        // returns null.
        EXPECT_EQ(editor.labelField() != nullptr, style != MenuBarLook::Style::icon);
        testing::writeShot(editor, QStringLiteral("menubar-look-editor-") + rawValue(style));
    }
    editor.styleChoices().first()->click();
    EXPECT_EQ(preferences().menuBarLooks, std::nullopt) << "back on the standard style, nothing is stored";

    // Fetched after the last change of style, because the field comes and goes with the style.
    QLineEdit* field = editor.labelField();
    ASSERT_TRUE(field);
    field->setFocus();
    // PROCESSOR has nine letters. The keys arrive one at a time, and the ninth, the R, is dropped
    // from both the field and the stored label.
    QTest::keyClicks(field, QStringLiteral("PROCESSOR"));
    EXPECT_EQ(field->text(), QStringLiteral("PROCESSO"));
    EXPECT_EQ(preferences().menuBarLook(K::cpu).label, QStringLiteral("PROCESSO"));
    EXPECT_TRUE(editor.standardButton()->isEnabled());
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    // Emptying the field removes the label, the look is standard again, and with it the whole
    // dictionary goes, as the next line checks.
    EXPECT_EQ(preferences().menuBarLook(K::cpu).label, std::nullopt);
    EXPECT_EQ(preferences().menuBarLooks, std::nullopt);

    flip(editor.coloursRow());
    EXPECT_TRUE(preferences().menuBarLook(K::cpu).colored);
    editor.standardButton()->click();
    EXPECT_EQ(preferences().menuBarLooks, std::nullopt);
}

TEST_F(MenuBarPageFixture, ThePanelBuilderEditsThePanelAndGivesHomeACopyFirst) {
    const std::vector<ControlTileView::Row> rows = labelTiles();
    MenuBarPanelBuilder builder(*app.model, interface(), rows);
    builder.resize(1000, 1400);
    builder.show();
    settle();
    const QList<T> standard = defaultPanelTiles();
    // No stored list means that Home shows the panel's tiles. The builder has to end that link
    // before its first change, or Home would change along with the panel.
    ASSERT_EQ(preferences().homeTiles, std::nullopt);
    EXPECT_FALSE(builder.useHomeButton()->isEnabled()) << "Home follows the panel";
    EXPECT_FALSE(builder.resetButton()->isEnabled());
    EXPECT_TRUE(builder.board()->isEditing());
    EXPECT_EQ(builder.board()->shownTiles(), standard);

    // Add from the gallery: the first change gives Home the tiles it showed.
    ASSERT_TRUE(builder.gallery());
    EXPECT_EQ(builder.gallery()->hidden(), builder.hiddenTiles());
    ASSERT_TRUE(builder.hiddenTiles().contains(T::quickToggles));
    builder.addTile(T::quickToggles);
    // Home receives the list from before the addition, while the panel gets the new tile at its
    // end.
    EXPECT_EQ(preferences().homeTiles, standard);
    EXPECT_EQ(preferences().panelTiles, standard + QList<T>{T::quickToggles});
    EXPECT_FALSE(builder.hiddenTiles().contains(T::quickToggles));
    EXPECT_TRUE(builder.useHomeButton()->isEnabled());
    EXPECT_TRUE(builder.resetButton()->isEnabled());
    // The gallery and the editing controls may need more height than before, so the builder grows
    // to the larger of its two hints before the picture is taken.
    builder.resize(1000, std::max(builder.sizeHint().height(), builder.minimumSizeHint().height()));
    settle();
    testing::writeShot(builder, QStringLiteral("menubar-panel-builder-editing"));

    // Remove and move on the board.
    builder.board()->removeButton(T::microphone)->click();
    EXPECT_FALSE(preferences().panelTiles.contains(T::microphone));
    // The later button moves a tile one place on: keepAwake was first and trades places with
    // capture.
    builder.board()->laterButton(T::keepAwake)->click();
    EXPECT_EQ(preferences().panelTiles.first(), T::capture);
    EXPECT_EQ(preferences().panelTiles.at(1), T::keepAwake);
    EXPECT_EQ(preferences().homeTiles, standard) << "Home keeps its copy";

    // Drops as the board's insertion rules say: after the target dragged forward, before it dragged
    // backward or from outside; an unknown name is refused.
    struct Drop {
        const char* payload;
        T target;
        bool taken;
        QList<T> expected;
    };
    // This has to be a copy: preferences() returns a reference, and the drops below change the
    // list behind it.
    const QList<T> now = preferences().panelTiles;
    // Works out the expected list by hand. The tile is removed first and the target is looked up
    // in the shortened list: moving A after C in A, B, C leaves B, C, finds C at 1 and inserts at
    // 2, giving B, C, A.
    const auto moved = [&now](T tile, T target, bool after) {
        QList<T> list = now;
        list.removeAll(tile);
        list.insert(list.indexOf(target) + (after ? 1 : 0), tile);
        return list;
    };
    // Capture starts ahead of clipboard and lands after it; quickToggles starts behind keepAwake
    // and lands before it. A tile dropped on itself is accepted but changes nothing. Names are
    // matched with their case, so "KeepAwake" is refused.
    for (const Drop& row : {Drop{"capture", T::clipboard, true, moved(T::capture, T::clipboard, true)},
                            Drop{"quickToggles", T::keepAwake, true, moved(T::quickToggles, T::keepAwake, false)},
                            Drop{"keepAwake", T::keepAwake, true, now}, Drop{"nonsense", T::keepAwake, false, now},
                            Drop{"KeepAwake", T::system, false, now}}) {
        (void)interface().setPanelTiles(now);
        // The return value says whether the drop was accepted, not whether the list changed; the
        // keepAwake row returns true with the same list.
        EXPECT_EQ(builder.board()->drop(QString::fromLatin1(row.payload), row.target), row.taken) << row.payload;
        EXPECT_EQ(preferences().panelTiles, row.expected) << row.payload;
    }
    // A tile dragged in from outside the list (the gallery's) lands before its target.
    (void)interface().setPanelTiles(now);
    EXPECT_TRUE(builder.board()->drop(QStringLiteral("timer"), T::system));
    QList<T> withTimer = now;
    withTimer.insert(withTimer.indexOf(T::system), T::timer);
    EXPECT_EQ(preferences().panelTiles, withTimer);

    builder.useHomeTiles();
    EXPECT_EQ(preferences().panelTiles, standard);
    // Both lists are equal again, so there is nothing left to copy from Home.
    EXPECT_FALSE(builder.useHomeButton()->isEnabled());

    flip(builder.sectionRow(0));
    // Switching off stores false, but switching back on removes the value, so "on" has one stored
    // form.
    EXPECT_EQ(preferences().panelSearch, false);
    EXPECT_TRUE(builder.resetButton()->isEnabled());
    flip(builder.sectionRow(0));
    EXPECT_EQ(preferences().panelSearch, std::nullopt) << "on again is the default again";
    // Makes two kinds of change, a section switch and a different tile list, so that the reset has
    // to undo both.
    flip(builder.sectionRow(2));
    (void)interface().setPanelTiles({T::battery});
    builder.reset();
    EXPECT_EQ(preferences().panelTiles, standard);
    EXPECT_EQ(preferences().panelNowPlaying, std::nullopt);
    // The reset is for the panel: Home keeps its stored copy and does not go back to following the
    // panel.
    EXPECT_EQ(preferences().homeTiles, standard);
    EXPECT_FALSE(builder.resetButton()->isEnabled());
}

TEST_F(MenuBarPageFixture, OnLinuxTheTraySectionOnlySaysWhyAndOffersNothingThatWouldDoNothing) {
    // Asked for twice to show that one manager is shared, so a choice made through it is seen by
    // the section built below.
    MenuBarManager* manager = app.model->menuBarManager();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager, app.model->menuBarManager()) << "made once";
    // A choice stored on a desktop that allowed hiding stays stored.
    manager->update([](MenuBarManagerPreferences& p) { p.hideAfterSeconds = 20; });
    MenuBarIconsSection section(*manager);
    section.resize(820, 300);
    ASSERT_TRUE(section.unsupportedNotice());
    // The wording comes from the platform class, so the page and the platform cannot give
    // different reasons.
    EXPECT_EQ(section.unsupportedNotice()->text(), platform::HidingStatusBarLinux::reason());
    EXPECT_FALSE(section.options()) << "no options that would change nothing";
    EXPECT_FALSE(section.delayPicker());
    EXPECT_FALSE(section.masterSwitch()->isEnabled());
    EXPECT_FALSE(section.masterSwitch()->isChecked());
    // A disabled Qt button ignores click(), so the stored preference has to stay off.
    section.masterSwitch()->click();
    EXPECT_FALSE(manager->preferences().enabled);
    EXPECT_FALSE(manager->hasItems());
    // Neither building the section nor the click may overwrite the delay chosen earlier, even
    // though no picker shows it here.
    EXPECT_EQ(manager->preferences().hideAfterSeconds, 20);
    // Searches all texts in the section for phrases about an arrow and a dividing line, neither of
    // which exists when hiding is unsupported.
    for (const QString& mac : {QStringLiteral("left of the line"), QStringLiteral("Click the arrow")}) {
        for (const KitText* text : section.findChildren<KitText*>())
            EXPECT_FALSE(text->text().contains(mac)) << text->text().toStdString();
    }
    for (const auto& [appearance, name] :
         {std::pair{testing::lightAppearance(), "light"}, std::pair{testing::darkAppearance(), "dark"}}) {
        KitEnvironment::setAppearance(&section, appearance);
        settle();
        testing::writeShot(section, QStringLiteral("menubar-icons-unsupported-%1").arg(QLatin1String(name)));
    }
}

TEST_F(MenuBarPageFixture, ThePageOffersOnlyKindsThatWorkSelectsByCardAndKeepsTheBackground) {
    MenuBarPage page(*app.model, interface());
    page.resize(1100, 2600);
    page.show();
    settle();
    QList<K> offered;
    // Collects the kinds in card order, so the list below pins the order as well as the choice of
    // cards.
    for (const MenuBarItemCard* card : page.cards()) {
        offered.append(card->kind());
        EXPECT_TRUE(card->toggleButton()->isVisible()) << title(card->kind()).toStdString();
        EXPECT_FALSE(card->note().contains(QStringLiteral("tool"))) << card->note().toStdString();
    }
    EXPECT_EQ(offered, (QList<K>{K::cpu, K::memory, K::gpu, K::sensor, K::network, K::disk, K::storage, K::power,
                                 K::thermal, K::battery, K::aiUsage, K::keepAwake, K::todo, K::timer}))
        << "no card for Microphone, whose item nothing feeds";
    // The caption starts with "Nothing" exactly when no kind is shown. Comparing the two
    // conditions covers both cases, whichever the defaults give.
    EXPECT_EQ(page.shownKinds().isEmpty(), page.previewCaption()->text().startsWith(QStringLiteral("Nothing")));
    // The total of 14 is the number of cards in the list above.
    EXPECT_EQ(page.shownCount()->text(), QStringLiteral("%1 of 14 shown").arg(page.shownKinds().size()));
    EXPECT_EQ(page.selected(), K::cpu);
    page.cards().at(1)->click();
    EXPECT_EQ(page.selected(), K::memory);
    ASSERT_TRUE(page.iconsSection());
    EXPECT_TRUE(page.iconsSection()->unsupportedNotice());

    for (const auto& [appearance, name] :
         {std::pair{testing::lightAppearance(), "light"}, std::pair{testing::darkAppearance(), "dark"}}) {
        KitEnvironment::setAppearance(&page, appearance);
        // Sets the preview's background together with the appearance. The last pass is the dark
        // one, so the preview is left not light, which the check after the loop confirms.
        page.setLightPreview(QString::fromLatin1(name) == QStringLiteral("light"));
        settle();
        testing::writeShot(page, QStringLiteral("menubar-page-%1").arg(name));
    }
    EXPECT_FALSE(page.lightPreview());
    page.setLightPreview(true);
    // A second page on the same settings, made while the first still has memory selected: the
    // background is shared through storage, the selection belongs to each page.
    MenuBarPage again(*app.model, interface());
    EXPECT_TRUE(again.lightPreview()) << "kept in the defaults";
    EXPECT_EQ(again.selected(), K::cpu) << "the selection starts at CPU on every page";
}

TEST(MenuBarPageKeepAwakeTest, KeepAwakesCardSwitchesItsExtraAndItsItemReadsTheSessions) {
    // Declared before the app, whose set-up function refers to it, so it also outlives the app.
    testing::PowerFakes power;
    testing::SceneTestModel app({}, {}, [&power](platform::Platform& platform) {
        // The rules controller samples the system: without readings there are no rules.
        power.power.readings = std::make_shared<platform::FakeSystemReadings>();
        // The fake parts are moved into the platform here, so power.power must not be used after
        // the app is built.
        platform.power = std::make_unique<platform::Power>(std::move(power.power));
    });
    app.model->switchOnModules();
    KeepAwakeController* awake = app.model->keepAwakeController();
    ASSERT_TRUE(awake);
    InterfaceSettings& interface = app.model->interfaceSettings();
    MenuBarPage page(*app.model, interface);
    page.show();
    settle();
    MenuBarItemCard* card = nullptr;
    // Finds the card by its kind, so the test does not depend on the order of the cards.
    for (MenuBarItemCard* each : page.cards()) {
        if (each->kind() == K::keepAwake)
            card = each;
    }
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->toggleButton()->isEnabled());
    card->toggleButton()->click();
    // The click stores a list with this one extra; before it there was no list to extend.
    EXPECT_EQ(interface.preferences().menuBarExtras, (std::optional<QList<K>>{{K::keepAwake}}));
    EXPECT_TRUE(page.shownKinds().contains(K::keepAwake));
    // The inputs are gathered from the model at each reading, so the second reading below sees the
    // session that was started in between.
    EXPECT_EQ(MenuBarValueContent::content(K::keepAwake, ValueItemsSurface::inputs(*app.model)).value,
              QStringLiteral("Off"));
    // 25 * 60 is 1500 seconds, which the item shows as "25m".
    ASSERT_TRUE(awake->startSession(KeepAwakeLength::duration(25 * 60)));
    const MenuBarItemContent on = MenuBarValueContent::content(K::keepAwake, ValueItemsSurface::inputs(*app.model));
    EXPECT_TRUE(on.active);
    EXPECT_EQ(on.value, QStringLiteral("25m"));
    // Ends the session before the card is switched off, so the two are separate steps: the card
    // governs whether the item is shown, not whether a session runs.
    awake->endAllSessions();
    card->toggleButton()->click();
    EXPECT_FALSE(interface.preferences().menuBarExtras) << "switching the last extra off stores no list";
}

TEST_F(MenuBarPageFixture, TheTileBoardInEditingShowsItsControls) {
    const std::vector<ControlTileView::Row> rows = labelTiles();
    // The change callback does nothing, since no tile is moved or removed here; the board shows
    // what setTiles() gave it.
    TileBoard board(*app.model, false, 88, 12, [](const QList<T>&) {}, {}, rows);
    board.setTiles({T::keepAwake, T::clipboard, T::battery, T::system, T::cleanPaste, T::quickToggles});
    board.setEditing(true);
    board.resize(900, 520);
    board.show();
    settle();
    // In editing, each tile shown must have a remove button and a drag handle.
    for (const T tile : board.shownTiles()) {
        EXPECT_TRUE(board.removeButton(tile));
        EXPECT_TRUE(board.handle(tile));
    }
    testing::writeShot(board, QStringLiteral("tile-board-editing"));

    // The two tiles earlier work built, in both placements, beside the new ones' shots.
    KeepAwakeTile awake(app.model->keepAwakeController(), [] { return QDateTime::currentDateTime(); });
    WindowsTile windows(*app.model);
    // Nothing but the width sets the two forms apart; the second value serves only as part of the
    // picture's name.
    for (const auto& [width, form] : {std::pair{260, "full"}, std::pair{170, "compact"}}) {
        awake.resize(width, 150);
        testing::writeShot(awake, QStringLiteral("tiles/keepAwake-%1").arg(QLatin1String(form)));
        windows.resize(width, 90);
        testing::writeShot(windows, QStringLiteral("tiles/windows-%1").arg(QLatin1String(form)));
    }
    EXPECT_EQ(awake.valueText(), QStringLiteral("Off"));
}

// The main window as the application opens it, on the Tray page or Home, with Quick Toggles in the
// panel and on Home.
struct MainWindowFixture : MenuBarPageFixture {
    // The size the main window opens at on a screen that holds it.
    static constexpr QSize defaultSize{1100, 720};

    // The tiles are stored before the window opens, so its first layout already contains them. The
    // bridge is what asks for the window, and scenes then holds it. If none was opened, window and
    // view stay null, so each test has to assert view first.
    MainWindowFixture() {
        (void)interface().setPanelTiles(defaultPanelTiles() + QList<T>{T::quickToggles});
        (void)interface().setHomeTiles(defaultPanelTiles() + QList<T>{T::quickToggles});
        bridge.showMainWindow();
        window = scenes.mainWindows().value(0);
        view = window ? qobject_cast<MainWindowView*>(window->centralWidget()) : nullptr;
    }

    // Navigates, resizes and then lets the layout come to rest. Tests ask for the destination page
    // after this call, because a page found earlier may belong to another destination.
    void show(TalvornDestination destination, QSize size) {
        view->router().showDestination(destination);
        window->resize(size);
        for (int turn = 0; turn < 30; ++turn)
            QTest::qWait(1);
    }

    // The order of these members matters: scenes is given the bridge and the address of the
    // appearance, so both must be built before it and destroyed after it.
    platform::FakeAppearance appearance{platform::AppearanceState{}};
    SceneBridge bridge;
    Scenes scenes{*app.model, bridge, &appearance};
    QPointer<QMainWindow> window;
    // Not owned here: the view is the window's central widget and goes with it.
    MainWindowView* view = nullptr;
};

// Each toggle whose title is not drawn whole, with what is drawn of it.
QStringList cutToggleTitles(const QuickTogglesTile& tile) {
    // An empty result means that each title is drawn whole. The tile has to be on screen first,
    // since a label in a window that is not shown counts as not visible and would be reported.
    QStringList cut;
    for (QAbstractButton* button : tile.buttons()) {
        const auto* title = button->findChild<FittingText*>();
        // First come titles that are missing, not visible, shortened or without width. The second
        // branch finds text that is complete but clipped by its surroundings, with one pixel of
        // tolerance: a title that needs 32 passes at 31 and fails at 30. It also fails when it
        // reaches outside its button.
        if (!title || !title->isVisible() || title->isTruncated() || title->width() <= 0)
            cut.append(button->text() + QStringLiteral(" as “") +
                       (title ? title->visibleLines().join(QLatin1Char(' ')) : QStringLiteral("no text of its own")) +
                       QStringLiteral("”"));
        else if (title->height() + 1 < title->heightForWidth(title->width()) ||
                 !button->rect().contains(title->geometry()))
            cut.append(button->text() + QStringLiteral(" cut at its edge"));
    }
    return cut;
}

TEST_F(MainWindowFixture, ThePanelSwitchesGoBesideThePreviewOnlyWhereTheyFitAndNeverOverIt) {
    ASSERT_TRUE(view);
    // The window's default size, the least it allows, and what a 1920 × 1080 screen at scale 2 holds.
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    for (const QSize size : {defaultSize, least, QSize(960, 540)}) {
        show(TalvornDestination::menuBar, size);
        // Looked up again for each size, because show() navigates every time.
        auto* builder = view->destinationPage()->findChild<MenuBarPanelBuilder*>();
        ASSERT_TRUE(builder);
        auto* preview = builder->findChild<QFrame*>(QStringLiteral("panelPreview"));
        // The card that holds the switches (it has no meta-object of its own for findChild).
        QWidget* card = builder->sectionRow(0);
        // Climbs from the first switch row to the nearest enclosing card. If there is none, the
        // loop ends at null and the assertion below stops the test.
        while (card && !dynamic_cast<V3Card*>(card))
            card = card->parentWidget();
        ASSERT_TRUE(preview && card);
        // Both frames are mapped into the builder's coordinates, as the two widgets may have
        // different parents and their own positions could not be compared.
        const QRect previewFrame(preview->mapTo(builder, QPoint()), preview->size());
        const QRect cardFrame(card->mapTo(builder, QPoint()), card->size());
        const std::string at = std::to_string(size.width()) + " × " + std::to_string(size.height());
        EXPECT_FALSE(previewFrame.intersects(cardFrame))
            << at << ": the switches' card (" << cardFrame.x() << ", " << cardFrame.width() << " wide) is drawn over the preview, "
            << "which ends at " << previewFrame.right();
        EXPECT_LE(previewFrame.right(), builder->width()) << at << ": the preview runs out of the page";
        // The card keeps its minimum width, except on a page that is narrower still, where it has
        // to fill the page's width.
        EXPECT_GE(card->width(), std::min(MenuBarPanelBuilder::settingsMinimumWidth, builder->width())) << at;
        // Beside where the page is wide enough for both, under it where it is not.
        EXPECT_EQ(cardFrame.x() > previewFrame.right(),
                  builder->width() >= MenuBarPanelBuilder::previewWidth + MenuBarPanelBuilder::previewGap +
                                                  MenuBarPanelBuilder::settingsMinimumWidth)
            << at << ": the page is " << builder->width() << " wide";
        for (const V3OptionRow* row : {builder->sectionRow(0), builder->sectionRow(1), builder->sectionRow(2)})
            EXPECT_FALSE(row->findChild<KitText*>() && row->findChild<KitText*>()->isTruncated()) << at;
        testing::writeShot(*builder, QStringLiteral("menubar-panel-section-%1x%2").arg(size.width()).arg(size.height()));
    }
}

TEST_F(MainWindowFixture, QuickTogglesShowTheirWholeTitlesInThePanelOnHomeAndInTheTrayPagePreview) {
    ASSERT_TRUE(view);
    // A bridge apart from the one scenes was built with, so requests from this panel do not reach
    // the main window.
    SceneBridge panelBridge;
    MenuBarPanelView panel(*app.model, panelBridge, [] {}, [] {});
    for (const auto& [look, name] :
         {std::pair{testing::lightAppearance(), "light"}, std::pair{testing::darkAppearance(), "dark"}}) {
        // The two surfaces get their look in different ways: the main window through the fake
        // system appearance that scenes holds, the panel directly, because the test made it
        // itself.
        appearance.setState(look);
        KitEnvironment::setAppearance(&panel, look);
        panel.show();
        for (int turn = 0; turn < 30; ++turn)
            QTest::qWait(1);
        const auto* inPanel = panel.findChild<QuickTogglesTile*>();
        ASSERT_TRUE(inPanel);
        // Compared with an empty list instead of tested for emptiness, so a failure prints which
        // titles were cut and what was left of them.
        EXPECT_EQ(cutToggleTitles(*inPanel), QStringList()) << "in the panel, " << name;
        testing::writeShot(panel, QStringLiteral("quick-toggles-panel-%1").arg(QLatin1String(name)));
        // The same kind of tile is found in two settings: on Home as a working tile, and on the
        // Tray page inside the panel's preview, where the space may differ.
        for (const auto& [destination, where] : {std::pair{TalvornDestination::home, "home"},
                                                 std::pair{TalvornDestination::menuBar, "tray-page"}}) {
            show(destination, defaultSize);
            // Searched for within the page now shown, so a tile from the separate panel cannot be
            // taken by mistake.
            auto* tile = view->destinationPage()->findChild<QuickTogglesTile*>();
            ASSERT_TRUE(tile) << where;
            EXPECT_EQ(cutToggleTitles(*tile), QStringList()) << where << ", " << name;
            testing::writeShot(*tile,
                               QStringLiteral("quick-toggles-%1-%2").arg(QLatin1String(where), QLatin1String(name)));
        }
    }
}

} // namespace
} // namespace talvorn
