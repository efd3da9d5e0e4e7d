/*
 * Checks that a microphone held open when the program dies gets muted again, using a fake sound
 * server and fake settings. There are two ways back: the next start finds the stored hold and
 * mutes the input, or a separate watcher mutes it as soon as its socket to the program closes and
 * leaves a note for the next start to report. The first tests play a crash by storing a hold
 * before start(), with RecordingWatch in the watcher's place. The later ones run the watcher's
 * loop over a socket pair, then launch the real process and read its notes.
 */
#include "TALVORN/devices/audio/MicrophoneHoldWatch.h"

#include "TALVORN/devices/audio/MicrophoneHoldRescue.h"
#include "TALVORN/devices/audio/MicrophoneMuteController.h"
#include "TALVORN/vocabulary/peerchanges/PeerChangeJournal.h"
#include "platform/testing/FakeAudioSystem.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;

platform::AudioSystem::ServerDevice input(quint32 index, QString name) {
    platform::AudioSystem::ServerDevice d;
    d.output = false;
    d.index = index;
    d.name = name;
    d.description = name;
    d.channels = 1;
    return d;
}

// What the engine told its watcher, and the fake server's writes at the moment it did.
class RecordingWatch final : public MicrophoneHoldWatching {
public:
    explicit RecordingWatch(platform::FakeAudioSystem& audio)
        : m_audio(audio) {}
    bool arm(const QString& uid) override {
        // The number of writes made so far is stored with the call, which lets a test see whether
        // arming came before or after the input was opened.
        told << QStringLiteral("arm %1 after %2 writes").arg(uid).arg(writes());
        return true;
    }
    void disarm() override { told << QStringLiteral("disarm"); }
    // Taking the word empties it, just as the real watcher's note can be taken only once.
    MicrophoneLeftHold takeMutedAgain() override { return std::exchange(mutedAgain, {}); }
    bool hasMutedAgain() const override { return !mutedAgain.isEmpty(); }
    // Counts the mute writes in the fake's call log. The setSourceMuted() calls by which a test
    // sets the scene do not count, or the "after 0 writes" expected below could not hold.
    qsizetype writes() const { return m_audio.calls().filter(QStringLiteral("setSourceMute")).size(); }

    QStringList told;
    MicrophoneLeftHold mutedAgain;

private:
    platform::FakeAudioSystem& m_audio;
};

struct MicrophoneHoldWatchTest : ::testing::Test {
    // The tests that loop over cases also call this by hand to bring the listing back. It resets
    // nothing else, so mutes, server errors and notes have to be reset in the loop.
    void SetUp() override { serve({input(0, QStringLiteral("mic"))}, QStringLiteral("mic")); }
    void serve(QList<platform::AudioSystem::ServerDevice> devices, QString defaultSource) {
        platform::AudioSystem::ServerDevices server;
        server.devices = std::move(devices);
        server.defaultSource = std::move(defaultSource);
        audio.setServerDevices(server);
    }
    // Stands for one run of the program. Every run shares the fixture's settings, server and
    // watch, so what one leaves behind is what the next one finds. The wait lets a test read the
    // mutes and the issue straight away.
    std::unique_ptr<MicrophoneMuteController> start() {
        auto controller = std::make_unique<MicrophoneMuteController>(
            std::make_shared<MicrophoneMuteEngine>(std::make_shared<MicrophoneMuteHardware>(audio), &defaults,
                                                   watch),
            &defaults);
        EXPECT_TRUE(testing::waitUntil([&] { return !controller->isBusy(); })) << "the recovery at the start";
        return controller;
    }
    // The row a run killed during a hold to talk on "mic" (then object `index`) leaves.
    void leaveHold(quint32 index) {
        // The hold is stored under its own key and not in the journal. A start moves it into the
        // journal, which is why the tests look for it afterwards with holdNoted().
        defaults.setValue(MicrophoneMuteEngine::holdKey,
                          MicrophoneMuteEngine::encodeLease(
                              {{audioObjectID(false, index), QStringLiteral("mic")}, true, false}));
    }
    // A query that fails counts as not muted, so a server error cannot pass for a mute.
    bool muted(const QString& name) { return audio.sourceMuted(name, 1s).value_or(false); }
    // Whether the journal of changes made in peers still holds a hold of the microphone.
    bool holdNoted() const {
        // An absent journal is decoded as empty data. Rows of other kinds may remain, as only a
        // row of holdKind counts as a hold.
        const auto stored = PeerChange::decode(defaults.data(PeerChangeJournal::key).value_or(QByteArray{}));
        return stored && std::any_of(stored->cbegin(), stored->cend(), [](const PeerChange& change) {
                   return change.kind == MicrophoneMuteEngine::holdKind;
               });
    }

