/*
 * Checks per-application volume at three depths: a mixer with an engine whose futures have already
 * ended, the real engine on a fake sound server with a clock the test moves, and the real engine
 * on a private PulseAudio read back through pactl. A test puts a saved record and playing streams
 * in place, builds a mixer, lets its passes end, then compares the volumes the streams carry.
 * Defaults and server outlive each mixer, so dropping one without the quit steps and building
 * another stands for a crash and a restart. Passes end on later turns of the event loop, so
 * results are waited for before they are read.
 */
#include "TALVORN/devices/audio/AppVolumeMixer.h"
#include "TALVORN/vocabulary/peerchanges/PeerChangeJournal.h"
#include "platform/audio/AudioSystemPulse.h"
#include "platform/testing/FakeAudioSystem.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Stream = platform::AudioSystem::PlaybackStream;
// What a stream nobody scaled carries, so reading it back means "untouched". The scaled numbers
// below start from it: 65536 times the cube root of 0.5 gives 52016, and times the cube root of 2
// gives 82570.
constexpr quint32 normal = platform::AudioSystem::normalVolume;

// A stream given no id is listed under its process number, as "pid.42" for process 42; a usable id
// becomes the key that levels are stored under. The two default channels let a test see whether
// both are written.
Stream stream(quint32 index, qint64 pid, QString name, QString id = {}, QList<quint32> volume = {normal, normal}) {
    Stream s;
    s.index = index;
    s.pid = pid;
    s.applicationName = std::move(name);
    s.applicationId = std::move(id);
    s.volume = std::move(volume);
    return s;
}

// The record as the mixer loads it, written compactly: the size test counts its bytes and relies
// on the last one being the closing brace of the outer object.
QByteArray savedRecord(bool enabled, const QJsonObject& levels) {
    return QJsonDocument(QJsonObject{{QStringLiteral("enabled"), enabled}, {QStringLiteral("levels"), levels}})
        .toJson(QJsonDocument::Compact);
}

// The mixer over the real engine on a fake server; the engine's clock is the test's.
struct AudioAppVolumeTest : ::testing::Test {
    // The engine is handed this server and the defaults from outside, so both must outlive it. As
    // members of the fixture they do, since the mixers are locals of the tests; they also carry
    // the state from one mixer to the next.
    platform::FakeAudioSystem audio;
    platform::FakeDefaults defaults;
    // The engine's clock function holds its own share of this value, so it stays valid however
    // long the engine keeps the function, and the atomic lets a pass read it from another thread
    // while the test moves it on.
    std::shared_ptr<std::atomic<double>> now = std::make_shared<std::atomic<double>>(100.0);

    // Whether the journal of changes made in peers holds a volume of ours.
    bool volumesNoted() const {
        // A journal that is missing is decoded as empty bytes, and one that does not decode counts
        // as holding nothing. The kind is checked too, as other features' changes may stand in the
        // same journal.
        const auto stored = PeerChange::decode(defaults.data(PeerChangeJournal::key).value_or(QByteArray{}));
        return stored && std::any_of(stored->cbegin(), stored->cend(),
                                     [](const PeerChange& change) { return change.kind == AppVolumeJournal::kind; });
    }

    // Each call builds a new engine as well as a new mixer, so nothing but the defaults and the
    // server links two runs. It returns after a full pass, so a test can read apps() and the
    // volumes at once.
    std::unique_ptr<AppVolumeMixer> start() {
        auto engine = std::make_shared<AppVolumeEngine>(audio, &defaults, AudioAppNaming{}, 1, [now = now] { return now->load(); });
        auto mixer = std::make_unique<AppVolumeMixer>(engine, &defaults);
        settle(*mixer);
        return mixer;
    }
    // Per-app volume on, the player at half its volume, its stream 3 playing.
    std::unique_ptr<AppVolumeMixer> startWithPlayerAtHalf() {
        // Record and stream are both in place before the mixer is built, so the passes inside
        // start() already scale the stream: it comes back at 52016 on both channels, not at
        // normal.
        defaults.setValue(AppVolumeMixer::key, savedRecord(true, {{QStringLiteral("player"), 0.5}}));
        audio.setPlaybackStreams({stream(3, 42, QStringLiteral("Player"), QStringLiteral("player"))});
        return start();
    }
    // Runs a pass and waits for it (and any it left pending) to end.
    static void settle(AppVolumeMixer& mixer) {
        // The pass already running may have read the streams before the test's last change, so it
        // is waited out first. The refresh after it starts a pass that surely sees the change, and
        // only that one's end is of use to the caller.
        EXPECT_TRUE(testing::waitUntil([&] { return !mixer.hasPendingWork(); })) << "the running pass";
        mixer.refresh();
        EXPECT_TRUE(testing::waitUntil([&] { return !mixer.hasPendingWork(); })) << "a fresh pass";
    }
    // The server goes away, ending the stream watch, and comes back holding `streams`.
    void restartServer(const AppVolumeMixer& mixer, const QList<Stream>& streams) {
        // The order matters: the error stands before the watch is lost, so the mixer cannot listen
        // again before the test has seen it stop. The new streams are put in before the error is
        // cleared, so the first pass that gets through finds them and not the old ones. The helper
        // returns void because ASSERT_TRUE needs that.
        audio.setServerError(QStringLiteral("The sound server is not running."));
        audio.loseStreamWatch();
        ASSERT_TRUE(testing::waitUntil([&] { return !mixer.isListening(); })) << "the lost watch noticed";
        audio.setPlaybackStreams(streams);
        audio.setServerError({});
    }
    // Reads the fake server itself and not the mixer's idea of it. A stream that is gone gives an
    // empty list, which differs from each volume the tests expect, so the comparison fails instead
    // of crashing.
    QList<quint32> volumeOf(quint32 index) const {
        for (const Stream& s : audio.playbackStreamsNow())
            if (s.index == index)
                return s.volume;
        return {};
    }
    // The reference points into the mixer's own list, which a later pass may replace: copy the
    // entry when it is needed across a pass, as the test of clamped levels does.
    static const AudioAppActivity& app(const AppVolumeMixer& mixer, const QString& bundleID) {
        for (const AudioAppActivity& a : mixer.apps())
            if (a.bundleID == bundleID)
                return a;
        // A function that returns a value cannot use ASSERT, so a missing application is recorded
        // as a failure and an empty entry is returned, static so that the reference stays valid.
        static const AudioAppActivity none;
        ADD_FAILURE() << "no application " << bundleID.toStdString();
        return none;
    }
};

