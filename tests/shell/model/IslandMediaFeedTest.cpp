/*
 * Connects an island controller, the media controls and the follower between them, and checks what
 * the island lists or announces. Readings enter through deliver(), the follower fills them into
 * the island's inputs or raises a notice, and the tests look only at the two ends. The outcome
 * also depends on a virtual clock and on the wanted flag, so a test that changes either one calls
 * refreshActivities() before it looks again.
 */
#include "TALVORN/devices/media/MediaControlsController.h"
#include "TALVORN/devices/media/NowPlayingState.h"
#include "TALVORN/island/controller/IslandController.h"
#include "TALVORN/shell/model/IslandMediaFeed.h"
#include "tests/devices/media/FakeNowPlaying.h"
#include "tests/island/sources/QuietIsland.h"

#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

namespace talvorn::testing {
namespace {

using namespace std::chrono_literals;

// A paused song still goes through NowPlayingState::playing(), with isPlaying false inside the
// record. That keeps a paused track distinct from nothingPlaying(), which carries no track. Pass
// std::nullopt to leave artist or app out, as the defaults fill both.
NowPlayingState song(const QString& title, bool playing, std::optional<QString> artist = QStringLiteral("Low"),
                     std::optional<QString> app = QStringLiteral("Rhythmbox")) {
    NowPlaying record;
    record.title = title;
    record.artist = std::move(artist);
    record.appName = std::move(app);
    record.isPlaying = playing;
    return NowPlayingState::playing(record);
}

// A running island on a virtual clock, fed by the media controls through the follower.
struct MediaIsland {
    MediaIsland() {
        media.setEnabled(true);
        media.setShowsNowPlaying(true);
        IslandController::Dependencies dependencies = quietIsland(clock, desktop);
        // The lambda keeps this, so the fixture must stay at one address. It can run while no
        // follower exists, before the constructor makes one or after a test deletes it, and then
        // returns empty inputs.
        dependencies.gatherInputs = [this] {
            IslandInputs inputs;
            if (follower)
                follower->fill(inputs);
            return inputs;
        };
        island = std::make_unique<IslandController>(std::move(dependencies), runningIslandOptions());
        QCoreApplication::processEvents();
        // The follower needs a finished controller to refer to, so it comes second. Inputs
        // gathered up to here had no follower in them, which is why a refresh follows at once.
        follower = new IslandMediaFollower(*island, media, clock, [this] { return wanted; });
        island->refreshActivities(false);
    }
    // Returns a copy of the first now playing entry, taken from the controller's current list on
    // each call, so a result held from before a delivery does not change with it.
    std::optional<IslandActivity> music() const {
        for (const IslandActivity& activity : island->activities())
            if (activity.kind == IslandActivityKind::nowPlaying)
                return activity;
        return std::nullopt;
    }

