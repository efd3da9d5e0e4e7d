/*
 * Drives a MediaControlsController through fakes for its stream, reader, key sender, applications
 * and clock, then checks its published state and the requests it made. The fixture builds the
 * controller and keeps raw pointers to the fakes it hands over, so a test can look at the queued
 * reads, sends, seeks, raises and artwork fetches. A request stays open until the test answers it,
 * and waits fire when the test advances the clock, which is how the tests set up overlaps and
 * exact delays. Cover decoding is the exception: it runs on real threads and is waited for. The
 * later tests call the static artwork functions directly, on pictures encoded by Qt or assembled
 * byte by byte.
 */
#include "TALVORN/devices/media/MediaControlsController.h"
#include "TALVORN/devices/media/MediaKeySender.h"

#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeMediaKeys.h"
#include "tests/devices/media/FakeNowPlaying.h"
#include "tests/devices/media/ManualMediaSchedule.h"
#include "tests/support/PictureFormats.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QPainter>

#include <gtest/gtest.h>

#include <limits>

namespace talvorn {
namespace {

using Key = platform::MediaKeys::Key;

// The defaults describe a 200 second track of the one installed player, 10 seconds in. Passing
// std::nullopt as the duration gives a record of unknown length, which the seek test needs.
NowPlayingState track(const QString& title, bool playing = true, std::optional<double> duration = 200,
                      const QString& bundle = QStringLiteral("vlc"), const QString& artworkID = {}) {
    NowPlaying record;
    record.bundleID = bundle;
    record.title = title;
    record.isPlaying = playing;
    record.duration = duration;
    record.elapsed = 10;
    // An empty ID leaves the optional unset instead of storing an empty string, so the record says
    // that it has no artwork ID.
    if (!artworkID.isEmpty())
        record.artworkID = artworkID;
    return NowPlayingState::playing(record);
}

// The 64 × 48 picture is smaller than the 320 pixel thumbnail, so a cover made from it keeps its
// size and its flat colour can be compared exactly.
QByteArray png(const QColor& color) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The controller is declared after the store, the keys and the clock it works with, so it is
// destroyed before them. Keep that order when adding members that the controller uses.
class MediaControlsControllerTest : public ::testing::Test {
protected:
    // May be called again within a test to get a fresh controller, stream and reader. The store,
    // the keys, the clock and the counters carry over, so elapsed time and saved preferences are
    // not reset.
    void make(bool schedulesRefresh = true, std::optional<QByteArray> stored = std::nullopt) {
        if (stored)
            static_cast<void>(store->setValue(QString::fromLatin1(MediaPreferences::key), *stored));
        auto streamOwned = std::make_unique<testing::FakeNowPlayingStream>();
        // The raw pointer is taken before ownership moves into the controller. It stays usable
        // until the next make() replaces that controller.
        stream = streamOwned.get();
        auto readerOwned = std::make_unique<testing::FakeNowPlayingReader>();
        reader = readerOwned.get();
        MediaControlsController::Applications applications;
        applications.locate = [this](const QString& id) -> std::optional<QString> {
            // Counts every question, including those for players that are not installed, so a test
            // can tell a remembered answer from a repeated lookup.
            ++lookups;
            // The ID itself serves as the location, which is why the tests expect playingAppURL()
            // to be "vlc".
            return installed.contains(id) ? std::optional(id) : std::nullopt;
        };
        applications.icon = [](const QString&) {
            QPixmap pixmap(16, 16);
            pixmap.fill(Qt::green);
            return QIcon(pixmap);
        };
        applications.displayName = [](const QString& id) { return std::optional(id.toUpper()); };
        applications.launch = [this](const QString& id) {
            // The attempt is recorded before the result is returned, so a launch that fails still
            // shows up in the list.
            launched.append(id);
            return launches;
        };
        // The clock's callbacks hold a pointer to the fixture's clock, so waits left by an earlier
        // controller remain in the same queue as those of the next one.
        controller = std::make_unique<MediaControlsController>(MediaControlsController::Dependencies{
            *store, schedulesRefresh, std::move(streamOwned), std::make_unique<MediaKeySender>(keys),
            std::move(readerOwned), applications, clock.schedule()});
    }
    // Afterwards one viewer is counted, the stream has been started and a first read is waiting
    // for its answer.
    void watched() {
        make();
        controller->setEnabled(true);
        controller->setShowsNowPlaying(true);
        controller->viewerAppeared();
    }

