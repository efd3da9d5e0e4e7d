/*
 * Runs the wallpapers page and its controller on fake defaults, desktop pictures and clock, then
 * compares what the page shows with what the fake desktop was told to set. The fixture writes five
 * small pictures to a temporary folder; make() builds the controller first and then the page,
 * which keeps working through it. Picture lists, thumbnails and card subtitles can arrive after
 * the call that asks for them, so the tests wait for a condition before they read such values.
 * Clicks and menu actions are checked directly on the fake desktop.
 */
#include "TALVORN/extras/wallpapers/AppearanceSlot.h"
#include "TALVORN/extras/wallpapers/DisplayWallpaperCard.h"
#include "TALVORN/extras/wallpapers/WallpaperController.h"
#include "TALVORN/extras/wallpapers/WallpaperPictures.h"
#include "TALVORN/extras/wallpapers/WallpaperStudioCard.h"
#include "TALVORN/extras/wallpapers/WallpaperTile.h"
#include "TALVORN/extras/wallpapers/WallpapersPageV2.h"
#include "TALVORN/kit/DSChip.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V3Page.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeDesktopPictures.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// A separator becomes a dash, so one list comparison checks the grouping of a menu as well as its
// titles and their order.
QStringList menuTitles(QMenu& menu) {
    QStringList titles;
    for (QAction* action : menu.actions())
        titles.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    return titles;
}

