#include "TALVORN/devices/audio/AppVolumeMixer.h"
#include "TALVORN/devices/audio/MicrophoneMuteController.h"
#include "TALVORN/vocabulary/peerchanges/PeerChangeJournal.h"
#include "platform/testing/FakeAudioSystem.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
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
        Stream player;
        player.index = 3;
        player.pid = 42;
        player.applicationName = QStringLiteral("Player");
        player.applicationId = QStringLiteral("player");
        player.volume = {normal, normal};
        audio.setPlaybackStreams({player});
    }

    // One run of the program's sound side, per-app volume on or off, the player at half.
    Run start(bool perApp) {
        Run run;
        run.journal = std::make_unique<PeerChangeJournal>(&defaults);
        defaults.setValue(AppVolumeMixer::key,
                          QJsonDocument(QJsonObject{{"enabled", perApp}, {"levels", QJsonObject{{"player", 0.5}}}})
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
    QList<quint32> playerVolume() const {
        for (const Stream& s : audio.playbackStreamsNow())
            if (s.index == 3)
                return s.volume;
        return {};
    }
    bool micMuted() { return audio.sourceMuted(QStringLiteral("mic"), 1s).value_or(false); }
    bool journalEmpty() const { return !defaults.data(PeerChangeJournal::key); }

    platform::FakeAudioSystem audio;
    platform::FakeDefaults defaults;
};

// Both tools write the same journal: a change of one never drops the other's, and each is put back,
// at quit or at the next start after a kill, as it was when each kept its own.
TEST_F(SoundPeerChangesTest, AnAppsVolumeAndAHoldToTalkInOneJournalAreEachPutBackAfterAKillOrAQuit) {
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed" : "quit");
        SetUp();
        {
            Run run = start(true);
            ASSERT_NE(playerVolume(), (QList<quint32>{normal, normal})) << "the player at half";
            run.microphone->handleShortcut(QStringLiteral("talk"));
            ASSERT_TRUE(testing::waitUntil([&] { return !run.microphone->isBusy() && !micMuted(); })) << "open while held";
            const QList<PeerChange> kept = run.journal->entries();
            EXPECT_EQ(run.journal->entries(AppVolumeJournal::kind).size(), 1) << "the volume kept beside the hold";
            EXPECT_EQ(run.journal->entries(MicrophoneMuteEngine::holdKind).size(), 1) << "the hold kept beside the volume";
            EXPECT_EQ(kept.size(), 2);
            if (!killed) {
                bool volumes = false;
                bool journal = false;
                run.mixer->prepareForQuit();
                run.mixer->finishForQuit([&] { volumes = true; });
                run.microphone->prepareForQuit();
                ASSERT_TRUE(testing::waitUntil([&] { return volumes && !run.microphone->isBusy(); })) << "the tools' quit";
                run.journal->finishForQuit([&] { journal = true; });
                ASSERT_TRUE(testing::waitUntil([&] { return journal; })) << "the journal's quit pass";
                EXPECT_EQ(playerVolume(), (QList<quint32>{normal, normal}));
                EXPECT_TRUE(micMuted());
                EXPECT_TRUE(journalEmpty()) << "nothing left for the next start";
            }
        } // killed: gone without putting anything back
        Run next = start(false);
        EXPECT_TRUE(testing::waitUntil([&] { return micMuted() && !next.microphone->isBusy(); })) << "muted again";
        EXPECT_EQ(playerVolume(), (QList<quint32>{normal, normal})) << "the player's own volume, per-app now off";
        EXPECT_EQ(next.microphone->issue(), killed ? std::optional(MicrophoneMuteController::leftHoldMutedAgain)
                                                   : std::nullopt);
        EXPECT_TRUE(testing::waitUntil([&] { return journalEmpty(); })) << "nothing of ours stands";
    }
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
