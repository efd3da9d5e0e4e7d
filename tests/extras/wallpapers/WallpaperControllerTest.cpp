#include "TALVORN/extras/wallpapers/WallpaperController.h"

#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <QThreadPool>
#include <atomic>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

class WallpaperControllerTest : public ::testing::Test {
protected:
    // The walks and checks in the background read this fixture's fakes: they end before it goes.
    ~WallpaperControllerTest() override { testing::waitForPooledWork(); }

    std::unique_ptr<WallpaperController> make() {
        WallpaperController::Dependencies dependencies{defaults};
        dependencies.exists = [this](const QString& path) { return !missing.contains(path); };
        dependencies.findPictures = [this](const QStringList& folders) {
            ++walks;
            return QStringList{folders.first() + QStringLiteral("/one.jpg")};
        };
        return std::make_unique<WallpaperController>(std::move(dependencies));
    }

    platform::FakeDefaults defaults;
    QSet<QString> missing;
    std::atomic_int walks = 0;
};

TEST_F(WallpaperControllerTest, aChangeIsStoredOnceAndOnlyTheRotationAndAppearanceChangesAreAnnounced) {
    auto wallpapers = make();
    EXPECT_EQ(wallpapers->preferences(), WallpaperPreferences{});
    ASSERT_EQ(wallpapers->collections().size(), 2);
    QSignalSpy published(wallpapers.get(), &WallpaperController::preferencesChanged);
    QSignalSpy rotation(wallpapers.get(), &WallpaperController::rotationChanged);
    QSignalSpy appearance(wallpapers.get(), &WallpaperController::appearanceChanged);

    // The value it already has: nothing stored, nothing announced.
    wallpapers->setFit(WallpaperFit::fill);
    wallpapers->setShuffle(true);
    EXPECT_FALSE(defaults.value(WallpaperPreferences::storageKey).has_value());
    EXPECT_EQ(published.count(), 0);

    wallpapers->setRotates(true);
    EXPECT_EQ(rotation.count(), 1);
    wallpapers->setInterval(WallpaperInterval::quarter);
    EXPECT_EQ(rotation.count(), 2);
    wallpapers->setShuffle(false);
    wallpapers->setRotationCollection(QStringLiteral("system"));
    EXPECT_EQ(rotation.count(), 2) << "shuffle and the collection leave the rotation alone";
    wallpapers->setDark(QStringLiteral("/p/night.jpg"));
    EXPECT_EQ(appearance.count(), 1);
    wallpapers->setColor(QColor(10, 171, 255));
    EXPECT_EQ(wallpapers->preferences().color, QStringLiteral("#0AABFF"));

    // What was stored reads back as what is published.
    EXPECT_EQ(WallpaperPreferences::load(defaults), wallpapers->preferences());
    EXPECT_EQ(make()->preferences(), wallpapers->preferences());

    // A change that breaks the record is dropped whole.
    const int before = published.count();
    wallpapers->update([](WallpaperPreferences& p) {
        p.fit = WallpaperFit::center;
        p.favorites = QStringList(501, QStringLiteral("/p.jpg"));
    });
    EXPECT_EQ(published.count(), before);
    EXPECT_EQ(wallpapers->preferences().fit, WallpaperFit::fill);
}

TEST_F(WallpaperControllerTest, favouritesListOnlyPicturesThatExistAndAnAddedFolderIsWalkedOnce) {
    auto wallpapers = make();
    missing.insert(QStringLiteral("/p/gone.jpg"));
    wallpapers->toggleFavorite(QStringLiteral("/p/here.jpg"));
    wallpapers->toggleFavorite(QStringLiteral("/p/gone.jpg"));
    EXPECT_EQ(wallpapers->preferences().favorites,
              (QStringList{QStringLiteral("/p/gone.jpg"), QStringLiteral("/p/here.jpg")}));
    ASSERT_TRUE(testing::waitUntil([&] {
        return wallpapers->pictures().value(WallpaperCollection::favoritesID) == QStringList{QStringLiteral("/p/here.jpg")};
    }, 10'000)) << "a missing favourite is left out of the pictures but stays marked";
    wallpapers->toggleFavorite(QStringLiteral("/p/here.jpg"));
    EXPECT_EQ(wallpapers->preferences().favorites, QStringList{QStringLiteral("/p/gone.jpg")});

    wallpapers->addFolder(QStringLiteral("/home/me/Walls"));
    EXPECT_TRUE(wallpapers->isLoading());
    ASSERT_TRUE(testing::waitUntil([&] { return !wallpapers->isLoading(); }, 10'000));
    EXPECT_EQ(wallpapers->pictures().value(QStringLiteral("/home/me/Walls")),
              QStringList{QStringLiteral("/home/me/Walls/one.jpg")});
    ASSERT_EQ(wallpapers->collections().size(), 3);
    EXPECT_EQ(wallpapers->collections().last().name, QStringLiteral("Walls"));
    // Added again, or selected again: no second folder and no second walk; "Look Again" walks.
    wallpapers->addFolder(QStringLiteral("/home/me/Walls"));
    wallpapers->loadPictures(wallpapers->collections().last(), false);
    EXPECT_FALSE(wallpapers->isLoading());
    EXPECT_EQ(wallpapers->preferences().folders.size(), 1);
    EXPECT_EQ(walks.load(), 1);
    wallpapers->loadPictures(wallpapers->collections().last(), true);
    ASSERT_TRUE(testing::waitUntil([&] { return !wallpapers->isLoading(); }, 10'000));
    EXPECT_EQ(walks.load(), 2);

    // Removing the folder the rotation draws from keeps its name there.
    wallpapers->setRotationCollection(QStringLiteral("/home/me/Walls"));
    wallpapers->removeFolder(QStringLiteral("/home/me/Walls"));
    EXPECT_EQ(wallpapers->collections().size(), 2);
    EXPECT_EQ(wallpapers->preferences().rotationCollection, QStringLiteral("/home/me/Walls"));
    // A 33rd folder is not added.
    for (int n = 0; n < 33; ++n)
        wallpapers->addFolder(QStringLiteral("/f/%1").arg(n));
    EXPECT_EQ(wallpapers->preferences().folders.size(), 32);
    ASSERT_TRUE(testing::waitUntil([&] { return !wallpapers->isLoading(); }, 20'000));
}

} // namespace
} // namespace talvorn