    // Held by pointer so that a test can swap in an empty store before calling make() again.
    std::unique_ptr<platform::FakeDefaults> store = std::make_unique<platform::FakeDefaults>();
    platform::FakeMediaKeys keys;
    testing::ManualMediaSchedule clock;
    testing::FakeNowPlayingStream* stream = nullptr;
    testing::FakeNowPlayingReader* reader = nullptr;
    std::unique_ptr<MediaControlsController> controller;
    QStringList installed{QStringLiteral("vlc")};
    QStringList launched;
    bool launches = true;
    int lookups = 0;
};

TEST_F(MediaControlsControllerTest, WatchingStartsOneStreamAndOneRefreshThatReadsAtOnce) {
    watched();
    EXPECT_EQ(stream->starts, 1);
    ASSERT_EQ(reader->reads.size(), 1);
    // A second viewer shares the running watch: neither a new stream nor a new read may follow.
    controller->viewerAppeared();
    EXPECT_EQ(stream->starts, 1);
    EXPECT_EQ(reader->reads.size(), 1);
    reader->answerRead(track(QStringLiteral("A")));
    ASSERT_TRUE(controller->state());
    EXPECT_EQ(controller->state()->record()->title, QStringLiteral("A"));
    // Until the stream is live a look reads every 2 seconds; live, it only looks every 10.
    clock.advance(2000);
    ASSERT_EQ(reader->reads.size(), 1);
    reader->answerRead(track(QStringLiteral("A")));
    stream->live = true;
    // The look at 4000 ms finds the stream live, so it skips the read and sets the next look for
    // 14000 ms. Dropping live afterwards does not shorten that wait: nothing is read at 13999 ms,
    // and the read comes at 14000 ms.
    clock.advance(2000);
    EXPECT_TRUE(reader->reads.isEmpty());
    stream->live = false;
    clock.advance(9999);
    EXPECT_TRUE(reader->reads.isEmpty());
    clock.advance(1);
    EXPECT_EQ(reader->reads.size(), 1);

    // Two viewers appeared but three leave. The count has to stop at zero, or the next viewer
    // would not start the watch.
    controller->viewerLeft();
    controller->viewerLeft();
    controller->viewerLeft();
    EXPECT_EQ(controller->viewers(), 0);
    EXPECT_FALSE(stream->running);
    EXPECT_FALSE(controller->hasRefreshTask());
    // The read under way when the last viewer left publishes nothing.
    reader->answerRead(track(QStringLiteral("B")));
    EXPECT_EQ(controller->state()->record()->title, QStringLiteral("A"));
}

TEST_F(MediaControlsControllerTest, SwitchingTheModuleOffStopsTheWatcherAndIgnoresLaterStates) {
    watched();
    reader->answerRead(track(QStringLiteral("A")));
    ASSERT_TRUE(stream->running);
    controller->setEnabled(false);
    EXPECT_FALSE(stream->running);
    EXPECT_FALSE(controller->hasRefreshTask());
    EXPECT_FALSE(controller->state());
    EXPECT_FALSE(controller->playingAppURL());
    // The icon outlives the state and the location, which are both cleared when the module goes
    // off.
    EXPECT_FALSE(controller->playingAppIcon().isNull());
    // A state that arrives while the module is off has to be dropped, or the cleared display would
    // fill again.
    controller->deliver(track(QStringLiteral("B")));
    EXPECT_FALSE(controller->state());
    // The viewer from watched() is still counted, so switching the module on restarts the stream
    // without another viewerAppeared().
    controller->setEnabled(true);
    EXPECT_TRUE(stream->running);
}

TEST_F(MediaControlsControllerTest, HidingNowPlayingClearsWhatWasShownAndStoresTheSwitch) {
    watched();
    reader->answerRead(track(QStringLiteral("A")));
    controller->setShowsNowPlaying(false);
    EXPECT_FALSE(controller->state());
    EXPECT_FALSE(controller->playingAppURL());
    EXPECT_FALSE(stream->running);
    // The stored bytes are compared whole, so the version number has to be written along with the
    // switch.
    EXPECT_EQ(store->value(QString::fromLatin1(MediaPreferences::key))->toByteArray(),
              (MediaPreferences{1, false}.toJson()));
}

TEST_F(MediaControlsControllerTest, StoredPreferencesOfAnotherVersionOrTooLargeAreLeftAlone) {
    QByteArray large = R"({"version": 1, "showsNowPlaying": true})";
    // Trailing spaces keep the JSON valid and bring it to exactly 1025 bytes, so its size is the
    // one thing that can get it refused.
    large += QByteArray(1025 - large.size(), ' ');
    for (const QByteArray& stored : {QByteArray(R"({"version": 2, "showsNowPlaying": true})"), large}) {
        store = std::make_unique<platform::FakeDefaults>();
        make(true, stored);
        EXPECT_FALSE(controller->preferences().showsNowPlaying);
        // Refused preferences fall back to hidden in memory, while the stored bytes must survive:
        // loading may not overwrite them with defaults.
        EXPECT_EQ(store->value(QString::fromLatin1(MediaPreferences::key))->toByteArray(), stored);
    }
    store = std::make_unique<platform::FakeDefaults>();
    // The same text without the padding is accepted, which shows that the refusals above came from
    // the version and the length.
    make(true, QByteArray(R"({"version": 1, "showsNowPlaying": true})"));
    EXPECT_TRUE(controller->preferences().showsNowPlaying);
}

TEST_F(MediaControlsControllerTest, AControllerWithoutRefreshReadsOncePerWatch) {
    // Without scheduled refresh no stream is started either, so the read made when watching begins
    // is the sole source of state.
    make(false);
    controller->setEnabled(true);
    controller->setShowsNowPlaying(true);
    controller->viewerAppeared();
    EXPECT_EQ(stream->starts, 0);
    reader->answerRead(track(QStringLiteral("A")));
    clock.advance(30000);
    EXPECT_TRUE(reader->reads.isEmpty());
    // A second viewer joins a watch that already had its read. The count must fall to zero and
    // rise again before another read is made, as the lines below do.
    controller->viewerAppeared();
    EXPECT_TRUE(reader->reads.isEmpty());
    controller->viewerLeft();
    controller->viewerLeft();
    controller->viewerAppeared();
    EXPECT_EQ(reader->reads.size(), 1);
}

TEST_F(MediaControlsControllerTest, CommandsRunOneAfterAnotherAndAFourthIsDropped) {
    make();
    controller->setEnabled(true);
    for (int press = 0; press < 4; ++press)
        controller->requestCommand(MediaCommand::next);
    // The command being sent counts as waiting: of the three accepted, one is with the reader and
    // two are queued behind it.
    EXPECT_EQ(controller->waiting(), 3);
    ASSERT_EQ(reader->sends.size(), 1);
    for (int answered = 0; answered < 3; ++answered) {
        // Each answer releases the next command, so the reader never holds two at once. After the
        // third answer nothing is left, which shows that the fourth press was dropped and not
        // delayed.
        ASSERT_EQ(reader->sends.size(), 1) << answered;
        reader->answerSend(MediaCommandResult::sent);
    }
    EXPECT_TRUE(reader->sends.isEmpty());
    EXPECT_EQ(controller->waiting(), 0);

    controller->setEnabled(false);
    // A press while the module is off is not queued, so it cannot go out later when the module is
    // switched on.
    controller->requestCommand(MediaCommand::next);
    EXPECT_TRUE(reader->sends.isEmpty());
    EXPECT_EQ(controller->waiting(), 0);
}

TEST_F(MediaControlsControllerTest, NoPlayerFallsBackToTheMediaKeyOrAsksForAccess) {
    make();
    controller->setEnabled(true);
    controller->requestCommand(MediaCommand::playPause);
    // noPlayer means there was nobody to take the command, so the matching media key is posted in
    // its place. That counts as success and leaves no message.
    reader->answerSend(MediaCommandResult::noPlayer);
    EXPECT_EQ(keys.posted, (QList<Key>{Key::playPause}));
    EXPECT_FALSE(controller->message());

    keys.failsToPost = true;
    controller->requestCommand(MediaCommand::next);
    reader->answerSend(MediaCommandResult::noPlayer);
    EXPECT_EQ(controller->message(), MediaControlsController::keyNotSentMessage);

    keys.access = false;
    int asked = 0;
    controller->onKeyAccessNeeded = [&] { ++asked; };
    controller->requestCommand(MediaCommand::previous);
    reader->answerSend(MediaCommandResult::noPlayer);
    // Three commands have met noPlayer by now, yet two keys are recorded: without access the press
    // ends in a request for access, not in a key.
    EXPECT_EQ(keys.posted.size(), 2);
    EXPECT_TRUE(controller->needsKeyAccess());
    EXPECT_FALSE(controller->canSendKeys());
    EXPECT_EQ(controller->message(), MediaControlsController::keyAccessMessage);
    EXPECT_EQ(asked, 1);
    keys.access = true;
    // Asking again while access is granted clears the need, and keys can be sent from then on.
    controller->requestKeyAccess();
    EXPECT_FALSE(controller->needsKeyAccess());
    EXPECT_TRUE(controller->canSendKeys());

    controller->requestCommand(MediaCommand::next);
    reader->answerSend(MediaCommandResult::notTaken);
    EXPECT_EQ(controller->message(), MediaControlsController::notTakenMessage);
    // No viewer is watching, so there is no refresh wait that could hide a confirmation wait in
    // this count.
    EXPECT_EQ(clock.pending(), 0) << "a refused command starts no confirmation";
}

TEST_F(MediaControlsControllerTest, PlayPauseThatChangesNothingIsLookedAtThreeTimesThenReported) {
    make();
    controller->setEnabled(true);
    controller->setShowsNowPlaying(true);
    controller->deliver(track(QStringLiteral("A"), true));
    controller->requestCommand(MediaCommand::playPause);
    reader->answerSend(MediaCommandResult::sent);
    // Taken when the command is answered, because the confirmation waits run from there.
    const qint64 sent = clock.elapsed();
    QList<qint64> looks;
    // The waits lie between looks, not from the start. The expected looks at 500, 1200 and 2500 ms
    // therefore come from waits of 500, 700 and 1300 ms. With no viewer there is no refresh, so
    // each read belongs to the confirmation.
    for (const int wait : MediaControlsController::confirmationWaits) {
        // Checked before each look: the message may come only after the third answer still shows
        // the track playing.
        EXPECT_FALSE(controller->message());
        clock.advance(wait);
        ASSERT_EQ(reader->reads.size(), 1) << "waited " << wait;
        looks.append(clock.elapsed() - sent);
        reader->answerRead(track(QStringLiteral("A"), true));
    }
    EXPECT_EQ(looks, (QList<qint64>{500, 1200, 2500}));
    EXPECT_EQ(controller->message(), MediaControlsController::noResponseMessage);

    // A track that pauses by the second look ends the confirmation quietly.
    make();
    controller->setEnabled(true);
    controller->setShowsNowPlaying(true);
    controller->deliver(track(QStringLiteral("B"), true));
    controller->requestCommand(MediaCommand::playPause);
    reader->answerSend(MediaCommandResult::sent);
    clock.advance(500);
    ASSERT_EQ(reader->reads.size(), 1);
    reader->answerRead(track(QStringLiteral("B"), true));
    clock.advance(700);
    ASSERT_EQ(reader->reads.size(), 1);
    reader->answerRead(track(QStringLiteral("B"), false));
    // Longer than the 1300 ms that would lead to a third look, so a confirmation that had not
    // ended would show up as a read.
    clock.advance(5000);
    EXPECT_TRUE(reader->reads.isEmpty());
    EXPECT_FALSE(controller->message());
}

TEST_F(MediaControlsControllerTest, TheReaderFollowsTheShownPlayerThroughAPause) {
    make();
    controller->setEnabled(true);
    controller->setShowsNowPlaying(true);
    NowPlayingState shown = track(QStringLiteral("A"), true);
    // record() gives access to the record inside the state, so this changes `shown` itself before
    // it is delivered.
    shown.record()->player = QStringLiteral("org.mpris.MediaPlayer2.vlc");
    controller->deliver(shown);
    EXPECT_EQ(reader->followed, QStringLiteral("org.mpris.MediaPlayer2.vlc")) << "before the command goes";
    controller->requestCommand(MediaCommand::playPause);
    ASSERT_EQ(reader->sends.size(), 1);
    reader->answerSend(MediaCommandResult::sent);
    // The followed player is replaced when another is shown and not cleared when none is, so a
    // player that vanishes on pausing can still be addressed by the next command.
    controller->deliver(NowPlayingState::nothingPlaying());
    EXPECT_EQ(reader->followed, QStringLiteral("org.mpris.MediaPlayer2.vlc")) << "nothing shown keeps the last player";
}

TEST_F(MediaControlsControllerTest, NextIsConfirmedByOneReadAndNotAtAllWhileNowPlayingIsHidden) {
    make();
    controller->setEnabled(true);
    controller->setShowsNowPlaying(true);
    controller->requestCommand(MediaCommand::next);
    // An unanswered command may still have worked, so it is confirmed just like one that was sent.
    reader->answerSend(MediaCommandResult::noAnswer);
    clock.advance(499);
    EXPECT_TRUE(reader->reads.isEmpty());
    clock.advance(1);
    ASSERT_EQ(reader->reads.size(), 1);
    reader->answerRead(track(QStringLiteral("A")));
    // Unlike play/pause, next has no expected state to compare with, so its single read ends the
    // confirmation whatever it shows.
    clock.advance(5000);
    EXPECT_TRUE(reader->reads.isEmpty());

    controller->setShowsNowPlaying(false);
    controller->requestCommand(MediaCommand::next);
    reader->answerSend(MediaCommandResult::sent);
    // With now playing hidden there is nothing on display to bring up to date, so the command is
    // sent without any look afterwards.
    clock.advance(5000);
    EXPECT_TRUE(reader->reads.isEmpty());
}

TEST_F(MediaControlsControllerTest, SeeksAreClampedToTheTrackAndShownAtOnce) {
    struct Case {
        std::optional<double> duration;
        double asked;
        double shown;
    };
    // With a known duration the range is 0 to that duration, even for 100000 seconds. Without one
    // the upper end is 86399, so a request for 100000 is cut to that.
    const Case cases[] = {{200, -5, 0}, {200, 250, 200}, {std::nullopt, 100000, 86399}, {100000, 90000, 90000}};
    for (const Case& c : cases) {
        make();
        controller->setEnabled(true);
        controller->setShowsNowPlaying(true);
        controller->deliver(track(QStringLiteral("A"), true, c.duration));
        controller->seek(c.asked);
        ASSERT_TRUE(controller->state()->record());
        EXPECT_EQ(controller->state()->record()->elapsed, c.shown) << c.asked;
        // The position and the time it was read must change together, or a position worked out
        // from the old time would be wrong.
        EXPECT_EQ(controller->state()->record()->readAt, clock.now());
        ASSERT_EQ(reader->seeks.size(), 1);
        EXPECT_EQ(reader->seeks.first().first, c.shown);
        // Answers the seek with success for the first three cases and with failure for the fourth,
        // whose 90000 is above 86400. One loop thus covers both the empty message and the error.
        reader->seeks.takeFirst().second(c.shown < 86400);
        EXPECT_EQ(controller->message(), c.shown < 86400 ? std::nullopt : std::optional(MediaControlsController::seekNotSentMessage));
        EXPECT_EQ(reader->reads.size(), 1) << "the seek is followed by a read";
    }
    // NaN compares false with both limits and so cannot be clamped. It has to be refused before a
    // seek is sent.
    controller->seek(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(reader->seeks.size(), 0);
}

TEST_F(MediaControlsControllerTest, ArtworkIsFetchedOncePerItemAndTheLastEightAreKept) {
    make();
    int shown = 0;
    QObject::connect(controller.get(), &MediaControlsController::artworkChanged, controller.get(), [&] { ++shown; });
    // Covers decode on the pool: each answer shows once its decode is back on the main thread.
    const auto answer = [&](std::optional<QByteArray> bytes) {
        // The count is taken before the answer is given, so a change signalled straight away is
        // not missed by the wait.
        const int before = shown;
        reader->artworks.takeFirst()(std::move(bytes));
        return testing::waitUntil([&] { return shown > before; });
    };
    controller->setEnabled(true);
    controller->setShowsNowPlaying(true);
    controller->deliver(track(QStringLiteral("T0")));
    ASSERT_EQ(reader->artworks.size(), 1);
    ASSERT_TRUE(answer(png(Qt::red)));
    ASSERT_TRUE(controller->artwork());
    EXPECT_EQ(controller->artwork()->size(), QSize(64, 48));
    // The same track again is served from what was kept, with no second fetch.
    controller->deliver(track(QStringLiteral("T0")));
    EXPECT_TRUE(reader->artworks.isEmpty());
    // A fetch overtaken by the next track is not shown.
    controller->deliver(track(QStringLiteral("T1")));
    controller->deliver(track(QStringLiteral("T2")));
    ASSERT_EQ(reader->artworks.size(), 2);
    reader->artworks.takeFirst()(png(Qt::blue));
    EXPECT_EQ(controller->artwork()->pixelColor(0, 0), QColor(Qt::red)) << "the previous cover stays until the new one";
    // The answer without a picture belongs to the current track, T2, so this time the old red
    // cover is taken down.
    ASSERT_TRUE(answer(std::nullopt));
    EXPECT_FALSE(controller->artwork());
    controller->deliver(track(QStringLiteral("T2")));
    EXPECT_TRUE(reader->artworks.isEmpty()) << "no artwork is remembered too";
    controller->deliver(track(QStringLiteral("T0")));
    EXPECT_TRUE(reader->artworks.isEmpty());
    EXPECT_TRUE(controller->artwork());
    // T0, the empty result for T2 and T3 to T9 make nine entries, one more than is kept. T0 was
    // shown again after T2 and is still the one to go, so the order of fetching decides and not
    // the last use.
    for (int n = 3; n <= 9; ++n) {
        controller->deliver(track(QStringLiteral("T%1").arg(n)));
        ASSERT_EQ(reader->artworks.size(), 1) << n;
        ASSERT_TRUE(answer(png(QColor(n * 20, n * 20, n * 20)))) << n;
    }
    controller->deliver(track(QStringLiteral("T0")));
    EXPECT_EQ(reader->artworks.size(), 1) << "the ninth cover pushed the first out";
    // No title, no artwork and no fetch.
    NowPlaying untitled;
    untitled.bundleID = QStringLiteral("vlc");
    controller->deliver(NowPlayingState::playing(untitled));
    EXPECT_FALSE(controller->artwork());
}

// A cover within the caps (3 MiB, 40 megapixels) is shown whatever its size, decoded off the main
// thread: the main thread only ever gets the thumbnail.
TEST_F(MediaControlsControllerTest, ALargeCoverWithinTheCapsIsDecodedOffTheMainThreadAndShown) {
    // 36 million pixels stay below the 40 megapixel cap, but at four bytes each they take 144
    // million bytes once decoded whole.
    QImage large(6000, 6000, QImage::Format_RGB32);
    large.fill(QColor(200, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(large.save(&buffer, "JPEG", 90));
    // Frees the source picture before the controller decodes its own copy.
    large = QImage();
    ASSERT_LT(bytes.size(), 3 * 1024 * 1024);
    make();
    controller->setEnabled(true);
    controller->setShowsNowPlaying(true);
    controller->deliver(track(QStringLiteral("Large")));
    ASSERT_EQ(reader->artworks.size(), 1);
    reader->artworks.takeFirst()(bytes);
    // Checked right after the reader's callback returns: a decode done inside that callback would
    // already have set the cover.
    EXPECT_FALSE(controller->artwork()) << "the answer returned before its decode";
    ASSERT_TRUE(testing::waitUntil([&] { return controller->artwork().has_value(); })) << "the cover";
    EXPECT_EQ(controller->artwork()->size(), QSize(320, 320));
    // JPEG does not keep colours exactly, so the red of 200 is checked against a lower bound.
    EXPECT_EQ(controller->artwork()->pixelColor(160, 160).red() > 180, true);
}

TEST_F(MediaControlsControllerTest, ThePlayingAppIsLookedUpOncePerPlayerAndNamesARecordWithoutOne) {
    make();
    controller->setEnabled(true);
    controller->setShowsNowPlaying(true);
    controller->deliver(track(QStringLiteral("A")));
    controller->deliver(track(QStringLiteral("B")));
    // Two tracks of the same player share one lookup.
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(controller->playingAppURL(), QStringLiteral("vlc"));
    EXPECT_EQ(controller->state()->record()->appName, QStringLiteral("VLC"));
    EXPECT_FALSE(controller->playingAppIcon().isNull());
    controller->deliver(track(QStringLiteral("C"), true, 200, QStringLiteral("unknown.player")));
    EXPECT_FALSE(controller->playingAppURL());
    EXPECT_TRUE(controller->playingAppIcon().isNull());
    // The fake would have named this player too, so the missing name shows that an application
    // that was not located is given none.
    EXPECT_FALSE(controller->state()->record()->appName);
    controller->deliver(NowPlayingState::nothingPlaying());
    controller->deliver(track(QStringLiteral("A")));
    // The three are vlc, the unknown player and vlc again: a result is not kept once another
    // player or nothing has been shown.
    EXPECT_EQ(lookups, 3);

    // Opening raises the player, else starts its application, else says so.
    controller->openPlayingApp();
    ASSERT_EQ(reader->raises.size(), 1);
    // A player that raises itself ends the matter. The application is launched only after the
    // answer false, as the next two attempts show.
    reader->raises.takeFirst()(true);
    EXPECT_TRUE(launched.isEmpty());
    controller->openPlayingApp();
    reader->raises.takeFirst()(false);
    EXPECT_EQ(launched, QStringList{QStringLiteral("vlc")});
    launches = false;
    controller->openPlayingApp();
    reader->raises.takeFirst()(false);
    EXPECT_EQ(controller->message(), MediaControlsController::openFailedMessage);
}

// A read is answered with what the player said when it was asked; a line the watch printed in the
// meantime is newer, whichever arrives last.
TEST_F(MediaControlsControllerTest, AReadThatOverlappedAWatchLineNeverUndoesIt) {
    watched();
    reader->answerRead(track(QStringLiteral("A"), true));
    stream->live = true;
    controller->requestCommand(MediaCommand::playPause);
    reader->answerSend(MediaCommandResult::sent);
    // The first confirmation wait ends before the refresh look due at 2000 ms, so the open read is
    // the confirmation's.
    clock.advance(MediaControlsController::confirmationWaits[0]);
    ASSERT_EQ(reader->reads.size(), 1) << "the confirmation looks";
    // The watch line arrives while the read is still open, which makes the answer given next the
    // older of the two.
    stream->onState(track(QStringLiteral("A"), false));
    reader->answerRead(track(QStringLiteral("A"), true));
    ASSERT_TRUE(controller->state() && controller->state()->record());
    EXPECT_FALSE(controller->state()->record()->isPlaying) << "the older read undid the pause the watch told";
    EXPECT_FALSE(controller->message()) << "the pause counts as the confirmation";

    // Without a watch line in between, the next look's read is shown as ever.
    stream->live = false;
    // The look due at 2000 ms falls within this advance, finds the stream no longer live and
    // reads. While that read is unanswered no second one joins it, so exactly one is open at the
    // end.
    clock.advance(MediaControlsController::liveLookMilliseconds);
    ASSERT_EQ(reader->reads.size(), 1) << "the next look";
    reader->answerRead(track(QStringLiteral("B"), true));
    EXPECT_EQ(controller->state()->record()->title, QStringLiteral("B"));
}

TEST(MediaControlsArtwork, OnlyCommonImageFormatsOfSaneSizeAreDecodedIntoSmallThumbnails) {
    QImage large(1000, 500, QImage::Format_RGB32);
    large.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    large.save(&buffer, "JPEG");
    const auto thumbnail = MediaControlsController::makeArtworkImage(bytes);
    ASSERT_TRUE(thumbnail);
    // The longer side is brought to 320 and the shape is kept: 1000 × 500 is scaled by 0.32 to 320
    // × 160.
    EXPECT_EQ(thumbnail->size(), QSize(320, 160));
    EXPECT_FALSE(MediaControlsController::makeArtworkImage("not an image"));
    // An SVG or an XPM is not a cover a player sends: not decoded at all.
    EXPECT_FALSE(MediaControlsController::makeArtworkImage(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10"/></svg>)"));
    // Within the caps, however large: scaled as it is read (a JPEG), or read whole and then scaled (a
    // PNG), over Qt's own 128 MB allocation limit.
    struct Large {
        const char* format;
        QSize size;
        QSize shown;
    };
    for (const Large c : {Large{"JPEG", QSize(6000, 6000), QSize(320, 320)}, Large{"JPEG", QSize(4000, 2000), QSize(320, 160)},
                          Large{"PNG", QSize(6000, 6000), QSize(320, 320)}}) {
        SCOPED_TRACE(::testing::Message() << c.format << " " << c.size.width() << " × " << c.size.height());
        QByteArray encoded;
        {
            // The inner block releases the full-size picture before makeArtworkImage decodes, so
            // the two large buffers do not exist together.
            QImage picture(c.size, QImage::Format_RGB32);
            picture.fill(QColor(30, 60, 200));
            QBuffer out(&encoded);
            out.open(QIODevice::WriteOnly);
            ASSERT_TRUE(picture.save(&out, c.format));
        }
        // Makes sure that the encoded file is under the byte cap, so a refusal below could not be
        // blamed on its length.
        ASSERT_LT(encoded.size(), 3 * 1024 * 1024);
        const auto cover = MediaControlsController::makeArtworkImage(encoded);
        ASSERT_TRUE(cover);
        EXPECT_EQ(cover->size(), c.shown);
        EXPECT_GT(cover->pixelColor(c.shown.width() / 2, c.shown.height() / 2).blue(), 180);
    }
    // A PNG header that claims 100000 × 100000 pixels is refused before decoding.
    QByteArray bomb = png(Qt::red);
    // Bytes 16 to 23 hold the width and height, after the 8 byte signature and the 4 byte length
    // and 4 byte type of IHDR. Hex 000186a0 is 100000.
    bomb.replace(16, 8, QByteArray::fromHex("000186a0000186a0"));
    EXPECT_FALSE(MediaControlsController::makeArtworkImage(bomb));
}

// A PNG of `width` × `height` written by hand, so its colour type and bit depth are exactly the ones
// asked for: the left half holds sample value `left`, the right half `right`; a palette image has
// `palette` (RGB triples).
QByteArray handMadePng(int colourType, int bitDepth, int width, int height, int left, int right,
                       const QByteArray& palette = {}) {
    // The CRC-32 that PNG asks for, worked out bit by bit with the reflected polynomial.
    const auto crc = [](const QByteArray& data) {
        quint32 c = 0xffffffffu;
        for (const char byte : data) {
            c ^= quint8(byte);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
        }
        return c ^ 0xffffffffu;
    };
    // PNG stores its integers with the highest byte first, whatever the byte order of the machine.
    const auto be32 = [](quint32 v) {
        const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(bytes, 4);
    };
    const auto chunk = [&](const char* type, const QByteArray& data) {
        // The checksum covers the type and the data, while the length written in front counts the
        // data alone.
        const QByteArray typed = QByteArray(type) + data;
        return be32(quint32(data.size())) + typed + be32(crc(typed));
    };
    QByteArray rows;
    for (int y = 0; y < height; ++y) {
        // Each row starts with its filter type. Zero means unfiltered, so the samples that follow
        // are stored as they are.
        rows.append('\0');
        // Rows are rounded up to whole bytes: 640 pixels at 1 bit take 80 bytes.
        QByteArray row((width * bitDepth + 7) / 8, '\0');
        for (int x = 0; x < width; ++x) {
            const int value = x < width / 2 ? left : right;
            const int bit = x * bitDepth;
            // Samples are packed from the highest bit down. At 2 bits, pixel 1 begins at bit 2 and
            // is shifted left by 8 - 2 - 2 = 4. This needs a depth of at most 8 and a value that
            // fits in it.
            row[bit / 8] = char(quint8(row[bit / 8]) | (value << (8 - bitDepth - bit % 8)));
        }
        rows.append(row);
    }
    QByteArray header = be32(quint32(width)) + be32(quint32(height));
    // The three zeros are the compression method, the filter method and no interlacing.
    header.append(char(bitDepth)).append(char(colourType)).append('\0').append('\0').append('\0');
    QByteArray file = QByteArray::fromHex("89504e470d0a1a0a") + chunk("IHDR", header);
    if (!palette.isEmpty())
        file += chunk("PLTE", palette);
    // qCompress's zlib stream, after its own four-byte length.
    return file + chunk("IDAT", qCompress(rows).mid(4)) + chunk("IEND", {});
}

TEST(MediaControlsArtwork, EveryBitDepthOfPaletteAndGreyCoversDecodesToItsColoursWhenScaled) {
    // Index 0 red, the highest index blue, green between.
    struct Case {
        int colourType;
        int bitDepth;
    };
    for (const Case c : {Case{3, 1}, Case{3, 2}, Case{3, 4}, Case{3, 8}, Case{0, 1}, Case{0, 2}, Case{0, 4}, Case{0, 8}}) {
        SCOPED_TRACE(::testing::Message() << "colour type " << c.colourType << ", " << c.bitDepth << " bits");
        // The highest sample value for the depth: 1 for 1 bit, 3 for 2 bits, 255 for 8 bits. It is
        // the last palette index, or white in a grey image.
        const int top = (1 << c.bitDepth) - 1;
        QByteArray palette;
        // Greyscale covers leave the palette empty, so no PLTE chunk is written. In palette images
        // green marks the middle indices: scaling that averaged indices instead of colours would
        // mix 0 and 3 into a green one.
        for (int n = 0; n <= top && c.colourType == 3; ++n)
            palette += n == 0 ? QByteArray::fromHex("ff0000") : n == top ? QByteArray::fromHex("0000ff") : QByteArray::fromHex("00ff00");
        // The first size has to be scaled down to 320 × 240 and the second is kept as it is, so
        // both ways through the decoder are tried at each depth.
        for (const QSize size : {QSize(640, 480), QSize(64, 48)}) {
            const auto image = MediaControlsController::makeArtworkImage(
                handMadePng(c.colourType, c.bitDepth, size.width(), size.height(), 0, top, palette));
            ASSERT_TRUE(image) << size.width();
            const QSize shown = size.width() > 320 ? QSize(320, 240) : size;
            ASSERT_EQ(image->size(), shown);
            // The samples sit at a quarter and three quarters of the width, far from the seam. PNG
            // loses nothing, so the flat halves can be compared exactly.
            const QColor left = image->pixelColor(shown.width() / 4, shown.height() / 2);
            const QColor right = image->pixelColor(shown.width() * 3 / 4, shown.height() / 2);
            const QColor dark = c.colourType == 3 ? QColor(Qt::red) : QColor(Qt::black);
            const QColor light = c.colourType == 3 ? QColor(Qt::blue) : QColor(Qt::white);
            EXPECT_EQ(left.rgb(), dark.rgb()) << size.width() << ": " << left.name().toStdString();
            EXPECT_EQ(right.rgb(), light.rgb()) << size.width() << ": " << right.name().toStdString();
            // No noise: every pixel of a row's half is its colour.
            for (int x = 0; x < shown.width(); x += 7) {
                // Scaling may blend the two colours at the seam, so pixels within 2 of the middle
                // are left out. The others are sampled every 7 pixels along row 3.
                if (std::abs(x - shown.width() / 2) > 2) {
                    ASSERT_EQ(image->pixelColor(x, 3).rgb(), (x < shown.width() / 2 ? dark : light).rgb()) << "x " << x;
                }
            }
        }
    }
}

TEST(MediaControlsArtwork, TheTintIsTheAverageMadeBrighterAndMoreSaturated) {
    QImage black(8, 8, QImage::Format_RGB32);
    black.fill(Qt::black);
    const auto dark = MediaControlsController::artworkTint(black);
    ASSERT_TRUE(dark);
    // Black has neither saturation nor brightness, so 0.1 and 0.72 are what the tint adds by
    // itself, and a black cover still gives a visible colour.
    EXPECT_NEAR(dark->hsvSaturationF(), 0.1, 0.01);
    EXPECT_NEAR(dark->valueF(), 0.72, 0.01);
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    const auto bright = MediaControlsController::artworkTint(red);
    ASSERT_TRUE(bright);
    EXPECT_NEAR(bright->hsvHueF(), 0, 0.01);
    // Red is already at full saturation and brightness, so the increase must stop at 1, and the
    // hue must not move.
    EXPECT_NEAR(bright->hsvSaturationF(), 1, 0.01);
    EXPECT_NEAR(bright->valueF(), 1, 0.01);
}

TEST(MediaControlsArtworkTest, EveryPictureFormatKeepsItsColourInTheCover) {
    const QString folder = testing::temporaryFolder();
    for (const testing::PictureFormat& picture : testing::pictureFormats()) {
        SCOPED_TRACE(picture.name);
        // Names the format in a failure, since all of them go through the same checks.
        const auto cover = MediaControlsController::makeArtworkImage(picture.bytes(folder));
        // Stops here when a format is not decoded, because the next line reads the cover.
        ASSERT_TRUE(cover.has_value());
        testing::expectOneColour(*cover, picture.expected());
    }
}

} // namespace
} // namespace talvorn