// An engine whose passes and listening have already ended when the mixer attaches to them.
class AnsweredPasses final : public AppVolumeOperating {
public:
    // The future is finished before the mixer can attach to it, which the real engine gives only
    // by chance of timing. One application is listed, so the mixer's list shows whether the answer
    // has been taken up yet.
    QFuture<AppVolumeOutcome> pass(AppVolumeRequest) override {
        AudioAppActivity player;
        player.bundleID = QStringLiteral("org.example.player");
        player.name = QStringLiteral("Player");
        player.pid = 41;
        AppVolumeOutcome outcome;
        outcome.listed = true;
        outcome.apps = {player};
        return QtFuture::makeReadyFuture(outcome);
    }
    // Grants what was asked at once: on gives true, off gives false. The two callbacks are
    // dropped, so no stream change or lost watch is ever reported to the mixer here.
    QFuture<bool> listen(bool on, QPointer<QObject>, std::function<void()>, std::function<void()>) override {
        return QtFuture::makeReadyFuture(on);
    }
};

// A continuation attached to a finished future may run on the spot, inside the constructor or
// setter that attached it, while the mixer is halfway through its own change. The test holds the
// mixer to taking answers up on a later turn of the event loop.
TEST(AudioAppVolumeAnswered, WorkThatHasAlreadyEndedIsTakenUpAfterTheCallThatStartedIt) {
    platform::FakeDefaults defaults;
    AppVolumeMixer mixer(std::make_shared<AnsweredPasses>(), &defaults);
    // The future has ended, yet the work still counts as pending and the list is empty, because no
    // event has been processed since the constructor. waitUntil then lets the loop run, and the
    // one application appears.
    EXPECT_TRUE(mixer.hasPendingWork()) << "the first pass ended inside the constructor";
    EXPECT_TRUE(mixer.apps().isEmpty());
    ASSERT_TRUE(testing::waitUntil([&] { return !mixer.hasPendingWork(); }));
    ASSERT_EQ(mixer.apps().size(), 1);

    // Being on with a level to keep makes the mixer listen. The fake says yes at once, but
    // isListening() may turn true only when the loop runs, which is why it is checked both before
    // and after the wait.
    mixer.setEnabled(true);
    mixer.setLevel(mixer.apps().front(), 0.5f);
    EXPECT_FALSE(mixer.isListening()) << "the engine's answer was taken up inside the call";
    ASSERT_TRUE(testing::waitUntil([&] { return mixer.isListening() && !mixer.hasPendingWork(); }));
}

TEST_F(AudioAppVolumeTest, LevelsNearNormalAreNotStoredAndOthersAreClamped) {
    audio.setPlaybackStreams({stream(0, 42, QStringLiteral("Player"), QStringLiteral("player"))});
    auto mixer = start();
    const AudioAppActivity player = app(*mixer, QStringLiteral("player"));
    // An empty `stored` means that no entry may exist. One mixer takes all the rows in turn, so
    // from 0.97 on each row replaces the level the row before it stored.
    const struct {
        float set;
        std::optional<float> stored;
    } cases[] = {{0.99f, {}}, {1.015f, {}}, {0.98f, {}}, {1.02f, {}}, {0.97f, 0.97f},
                 {1.03f, 1.03f}, {2.5f, 2.0f}, {-1.0f, 0.0f}, {std::nanf(""), 0.0f}};
    for (const auto& c : cases) {
        mixer->setLevel(player, c.set);
        const auto found = mixer->levels().constFind(QStringLiteral("player"));
        if (c.stored) {
            ASSERT_NE(found, mixer->levels().cend()) << c.set;
            EXPECT_FLOAT_EQ(*found, *c.stored) << c.set;
        } else {
            EXPECT_EQ(found, mixer->levels().cend()) << c.set;
        }
    }
}

// Loading is stricter than setting in one way and looser in another: 2.5 is dropped here, where
// setLevel would clamp it to 2.0, and a saved 1.0 is kept, where setLevel would store nothing. A
// key may have 512 characters and not 513.
TEST_F(AudioAppVolumeTest, LoadingKeepsOnlyUsableLastingLevels) {
    QJsonObject levels{{QStringLiteral("normal"), 1.0},
                       {QStringLiteral("loud"), 2.5},
                       {QString(513, QLatin1Char('k')), 0.5},
                       {QString(512, QLatin1Char('k')), 0.5},
                       {QStringLiteral("pid.42"), 0.3},
                       {QStringLiteral("quiet"), 0.5}};
    defaults.setValue(AppVolumeMixer::key, savedRecord(true, levels));
    // The second stream has no id, so its key is pid.42, the very key saved with 0.3. Had that
    // level been loaded, this stream would have been turned down.
    audio.setPlaybackStreams({stream(0, 7, QStringLiteral("Normal"), QStringLiteral("normal")),
                              stream(1, 42, QStringLiteral("Process 42"))});
    auto mixer = start();
    EXPECT_TRUE(mixer->isEnabled());
    // Of the six entries "normal", the 512-character key and "quiet" are left.
    EXPECT_EQ(QStringList(mixer->levels().keyBegin(), mixer->levels().keyEnd()).size(), 3);
    EXPECT_TRUE(mixer->levels().contains(QStringLiteral("normal")));
    EXPECT_TRUE(mixer->levels().contains(QString(512, QLatin1Char('k'))));
    EXPECT_FALSE(mixer->levels().contains(QStringLiteral("loud")));
    EXPECT_FALSE(mixer->levels().contains(QStringLiteral("pid.42")))
        << "a process number names another program after a restart";
    EXPECT_EQ(volumeOf(1), (QList<quint32>{normal, normal})) << "so the new process 42 plays normally";
    EXPECT_EQ(volumeOf(0), (QList<quint32>{normal, normal})) << "a saved 1.0 makes no change";
}

TEST_F(AudioAppVolumeTest, ARecordLargerThanTheLoaderReadsIsIgnoredAndNeverWritten) {
    QByteArray big = savedRecord(true, {{QStringLiteral("quiet"), 0.5}});
    // Spaces before the closing brace keep the JSON valid, so size is the only ground for refusing
    // it. With s bytes to start with, maxStoredBytes + 1 - s spaces are added, which makes the
    // record one byte too long.
    big.insert(big.size() - 1, QByteArray(" ").repeated(AppVolumeMixer::maxStoredBytes + 1 - big.size()));
    defaults.setValue(AppVolumeMixer::key, big);
    auto mixer = start();
    EXPECT_FALSE(mixer->isEnabled());
    EXPECT_TRUE(mixer->levels().isEmpty());

    // A save that would grow past what the loader reads is refused with the reason, and the stored
    // record stays as it was, so the next start does not lose every level at once.
    QJsonObject many;
    // Each entry takes about 495 bytes, and filling stops once 400 or fewer are left, so the last
    // entry could overshoot the limit; the assertion below rules that out. The keys stay under 512
    // characters, so all of them load again.
    while (savedRecord(true, many).size() < AppVolumeMixer::maxStoredBytes - 400)
        many.insert(QStringLiteral("app.%1.").arg(many.size()) + QString(480, QLatin1Char('x')), 0.5);
    const QByteArray nearlyFull = savedRecord(true, many);
    ASSERT_LE(nearlyFull.size(), AppVolumeMixer::maxStoredBytes);
    defaults.setValue(AppVolumeMixer::key, nearlyFull);
    auto full = start();
    ASSERT_EQ(full->levels().size(), many.size());
    AudioAppActivity another;
    // A key of 508 characters is within the key limit, so it is not refused for its length. Its
    // entry needs more than the 400 bytes that can be left at most, so the size limit alone turns
    // it down.
    another.bundleID = QStringLiteral("another.") + QString(500, QLatin1Char('y'));
    full->setLevel(another, 0.4f);
    EXPECT_EQ(full->issue(), AppVolumeMixer::tooLargeIssue);
    EXPECT_FALSE(full->levels().contains(another.bundleID));
    EXPECT_EQ(defaults.data(AppVolumeMixer::key), nearlyFull);
}