// The title must match exactly and the result is null when no action has it, so use it with titles
// that the menu is known to hold.
QAction* menuAction(QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

// The page on fakes: pictures made in a folder of the test's own, two displays unless a test takes one.
class WallpapersPageTest : public ::testing::Test {
protected:
    WallpapersPageTest() {
        const QColor colors[] = {QColor(0x1B, 0x10, 0x35), QColor(0x0B, 0x5F, 0xA5), QColor(0x7F, 0xB0, 0x69),
                                 QColor(0xFF, 0x6B, 0x6B), QColor(0xE6, 0xAA, 0x68)};
        // QImage::save picks the format from the suffix, so the set mixes JPEG and PNG. Tests
        // count on this order: index 0 is "Lake at dawn", 1 is "Harbour" and 2 is "Forest".
        const char* names[] = {"Lake at dawn.jpg", "Harbour.png", "Forest.jpg", "Sunset 2.png", "Sunset 10.png"};
        for (int index = 0; index < 5; ++index) {
            QImage image(320, 200, QImage::Format_RGB32);
            image.fill(colors[index]);
            const QString path = dir.filePath(QString::fromUtf8(names[index]));
            image.save(path);
            pictures.append(path);
        }
        desktop.screenList = {{1, QStringLiteral("DP-1"), QRect(0, 0, 2560, 1440), true},
                              {2, QStringLiteral("HDMI-1"), QRect(2560, 0, 1920, 1080), false}};
        // Only display 1 has a known picture. Display 2 is missing from the map on purpose: its
        // card then has to fall back to the text for a picture the desktop chose itself.
        desktop.shown = {{1, pictures[0]}};
    }
    // The walks in the background read this fixture's pictures: they end before it goes.
    ~WallpapersPageTest() override {
        // The page was given a reference to the controller, so it goes first. The wait belongs
        // inside this body, because members such as the temporary folder are destroyed only after
        // the body ends.
        page.reset();
        wallpapers.reset();
        testing::waitForPooledWork();
    }

    // A test calls this itself, so it can change the fakes beforehand; the options test removes
    // the second screen first.
    void make() {
        WallpaperController::Dependencies dependencies{defaults};
        dependencies.desktop = &desktop;
        dependencies.clock = &clock;
        // The requested folders are ignored: whichever collection is listed gets the same five
        // pictures. That is why a folder added later also shows five tiles.
        dependencies.findPictures = [this](const QStringList&) { return pictures; };
        wallpapers = std::make_unique<WallpaperController>(std::move(dependencies));
        // The callbacks capture the fixture and read its fields when they are called, so a test
        // can change the chooser's answer after the page was built.
        page = std::make_unique<WallpapersPageV2>(WallpapersPageV2::Dependencies{
            *wallpapers, defaults, [this](const QString& path) { revealed.append(path); },
            [this] { return chosenFolder; }, studioFolder, [] { return QSize(1280, 800); },
            [] { return std::optional<QSizeF>(QSizeF(2560, 1440)); }});
        // Tall enough for the picture tiles below the studio to be drawn, which is when they ask for thumbnails.
        page->resize(1100, 1800);
        page->show();
    }

    // The page is asked for its tiles on every poll, so tiles made meanwhile are counted too. An
    // empty grid also passes all_of, so a true result says nothing about the number of tiles.
    bool settled() {
        return testing::waitUntil([&] {
            return !wallpapers->isLoading()
                   && std::ranges::all_of(page->tiles(), [](WallpaperTile* tile) { return !tile->image().isNull(); });
        }, 10'000);
    }

    // Declared first because studioFolder's initializer needs it. Members are destroyed in reverse
    // order, so the folder also outlasts the controller and the page.
    QTemporaryDir dir;
    QStringList pictures;
    platform::FakeDefaults defaults;
    platform::FakeDesktopPictures desktop;
    platform::FakeContinuousClock clock;
    std::unique_ptr<WallpaperController> wallpapers;
    std::unique_ptr<WallpapersPageV2> page;
    QStringList revealed;
    // What the folder chooser answers; an empty value stands for a chooser that was cancelled.
    std::optional<QString> chosenFolder;
    QString studioFolder = dir.filePath(QStringLiteral("TALVORN Wallpapers"));
};

TEST_F(WallpapersPageTest, showsEachDisplayAndTheSystemPicturesAndSetsOneWithAClick) {
    make();
    ASSERT_EQ(page->selected(), WallpaperCollection::systemID) << "no favourites: the system's pictures";
    ASSERT_TRUE(settled());
    const auto cards = page->displayCards();
    ASSERT_EQ(cards.size(), 2);
    // Only the first subtitle needs a wait, since it comes from a real file. The second card has
    // no path to name.
    ASSERT_TRUE(testing::waitUntil([&] { return cards[0]->subtitle() == QStringLiteral("Lake at dawn"); }));
    EXPECT_EQ(cards[1]->subtitle(), QStringLiteral("A picture the desktop chose itself"));
    EXPECT_NEAR(cards[0]->aspectRatio(), 2560.0 / 1440.0, 1e-9);
    EXPECT_EQ(page->tiles().size(), 5);
    EXPECT_EQ(page->countText()->text(), QStringLiteral("5 pictures · click one to set it · right-click for more"));
    EXPECT_TRUE(page->changeBackButton()->isHidden());
    // The tooltip names Favorites although the system's pictures are selected, so the button does
    // not simply follow the selection.
    EXPECT_EQ(page->nextButton()->toolTip(), QStringLiteral("A picture from \u201CFavorites\u201D"));
    EXPECT_TRUE(page->tiles()[0]->isCurrent());
    testing::writeShot(*page, QStringLiteral("wallpapers-page"));

    WallpaperTile* harbour = page->tiles()[1];
    harbour->click();
    EXPECT_EQ(desktop.shown.value(2), pictures[1]) << "a click sets every display";
    EXPECT_FALSE(page->changeBackButton()->isHidden()) << "the former picture can be put back";
    // The cards are asked for again instead of reusing the earlier list, so the check holds even
    // if the page has rebuilt them.
    ASSERT_TRUE(testing::waitUntil([&] { return page->displayCards()[1]->subtitle() == QStringLiteral("Harbour"); }));
    testing::writeShot(*page, QStringLiteral("wallpapers-two-displays"));
}

// A picture made in the studio: the grid shows the studio's folder, with the new picture in it, also
// when that folder was listed before.
TEST_F(WallpapersPageTest, aMadePictureShowsInTheStudiosFolder) {
    // The folder's pictures are the disk's here, so the new one can be found.
    WallpaperController::Dependencies dependencies{defaults};
    dependencies.desktop = &desktop;
    dependencies.clock = &clock;
    wallpapers = std::make_unique<WallpaperController>(std::move(dependencies));
    // The reveal and chooser callbacks stay empty, as this test uses neither.
    page = std::make_unique<WallpapersPageV2>(WallpapersPageV2::Dependencies{
        *wallpapers, defaults, {}, {}, studioFolder, [] { return QSize(1280, 800); }, {}, {}});
    page->resize(1100, 1800);
    page->show();
    ASSERT_NE(page->studioCard(), nullptr);
    // Round 1 expects one tile from a new folder. Round 2 expects two from a folder that is
    // already listed and selected, which fails if the old listing is reused. The count on disk
    // tells a stale grid from a picture that was never written.
    for (int round = 1; round <= 2; ++round) {
        page->studioCard()->make(false);
        ASSERT_TRUE(testing::waitUntil([&] { return !page->studioCard()->isWorking(); }, 30'000));
        EXPECT_EQ(page->selected(), studioFolder);
        ASSERT_TRUE(testing::waitUntil([&] { return page->tiles().size() == round; }, 10'000)) << round;
        EXPECT_EQ(findWallpaperPictures({studioFolder}).size(), round);
    }
}

TEST_F(WallpapersPageTest, aTilesMenuOffersEachDisplayOnlyWhenThereAreTwo) {
    make();
    ASSERT_TRUE(settled());
    WallpaperTile* tile = page->tiles()[2];
    // The menu gets no parent widget, so the unique_ptr is its only owner.
    std::unique_ptr<QMenu> menu(tile->makeMenu(nullptr));
    EXPECT_EQ(menuTitles(*menu), (QStringList{QStringLiteral("Set on Every Display"), QStringLiteral("Set on DP-1"),
                                              QStringLiteral("Set on HDMI-1"), QStringLiteral("—"),
                                              QStringLiteral("Add to Favorites"), QStringLiteral("Use for Light Appearance"),
                                              QStringLiteral("Use for Dark Appearance"), QStringLiteral("—"),
                                              QStringLiteral("Show in File Manager")}));
    menuAction(*menu, QStringLiteral("Set on HDMI-1"))->trigger();
    // Choosing one display also ends the shared setting; otherwise the next change would still
    // count as one for all displays.
    EXPECT_FALSE(wallpapers->preferences().sameOnAllDisplays);
    EXPECT_EQ(desktop.shown.value(1), pictures[0]) << "the other display keeps its picture";
    EXPECT_EQ(desktop.shown.value(2), pictures[2]);
    menuAction(*menu, QStringLiteral("Show in File Manager"))->trigger();
    EXPECT_EQ(revealed, QStringList{pictures[2]});

    // The star marks it, and the favourite shows its star without the pointer over it.
    tile->setHovering(true);
    // Under the pointer the badge must appear exactly when the tile is not the current picture, so
    // the check holds for either answer of isCurrent().
    EXPECT_TRUE(tile->showsSetBadge() == !tile->isCurrent());
    tile->starButton()->click();
    tile->setHovering(false);
    EXPECT_TRUE(tile->isFavorite());
    EXPECT_FALSE(tile->starButton()->isHidden());

    // With one display, or where the desktop keeps one picture for all, no display of its own is offered.
    desktop.eachDisplay = false;
    // A menu's entries are fixed when it is made, so a new one is needed to see the changed
    // desktop and the new star. Both screens are still connected here: eachDisplay alone removes
    // the entries for single displays.
    menu.reset(tile->makeMenu(nullptr));
    EXPECT_EQ(menuTitles(*menu).first(3), (QStringList{QStringLiteral("Set on Every Display"), QStringLiteral("—"),
                                                       QStringLiteral("Remove from Favorites")}));
}

TEST_F(WallpapersPageTest, favouritesWithNothingStarredShowTheEmptyStateAndFoldersComeAndGo) {
    make();
    page->select(WallpaperCollection::favoritesID);
    ASSERT_TRUE(testing::waitUntil([&] { return !page->emptyView()->isHidden(); }));
    EXPECT_EQ(page->emptyView()->textView()->text(),
              QStringLiteral("Star pictures you like. They collect here, ready to change to."));
    testing::writeShot(*page, QStringLiteral("wallpapers-empty"));

    chosenFolder = dir.path();
    page->addFolder();
    page->addFolder();
    EXPECT_EQ(page->selected(), dir.path());
    // The three chips are the system's pictures, Favorites and the added folder; removing the
    // folder below leaves two.
    EXPECT_EQ(page->chips().size(), 3) << "a folder chosen twice has one chip";
    ASSERT_TRUE(settled());
    EXPECT_EQ(page->tiles().size(), 5);

    page->removeFolder(dir.path());
    EXPECT_EQ(page->selected(), WallpaperCollection::systemID);
    EXPECT_EQ(page->chips().size(), 2);
    // Removing the folder must also drop its list of pictures from the controller, not just its
    // chip.
    EXPECT_FALSE(wallpapers->pictures().contains(dir.path()));
    EXPECT_TRUE(QFileInfo::exists(pictures[0])) << "the folder on disk is untouched";

    chosenFolder.reset();
    page->addFolder();
    EXPECT_EQ(page->selected(), WallpaperCollection::systemID) << "a cancelled chooser changes nothing";
}

TEST_F(WallpapersPageTest, theOptionsShowTheColourOnlyForRoomyFitsAndTheScheduleOnlyWhileItRuns) {
    // This must come before make(), so that the page starts with a single display.
    desktop.screenList.removeLast();
    make();
    page->openOptions();
    QWidget* sheet = nullptr;
    // The sheet is searched by object name among all widgets of the application, so it is found
    // even if it is a window of its own. Polling allows for a sheet that opens a little later.
    ASSERT_TRUE(testing::waitUntil([&] {
        for (QWidget* widget : QApplication::allWidgets())
            if (widget->objectName() == QStringLiteral("WallpaperOptions"))
                sheet = widget;
        return sheet != nullptr;
    }));
    QWidget* colorRow = sheet->findChild<QWidget*>(QStringLiteral("colorRow"));
    QWidget* rotation = sheet->findChild<QWidget*>(QStringLiteral("rotationRows"));
    ASSERT_TRUE(colorRow && rotation);
    EXPECT_TRUE(colorRow->isHidden()) << "Fill leaves no room around the picture";
    EXPECT_TRUE(rotation->isHidden());
    const auto texts = sheet->findChildren<KitText*>();
    EXPECT_TRUE(std::ranges::any_of(texts, [](KitText* text) {
        return text->text() == QStringLiteral("Matters when a second display is connected.");
    }));

    sheet->findChild<QAbstractButton*>(QStringLiteral("fit-center"))->click();
    EXPECT_EQ(wallpapers->preferences().fit, WallpaperFit::center);
    EXPECT_FALSE(colorRow->isHidden());
    EXPECT_EQ(desktop.sets.last().options.scaling, platform::DesktopPictureOptions::Scaling::none)
        << "the shown picture is placed again at once";
    // The change goes through the controller, not the sheet, to prove that an open sheet follows
    // changes from outside.
    wallpapers->setRotates(true);
    EXPECT_FALSE(rotation->isHidden());
    const auto rows = sheet->findChildren<V3OptionRow*>();
    const auto changing = std::ranges::find_if(rows, [](V3OptionRow* row) {
        return row->titleText()->text() == QStringLiteral("Change the picture by itself");
    });
    // Without this check a missing row would make the next line dereference the end iterator.
    ASSERT_NE(changing, rows.end());
    EXPECT_TRUE((*changing)->isChecked()) << "a change made elsewhere shows on the switch";
    auto* light = sheet->findChild<AppearanceSlot*>(QStringLiteral("lightSlot"));
    ASSERT_TRUE(light);
    EXPECT_EQ(light->pictureName(), QStringLiteral("Not chosen"));
    EXPECT_TRUE(light->clearButton()->isHidden());
    light->useCurrentButton()->click();
    EXPECT_EQ(wallpapers->preferences().light, pictures[0]) << "the main display's picture";
    EXPECT_EQ(light->pictureName(), QStringLiteral("Lake at dawn"));
    // Lets pending layout and paint events run before the picture of the sheet is taken.
    QCoreApplication::processEvents();
    testing::writeShot(*sheet->window(), QStringLiteral("wallpapers-options"));
    light->clearButton()->click();
    EXPECT_FALSE(wallpapers->preferences().light.has_value());
}

TEST_F(WallpapersPageTest, aDisplayCardNamesThePictureWithoutItsLastExtensionAndKeepsAFlatDisplaysShape) {
    make();
    // With a height of 0 the ratio would divide by zero; counted as 1, it is 3000 / 1 = 3000.
    platform::DesktopScreen wide{9, QStringLiteral("Wide"), QRect(0, 0, 3000, 0), false};
    DisplayWallpaperCard card(wide, *wallpapers);
    EXPECT_EQ(card.aspectRatio(), 3000.0) << "a height of 0 counts as 1";
    const QString dotted = dir.filePath(QStringLiteral("Lake.at.dawn.jpg"));
    // The copy gives the card a file that exists under a name with several dots. Only ".jpg" may
    // be cut, leaving "Lake.at.dawn".
    QFile::copy(pictures[0], dotted);
    card.setPath(dotted);
    ASSERT_TRUE(testing::waitUntil([&] { return card.subtitle() == QStringLiteral("Lake.at.dawn"); }));
    // This file was never written, so the card must drop the earlier name and return to its
    // fallback text.
    card.setPath(dir.filePath(QStringLiteral("deleted.jpg")));
    ASSERT_TRUE(testing::waitUntil([&] { return card.subtitle() == QStringLiteral("A picture the desktop chose itself"); }));
}

} // namespace
} // namespace talvorn