    platform::FakeDefaults defaults;
    // Reads wait for answers that never come: the test delivers the readings itself.
    MediaControlsController media{MediaControlsController::Dependencies{
        defaults, false, nullptr, nullptr, std::make_unique<FakeNowPlayingReader>(), {}}};
    platform::FakeContinuousClock clock;
    QuietDesktop desktop;
    // Read by the follower's lambda at each call, so a test can flip it after construction.
    bool wanted = true;
    // Members are destroyed in reverse order, so the island goes before the clock, desktop and
    // media controls it was built around.
    std::unique_ptr<IslandController> island;
    QPointer<IslandMediaFollower> follower;
};

TEST(IslandMediaFeed, TheCardShowsAReadingsTrackAndNothingWithoutOne) {
    EXPECT_EQ(islandNowPlayingOf(song(QStringLiteral("Lullaby"), false)),
              (IslandNowPlaying{QStringLiteral("Lullaby"), QStringLiteral("Low"), QStringLiteral("Rhythmbox"), false}));
    // A missing artist or app becomes an empty field and does not suppress the card.
    EXPECT_EQ(islandNowPlayingOf(song(QStringLiteral("Lullaby"), true, std::nullopt, std::nullopt)),
              (IslandNowPlaying{QStringLiteral("Lullaby"), {}, {}, true}));
    EXPECT_EQ(islandNowPlayingOf(NowPlayingState::nothingPlaying()), std::nullopt);
    EXPECT_EQ(islandNowPlayingOf(NowPlayingState::unavailable(QStringLiteral("No bus."))), std::nullopt);
    EXPECT_EQ(islandNowPlayingOf(std::nullopt), std::nullopt);
}

TEST(IslandMediaFeed, TheIslandWatchesListsTheMusicAndAnnouncesOnlyANewTrack) {
    MediaIsland fixture;
    ASSERT_TRUE(fixture.island->isRunning());
    EXPECT_EQ(fixture.media.viewers(), 1) << "the running island counts as one viewer";

    fixture.media.deliver(song(QStringLiteral("Lullaby"), true));
    ASSERT_TRUE(fixture.music());
    EXPECT_EQ(fixture.music()->title, QStringLiteral("Lullaby"));
    EXPECT_FALSE(fixture.music()->paused);
    EXPECT_FALSE(fixture.island->notice()) << "the first track seen is only remembered";

    fixture.media.deliver(song(QStringLiteral("Lullaby"), false));
    fixture.media.deliver(song(QStringLiteral("Lullaby"), true));
    EXPECT_FALSE(fixture.island->notice()) << "pausing and resuming the same track is no new track";

    fixture.media.deliver(song(QStringLiteral("Sunflower"), true));
    ASSERT_TRUE(fixture.island->notice());
    EXPECT_EQ(fixture.island->notice()->kind, IslandNoticeKind::track);
    EXPECT_EQ(fixture.island->notice()->title, QStringLiteral("Sunflower"));
    // The detail line joins artist and app with a middle dot.
    EXPECT_EQ(fixture.island->notice()->detail, QStringLiteral("Low · Rhythmbox"));
    EXPECT_EQ(fixture.island->notice()->seconds, 3.2);

    fixture.media.deliver(NowPlayingState::playing([] {
        NowPlaying untitled;
        untitled.isPlaying = true;
        return untitled;
    }()));
    ASSERT_TRUE(fixture.music());
    EXPECT_EQ(fixture.music()->title, QStringLiteral("Playing")) << "a track without a title";

    fixture.wanted = false;
    fixture.island->refreshActivities(false);
    EXPECT_EQ(fixture.media.viewers(), 0) << "not wanted: the island stops watching";
    EXPECT_FALSE(fixture.music());
}

TEST(IslandMediaFeed, PausedMusicStaysListedForAMinuteAndAStoppedPlayerGoesAtOnce) {
    MediaIsland fixture;
    fixture.media.deliver(song(QStringLiteral("Lullaby"), false));
    EXPECT_FALSE(fixture.music()) << "music never seen playing is not listed paused";

    fixture.media.deliver(song(QStringLiteral("Lullaby"), true));
    // The clock has not moved since, so the pause begins at zero: 59 s is inside the minute, and
    // 59 + 2 = 61 s is past it.
    fixture.media.deliver(song(QStringLiteral("Lullaby"), false));
    ASSERT_TRUE(fixture.music());
    EXPECT_TRUE(fixture.music()->paused);
    fixture.clock.advance(59s);
    fixture.island->refreshActivities(false);
    EXPECT_TRUE(fixture.music()) << "still within the minute";
    fixture.clock.advance(2s);
    fixture.island->refreshActivities(false);
    EXPECT_FALSE(fixture.music()) << "the pause is over a minute old";

    fixture.media.deliver(song(QStringLiteral("Lullaby"), true));
    // No clock step or refresh is needed here: the delivery alone removes the entry.
    fixture.media.deliver(NowPlayingState::nothingPlaying());
    EXPECT_FALSE(fixture.music());
}

TEST(IslandMediaFeed, AMediaKeyThatCouldNotBeSentAsksForAccessOnTheIsland) {
    MediaIsland fixture;
    // The fixture installs no callback itself, so one found here came with the follower.
    ASSERT_TRUE(fixture.media.onKeyAccessNeeded);
    fixture.media.onKeyAccessNeeded();
    ASSERT_TRUE(fixture.island->notice());
    EXPECT_EQ(fixture.island->notice()->kind, IslandNoticeKind::problem);
    EXPECT_EQ(fixture.island->notice()->title, IslandMediaFollower::keyAccessTitle);
    EXPECT_EQ(fixture.island->notice()->seconds, 5);

    // Deleting the follower must undo both of its ties to the media controls, the callback and the
    // viewer count. The QPointer then reads null, so gatherInputs skips it.
    delete fixture.follower;
    EXPECT_FALSE(fixture.media.onKeyAccessNeeded) << "no notice is asked of a follower that went";
    EXPECT_EQ(fixture.media.viewers(), 0);
}

} // namespace
} // namespace talvorn::testing