// A reset writes to a stream only if it still shows the value the mixer gave it. Stream 3 does and
// returns to exactly 40000 and 30000; stream 4 was moved from 82570 to 20000 by someone else and
// keeps that.
TEST_F(AudioAppVolumeTest, ALevelScalesTheStreamAndResetPutsBackOnlyWhatIsStillOurs) {
    audio.setPlaybackStreams({stream(3, 42, QStringLiteral("Player"), QStringLiteral("player"), {40000, 30000}),
                              stream(4, 43, QStringLiteral("Radio"), QStringLiteral("radio"))});
    auto mixer = start();
    mixer->setEnabled(true);
    mixer->setLevel(app(*mixer, QStringLiteral("player")), 0.5f);
    mixer->setLevel(app(*mixer, QStringLiteral("radio")), 2.0f);
    settle(*mixer);
    const quint32 half = AppVolumeTap::volumeFactor(0.5f);
    EXPECT_EQ(half, 52016u) << "the server's cube-root scale";
    // 40000 and 30000 are each multiplied by 52016 / 65536, which gives 31748 and 23811, so the 4
    // to 3 balance between the channels holds. Writing one value to both channels would lose it.
    EXPECT_EQ(volumeOf(3), (QList<quint32>{31748, 23811}))
        << "each channel scaled, the balance kept";
    EXPECT_EQ(volumeOf(4), (QList<quint32>{82570, 82570}));
    EXPECT_TRUE(mixer->isRefreshing());

    audio.setStreamVolume(4, {20000, 20000}); // the user moved Radio in another mixer
    mixer->resetLevels();
    settle(*mixer);
    EXPECT_EQ(volumeOf(3), (QList<quint32>{40000, 30000}));
    EXPECT_EQ(volumeOf(4), (QList<quint32>{20000, 20000})) << "another program's value is left alone";
    EXPECT_FALSE(volumesNoted()) << "nothing is left to put back";
    EXPECT_FALSE(mixer->isRefreshing());
}

// What to put back is known from the journal in the defaults, as the first mixer is gone by then.
// Two streams are left scaled: one untouched since, which must be restored, and one changed since,
// which must not.
TEST_F(AudioAppVolumeTest, ACrashedRunsVolumesArePutBackAtTheNextStart) {
    defaults.setValue(AppVolumeMixer::key, savedRecord(true, {{QStringLiteral("player"), 0.5}}));
    audio.setPlaybackStreams({stream(3, 42, QStringLiteral("Player"), QStringLiteral("player")),
                              stream(5, 44, QStringLiteral("Game"), QStringLiteral("game"))});
    {
        auto mixer = start();
        mixer->setLevel(app(*mixer, QStringLiteral("game")), 0.2f);
        settle(*mixer);
        ASSERT_NE(volumeOf(3), (QList<quint32>{normal, normal}));
        // The note has to come before the write: a process that dies between the two then leaves a
        // note too many, which the comparison with the stream's value settles, and not a scaled
        // stream that nobody knows of.
        ASSERT_TRUE(volumesNoted()) << "each change is noted before it is written";
        // The process dies here: no quit, nothing written back.
        mixer.reset();
    }
    audio.setStreamVolume(5, {1000, 1000}); // the user turned Game down meanwhile
    // The feature is saved as off, so no level is applied in the next run and a stream back at
    // normal can only come from the journal. It also replaces what the first run saved for Game.
    defaults.setValue(AppVolumeMixer::key, savedRecord(false, {{QStringLiteral("player"), 0.5}}));
    auto next = start();
    EXPECT_EQ(volumeOf(3), (QList<quint32>{normal, normal})) << "put back although the feature starts off";
    EXPECT_EQ(volumeOf(5), (QList<quint32>{1000, 1000})) << "a stream that no longer shows our value is left";
    EXPECT_FALSE(volumesNoted());
}

// A waiting mixer asks the server nothing (its library would load) until it starts: then its first
// pass puts back what a crashed run left, and whether there is a server is asked once.
TEST_F(AudioAppVolumeTest, AWaitingMixerAsksNothingUntilItStartsThenPutsBackACrashedRunsVolumes) {
    defaults.setValue(AppVolumeMixer::key, savedRecord(true, {{QStringLiteral("player"), 0.5}}));
    audio.setPlaybackStreams({stream(3, 42, QStringLiteral("Player"), QStringLiteral("player"))});
    {
        auto mixer = start();
        settle(*mixer);
        ASSERT_NE(volumeOf(3), (QList<quint32>{normal, normal}));
        mixer.reset(); // killed: nothing written back
    }
    // The scaled volume the dropped mixer left on the stream. It must still be there after the
    // calls made while waiting, and be gone after the start.
    const QList<quint32> left = volumeOf(3);
    defaults.setValue(AppVolumeMixer::key, savedRecord(false, {{QStringLiteral("player"), 0.5}}));
    int asked = 0;
    auto engine = std::make_shared<AppVolumeEngine>(audio, &defaults, AudioAppNaming{}, 1, [now = now] { return now->load(); });
    // Built in its waiting form, the mixer gets a function that tells whether there is a server.
    // Counting its calls shows both that nothing asks early and that a second start does not ask
    // again.
    AppVolumeMixer mixer(engine, &defaults, AppVolumeMixer::Waiting{[&asked] {
                             ++asked;
                             return true;
                         }});
    // Each of these calls would start work on a mixer that runs. Here the views' interest is
    // remembered for the start, while setEnabled(true) has no effect: after the start the saved
    // "off" holds.
    mixer.beginWatching();
    mixer.beginMetering();
    mixer.setEnabled(true);
    mixer.refresh();
    // Work put off to the event loop would run here, so the checks below also rule out a pass that
    // was merely queued.
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(mixer.hasPendingWork() || mixer.isListening() || mixer.isRefreshing());
    EXPECT_FALSE(mixer.isSupported() || mixer.isEnabled() || mixer.isStarted());
    EXPECT_EQ(volumeOf(3), left) << "no pass ran";

    mixer.start();
    // The second start must do nothing: one more question to the server would make `asked` 2.
    mixer.start();
    EXPECT_TRUE(testing::waitUntil([&] { return !mixer.hasPendingWork(); }));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(mixer.isStarted() && mixer.isSupported());
    EXPECT_FALSE(mixer.isEnabled()) << "as saved";
    EXPECT_TRUE(mixer.isRefreshing()) << "the views that asked before the start are served";
    EXPECT_EQ(volumeOf(3), (QList<quint32>{normal, normal})) << "put back by the first pass";
    mixer.endMetering();
    mixer.endWatching();
}

