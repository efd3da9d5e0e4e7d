#include "TALVORN/extras/wallpapers/WallpaperController.h"

#include "platform/testing/FakeAppearance.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeDesktopPictures.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using platform::DesktopPictureOptions;

const QString a = QStringLiteral("/p/a.jpg");
const QString b = QStringLiteral("/p/b.jpg");
const QString c = QStringLiteral("/p/c.jpg");

// Two displays, the first the main one, on fakes; files exist unless marked missing.
class WallpaperDesktopTest : public ::testing::Test {
protected:
    WallpaperDesktopTest() {
        desktop.screenList = {{1, QStringLiteral("DP-1"), QRect(0, 0, 1920, 1080), true},
                              {2, QStringLiteral("HDMI-1"), QRect(1920, 0, 1280, 1024), false}};
    }
    // The walks and checks in the background read this fixture's fakes: they end before it goes.
    ~WallpaperDesktopTest() override { testing::waitForPooledWork(); }

    std::unique_ptr<WallpaperController> make() {
        WallpaperController::Dependencies dependencies{defaults};
        dependencies.exists = [this](const QString& path) { return !missing.contains(path); };
        dependencies.findPictures = [this](const QStringList&) { return folderPictures; };
        dependencies.desktop = &desktop;
        dependencies.clock = &clock;
        dependencies.appearance = &appearance;
        dependencies.random = [this](qsizetype bound) { return draws++ % bound; };
        auto wallpapers = std::make_unique<WallpaperController>(std::move(dependencies));
        // The favourites' check runs in the background from the start.
        EXPECT_TRUE(testing::waitUntil([&] { return wallpapers->pictures().contains(WallpaperCollection::favoritesID); }));
        return wallpapers;
    }

