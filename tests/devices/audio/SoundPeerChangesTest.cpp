#include "TALVORN/devices/audio/AppVolumeMixer.h"
#include "TALVORN/devices/audio/MicrophoneMuteController.h"
#include "TALVORN/vocabulary/peerchanges/PeerChangeJournal.h"
#include "platform/testing/FakeAudioSystem.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using Stream = platform::AudioSystem::PlaybackStream;
constexpr quint32 normal = platform::AudioSystem::normalVolume;

// Per-app volume and the microphone's hold to talk, each keeping what it changed in the sound server in
// the one journal the program has, over a fake server with one player and one microphone.
struct SoundPeerChangesTest : ::testing::Test {
    struct Run {
        std::unique_ptr<PeerChangeJournal> journal;
        std::unique_ptr<AppVolumeMixer> mixer;
        std::unique_ptr<MicrophoneMuteController> microphone;
    };

    void SetUp() override {
        platform::AudioSystem::ServerDevice mic;
        mic.output = false;
        mic.name = mic.description = QStringLiteral("mic");
        mic.channels = 1;
        platform::AudioSystem::ServerDevices server;
        server.devices = {mic};
        server.defaultSource = QStringLiteral("mic");
        audio.setServerDevices(server);
        audio.setSourceMuted(QStringLiteral("mic"), true);
        audio.setPlaybackStreams({app(3, 42, "Player", {normal, normal}), app(5, 44, "Game", {normal, normal})});
    }
    static Stream app(quint32 index, qint64 pid, const char* name, QList<quint32> volume) {
        Stream s;
        s.index = index;
        s.pid = pid;
        s.applicationName = QString::fromLatin1(name);
        s.applicationId = s.applicationName.toLower();
        s.volume = std::move(volume);
        return s;
    }

    // One run of the program's sound side, per-app volume on or off, the player at half, the game low.
    Run start(bool perApp) {
        Run run;
        run.journal = std::make_unique<PeerChangeJournal>(&defaults);
        defaults.setValue(AppVolumeMixer::key,
                          QJsonDocument(QJsonObject{{"enabled", perApp}, {"levels", QJsonObject{{"player", 0.5}, {"game", 0.2}}}})
                              .toJson(QJsonDocument::Compact));
        run.mixer = std::make_unique<AppVolumeMixer>(
            std::make_shared<AppVolumeEngine>(audio, run.journal.get(), AudioAppNaming{}, 1), &defaults);
        run.microphone = std::make_unique<MicrophoneMuteController>(
            std::make_shared<MicrophoneMuteEngine>(std::make_shared<MicrophoneMuteHardware>(audio), run.journal.get(),
                                                   std::shared_ptr<MicrophoneHoldWatching>{}),
            &defaults);
        run.microphone->setEnabled(true);
        run.microphone->observeInput(AudioRouteIdentity{audioObjectID(false, 0), QStringLiteral("mic")});
        EXPECT_TRUE(testing::waitUntil([&] { return run.microphone->canToggleMute(); })) << "the microphone's state";
        run.journal->start();
        EXPECT_TRUE(testing::waitUntil([&] { return run.journal->hasStarted() && !run.mixer->hasPendingWork(); }))
            << "the start's passes";
        return run;
    }
    QList<quint32> volumeOf(const QString& id) const {
        for (const Stream& s : audio.playbackStreamsNow())
            if (s.applicationId == id)
                return s.volume;
        return {};
    }
    QList<quint32> playerVolume() const { return volumeOf(QStringLiteral("player")); }
    bool micMuted() { return audio.sourceMuted(QStringLiteral("mic"), 1s).value_or(false); }
    bool journalEmpty() const { return !defaults.data(PeerChangeJournal::key); }

    platform::FakeAudioSystem audio;
    platform::FakeDefaults defaults;
};