TEST_F(AudioAppVolumeTest, ACancelledQuitPutsTheLevelsInPlaceAgain) {
    auto mixer = startWithPlayerAtHalf();
    const QList<quint32> ours = volumeOf(3);
    ASSERT_NE(ours, (QList<quint32>{normal, normal})) << "the player's stream at its level";
    // Quitting takes two steps: prepareForQuit() ends the work under way, then finishForQuit()
    // calls back once the volumes are restored. The callback comes later, so the event loop has to
    // run until it does.
    mixer->prepareForQuit();
    bool finished = false;
    mixer->finishForQuit([&] { finished = true; });
    ASSERT_TRUE(testing::waitUntil([&] { return finished; })) << "the quit step's end";
    EXPECT_EQ(volumeOf(3), (QList<quint32>{normal, normal}));
    EXPECT_FALSE(mixer->isRefreshing());
    EXPECT_TRUE(testing::waitUntil([&] { return !audio.watchingStreams(); })) << "the stream watch ended";

    // The stream stands at normal and the watch has ended, so resuming has to bring back three
    // things, each checked on its own: the refreshing, the level and the watch.
    mixer->resumeAfterQuitCancelled();
    EXPECT_TRUE(mixer->isRefreshing()) << "refreshing again";
    EXPECT_TRUE(testing::waitUntil([&] { return volumeOf(3) == ours; })) << "the level back in place";
    ASSERT_TRUE(testing::waitUntil([&] { return mixer->isListening(); })) << "the stream watch again";
    // Stream 3 is handed over at our volume, as it already carries it; stream 8 is new at normal.
    // The short limit on the wait below matters: with a longer one the timed refresh would find
    // stream 8 as well, and the watch would not be tested.
    audio.setPlaybackStreams({stream(3, 42, QStringLiteral("Player"), QStringLiteral("player"), ours),
                              stream(8, 42, QStringLiteral("Player"), QStringLiteral("player"))});
    audio.announceStreamChange();
    EXPECT_TRUE(testing::waitUntil([&] { return volumeOf(8) == ours; }, 1500))
        << "a new stream of the application is taken in when the server tells of it, before the timed refresh";
}

// The sound server goes away and comes back: the stream watch is asked for again by itself, and the
// application's streams the server has then are given its level again.
TEST_F(AudioAppVolumeTest, AfterTheServerComesBackTheStreamWatchAndTheLevelsAreBack) {
    auto mixer = startWithPlayerAtHalf();
    const QList<quint32> ours = volumeOf(3);
    // Kept as the value to compare with: a stream that comes back at normal must reach the same
    // numbers again, which shows that it was scaled once from normal.
    ASSERT_NE(ours, (QList<quint32>{normal, normal})) << "the player's stream at its level";
    ASSERT_TRUE(testing::waitUntil([&] { return mixer->isListening(); })) << "the stream watch";

    // Back with the application's stream made anew, at the server's normal volume.
    restartServer(*mixer, {stream(11, 42, QStringLiteral("Player"), QStringLiteral("player"))});
    EXPECT_TRUE(testing::waitUntil([&] { return mixer->isListening() && audio.watchingStreams(); }))
        << "watching again, asked for after a timed refresh";
    EXPECT_TRUE(testing::waitUntil([&] { return volumeOf(11) == ours; })) << "the level on the returned stream";
    audio.setPlaybackStreams({stream(11, 42, QStringLiteral("Player"), QStringLiteral("player"), ours),
                              stream(12, 42, QStringLiteral("Player"), QStringLiteral("player"))});
    audio.announceStreamChange();
    EXPECT_TRUE(testing::waitUntil([&] { return volumeOf(12) == ours; }, 1500))
        << "a new stream heard of through the new watch, before the timed refresh";
}

// A restarted server hands out its stream numbers from the start again, so the application's new
// stream has the number its old one had, at the server's normal volume: that is no other program
// setting it, however often the server restarts.
TEST_F(AudioAppVolumeTest, ALevelIsBackAfterEachOfThreeRestartsThatGiveTheStreamItsNumberAgain) {
    auto mixer = startWithPlayerAtHalf();
    const QList<quint32> ours = volumeOf(3);
    ASSERT_NE(ours, (QList<quint32>{normal, normal})) << "the player's stream at its level";
    // Three rounds, as a stream found reset is given up the second time. If a restart counted as
    // such a reset, the second round would leave the stream at normal with an issue set.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The watch must stand before the server goes away. Otherwise restartServer() would find
        // the mixer not listening at once and bring the server back before the loss was noticed.
        ASSERT_TRUE(testing::waitUntil([&] { return mixer->isListening(); })) << "the stream watch";
        *now = now->load() + 10.0; // the tap has stood long enough to be checked for a stall
        restartServer(*mixer, {stream(3, 42, QStringLiteral("Player"), QStringLiteral("player"))});
        EXPECT_TRUE(testing::waitUntil([&] { return volumeOf(3) == ours; })) << "the level on the returned stream";
        *now = now->load() + 10.0;
        // One more pass with the clock moved on, as the stall check needs the tap to have stood
        // for a while. A level that was written once but then given up would show here.
        settle(*mixer);
        EXPECT_EQ(volumeOf(3), ours) << "held on the stream";
        EXPECT_FALSE(mixer->issue()) << "no stall told";
    }
}