    // Waits for a background change-now to end in what `done` looks for.
    static bool settles(const std::function<bool()>& done) { return testing::waitUntil(done, 10'000); }

    platform::FakeDefaults defaults;
    platform::FakeDesktopPictures desktop;
    platform::FakeContinuousClock clock;
    platform::FakeAppearance appearance;
    QSet<QString> missing;
    QStringList folderPictures;
    qsizetype draws = 0;
};

TEST(WallpaperNextPicture, followsTheListOrDrawsAmongTheOthersAndNeverDividesByNothing) {
    const QStringList abc{a, b, c};
    const auto first = [](qsizetype) { return qsizetype(0); };
    struct Case {
        std::optional<QString> shown;
        QStringList paths;
        bool shuffle;
        std::optional<QString> next;
    };
    const Case cases[] = {
        {b, abc, false, c},
        {c, abc, false, a},
        {QStringLiteral("/elsewhere.jpg"), abc, false, a},
        {std::nullopt, abc, false, a},
        {a, {a, b}, true, b},
        {a, {a}, true, a},
        {a, {a}, false, a},
        {a, {a, a}, true, std::nullopt},
        {std::nullopt, {}, true, std::nullopt},
        {std::nullopt, {}, false, std::nullopt},
    };
    for (const Case& test : cases)
        EXPECT_EQ(WallpaperController::nextPicture(test.shown, test.paths, test.shuffle, first), test.next)
            << test.shown.value_or(QStringLiteral("none")).toStdString() << " of " << test.paths.join(u',').toStdString();
    // A draw past the candidates (a faulty source) still lands on one of them.
    EXPECT_EQ(WallpaperController::nextPicture(a, abc, true, [](qsizetype) { return qsizetype(7); }), c);
}

TEST(WallpaperDesktopOptions, eachFitPlacesThePictureAndOnlyTheRoomyOnesCarryTheColour) {
    using Scaling = DesktopPictureOptions::Scaling;
    const QColor red(Qt::red);
    EXPECT_EQ(WallpaperController::desktopOptions(red, WallpaperFit::fill), (DesktopPictureOptions{Scaling::proportional, true, {}}));
    EXPECT_EQ(WallpaperController::desktopOptions(red, WallpaperFit::fit), (DesktopPictureOptions{Scaling::proportional, false, red}));
    EXPECT_EQ(WallpaperController::desktopOptions(red, WallpaperFit::stretch),
              (DesktopPictureOptions{Scaling::axesIndependently, true, {}}));
    EXPECT_EQ(WallpaperController::desktopOptions(QColor(Qt::black), WallpaperFit::center),
              (DesktopPictureOptions{Scaling::none, false, QColor(Qt::black)}));
}

TEST_F(WallpaperDesktopTest, onOneDisplayOnlyThatDisplayChangesUnlessTheSamePictureGoesEverywhere) {
    desktop.shown = {{1, a}, {2, b}};
    auto wallpapers = make();
    EXPECT_EQ(wallpapers->current(), (QHash<quint32, QString>{{1, a}, {2, b}}));

    wallpapers->useSeparateDisplays();
    wallpapers->apply(c, 2);
    EXPECT_EQ(desktop.shown, (QHash<quint32, QString>{{1, a}, {2, c}}));
    EXPECT_EQ(wallpapers->previous(), (QHash<quint32, WallpaperController::Former>{{2, {b, {}}}}));

    wallpapers->useSameOnAllDisplays();
    wallpapers->apply(a, 2);
    EXPECT_EQ(desktop.shown, (QHash<quint32, QString>{{1, a}, {2, a}}));
    EXPECT_EQ(wallpapers->preferences().recent, (QStringList{a, c}));
    EXPECT_FALSE(wallpapers->message());
}

TEST_F(WallpaperDesktopTest, aDisplayThatRefusesIsToldAndAPictureNoDisplayTookIsNotRecent) {
    desktop.shown = {{1, a}, {2, b}};
    auto wallpapers = make();
    desktop.refusing = {1};
    wallpapers->apply(c);
    EXPECT_EQ(wallpapers->message(), WallpaperController::refusedMessage);
    EXPECT_EQ(wallpapers->previous().size(), 2) << "both displays' former pictures are kept";
    EXPECT_EQ(wallpapers->current(), (QHash<quint32, QString>{{1, a}, {2, c}}))
        << "with a refusal nothing is trusted over the desktop's own answer";
    EXPECT_EQ(wallpapers->preferences().recent, QStringList{c});

    desktop.refusing = {1, 2};
    wallpapers->apply(QStringLiteral("/p/never.jpg"));
    EXPECT_EQ(wallpapers->preferences().recent, QStringList{c});

    // Where nothing can be set, the page says why instead of a refusal.
    desktop.refusing.clear();
    desktop.unsupported = QStringLiteral("Setting the desktop picture is not supported here.");
    wallpapers->apply(a);
    EXPECT_EQ(wallpapers->message(), desktop.unsupported);
}

TEST_F(WallpaperDesktopTest, theControllersOwnPictureCountsForTwoMinutesWhateverTheDesktopSays) {
    desktop.shown = {{1, a}, {2, a}};
    auto wallpapers = make();
    desktop.keepsShowing = true;
    wallpapers->apply(b);
    EXPECT_EQ(wallpapers->current(), (QHash<quint32, QString>{{1, b}, {2, b}}));
    clock.advance(119s);
    wallpapers->refreshCurrent();
    EXPECT_EQ(wallpapers->currentPath(1), b);
    clock.advance(1s);
    wallpapers->refreshCurrent();
    EXPECT_EQ(wallpapers->currentPath(1), a) << "after 120 s the desktop's answer counts again";
}

TEST_F(WallpaperDesktopTest, restoringPutsBackWhatIsConnectedAndForgetsEveryFormerPicture) {
    desktop.shown = {{1, a}, {2, b}};
    auto wallpapers = make();
    wallpapers->apply(c);
    ASSERT_EQ(wallpapers->previous().size(), 2);
    desktop.screenList.removeLast();
    wallpapers->restorePrevious();
    EXPECT_EQ(desktop.shown.value(1), a);
    EXPECT_TRUE(wallpapers->previous().isEmpty());
    EXPECT_EQ(wallpapers->current(), (QHash<quint32, QString>{{1, a}}));
}

TEST_F(WallpaperDesktopTest, changingNowFollowsTheCollectionAndSaysSoWhenNothingIsLeft) {
    desktop.shown = {{1, b}, {2, b}};
    auto wallpapers = make();
    wallpapers->setShuffle(false);
    for (const QString& path : {c, b, a})
        wallpapers->toggleFavorite(path);
    ASSERT_TRUE(testing::waitUntil([&] { return wallpapers->pictures().value(WallpaperCollection::favoritesID).size() == 3; }));
    wallpapers->changeNow();
    ASSERT_TRUE(settles([&] { return wallpapers->currentPath(1) == c; }));
    EXPECT_EQ(desktop.shown.value(2), c) << "a change goes to every display";

    // The next favourite's file is gone: it is passed over, not set.
    missing.insert(a);
    wallpapers->changeNow();
    ASSERT_TRUE(settles([&] { return wallpapers->currentPath(1) == b; }));
    EXPECT_FALSE(std::ranges::any_of(desktop.sets, [](const auto& set) { return set.path == a; }));

    // A folder collection never listed is listed (once) and found empty: the change still happens, from
    // a collection that has pictures, and says where it came from.
    wallpapers->addFolder(QStringLiteral("/p/Empty"));
    wallpapers->setRotationCollection(QStringLiteral("/p/Empty"));
    const QString before = *wallpapers->currentPath(1);
    wallpapers->changeNow();
    ASSERT_TRUE(settles([&] { return wallpapers->message().has_value(); }));
    EXPECT_EQ(*wallpapers->message(),
              QStringLiteral("\u201CEmpty\u201D has no pictures yet, so the next one came from \u201CFavorites\u201D."));
    EXPECT_NE(wallpapers->currentPath(1), std::optional(before));

    // With nothing anywhere, it says so.
    for (const QString& path : {c, b, a})
        wallpapers->toggleFavorite(path);
    ASSERT_TRUE(testing::waitUntil([&] { return wallpapers->pictures().value(WallpaperCollection::favoritesID).isEmpty(); }));
    wallpapers->changeNow();
    ASSERT_TRUE(settles([&] { return wallpapers->message() && wallpapers->message()->startsWith(QStringLiteral("No collection")); }));
    EXPECT_EQ(*wallpapers->message(), QStringLiteral("No collection has pictures to change to. Add pictures to "
                                                     "\u201CEmpty\u201D, or choose a folder of pictures."));
}

TEST_F(WallpaperDesktopTest, theRotationChangesOneWholeIntervalAfterItStartsAndAfterEachChangeUntilTurnedOff) {
    folderPictures = {a, b};
    auto wallpapers = make();
    wallpapers->addFolder(QStringLiteral("/p"));
    wallpapers->setRotationCollection(QStringLiteral("/p"));
    wallpapers->setShuffle(false);
    wallpapers->setInterval(WallpaperInterval::quarter);
    wallpapers->setRotates(true);
    const auto setsNow = desktop.sets.size();
    clock.advance(14min);
    QCoreApplication::processEvents();
    EXPECT_EQ(desktop.sets.size(), setsNow) << "never at once";
    clock.advance(1min);
    ASSERT_TRUE(settles([&] { return wallpapers->currentPath(1) == a; }));
    // The interval counts from the change, on the clock that keeps counting while the machine sleeps.
    clock.advance(15min);
    ASSERT_TRUE(settles([&] { return wallpapers->currentPath(1) == b; }));
    EXPECT_EQ(clock.pendingWakeups(), 1);
    wallpapers->setRotates(false);
    const auto stopped = desktop.sets.size();
    clock.advance(60min);
    QCoreApplication::processEvents();
    EXPECT_EQ(desktop.sets.size(), stopped);
    EXPECT_EQ(clock.pendingWakeups(), 0);
}

TEST_F(WallpaperDesktopTest, followingTheLookPutsTheDarkPictureOnceWhenTheDesktopTurnsDark) {
    desktop.shown = {{1, a}, {2, a}};
    auto wallpapers = make();
    wallpapers->setLight(a);
    wallpapers->setDark(b);
    wallpapers->setFollowsAppearance(true);
    QCoreApplication::processEvents();
    const auto before = desktop.sets.size();
    appearance.setColorScheme(platform::ColorScheme::dark);
    ASSERT_TRUE(settles([&] { return wallpapers->currentPath(1) == b; }));
    EXPECT_EQ(desktop.sets.size(), before + 2);
    appearance.setIncreasedContrast(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(desktop.sets.size(), before + 2) << "the dark picture is shown already";
}

} // namespace
} // namespace talvorn

namespace talvorn {
namespace {

// A switch to another virtual desktop asks the desktop again what each display shows; the watch ends
// with the controller.
TEST_F(WallpaperDesktopTest, aVirtualDesktopSwitchRefreshesWhatEachDisplayShows) {
    std::function<void()> switched;
    auto watch = std::make_shared<int>(0);
    std::weak_ptr<int> watching = watch;
    WallpaperController::Dependencies dependencies{defaults};
    dependencies.desktop = &desktop;
    dependencies.clock = &clock;
    dependencies.watchDesktopSwitches = [&](std::function<void()> handler) -> std::shared_ptr<void> {
        switched = std::move(handler);
        return std::exchange(watch, nullptr);
    };
    desktop.shown = {{1, a}, {2, b}};
    auto wallpapers = std::make_unique<WallpaperController>(std::move(dependencies));
    ASSERT_TRUE(switched);
    EXPECT_EQ(wallpapers->currentPath(1), a);

    desktop.shown = {{1, c}, {2, b}};
    QSignalSpy changed(wallpapers.get(), &WallpaperController::currentChanged);
    switched();
    EXPECT_EQ(wallpapers->currentPath(1), c);
    EXPECT_EQ(changed.count(), 1);

    wallpapers.reset();
    EXPECT_TRUE(watching.expired()) << "the controller let go of its watch";
    switched();
}

} // namespace
} // namespace talvorn