// Both tools write the same journal: a change of one never drops the other's, and each is put back,
// at quit or at the next start after a kill, by the journal alone. The applications are found by
// name: a server restarted meanwhile may have given the game the player's stream number. A stream
// that ended at our value on a server that keeps no memory of programs' volumes leaves nothing to
// put back: its entry ends rather than being tried at every start.
TEST_F(SoundPeerChangesTest, AnAppsVolumeAndAHoldToTalkInOneJournalAreEachPutBackAfterAKillOrAQuit) {
    enum class End { quit, killed, killedAndRenumbered, endedWithoutMemoryThenKilled };
    for (const End end : {End::quit, End::killed, End::killedAndRenumbered, End::endedWithoutMemoryThenKilled}) {
        SCOPED_TRACE(int(end));
        SetUp();
        {
            Run run = start(true);
            ASSERT_NE(playerVolume(), (QList<quint32>{normal, normal})) << "the player at half";
            const QList<quint32> player = playerVolume();
            const QList<quint32> game = volumeOf(QStringLiteral("game"));
            ASSERT_NE(game, player) << "the game at its own level";
            run.microphone->handleShortcut(QStringLiteral("talk"));
            ASSERT_TRUE(testing::waitUntil([&] { return !run.microphone->isBusy() && !micMuted(); })) << "open while held";
            EXPECT_EQ(run.journal->entries(AppVolumeJournal::kind).size(), 2) << "both volumes kept beside the hold";
            EXPECT_EQ(run.journal->entries(MicrophoneMuteEngine::holdKind).size(), 1) << "the hold kept beside the volumes";
            if (end == End::quit) {
                bool volumes = false;
                bool journal = false;
                run.mixer->prepareForQuit();
                run.mixer->finishForQuit([&] { volumes = true; });
                run.microphone->prepareForQuit();
                ASSERT_TRUE(testing::waitUntil([&] { return volumes && !run.microphone->isBusy(); })) << "the tools' quit";
                EXPECT_TRUE(run.journal->hasPendingWork()) << "the volumes are the journal's to put back";
                run.journal->finishForQuit([&] { journal = true; });
                ASSERT_TRUE(testing::waitUntil([&] { return journal; })) << "the journal's quit pass";
                EXPECT_EQ(playerVolume(), (QList<quint32>{normal, normal}));
                EXPECT_EQ(volumeOf(QStringLiteral("game")), (QList<quint32>{normal, normal}));
                EXPECT_TRUE(micMuted());
                EXPECT_TRUE(journalEmpty()) << "nothing left for the next start";
            }
            if (end == End::killedAndRenumbered)
                audio.setPlaybackStreams({app(5, 42, "Player", player), app(3, 44, "Game", game)});
            if (end == End::endedWithoutMemoryThenKilled) {
                audio.setPlaybackStreams({app(5, 44, "Game", game)});
                audio.announceStreamChange();
                ASSERT_TRUE(testing::waitUntil([&] {
                    const auto entries = run.journal->entries(AppVolumeJournal::kind);
                    return std::ranges::none_of(entries, [](const PeerChange& c) {
                        const auto change = AppVolumeJournal::fromPeerChange(c);
                        return change && change->bundleID == QStringLiteral("player") && !change->ended;
                    });
                })) << "the player's stream ended";
                // Its next stream starts at the server's own level, as a server without that memory gives it.
                audio.setPlaybackStreams({app(7, 42, "Player", {normal, normal}), app(5, 44, "Game", game)});
            }
        } // killed: gone without putting anything back
        Run next = start(false);
        EXPECT_TRUE(testing::waitUntil([&] { return micMuted() && !next.microphone->isBusy(); })) << "muted again";
        EXPECT_EQ(playerVolume(), (QList<quint32>{normal, normal})) << "the player's own volume, per-app now off";
        EXPECT_EQ(volumeOf(QStringLiteral("game")), (QList<quint32>{normal, normal})) << "the game's own volume";
        EXPECT_EQ(next.microphone->issue(), end != End::quit ? std::optional(MicrophoneMuteController::leftHoldMutedAgain)
                                                            : std::nullopt);
        EXPECT_TRUE(testing::waitUntil([&] { return journalEmpty(); })) << "nothing of ours stands";
    }
}

// A program known only by its process number whose stream ended at our level, on a server that keeps
// no memory of programs' volumes: once that process is gone, no next stream can be its, and the next
// start ends the entry rather than keeping it for good.
TEST_F(SoundPeerChangesTest, AnEndedVolumeOfAProgramKnownByItsProcessNumberEndsOnceThatProcessIsGone) {
    constexpr qint64 gonePid = 0x7ffffff0; // beyond any process number the kernel hands out
    Stream unnamed = app(9, gonePid, "Tool", {normal, normal});
    unnamed.applicationId.clear();
    audio.setPlaybackStreams({unnamed});
    {
        Run run = start(true);
        const QString key = QStringLiteral("pid.%1").arg(gonePid);
        const auto found = std::ranges::find(run.mixer->apps(), key, &AudioAppActivity::bundleID);
        ASSERT_NE(found, run.mixer->apps().end()) << "the program listed by its process number";
        run.mixer->setLevel(*found, 0.5f);
        ASSERT_TRUE(testing::waitUntil([&] { return run.journal->entries(AppVolumeJournal::kind).size() == 1; }))
            << "its volume kept";
        audio.setPlaybackStreams({});
        audio.announceStreamChange();
        ASSERT_TRUE(testing::waitUntil([&] {
            const auto entries = run.journal->entries(AppVolumeJournal::kind);
            return entries.size() == 1 && AppVolumeJournal::fromPeerChange(entries.front())->ended;
        })) << "its stream ended at our level";
    } // killed: gone without putting anything back
    Run next = start(false);
    EXPECT_TRUE(testing::waitUntil([&] { return next.journal->entries(AppVolumeJournal::kind).isEmpty(); }))
        << "nothing kept for a process that is gone";
}

// What earlier builds kept under their own keys is read once into the journal and put back from there.
TEST_F(SoundPeerChangesTest, TheOldRecordsOfBothToolsAreReadOnceAndPutBack) {
    audio.setStreamVolume(3, {40000, 40000});
    audio.setSourceMuted(QStringLiteral("mic"), false);
    AppVolumeStreamChange left{3, QStringLiteral("player"), {normal, normal}, {40000, 40000}, {}, false};
    defaults.setValue(AppVolumeJournal::key, AppVolumeJournal::encode({left}));
    defaults.setValue(MicrophoneMuteEngine::holdKey,
                      MicrophoneMuteEngine::encodeLease({{audioObjectID(false, 0), QStringLiteral("mic")}, true, false}));
    Run run = start(false);
    EXPECT_TRUE(testing::waitUntil([&] { return micMuted() && !run.microphone->isBusy(); })) << "muted again";
    EXPECT_EQ(playerVolume(), (QList<quint32>{normal, normal}));
    EXPECT_EQ(run.microphone->issue(), MicrophoneMuteController::leftHoldMutedAgain);
    EXPECT_FALSE(defaults.value(AppVolumeJournal::key));
    EXPECT_FALSE(defaults.value(MicrophoneMuteEngine::holdKey));
    EXPECT_TRUE(testing::waitUntil([&] { return journalEmpty(); }));
}

} // namespace
} // namespace talvorn