// Metering is counted by what was asked for: one view names an application, another asks for all
// of them. Meters follow the union of these wishes, one for each playing stream, and a corked
// stream gets none.
TEST_F(AudioAppVolumeTest, MetersRunOnPlayingStreamsOnlyWhileAViewShowsLoudness) {
    Stream paused = stream(4, 42, QStringLiteral("Player"), QStringLiteral("player"));
    paused.corked = true;
    audio.setPlaybackStreams({stream(3, 42, QStringLiteral("Player"), QStringLiteral("player")), paused,
                              stream(5, 43, QStringLiteral("Radio"), QStringLiteral("radio"))});
    auto mixer = start();
    EXPECT_TRUE(audio.meteredStreams().isEmpty()) << "no view, no meter";
    EXPECT_FALSE(mixer->peak(QStringLiteral("player")));

    // As a media player's desktop entry names it.
    mixer->beginMetering(QStringLiteral("Player.desktop"));
    settle(*mixer);
    EXPECT_EQ(audio.meteredStreams(), (QList<quint32>{3})) << "its playing stream, not the paused one";
    EXPECT_FALSE(mixer->peak(QStringLiteral("player"))) << "no reading yet";
    EXPECT_TRUE(mixer->isListening()) << "a stream that comes is metered at once";
    // The fake server reports loudness for stream 3, the only one metered. The reading is found
    // under "player" and under "player.desktop", so the key is compared without the ending and
    // without regard to case.
    audio.hearStream(3, 0.8f);
    ASSERT_TRUE(mixer->peak(QStringLiteral("player")));
    EXPECT_GT(*mixer->peak(QStringLiteral("player")), 0.5f);
    EXPECT_GT(mixer->peak(QStringLiteral("player.desktop")).value_or(0), 0.5f) << "asked for by the entry's name";
    EXPECT_FALSE(mixer->peak(QStringLiteral("radio"))) << "only the application asked for";

    // This wish overlaps the named one on stream 3. Two wishes must not open two meters, so the
    // list is {3, 5} and not {3, 3, 5}.
    mixer->beginMetering();
    settle(*mixer);
    QList<quint32> metered = audio.meteredStreams();
    std::ranges::sort(metered);
    EXPECT_EQ(metered, (QList<quint32>{3, 5})) << "every playing application, each stream once";

    audio.endMeter(3); // the stream moved to another output
    settle(*mixer);
    // The first call came with the named wish and the second after the meter ended. The second
    // wish added none, or the count would be 3.
    EXPECT_EQ(audio.calls().count(QStringLiteral("meterPlayback 3")), 2) << "heard again where it plays now";
    EXPECT_EQ(audio.meteredStreams().count(3), 1);

    // Each begin needs its own end with the same name. After the first of these the named wish
    // still stands; only the second leaves nobody looking.
    mixer->endMetering();
    mixer->endMetering(QStringLiteral("Player.desktop"));
    settle(*mixer);
    EXPECT_FALSE(mixer->isMetering());
    EXPECT_TRUE(audio.meteredStreams().isEmpty()) << "nobody looks: every meter stopped";
    EXPECT_FALSE(mixer->peak(QStringLiteral("player")));
    EXPECT_FALSE(mixer->isRefreshing()) << "nothing left to refresh for";

    mixer->beginMetering();
    settle(*mixer);
    mixer->prepareForQuit();
    EXPECT_TRUE(testing::waitUntil([&] { return audio.meteredStreams().isEmpty(); })) << "quitting stops them";
}

TEST_F(AudioAppVolumeTest, AStreamAnotherProgramKeepsResettingIsGivenUpOnTheSecondStall) {
    defaults.setValue(AppVolumeMixer::key, savedRecord(true, {{QStringLiteral("player"), 0.5}}));
    audio.setPlaybackStreams({stream(3, 42, QStringLiteral("Player"), QStringLiteral("player"))});
    auto mixer = start();
    const QList<quint32> ours = volumeOf(3);
    // Each round lets the tap stand for a while and then sets the stream back to normal behind the
    // mixer's back. The first time it is scaled again without a word; the second time it is left
    // at normal and the issue names the application, so two programs do not fight over it for
    // ever.
    for (int stall = 1; stall <= 2; ++stall) {
        *now = now->load() + 2.0;
        audio.setStreamVolume(3, {normal, normal});
        settle(*mixer);
        if (stall == 1) {
            EXPECT_EQ(volumeOf(3), ours) << "the first stall makes a new tap";
            EXPECT_FALSE(mixer->issue());
        }
    }
    EXPECT_EQ(volumeOf(3), (QList<quint32>{normal, normal}));
    EXPECT_EQ(mixer->issue(), AppVolumeEngine::stalledIssue(QStringLiteral("Player")));
    *now = now->load() + 2.0;
    settle(*mixer);
    EXPECT_EQ(volumeOf(3), (QList<quint32>{normal, normal})) << "no tap until the level changes";
    // Setting the level again lifts the giving up, even at the same 0.5 as before: the user's act
    // counts, not a different number.
    mixer->setLevel(app(*mixer, QStringLiteral("player")), 0.5f);
    settle(*mixer);
    EXPECT_EQ(volumeOf(3), ours);
}

// The new stream arrives already at 52016. Taken for the user's own volume, it would be scaled
// again to about 41285, and a reset would then "restore" it to 52016. So it has to share the
// original volume known for its application.
TEST_F(AudioAppVolumeTest, AnApplicationsStreamsAreOneEntryAndItsNextStreamIsNotScaledTwice) {
    defaults.setValue(AppVolumeMixer::key, savedRecord(true, {{QStringLiteral("player"), 0.5}}));
    audio.setPlaybackStreams({stream(3, 42, QStringLiteral("Player"), QStringLiteral("player"))});
    auto mixer = start();
    const QList<quint32> ours = volumeOf(3);
    // The server gives the application's next stream the volume it last saw: ours.
    audio.setPlaybackStreams({stream(3, 42, QStringLiteral("Player"), QStringLiteral("player"), ours),
                              stream(9, 42, QStringLiteral("Player"), QStringLiteral("player"), ours)});
    settle(*mixer);
    ASSERT_EQ(mixer->apps().size(), 1);
    EXPECT_EQ(mixer->apps()[0].objectIDs, (QList<quint32>{3, 9}));
    EXPECT_EQ(volumeOf(9), ours);
    EXPECT_EQ(volumeOf(3), ours);
    mixer->resetLevels();
    settle(*mixer);
    EXPECT_EQ(volumeOf(9), (QList<quint32>{normal, normal})) << "its original is the application's, not ours";
}

