/*
 * Drives the wallpaper studio card through its buttons and setters, with fake defaults, displays
 * and clock around a real controller. A change of style, palette or seed alters the recipe, from
 * which the preview is drawn in the background. Save Only and Set make the picture anew at the
 * output size and write it into the test's folder. Both kinds of work finish later, so a test
 * calls make() first and then waits on the preview or on isWorking() before checking the result.
 */
#include "TALVORN/extras/wallpapers/WallpaperStudioCard.h"

#include "TALVORN/extras/wallpapers/StudioRenderer.h"
#include "TALVORN/extras/wallpapers/WallpaperController.h"
#include "TALVORN/kit/DSChip.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeDesktopPictures.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// The card on fakes: two displays, pictures saved into the test's own folder at a small size.
class WallpaperStudioCardTest : public ::testing::Test {
protected:
    WallpaperStudioCardTest() {
        desktop.screenList = {{1, QStringLiteral("DP-1"), QRect(0, 0, 1512, 982), true},
                              {2, QStringLiteral("HDMI-1"), QRect(1512, 0, 1920, 1080), false}};
        desktop.shown = {{1, QStringLiteral("/old/one.jpg")}, {2, QStringLiteral("/old/two.jpg")}};
    }
    // The card refers to the controller, so it goes first. The wait lets pooled work end before
    // the temporary folder, a member destroyed after this body, is removed.
    ~WallpaperStudioCardTest() override {
        card.reset();
        wallpapers.reset();
        testing::waitForPooledWork(30'000);
    }

    // Called by each test and not by the constructor, so a test can store values or block the
    // folder first.
    void make(bool show = true) {
        WallpaperController::Dependencies dependencies{defaults};
        dependencies.desktop = &desktop;
        dependencies.clock = &clock;
        // An empty answer keeps the controller from searching real picture folders.
        dependencies.findPictures = [](const QStringList&) { return QStringList(); };
        wallpapers = std::make_unique<WallpaperController>(std::move(dependencies));
        // The last two callbacks read the fixture at each call, so a test can change mainDisplay
        // later, and successive draws give 5, 6, 7.
        card = std::make_unique<WallpaperStudioCard>(WallpaperStudioCard::Dependencies{
            *wallpapers, defaults, [this](const QString& path) { made.append(path); }, folder,
            [] { return QSize(1280, 800); }, [this] { return mainDisplay; }, [this] { return draws++; }});
        card->resize(900, 420);
        if (show)
            card->show();
    }

    bool finished() {
        return testing::waitUntil([&] { return !card->isWorking(); }, 30'000);
    }

    QTemporaryDir dir;
    // Initialised from dir, so it must stay declared after it. The folder does not exist yet when
    // a test starts.
    QString folder = dir.filePath(QStringLiteral("Pictures/TALVORN Wallpapers"));
    platform::FakeDefaults defaults;
    platform::FakeDesktopPictures desktop;
    platform::FakeContinuousClock clock;
    std::optional<QSizeF> mainDisplay = QSizeF(1512, 982);
    quint64 draws = 5;
    std::unique_ptr<WallpaperController> wallpapers;
    std::unique_ptr<WallpaperStudioCard> card;
    QStringList made;
};

TEST(WallpaperStudioColours, theStoredListGivesThreeColoursOrTheDefaults) {
    const auto hex = [](const QList<StudioColor>& colors) {
        QStringList texts;
        for (const StudioColor& color : colors)
            texts.append(color.hexString());
        return texts.join(QLatin1Char(','));
    };
    // Empty entries are skipped, so "#FF0000,,#00FF00,#0000FF" still counts as three. An entry
    // that is no colour, such as blue, keeps its place as black. With two or four colours the
    // whole list gives way to the three defaults.
    const struct {
        const char* stored;
        const char* read;
    } cases[] = {
        {"#ff0000, #00ff00 ,#0000FF", "#FF0000,#00FF00,#0000FF"},
        {"#FF0000,,#00FF00,#0000FF", "#FF0000,#00FF00,#0000FF"},
        {",#FF0000,#00FF00,#0000FF,", "#FF0000,#00FF00,#0000FF"},
        {"#FF0000,blue,#0000FF", "#FF0000,#000000,#0000FF"},
        {"#FF0000,#00FF00", "#0B1F3A,#E0142E,#FFFFFF"},
        {"#FF0000,#00FF00,#0000FF,#FFFFFF", "#0B1F3A,#E0142E,#FFFFFF"},
        {"", "#0B1F3A,#E0142E,#FFFFFF"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(hex(WallpaperStudioCard::customColors(QString::fromUtf8(test.stored))), QString::fromUtf8(test.read)) << test.stored;
}

TEST_F(WallpaperStudioCardTest, firstUseIsGlassInSunsetAndTheOwnColoursAreKeptUpperCase) {
    make();
    EXPECT_EQ(card->style(), StudioStyle::glass);
    EXPECT_EQ(card->currentPalette().id, QStringLiteral("sunset"));
    EXPECT_TRUE(card->styleChips()[0]->isSelected());
    EXPECT_TRUE(card->customRow()->isHidden());
    EXPECT_TRUE(card->wordsColumn()->isHidden());
    EXPECT_TRUE(WallpaperStudioCard::lines().contains(card->text()));
    EXPECT_NE(card->seed(), 0u);

    // The last chip is the user's own palette, which begins with the default colours since nothing
    // is stored.
    card->paletteChips().last()->click();
    EXPECT_EQ(defaults.string(WallpaperStudioCard::paletteKey), QStringLiteral("custom"));
    EXPECT_FALSE(card->customRow()->isHidden());
    EXPECT_EQ(card->currentPalette().name, QStringLiteral("Your Colours"));
    EXPECT_EQ(card->currentPalette().colors[1], StudioColor::fromHex(QStringLiteral("#E0142E")));

    // Two stored colours read as the defaults, so changing the middle one writes the defaults
    // around black. The list is stored after the card was made, which shows setCustomColor()
    // starting from the stored text.
    defaults.setValue(WallpaperStudioCard::customKey, QStringLiteral("#FF0000,#00FF00"));
    card->setCustomColor(1, Qt::black);
    EXPECT_EQ(defaults.string(WallpaperStudioCard::customKey), QStringLiteral("#0B1F3A,#000000,#FFFFFF"));
    defaults.setValue(WallpaperStudioCard::customKey, QStringLiteral("#ff0000, #00ff00 ,#0000FF"));
    card->setCustomColor(0, Qt::white);
    EXPECT_EQ(defaults.string(WallpaperStudioCard::customKey), QStringLiteral("#FFFFFF,#00FF00,#0000FF"));
}

TEST_F(WallpaperStudioCardTest, anUnknownPaletteDrawsInSunsetWithNoChipChosen) {
    defaults.setValue(WallpaperStudioCard::paletteKey, QStringLiteral("lava"));
    defaults.setValue(WallpaperStudioCard::styleKey, QStringLiteral("Words"));
    make();
    EXPECT_EQ(card->currentPalette(), StudioPalette::builtIn().front());
    // The fallback affects drawing alone: sunset's chip stays unmarked, because the stored choice
    // is not sunset.
    EXPECT_TRUE(std::ranges::none_of(card->paletteChips(), [](QAbstractButton* chip) { return chip->isChecked(); }));
    EXPECT_TRUE(card->customRow()->isHidden());
    EXPECT_EQ(card->style(), StudioStyle::glass) << "a style stored in another case is none";
}

TEST_F(WallpaperStudioCardTest, theLineKeepsEightyCharactersAndAnotherLineIsAnother) {
    make();
    card->styleChips()[4]->click();
    EXPECT_FALSE(card->wordsColumn()->isHidden());
    const QString eighty = QString(80, QLatin1Char('a'));
    card->setText(eighty);
    EXPECT_EQ(card->text(), eighty);
    card->setText(eighty + QStringLiteral("b"));
    EXPECT_EQ(card->text(), eighty);
    EXPECT_EQ(card->lineField()->text(), eighty);
    // An accented letter with its combining mark, and an emoji, are one character each.
    const QString marked = QString(79, QLatin1Char('a')) + QStringLiteral("e\u0301") + QStringLiteral("\U0001F600");
    card->setText(marked);
    // The text has 81 characters in 83 UTF-16 units. Keeping 80 characters leaves 81 units; a cut
    // at 80 units would part the e from its accent.
    EXPECT_EQ(card->text(), QString(79, QLatin1Char('a')) + QStringLiteral("e\u0301"));

    card->setText(WallpaperStudioCard::lines()[3]);
    // Thirty steps in a row give a line that follows itself many chances to show.
    for (int i = 0; i < 30; ++i) {
        const QString before = card->text();
        card->anotherLine();
        EXPECT_NE(card->text(), before);
        EXPECT_TRUE(WallpaperStudioCard::lines().contains(card->text()));
    }
}

TEST_F(WallpaperStudioCardTest, thePreviewFollowsTheMainDisplaysProportionsAndTheRecipe) {
    make();
    // 720 × 982 / 1512 is 467.6, cut down to 467.
    EXPECT_EQ(card->previewSize(), QSize(720, 467));
    ASSERT_TRUE(testing::waitUntil([&] { return !card->preview().isNull(); }, 20'000));
    EXPECT_EQ(card->preview().size(), QSize(720, 467));
    const QImage first = card->preview();
    const quint64 seed = card->seed();
    card->anotherOneButton()->click();
    EXPECT_NE(card->seed(), seed);
    ASSERT_TRUE(testing::waitUntil([&] { return card->preview() != first; }, 20'000)) << "a new seed, a new picture";
    card->paletteChips()[4]->click();
    card->styleChips()[2]->click();
    // Rendering the same recipe at the same size gives the same pixels, so the test can draw the
    // picture itself and compare. It waits for equality, since a preview for an earlier recipe may
    // still be showing.
    const QImage expected = *StudioRenderer::render(card->currentRecipe(), 720, 467);
    ASSERT_TRUE(testing::waitUntil([&] { return card->preview() == expected; }, 20'000));
    EXPECT_EQ(card->previewView()->accessibleName(), QStringLiteral("Preview of the Aurora wallpaper"));
    // The new preview fades in over a fifth of a second.
    testing::waitUntil([] { return false; }, 400);
    // The condition above never holds, so the wait runs its full 400 ms and the fade is over when
    // the card is captured.
    testing::writeShot(*card, QStringLiteral("wallpapers-studio"));

    mainDisplay.reset();
    // With no main display to follow, the preview takes a 16:10 shape: 720 × 10 / 16 = 450.
    EXPECT_EQ(card->previewSize(), QSize(720, 450));
}

TEST_F(WallpaperStudioCardTest, saveOnlyKeepsTheDesktopAndSetPutsItOnEveryDisplay) {
    make();
    // Turned off so that Set reaching both displays below cannot be put down to this setting.
    wallpapers->setSameOnAllDisplays(false);
    card->saveOnlyButton()->click();
    // The click only starts the work. Both buttons stay off until it ends, so a second save can't
    // be clicked meanwhile.
    EXPECT_TRUE(card->isWorking());
    EXPECT_FALSE(card->saveOnlyButton()->isEnabled());
    EXPECT_FALSE(card->setButton()->isEnabled());
    ASSERT_TRUE(finished());
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(QFileInfo(made[0]).fileName().startsWith(QStringLiteral("Glass Sunset ")));
    EXPECT_EQ(QFileInfo(made[0]).absolutePath(), folder);
    EXPECT_EQ(QImage(made[0]).size(), QSize(1280, 800)) << "made anew at the output size";
    EXPECT_EQ(desktop.shown.value(1), QStringLiteral("/old/one.jpg")) << "Save Only leaves the desktop alone";
    EXPECT_TRUE(wallpapers->preferences().folders.contains(folder));
    EXPECT_EQ(card->note(), QStringLiteral("Saved as “%1” in Pictures › TALVORN Wallpapers.").arg(QFileInfo(made[0]).fileName()));

    card->setButton()->click();
    ASSERT_TRUE(finished());
    ASSERT_EQ(made.size(), 2);
    EXPECT_NE(made[1], made[0]) << "a second picture within the second is a file of its own";
    EXPECT_EQ(desktop.shown.value(1), made[1]);
    EXPECT_EQ(desktop.shown.value(2), made[1]) << "every display, whatever the same-picture setting";
    // Saving adds the folder to the wallpaper folders, and the second save must not add it twice.
    EXPECT_EQ(wallpapers->preferences().folders.count(folder), 1);
    EXPECT_TRUE(card->note()->startsWith(QStringLiteral("Set. Saved as “")));
    EXPECT_TRUE(QFileInfo::exists(made[0]));
}

TEST_F(WallpaperStudioCardTest, aPictureThatCantBeSavedSaysSoAndChangesNothing) {
    // A plain file where the Pictures folder belongs makes it impossible to create the folder
    // below it, so saving fails.
    QFile blocker(dir.filePath(QStringLiteral("Pictures")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    make();
    card->setButton()->click();
    ASSERT_TRUE(finished());
    EXPECT_EQ(card->note(), WallpaperStudioCard::failedNote);
    EXPECT_TRUE(made.isEmpty());
    EXPECT_EQ(desktop.shown.value(1), QStringLiteral("/old/one.jpg"));
    EXPECT_FALSE(wallpapers->preferences().folders.contains(folder));
    // The buttons must come back after a failure too, so that the user can try again.
    EXPECT_TRUE(card->saveOnlyButton()->isEnabled());
}

} // namespace
} // namespace talvorn