    // Declared before `watch`, which keeps a reference to it: members are destroyed in reverse
    // order, so the server outlives the watch.
    platform::FakeAudioSystem audio;
    platform::FakeDefaults defaults;
    std::shared_ptr<RecordingWatch> watch = std::make_shared<RecordingWatch>(audio);
};

// A hold a crash left is found by the input's server name, whatever its object id is now, and where
// that input is gone the default input is muted instead: the microphone is never left live.
TEST_F(MicrophoneHoldWatchTest, AHoldACrashLeftIsMutedAgainByTheInputsNameOrTheDefaultInput) {
    struct Case {
        const char* what;
        // Changes the server's listing between the crash and the next start.
        std::function<void(MicrophoneHoldWatchTest&)> meanwhile;
        QString mutedAgain;
    };
    // The hold names "mic" with object index 0. In the second and third rows "mic" has index 7 or
    // 4, so a search by id would miss it. The third row also makes "usb" the default, which must
    // be left alone because the held input is still there. Only the last row falls back to the
    // default.
    const Case cases[] = {
        {"the same object id", [](MicrophoneHoldWatchTest&) {}, QStringLiteral("mic")},
        {"a new object id after a module reload",
         [](MicrophoneHoldWatchTest& t) {
             t.serve({input(7, QStringLiteral("mic"))}, QStringLiteral("mic"));
         },
         QStringLiteral("mic")},
        {"the sound server restarted, the default elsewhere",
         [](MicrophoneHoldWatchTest& t) {
             t.serve({input(3, QStringLiteral("usb")), input(4, QStringLiteral("mic"))},
                     QStringLiteral("usb"));
         },
         QStringLiteral("mic")},
        {"the input gone",
         [](MicrophoneHoldWatchTest& t) {
             t.serve({input(2, QStringLiteral("usb"))}, QStringLiteral("usb"));
         },
         QStringLiteral("usb")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // Both inputs are opened for each row, so a mute seen afterwards was made in that row and
        // not left by the one before.
        for (const QString& name : {QStringLiteral("mic"), QStringLiteral("usb")})
            audio.setSourceMuted(name, false);
        leaveHold(0);
        c.meanwhile(*this);
        auto controller = start();
        EXPECT_TRUE(muted(c.mutedAgain)) << "muted again";
        EXPECT_EQ(controller->issue(), c.mutedAgain == QStringLiteral("mic")
                                           ? MicrophoneMuteController::leftHoldMutedAgain
                                           : MicrophoneMuteController::leftHoldSentence({false, {QStringLiteral("usb")}}))
            << "and the page says why";
        EXPECT_TRUE(testing::waitUntil([&] { return !holdNoted(); })) << "nothing of ours stands";
        EXPECT_FALSE(defaults.data(MicrophoneMuteEngine::holdKey)) << "the earlier build's record was read once";
        // The first run has to end before the second starts, since both would work on the same
        // settings. An unchanged write count then shows that the second start did not even repeat
        // the mute.
        controller.reset();
        const qsizetype writes = watch->writes();
        auto again = start();
        EXPECT_EQ(watch->writes(), writes) << "a second start has nothing to do";
        EXPECT_FALSE(again->issue());
    }
}

TEST_F(MicrophoneHoldWatchTest, AServerThatDoesNotAnswerKeepsTheHoldForTheNextStart) {
    audio.setSourceMuted(QStringLiteral("mic"), false);
    leaveHold(0);
    audio.setServerError(QStringLiteral("The sound server went away."));
    // A whole run that starts and ends while the server is failing. The hold must outlive it,
    // because dropping it here would leave the microphone open with no record of why.
    start().reset();
    EXPECT_TRUE(holdNoted()) << "kept for a start that can reach the server";
    audio.setServerError({});
    // The server comes back with "mic" under index 5, so the kept hold has to be matched by name
    // here as well.
    serve({input(5, QStringLiteral("mic"))}, QStringLiteral("mic"));
    auto controller = start();
    EXPECT_TRUE(muted(QStringLiteral("mic")));
    EXPECT_EQ(controller->issue(), MicrophoneMuteController::leftHoldMutedAgain);
}

// The watcher is armed before the input opens and disarmed once the mute is back; a hold to mute,
// which a crash leaves on the safe side, never arms it. Its word of a mute made while the program was
// not running is shown at the next start, even with nothing left to do.
TEST_F(MicrophoneHoldWatchTest, TheWatcherIsArmedBeforeTheWriteOfAHoldToTalkAndItsWordIsShown) {
    // The input begins muted, so a hold to talk has something to open and a state to return to on
    // release.
    audio.setSourceMuted(QStringLiteral("mic"), true);
    auto controller = start();
    controller->setEnabled(true);
    controller->observeInput(AudioRouteIdentity{audioObjectID(false, 0), QStringLiteral("mic")});
    // The shortcut is sent only once the controller has taken in the observed input and can act on
    // it.
    ASSERT_TRUE(testing::waitUntil([&] { return controller->canToggleMute(); }));
    controller->handleShortcut(QStringLiteral("talk"));
    // Not being busy is no proof by itself, as it may also be true before the work has begun. The
    // open input shows that the press was carried out.
    ASSERT_TRUE(testing::waitUntil([&] { return !controller->isBusy() && !muted(QStringLiteral("mic")); }));
    // Had the input been opened first, this would read "after 1 writes", and a crash between the
    // two steps would leave it open with nobody watching. Comparing the whole list also shows that
    // nothing else was told to the watch.
    EXPECT_EQ(watch->told, QStringList{QStringLiteral("arm mic after 0 writes")});
    controller->handleShortcutReleased(QStringLiteral("talk"));
    ASSERT_TRUE(testing::waitUntil([&] { return !controller->isBusy() && !controller->heldAction(); }));
    EXPECT_TRUE(muted(QStringLiteral("mic")));
    EXPECT_EQ(watch->told.last(), QStringLiteral("disarm"));
    const qsizetype told = watch->told.size();
    ASSERT_TRUE(testing::waitUntil([&] { return controller->canToggleMute(); }));
    controller->handleShortcut(QStringLiteral("mute"));
    ASSERT_TRUE(testing::waitUntil([&] { return !controller->isBusy(); }));
    // Only what was told after the first hold is searched. The space in "arm " matters, because
    // "disarm" ends in the same three letters and would match without it.
    EXPECT_FALSE(watch->told.mid(told).join(QLatin1Char(',')).contains(QStringLiteral("arm ")))
        << "a hold to mute";
    controller.reset();

    // The watcher muted it when the run died and the journal row went with nothing to put back.
    defaults.remove(PeerChangeJournal::key);
    // The flag says that the held input itself was muted again. The list names inputs muted in its
    // place, so it is empty here.
    watch->mutedAgain = {true, {}};
    auto next = start();
    EXPECT_EQ(next->issue(), MicrophoneMuteController::leftHoldMutedAgain);
    EXPECT_FALSE(watch->hasMutedAgain()) << "the word is used up";
    next.reset();
    // "usb" is not in the listing now, so the sentence can only use its server name. The next test
    // lists it with a description, and that is shown instead.
    watch->mutedAgain = {false, {QStringLiteral("usb")}};
    EXPECT_EQ(start()->issue(), QStringLiteral("TALVORN stopped while the microphone was held open. That input is "
                                               "gone, so “usb” was muted instead."));
}

// The watcher muted the default input while the held one was gone; by the next start the held one is
// back, still open, and is muted too. The page names both, in the names the user sees.
TEST_F(MicrophoneHoldWatchTest, WhatTheWatcherAndTheNextStartMutedIsToldTogether) {
    platform::AudioSystem::ServerDevice usb = input(2, QStringLiteral("usb"));
    usb.description = QStringLiteral("USB Headset");
    serve({input(4, QStringLiteral("mic")), usb}, QStringLiteral("mic"));
    audio.setSourceMuted(QStringLiteral("mic"), false);
    audio.setSourceMuted(QStringLiteral("usb"), true);
    leaveHold(0);
    watch->mutedAgain = {false, {QStringLiteral("usb")}};
    auto controller = start();
    EXPECT_TRUE(muted(QStringLiteral("mic")));
    EXPECT_EQ(controller->issue(), QStringLiteral("TALVORN stopped while the microphone was held open, so it was muted "
                                                  "again as it was before the hold. “USB Headset” was muted too, "
                                                  "standing in while it was gone."));
    EXPECT_EQ(MicrophoneMuteController::leftHoldSentence({false, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}}),
              QStringLiteral("TALVORN stopped while the microphone was held open. That input is gone, so “a”, “b” and "
                             "“c” were muted instead."));
}