// The server's memory of a kind of stream (stream-restore) gives the application's next stream the
// volume its last one ended at. Whether the stream ends while we run or while we are gone (a crash),
// and whether the server lets us mend its memory or not, the next stream plays at the user's level.
TEST_F(AudioAppVolumeTest, AStreamEndingAtOurLevelLeavesTheNextOneAtTheUsersLevel) {
    const QString id = QStringLiteral("org.example.Player");
    const QString key = QStringLiteral("sink-input-by-application-id:org.example.Player");
    const QList<quint32> user{40000, 40000};
    // The restore key is what the server remembers a volume under. It is the same for each stream
    // made here, while index and process differ, as with a program that is started again.
    const auto player = [&](quint32 index, QList<quint32> volume) {
        Stream s = stream(index, 40 + index, QStringLiteral("Player"), id, std::move(volume));
        s.restoreKey = key;
        return s;
    };
    struct Case {
        const char* what;
        bool serverRemembers;
        bool crashBeforeEnd;
    };
    // Two questions crossed: can the server's memory be corrected, and was the mixer still there
    // when the stream ended. The user's level is 40000 in all four cases, and ours is that scaled
    // by 0.44.
    for (const Case& c : {Case{"ended while running", true, false}, Case{"ended after a crash", true, true},
                          Case{"a memory we may not mend, ended while running", false, false},
                          Case{"a memory we may not mend, ended after a crash", false, true}}) {
        SCOPED_TRACE(c.what);
        platform::FakeAudioSystem& server = audio;
        server.setRemembersVolumes(c.serverRemembers);
        // Journal and record are written afresh for each case, so a note left by the case before
        // cannot decide this one.
        defaults.remove(PeerChangeJournal::key);
        defaults.setValue(AppVolumeMixer::key, savedRecord(true, {{id, 0.44}}));
        server.setPlaybackStreams({player(1, user)});
        const QList<quint32> ours = AppVolumeTap::scaled(user, 0.44f);
        {
            auto mixer = start();
            ASSERT_EQ(volumeOf(1), ours);
            if (!c.crashBeforeEnd) {
                server.setPlaybackStreams({});
                settle(*mixer);
            }
        } // gone without quitting
        if (c.crashBeforeEnd)
            server.setPlaybackStreams({});
        // A server that cannot be told still gives the next stream what the last one ended at.
        const QList<quint32> given = c.serverRemembers ? user : ours;
        // Only here can the memory be right this early: the server accepts the correction and a
        // mixer was there to see the stream end. After a crash it has to wait for the next start.
        if (c.serverRemembers && !c.crashBeforeEnd) {
            EXPECT_EQ(server.rememberedVolumeNow(key), user) << "mended as the stream ended";
        }

        defaults.setValue(AppVolumeMixer::key, savedRecord(false, {{id, 0.44}}));
        auto next = start();
        if (c.serverRemembers) {
            EXPECT_EQ(server.rememberedVolumeNow(key), user) << "mended at the latest at the next start";
        }
        // With a memory, the stream is handed in at normal, so the 40000 expected below does not
        // come from the value passed. Without one it is handed in at our scaled volume, and the
        // mixer itself has to bring it back to the user's.
        server.setPlaybackStreams({player(2, c.serverRemembers ? QList<quint32>{normal, normal} : given)});
        settle(*next);
        EXPECT_EQ(volumeOf(2), user) << "per-app off: the next stream plays at the user's level";

        // This shows which volume the mixer holds as the user's. Had it taken the scaled one, 0.44
        // would be applied twice and the stream would end below `ours`.
        next->setEnabled(true);
        settle(*next);
        EXPECT_EQ(volumeOf(2), ours) << "per-app on again scales the user's level once, never ours";
        next->prepareForQuit();
        bool finished = false;
        next->finishForQuit([&] { finished = true; });
        ASSERT_TRUE(testing::waitUntil([&] { return finished; })) << "the quit step's end";
        EXPECT_EQ(volumeOf(2), user);
        server.setPlaybackStreams({});
        EXPECT_FALSE(volumesNoted()) << "nothing is left to put back";
    }
}

// An id that cannot serve as a key, for its line break or its length, gives way to the process
// number. In names the direction mark and the control character turn into spaces, 300 letters are
// cut to 240, and a blank name becomes "Process 52".
TEST_F(AudioAppVolumeTest, NamesAndIdsProgramsGiveTheServerAreMadeSafeToShow) {
    // The \x escape takes in all the hex digits that follow it and ends here only because N is
    // none. A name part starting with a letter from A to F would change the character.
    Stream bidi = stream(1, 50, QStringLiteral("Tricky\u202Eyalp\x01Name"), QStringLiteral("evil\nid"));
    Stream longName = stream(2, 51, QString(300, QLatin1Char('n')), QString(1025, QLatin1Char('i')));
    Stream blank = stream(3, 52, QStringLiteral("  "));
    audio.setPlaybackStreams({bidi, longName, blank});
    auto mixer = start();
    ASSERT_EQ(mixer->apps().size(), 3);
    for (const AudioAppActivity& a : mixer->apps()) {
        EXPECT_LE(a.name.toUcs4().size(), 240) << a.name.toStdString();
        for (const QChar c : a.name)
            EXPECT_FALSE(c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) << a.name.toStdString();
    }
    EXPECT_EQ(app(*mixer, QStringLiteral("pid.50")).name, QStringLiteral("Tricky yalp Name"))
        << "an id with a line break is no key";
    EXPECT_EQ(app(*mixer, QStringLiteral("pid.51")).name.size(), 240);
    EXPECT_EQ(app(*mixer, QStringLiteral("pid.52")).name, QStringLiteral("Process 52"));
}

// Two lists that complete each other: applications with a stream, then the open ones without. The
// process number passed as 1 is our own.
TEST(AudioAppActivityTest, AHelperProcessBelongsToItsNearestOpenApplicationAndQuietAppsFollow) {
    AudioAppNaming naming;
    naming.running = [] {
        return QList<platform::RunningApplication>{{70, QStringLiteral("org.example.Browser"), QStringLiteral("Browser"), {}, {}, false},
                                                   {80, QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), {}, {}, false},
                                                   {81, QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), {}, {}, false},
                                                   {1, QStringLiteral("talvorn"), QStringLiteral("TALVORN"), {}, {}, false},
                                                   {2, QStringLiteral("talvorn"), QStringLiteral("TALVORN"), {}, {}, false}};
    };
    // 77 is the browser's sound process, started by 75, which the browser started; 90 one of ours.
    naming.parent = [](qint64 pid) -> qint64 { return pid == 77 ? 75 : pid == 75 ? 70 : pid == 90 ? 1 : 0; };
    const QList<AudioAppActivity> audio =
        audioAppActivity({}, {stream(4, 77, QStringLiteral("Sound Helper")), stream(6, 1, QStringLiteral("Our own")),
                              stream(8, 90, QStringLiteral("Our helper"))},
                         naming, 1);
    ASSERT_EQ(audio.size(), 1);
    EXPECT_EQ(audio[0].bundleID, QStringLiteral("org.example.Browser"));
    EXPECT_EQ(audio[0].name, QStringLiteral("Browser"));
    EXPECT_EQ(audio[0].pid, 70);
    EXPECT_TRUE(audio[0].isApp);
    EXPECT_EQ(audio[0].objectIDs, (QList<quint32>{4}));

    // The browser is skipped as it already has an entry, and the editor's processes 80 and 81 make
    // one entry. Process 2 is not the number passed as ours, yet it goes too, as it carries the
    // same id as process 1.
    const QList<AudioAppActivity> others = otherApplications(audio, naming.running(), 1);
    ASSERT_EQ(others.size(), 1) << "once per application, never the browser again nor ourselves, by any process";
    EXPECT_EQ(others[0].bundleID, QStringLiteral("org.example.Editor"));
    EXPECT_TRUE(others[0].isApp && others[0].objectIDs.isEmpty() && !others[0].playing);
}

