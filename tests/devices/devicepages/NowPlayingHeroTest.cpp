/*
 * Checks the hero that shows what is playing, and the media card beside it, over a real media
 * controller. make() joins that controller to fake media keys, a fake reader and a schedule the
 * test owns. Playback states are handed straight to the controller with deliver(), and the texts
 * and symbols are read right after the call, without a wait. A click on a transport button goes
 * the other way, through the controller to the reader, and the test waits for it to arrive there.
 */
#include "TALVORN/devices/devicepages/NowPlayingHero.h"
#include "TALVORN/devices/media/NowPlayingTransport.h"

#include "TALVORN/devices/devicepages/DevicePageColors.h"
#include "TALVORN/devices/devicepages/RoundSymbolButton.h"
#include "TALVORN/devices/media/MediaControlsController.h"
#include "TALVORN/devices/media/MediaControlsView.h"
#include "TALVORN/devices/media/MediaKeySender.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSwitch.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeMediaKeys.h"
#include "tests/devices/media/FakeNowPlaying.h"
#include "tests/devices/media/ManualMediaSchedule.h"
#include "tests/kit/KitShots.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// The controller made here refers to the fixture's defaults, keys and clock, so it must not
// outlive the fixture. Each test holds it in a local variable declared before its views, so the
// views are destroyed first.
struct NowPlayingHeroTest : ::testing::Test {
    std::unique_ptr<MediaControlsController> make(bool spotifyInstalled = false) {
        MediaControlsController::Applications applications;
        // The flag is captured by value because the function is kept in the controller's
        // dependencies after make() has returned. An id it does not know gives nullopt, as does
        // the known one while the flag is false.
        applications.locate = [spotifyInstalled](const QString& id) -> std::optional<QString> {
            if (spotifyInstalled && id == QLatin1String("spotify"))
                return id;
            return std::nullopt;
        };
        auto reader = std::make_unique<testing::FakeNowPlayingReader>();
        // The plain pointer is taken before the reader is moved into the controller. It lets a
        // test look at the commands sent, and is valid only while the controller keeps that
        // reader.
        this->reader = reader.get();
        auto media = std::make_unique<MediaControlsController>(MediaControlsController::Dependencies{
            defaults, false, nullptr, std::make_unique<MediaKeySender>(keys), std::move(reader), applications,
            clock.schedule()});
        media->setEnabled(true);
        return media;
    }

    platform::FakeDefaults defaults;
    platform::FakeMediaKeys keys;
    testing::ManualMediaSchedule clock;
    // Null until make() has run; a second make() would point it at the newer controller's reader.
    testing::FakeNowPlayingReader* reader = nullptr;
};