// The watcher's own side: what it does when the program's end of the socket closes.
TEST_F(MicrophoneHoldWatchTest, TheWatcherMutesTheArmedInputWhenTheProgramsEndClosesAndLeavesANote) {
    QTemporaryDir folder;
    const QString note = folder.filePath(QStringLiteral("Muted Again.json"));
    struct Case {
        const char* what;
        // The bytes the program sent before it ended: one command to a line, with the input's name
        // percent-encoded, so that a space in it arrives as %20.
        QByteArray told;
        std::function<void(MicrophoneHoldWatchTest&)> meanwhile;
        QString muted;
        bool noted;
        int status;
    };
    // A note is left only where the watcher made a mute. An input that is muted already needs no
    // write and gets no note, and a server that cannot be reached gives status 1. In the last row
    // "arm us" has no line end, so it is ignored and "mic" stays armed.
    const Case cases[] = {
        {"armed", "arm mic\n", [](MicrophoneHoldWatchTest&) {}, QStringLiteral("mic"), true, 0},
        {"disarmed again", "arm mic\ndisarm\n", [](MicrophoneHoldWatchTest&) {}, {}, false, 0},
        {"a name that needs escaping", "arm odd%20mic\n",
         [](MicrophoneHoldWatchTest& t) {
             t.serve({input(0, QStringLiteral("odd mic"))}, QStringLiteral("odd mic"));
         },
         QStringLiteral("odd mic"), true, 0},
        {"the input gone", "arm mic\n",
         [](MicrophoneHoldWatchTest& t) {
             t.serve({input(1, QStringLiteral("usb"))}, QStringLiteral("usb"));
         },
         QStringLiteral("usb"), true, 0},
        {"muted already",
         "arm mic\n",
         [](MicrophoneHoldWatchTest& t) { t.audio.setSourceMuted(QStringLiteral("mic"), true); },
         {},
         false,
         0},
        {"no server",
         "arm mic\n",
         [](MicrophoneHoldWatchTest& t) {
             t.audio.setServerError(QStringLiteral("The sound server went away."));
         },
         {},
         false,
         1},
        {"an unfinished line", "arm mic\narm us", [](MicrophoneHoldWatchTest&) {}, QStringLiteral("mic"),
         true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        audio.setServerError({});
        // All three inputs are opened before `meanwhile` runs, because one row mutes "mic" there
        // and opening them later would undo it.
        for (const QString& name : {QStringLiteral("mic"), QStringLiteral("usb"), QStringLiteral("odd mic")})
            audio.setSourceMuted(name, false);
        // A note from an earlier row would make the check for this row's note meaningless.
        QFile::remove(note);
        c.meanwhile(*this);
        int ends[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        // The commands are written and this end is closed before watch() is called. The data stays
        // readable after the close, so watch() reads the commands, then meets the end of the
        // stream, and the test needs no second thread.
        ASSERT_EQ(::write(ends[0], c.told.constData(), size_t(c.told.size())), c.told.size());
        ::close(ends[0]);
        EXPECT_EQ(MicrophoneHoldRescue::watch(ends[1], audio, note, 300ms), c.status);
        ::close(ends[1]);
        // The server has to answer again before its mutes can be read.
        audio.setServerError({});
        if (!c.muted.isEmpty()) {
            EXPECT_TRUE(muted(c.muted));
        }
        EXPECT_EQ(QFile::exists(note), c.noted);
    }
}

// The real watcher process: armed, it outlives the program's end of the socket and mutes; disarmed, it
// ends at once.
TEST_F(MicrophoneHoldWatchTest, TheWatcherProcessEndsWithNothingArmedAndItsNoteIsTakenOnce) {
    QTemporaryDir folder;
    const QString note = folder.filePath(QStringLiteral("Muted Again.json"));
    {
        // The program's path comes from a macro set by the build, which has to expand to a string
        // literal for QStringLiteral to accept it.
        MicrophoneHoldWatch watcher(QStringLiteral(TALVORN_MICROPHONE_WATCH), note);
        ASSERT_TRUE(watcher.arm(QStringLiteral("mic")));
        ASSERT_GT(watcher.watcherProcess(), 0);
        watcher.disarm();
    }
    EXPECT_FALSE(QFile::exists(note)) << "disarmed: nothing done";
    // The note is read without a running process, so this object, whose program cannot be started,
    // still serves for the checks below.
    MicrophoneHoldWatch missing(QStringLiteral("/nonexistent/talvorn-microphone-watch"), note);
    EXPECT_FALSE(missing.arm(QStringLiteral("mic"))) << "a watcher that cannot start says so";
    QFile written(note);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write(R"({"held":"mic","muted":"mic"})");
    written.close();
    EXPECT_TRUE(missing.hasMutedAgain());
    EXPECT_EQ(missing.takeMutedAgain(), (MicrophoneLeftHold{true, {}}));
    // The first take used up the note, so the second finds nothing and the user is not told twice.
    EXPECT_TRUE(missing.takeMutedAgain().isEmpty());
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write(R"({"held":"mic","muted":"usb"})");
    written.close();
    EXPECT_EQ(missing.takeMutedAgain(), (MicrophoneLeftHold{false, {QStringLiteral("usb")}})) << "the default input stood in";
}

} // namespace
} // namespace talvorn