// The real server: a `pacat` stream on the private PulseAudio.
struct AudioAppVolumePulse : ::testing::Test {
    QProcess player;
    // Reading /dev/zero never ends, so a player still running is killed here, also when a failed
    // ASSERT has left the test early. The wait lets its stream go before the next test lists the
    // streams.
    void TearDown() override {
        if (player.state() != QProcess::NotRunning) {
            player.kill();
            player.waitForFinished(5000);
        }
    }
    // The player's stream index as `pactl` prints it ("Sink Input #12").
    static QString pactlIndex(qint64 pid) {
        // After the split each block starts with its number, so its first line is the index, such
        // as "12". The quotes around the process number keep 12 from matching 123. With no such
        // stream the result is empty.
        const QString listing = testing::pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")});
        for (const QString& block : listing.split(QStringLiteral("Sink Input #"))) {
            if (block.contains(QStringLiteral("application.process.id = \"%1\"").arg(pid)))
                return block.section(QLatin1Char('\n'), 0, 0).trimmed();
        }
        return {};
    }
    // The player's stream volume as `pactl` prints it ("52016" of "front-left: 52016 /  79% / …").
    static QString pactlVolume(qint64 pid) {
        // Empty means that no stream of this process is listed yet, which the tests wait on before
        // they read a volume.
        const QString listing = testing::pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")});
        for (const QString& block : listing.split(QStringLiteral("Sink Input #"))) {
            if (!block.contains(QStringLiteral("application.process.id = \"%1\"").arg(pid)))
                continue;
            for (QString line : block.split(QLatin1Char('\n'))) {
                // The line is cut at its colons into "Volume", " front-left" and " 52016 /  79%
                // …"; the third part up to the slash is the number. Only the first channel is
                // read. The trim is needed as pactl indents its lines, and without it startsWith
                // would not match.
                line = line.trimmed();
                if (line.startsWith(QLatin1String("Volume:")))
                    return line.section(QLatin1Char(':'), 2, 2).section(QLatin1Char('/'), 0, 0).trimmed();
            }
        }
        return {};
    }
};

TEST_F(AudioAppVolumePulse, AStreamSetToHalfIsOursUntilResetAndAfterACrash) {
    TALVORN_REQUIRE_SOUND_SERVER();
    player.start(QStringLiteral("pacat"), {QStringLiteral("--playback"), QStringLiteral("--format=s16le"),
                                           QStringLiteral("--rate=8000"), QStringLiteral("--channels=2"),
                                           QStringLiteral("/dev/zero")});
    ASSERT_TRUE(player.waitForStarted(5000));
    const qint64 pid = player.processId();
    ASSERT_TRUE(testing::waitUntil([&] { return !pactlVolume(pid).isEmpty(); })) << "the player's stream";
    const QString before = pactlVolume(pid);
    platform::FakeDefaults defaults;
    platform::AudioSystemPulse audio;
    // pacat is started without an application id and the naming is the default one, so its key is
    // its process number.
    const QString key = QStringLiteral("pid.%1").arg(pid);
    {
        AppVolumeMixer mixer(std::make_shared<AppVolumeEngine>(audio, &defaults, AudioAppNaming{}, 1), &defaults);
        mixer.setEnabled(true);
        ASSERT_TRUE(testing::waitUntil([&] {
            return std::ranges::any_of(mixer.apps(), [&](const AudioAppActivity& a) { return a.bundleID == key; });
        })) << "the player listed";
        // The entry is copied, as it is used after later passes that may replace the list it came
        // from.
        const AudioAppActivity playerApp = *std::ranges::find(mixer.apps(), key, &AudioAppActivity::bundleID);
        EXPECT_TRUE(playerApp.playing);
        mixer.setLevel(playerApp, 0.5f);
        EXPECT_TRUE(testing::waitUntil([&] { return pactlVolume(pid) == QStringLiteral("52016"); }))
            << "pactl shows " << pactlVolume(pid).toStdString();
        mixer.resetLevels();
        EXPECT_TRUE(testing::waitUntil([&] { return pactlVolume(pid) == before; })) << "Reset";
        mixer.setLevel(playerApp, 0.5f);
        EXPECT_TRUE(testing::waitUntil([&] { return pactlVolume(pid) == QStringLiteral("52016"); }));
        // The mixer may go only once its work has ended, so that volume and journal are complete.
        // What follows is then the state after a crash between passes, not in the middle of one.
        EXPECT_TRUE(testing::waitUntil([&] { return !mixer.hasPendingWork(); }));
        // Gone without quitting, as after `kill -9`.
    }
    EXPECT_EQ(pactlVolume(pid), QStringLiteral("52016"));
    // The same defaults bring the journal along. A level stored under a process number is not
    // loaded, so nothing scales the stream again and it can settle at `before`.
    AppVolumeMixer next(std::make_shared<AppVolumeEngine>(audio, &defaults, AudioAppNaming{}, 1), &defaults);
    EXPECT_TRUE(testing::waitUntil([&] { return pactlVolume(pid) == before; })) << "the next start puts it back";
    EXPECT_TRUE(testing::waitUntil([&] { return !next.hasPendingWork(); }));
}