TEST_F(NowPlayingHeroTest, TheTitleAndSubtitleFollowTheSwitchAndWhatPlays) {
    auto media = make(false);
    NowPlayingHero hero(*media, DevicePageColors::accentMark);
    hero.resize(760, 260);
    hero.show();
    // Changed after the hero was built, so the texts below show that the hero follows the
    // controller and does not just read it once.
    media->setShowsNowPlaying(false);
    EXPECT_EQ(hero.titleText(), QStringLiteral("Media keys"));
    EXPECT_EQ(hero.subtitleText(), QStringLiteral("Control the app that's playing"));
    EXPECT_FALSE(hero.showsSwitch()->isChecked());
    const auto round = [&hero](MediaCommand command) {
        // The cast is unchecked and relies on the hero's transport being made of round buttons.
        return static_cast<RoundSymbolButton*>(hero.transport()->button(command));
    };
    EXPECT_EQ(round(MediaCommand::previous)->accessibleName(), QStringLiteral("Previous Track"));
    EXPECT_EQ(round(MediaCommand::playPause)->width(), 56);
    EXPECT_EQ(round(MediaCommand::next)->width(), 46);
    EXPECT_EQ(round(MediaCommand::playPause)->circleColor().light, QColor(0x0E8C80)) << "the accent fill without artwork";
    EXPECT_EQ(round(MediaCommand::playPause)->symbolColor().light, QColor(Qt::white));

    hero.showsSwitch()->click();
    // The click has to reach the stored preference, not only the switch. Nothing has been
    // delivered yet, so the subtitle changes to say that nothing is playing.
    EXPECT_TRUE(media->preferences().showsNowPlaying);
    EXPECT_EQ(hero.titleText(), QStringLiteral("Media keys"));
    EXPECT_EQ(hero.subtitleText(), QStringLiteral("Nothing is playing"));

    NowPlaying track;
    track.artist = QStringLiteral("The Band");
    track.isPlaying = true;
    track.readAt = QDateTime::currentDateTimeUtc();
    // The track has an artist but no title, so the title falls back to a fixed text. The subtitle
    // joins what is there: artist alone, then artist and application with a dot between, then an
    // empty string once both are reset.
    media->deliver(NowPlayingState::playing(track));
    EXPECT_EQ(hero.titleText(), QStringLiteral("Unknown title"));
    EXPECT_EQ(hero.subtitleText(), QStringLiteral("The Band"));
    track.title = QStringLiteral("A Song");
    track.appName = QStringLiteral("Rhythmbox");
    media->deliver(NowPlayingState::playing(track));
    EXPECT_EQ(hero.subtitleText(), QStringLiteral("The Band · Rhythmbox"));
    track.artist.reset();
    track.appName.reset();
    media->deliver(NowPlayingState::playing(track));
    EXPECT_EQ(hero.subtitleText(), QString());
    // Asked relative to the hero, so the answer does not depend on whether the hero itself is on
    // screen.
    EXPECT_FALSE(hero.keyAccessRow()->isVisibleTo(&hero));
    KitEnvironment::setAppearance(&hero, testing::lightAppearance());
    testing::waitUntil([] { return false; }, 50);
    testing::writeShot(hero, QStringLiteral("sound-now-playing"));

    hero.transport()->button(MediaCommand::next)->click();
    ASSERT_TRUE(testing::waitUntil([this] { return !reader->sends.isEmpty(); })) << "the command to reach the player";
    EXPECT_EQ(reader->sends.first().first, MediaCommand::next);
}

// The play/pause button says what a click does now, on the Sound page's hero and on the media card.
TEST_F(NowPlayingHeroTest, ThePlayPauseButtonShowsPauseWhilePlayingAndPlayOtherwise) {
    auto media = make(false);
    // Switched on before either view exists, so both start out showing playback.
    media->setShowsNowPlaying(true);
    NowPlayingHero hero(*media, DevicePageColors::accentMark);
    MediaControlsView card(*media);
    auto* cardTransport = card.findChild<NowPlayingTransport*>();
    ASSERT_TRUE(cardTransport) << "the card shows the same transport as the hero";
    ASSERT_TRUE(card.findChild<QAbstractButton*>(QStringLiteral("media-playPause")));
    NowPlaying track;
    track.title = QStringLiteral("A Song");
    track.readAt = QDateTime::currentDateTimeUtc();
    // An empty optional stands for no player at all, which is delivered as its own state and not
    // as a paused track. So true gives the pause symbol, while false and empty both give play.
    for (const auto& [state, symbol] :
         {std::pair{std::optional<bool>(true), "pause.fill"}, std::pair{std::optional<bool>(false), "play.fill"},
          std::pair{std::optional<bool>(), "play.fill"}}) {
        if (state) {
            track.isPlaying = *state;
            media->deliver(NowPlayingState::playing(track));
        } else {
            media->deliver(NowPlayingState::nothingPlaying());
        }
        EXPECT_EQ(hero.transport()->symbol(MediaCommand::playPause), QLatin1String(symbol))
            << "playing " << state.value_or(false);
        EXPECT_EQ(cardTransport->symbol(MediaCommand::playPause), QLatin1String(symbol))
            << "playing " << state.value_or(false);
        // The spoken name stays the same in all three states; only the symbol changes.
        EXPECT_EQ(hero.transport()->button(MediaCommand::playPause)->accessibleName(), QStringLiteral("Play or Pause"));
    }
}

} // namespace
} // namespace talvorn