TEST_F(AudioAppVolumePulse, AStreamEndedAtOurLevelLeavesTheAppsNextStreamAtTheUsersLevelAfterARestart) {
    TALVORN_REQUIRE_SOUND_SERVER();
    platform::AudioSystemPulse audio;
    const QString key = QStringLiteral("sink-input-by-application-id:org.example.Player");
    // The answer has two layers: an outer empty one means the server could not tell, and then the
    // test has nothing to check; an inner empty one means that nothing is remembered for this key
    // yet.
    if (!audio.rememberedVolume(key, std::chrono::seconds(2)))
        TALVORN_SKIP_UNLESS_REQUIRED("the sound server keeps no stream-restore memory (scripts/run-tests loads it).");
    // Both runs give the same application id, so the server files both streams under the same key
    // and the second one gets what is remembered from the first.
    const auto play = [&] {
        player.start(QStringLiteral("pacat"),
                     {QStringLiteral("--playback"), QStringLiteral("--format=s16le"), QStringLiteral("--rate=8000"),
                      QStringLiteral("--channels=2"), QStringLiteral("--property=application.id=org.example.Player"),
                      QStringLiteral("/dev/zero")});
        EXPECT_TRUE(player.waitForStarted(5000));
        EXPECT_TRUE(testing::waitUntil([&] { return !pactlVolume(player.processId()).isEmpty(); })) << "its stream";
    };
    play();
    // The level the user had: a stream of its own, set as a desktop mixer would, and so remembered.
    testing::pactl({QStringLiteral("set-sink-input-volume"), pactlIndex(player.processId()), QStringLiteral("40000")});
    ASSERT_TRUE(testing::waitUntil([&] { return pactlVolume(player.processId()) == QStringLiteral("40000"); }));
    // The stream shows its new volume before the server has stored it. Going on without this wait
    // could let the mixer scale the stream before the user's 40000 was remembered.
    ASSERT_TRUE(testing::waitUntil([&] {
        return audio.rememberedVolume(key, std::chrono::seconds(2)).value_or(std::nullopt) == QList<quint32>{40000, 40000};
    })) << "the server remembers the user's level";
    // Computed with the engine's own function, so the rounding matches; only one channel is
    // needed, as pactlVolume() reads just the first.
    const QString ours = QString::number(AppVolumeTap::scaled({40000}, 0.44f)[0]);
    platform::FakeDefaults defaults;
    {
        AppVolumeMixer mixer(std::make_shared<AppVolumeEngine>(audio, &defaults, AudioAppNaming{}, 1), &defaults);
        mixer.setEnabled(true);
        ASSERT_TRUE(testing::waitUntil([&] {
            return std::ranges::any_of(mixer.apps(), [](const AudioAppActivity& a) {
                return a.bundleID == QStringLiteral("org.example.Player");
            });
        })) << "the player listed";
        mixer.setLevel(*std::ranges::find(mixer.apps(), QStringLiteral("org.example.Player"), &AudioAppActivity::bundleID),
                       0.44f);
        ASSERT_TRUE(testing::waitUntil([&] { return pactlVolume(player.processId()) == ours; }))
            << "pactl shows " << pactlVolume(player.processId()).toStdString();
        // The player ends at our level; whether or not a pass sees it end, TALVORN is then gone.
        player.kill();
        player.waitForFinished(5000);
        EXPECT_TRUE(testing::waitUntil([&] { return !mixer.hasPendingWork(); }));
    }
    {
        AppVolumeMixer next(std::make_shared<AppVolumeEngine>(audio, &defaults, AudioAppNaming{}, 1), &defaults);
        // With the feature off, the second run can only clean up: it corrects what the server
        // remembers, and the quit steps let that end before the mixer goes.
        next.setEnabled(false);
        EXPECT_TRUE(testing::waitUntil([&] { return !next.hasPendingWork(); }));
        next.prepareForQuit();
        bool finished = false;
        next.finishForQuit([&] { finished = true; });
        ASSERT_TRUE(testing::waitUntil([&] { return finished; })) << "the quit step's end";
    }
    // No mixer is alive now, so the volume of this stream is the work of the server's memory
    // alone.
    play();
    EXPECT_EQ(pactlVolume(player.processId()), QStringLiteral("40000")) << "the app's next stream, TALVORN gone";
}

// `seconds` of a 440 Hz tone at half the full scale, then `silent` seconds of silence: 8 kHz mono s16le.
QByteArray toneThenSilence(int seconds, int silent) {
    // Two bytes a sample: 6 seconds of tone and 40 of silence make 46 × 8000 × 2 = 736000 bytes.
    constexpr int rate = 8000;
    QByteArray raw;
    raw.reserve((seconds + silent) * rate * 2);
    for (int n = 0; n < (seconds + silent) * rate; ++n) {
        const qint16 sample = n < seconds * rate ? qint16(16384 * std::sin(2 * M_PI * 440 * n / rate)) : 0;
        // The low byte goes first, as s16le asks: 16384 is 0x4000 and is written as 00 40. Masking
        // after the shift gives the right byte for negative samples too, so -2 becomes FE FF.
        raw.append(char(sample & 0xff)).append(char((sample >> 8) & 0xff));
    }
    return raw;
}

// Our own meters on the server (a record stream each, named so), as `pactl` lists them.
int ourMeters() {
    const QString listing = testing::pactl({QStringLiteral("list"), QStringLiteral("source-outputs")});
    int count = 0;
    for (const QString& block : listing.split(QStringLiteral("Source Output #"))) {
        // Both conditions are needed: the name alone would count the meters of another program,
        // and the process number alone any other recording of ours.
        if (block.contains(QStringLiteral("media.name = \"Peak level\"")) &&
            block.contains(QStringLiteral("application.process.id = \"%1\"").arg(QCoreApplication::applicationPid())))
            ++count;
    }
    return count;
}

TEST_F(AudioAppVolumePulse, AToneMovesItsMeterSilenceReadsZeroAndMetersStopWithTheView) {
    TALVORN_REQUIRE_SOUND_SERVER();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile tone(folder.filePath(QStringLiteral("tone.raw")));
    ASSERT_TRUE(tone.open(QIODevice::WriteOnly));
    // The long silence keeps the stream alive after the tone. If the file ended with the tone,
    // pacat would end too, and the meter would vanish instead of falling to zero.
    tone.write(toneThenSilence(6, 40));
    tone.close();
    const QStringList format{QStringLiteral("--playback"), QStringLiteral("--format=s16le"),
                             QStringLiteral("--rate=8000"), QStringLiteral("--channels=1")};
    player.start(QStringLiteral("pacat"), format + QStringList{tone.fileName()});
    QProcess quiet;
    quiet.start(QStringLiteral("pacat"), format + QStringList{QStringLiteral("/dev/zero")});
    ASSERT_TRUE(player.waitForStarted(5000) && quiet.waitForStarted(5000));
    const QString toneKey = QStringLiteral("pid.%1").arg(player.processId());
    const QString quietKey = QStringLiteral("pid.%1").arg(quiet.processId());
    platform::FakeDefaults defaults;
    platform::AudioSystemPulse audio;
    AppVolumeMixer mixer(std::make_shared<AppVolumeEngine>(audio, &defaults, AudioAppNaming{}, 1), &defaults);
    mixer.beginMetering();
    // The tone peaks at half of full scale, so 0.3 leaves room for the meter's fall and resampling
    // while silence stays well below it. No reading yet counts as 0 and keeps the wait going.
    EXPECT_TRUE(testing::waitUntil([&] { return mixer.peak(toneKey).value_or(0) > 0.3f; }, 20000))
        << "the tone moves its meter: " << mixer.peak(toneKey).value_or(-1);
    // An empty reading is not equal to 0.0f, so this passes only once a meter has really reported
    // silence.
    EXPECT_TRUE(testing::waitUntil([&] { return mixer.peak(quietKey) == 0.0f; }, 20000))
        << "silence is heard as silence: " << mixer.peak(quietKey).value_or(-1);
    EXPECT_TRUE(testing::waitUntil([&] { return mixer.peak(toneKey) == 0.0f; }, 20000))
        << "the tone ended and its meter fell: " << mixer.peak(toneKey).value_or(-1);
    EXPECT_EQ(ourMeters(), 2) << "one meter a stream";

    mixer.endMetering();
    EXPECT_TRUE(testing::waitUntil([&] { return ourMeters() == 0; }, 20000)) << "no view, no meter on the server";
    // The pass that closed them tells the mixer once it is back on the main thread.
    EXPECT_TRUE(testing::waitUntil([&] { return !mixer.peak(toneKey); }, 20000)) << "and none read";
    // This second player is a local of the test, so TearDown() does not end it.
    quiet.kill();
    quiet.waitForFinished(5000);
    EXPECT_TRUE(testing::waitUntil([&] { return !mixer.hasPendingWork(); }));
}

} // namespace
} // namespace talvorn
