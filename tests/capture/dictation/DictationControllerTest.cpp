/*
 * Drives a dictation controller through whole sessions, from a key press or direct start to the
 * pasted text, with fakes in place of the desktop, audio, recogniser, clipboard and stored
 * settings. The fixture wires those fakes into the controller, so a test sets a condition on a
 * fake, acts on the controller and reads the fakes back. Two kinds of time are in play: key timing
 * and the pause before the paste key follow a virtual clock that tests advance, while recognition,
 * muting and file work are awaited with waitUntil. Sound files are real and live in temporary
 * folders.
 */
#include "TALVORN/capture/dictation/DictationController.h"
#include "TALVORN/capture/dictation/DictationHUD.h"
#include "TALVORN/capture/dictation/DictationRecorder.h"
#include "platform/testing/FakeAudioSystem.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeGlobalInput.h"
#include "platform/testing/FakeKeySender.h"
#include "platform/testing/FakePasteboard.h"
#include "platform/testing/FakeSpeechRecognizer.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using Phase = DictationController::Phase;
using platform::InputEvent;

// The window that dictation is meant for. The fixture focuses it and also reports it as frontmost,
// so a test can move the focus elsewhere and still compare activations and sent keys with this one
// id.
constexpr quint32 targetWindow = 0x4200001;

// Owns the fakes that a controller from make() points to. A test keeps its controller in a local
// variable, which goes before the fixture's members do, so those pointers and the captured `this`
// stay valid for the controller's whole life.
class DictationControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        keys.setFocusedWindow(targetWindow);
        speech->setTranscript(QStringLiteral("hello world"), 1600);
        folder = testing::temporaryFolder();
    }

    // Every controller made in one test shares the same fakes, including the stored defaults, so a
    // second call acts like a restart that finds what the first controller saved. Set `folder` and
    // any stored history before calling, because the controller loads its history and prunes
    // recordings as it is created.
    std::unique_ptr<DictationController> make() {
        DictationController::Dependencies deps{
            .defaults = defaults,
            .clock = clock,
            .input = &input,
            .keys = &keys,
            .pasteboard = &pasteboard,
            .audio = audio,
            .speech = speech,
            .frontmost =
                [] {
                    // This answer is fixed and does not follow the focus held by `keys`. Moving
                    // the focus in a test therefore changes where keys would land, but not which
                    // window the session takes as its target.
                    return std::optional<DictationController::Target>(DictationController::Target{
                        targetWindow, QStringLiteral("org.example.Editor"), QStringLiteral("Editor")});
                },
            .activate =
                [this](quint32 window) {
                    activated.append(window);
                    // The window manager gives the focus back at once, late, or never.
                    if (comesBackAfter)
                        QTimer::singleShot(*comesBackAfter, [this, window] { keys.setFocusedWindow(window); });
                },
            .recordingsFolder = folder,
        };
        auto controller = std::make_unique<DictationController>(std::move(deps));
        return controller;
    }

    std::unique_ptr<DictationController> enabled() {
        auto controller = make();
        controller->setEnabled(true);
        return controller;
    }

    // Sends a change of one modifier key. The default, right Super, is the key a controller
    // listens to until setKey() picks another.
    void key(bool down, InputEvent::ModifierKey which = InputEvent::ModifierKey::rightSuper) {
        InputEvent event;
        event.kind = InputEvent::Kind::sideModifierChanged;
        event.modifierKey = which;
        event.keyPressed = down;
        input.send(event);
    }
    // Stands for some ordinary key: only the kind is set, since the tests need no more than the
    // fact that another key went down.
    void letter() {
        InputEvent event;
        event.kind = InputEvent::Kind::keyDown;
        input.send(event);
    }

    // Speaks the scripted words into the open microphone and lets the recogniser catch up.
    void speak(DictationController& controller) {
        // Sound played before the microphone opens would reach no recording, hence the wait. A
        // failed ASSERT here returns from this helper only; the calling test runs on.
        ASSERT_TRUE(testing::waitUntil([&] { return audio->openRecordings() == 1; })) << "the microphone never opened";
        audio->play(std::vector<qint16>(3200, 1000));
        // The expected text is the one scripted in SetUp(). A test that scripts another transcript
        // has to play its samples itself instead of calling this helper.
        ASSERT_TRUE(testing::waitUntil([&] { return controller.partial() == QStringLiteral("hello world"); }))
            << "the running text never arrived";
    }

    platform::FakeDefaults defaults;
    platform::FakeContinuousClock clock;
    platform::FakeGlobalInput input;
    platform::FakeKeySender keys;
    platform::FakePasteboard pasteboard;
    std::shared_ptr<platform::FakeAudioSystem> audio = std::make_shared<platform::FakeAudioSystem>();
    std::shared_ptr<platform::FakeSpeechRecognizer> speech = std::make_shared<platform::FakeSpeechRecognizer>();
    QList<quint32> activated;
    // Read when the controller asks for the window, so it can be set after make(). The delay runs
    // on a Qt timer in real milliseconds, not on the virtual clock; without a value the focus is
    // never given back.
    std::optional<std::chrono::milliseconds> comesBackAfter;
    QString folder;
};

// One step of the key machine: at `atMs` on the virtual clock, an event ('D' the dictation key down,
// 'U' up, 'L' a letter, 'l' the left twin's modifier change, '-' nothing).
struct KeyStep {
    // Counted from the start of the case, not from the previous step, so the steps must be listed
    // in rising order.
    int atMs;
    char event;
};
struct KeyCase {
    // Holds spaces and punctuation, which GoogleTest does not accept in test names. The suite
    // therefore names its cases by index, and this text serves the failure messages.
    const char* name;
    bool handsFree;
    std::vector<KeyStep> steps;
    // Compared once, after the last step. A case that needs time to pass before the check ends
    // with a '-' step.
    Phase expected;
    friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

class DictationKeyMachineTest : public DictationControllerTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(DictationKeyMachineTest, TheKeyDecidesWhenListeningStartsAndEnds) {
    const KeyCase& c = GetParam();
    auto controller = enabled();
    controller->updatePreferences([&](DictationPreferences& p) { p.handsFree = c.handsFree; });
    int now = 0;
    for (const KeyStep& step : c.steps) {
        // Turns the absolute time into a distance: after {100, 'U'}, the step {400, 'D'} advances
        // the clock by 300 ms. The clock moves before the event is sent, so timers due by then
        // have already run.
        clock.advance(std::chrono::milliseconds(step.atMs - now));
        now = step.atMs;
        switch (step.event) {
        case 'D':
            key(true);
            break;
        case 'U':
            key(false);
            break;
        case 'L':
            letter();
            break;
        case 'l': {
            // The left twin goes down: no event of the right key, only the held set changes.
            InputEvent event;
            event.kind = InputEvent::Kind::modifiersChanged;
            input.send(event);
            break;
        }
        // A '-' step has done its work by advancing the clock.
        default:
            break;
        }
    }
    EXPECT_EQ(controller->phase(), c.expected) << c.name;
    // Some cases end while still listening or writing, so the session is ended before the
    // controller goes.
    controller->shutDown();
}

// The pairs of cases fix the limits. A hold counts from 0.18 s: 200 ms starts listening and 170 ms
// does not. Two taps are measured from press to press: presses at 0 and 400 ms start hands-free,
// those at 0 and 500 ms do not. A tap that came too late still counts as a first one, so presses
// at 0, 500 and 900 ms succeed through the last two. A letter spoils the tap it falls into, even
// though the next press follows after 200 ms.
INSTANTIATE_TEST_SUITE_P(
    Table, DictationKeyMachineTest,
    ::testing::Values(
        KeyCase{"a hold of 0.2 s starts hold-to-talk", true, {{0, 'D'}, {200, '-'}}, Phase::listening(false)},
        KeyCase{"releasing it moves to writing", true, {{0, 'D'}, {200, 'U'}}, Phase::writing()},
        KeyCase{"a hold of 0.17 s is not yet a start", true, {{0, 'D'}, {170, '-'}}, Phase::idle()},
        KeyCase{"a tap of 0.1 s starts nothing", true, {{0, 'D'}, {100, 'U'}, {1000, '-'}}, Phase::idle()},
        KeyCase{"two taps 0.4 s apart start hands-free", true, {{0, 'D'}, {100, 'U'}, {400, 'D'}, {500, 'U'}},
                Phase::listening(true)},
        KeyCase{"two taps with hands-free off start nothing", false, {{0, 'D'}, {100, 'U'}, {400, 'D'}, {500, 'U'}},
                Phase::idle()},
        KeyCase{"two taps 0.5 s apart start nothing", true, {{0, 'D'}, {100, 'U'}, {500, 'D'}, {600, 'U'}}, Phase::idle()},
        KeyCase{"the second of two far taps is the new first tap", true,
                {{0, 'D'}, {100, 'U'}, {500, 'D'}, {600, 'U'}, {900, 'D'}, {1000, 'U'}}, Phase::listening(true)},
        KeyCase{"a letter before 0.18 s cancels the start", true, {{0, 'D'}, {100, 'L'}, {400, '-'}}, Phase::idle()},
        KeyCase{"releasing after a letter is no tap", true, {{0, 'D'}, {50, 'L'}, {100, 'U'}, {200, 'D'}, {250, 'U'}},
                Phase::idle()},
        KeyCase{"a letter while listening changes nothing", true, {{0, 'D'}, {200, 'L'}, {400, '-'}}, Phase::listening(false)},
        KeyCase{"hands-free ignores the release and stops at the next press", true,
                {{0, 'D'}, {100, 'U'}, {300, 'D'}, {400, 'U'}, {2000, '-'}, {2100, 'D'}}, Phase::writing()},
        KeyCase{"the right key's release ends hold-to-talk while the left twin is held", true,
                {{0, 'D'}, {200, '-'}, {300, 'l'}, {400, 'U'}}, Phase::writing()},
        KeyCase{"hands-free ends by itself after 300 s", true, {{0, 'D'}, {100, 'U'}, {300, 'D'}, {400, 'U'}, {300500, '-'}},
                Phase::writing()}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(DictationControllerTest, TheKeyOfAnotherSideOrFamilyIsIgnored) {
    auto controller = enabled();
    key(true, InputEvent::ModifierKey::rightAlt);
    // Longer than the 0.18 s hold, so a press that had been taken for the dictation key would be
    // listening by now.
    clock.advance(300ms);
    EXPECT_EQ(controller->phase(), Phase::idle());
    controller->setKey(DictationKey::rightOption);
    // The same event as before, now matching the chosen key: what this desktop reports as right
    // Alt is the key named rightOption in the settings.
    key(true, InputEvent::ModifierKey::rightAlt);
    clock.advance(200ms);
    EXPECT_EQ(controller->phase(), Phase::listening(false));
    controller->shutDown();
}

TEST_F(DictationControllerTest, ASessionEndsAsTypedTextWithTheOutputMutedMeanwhileAndTheClipboardBack) {
    pasteboard.copyTextElsewhere(QStringLiteral("the user's copy"), 77);
    auto controller = enabled();
    key(true);
    // Passes the 0.18 s that make a press a hold. Releasing the key later ends the session, as
    // this is not hands-free.
    clock.advance(200ms);
    ASSERT_EQ(controller->phase(), Phase::listening(false));
    speak(*controller);
    // Muting runs beside the recording and may finish later, so it is awaited before the key is
    // released; otherwise the unmuting checked below might have nothing to undo.
    ASSERT_TRUE(testing::waitUntil([&] { return audio->muted(); })) << "the output was never muted";
    key(false);
    ASSERT_TRUE(testing::waitUntil([&] { return controller->phase() == Phase::idle(); })) << "the session never finished";
    // The controller is idle as soon as the text lies on the clipboard. The paste key follows
    // after a short pause on the virtual clock, which has not moved since, so the insertion is
    // still under way here.
    EXPECT_EQ(pasteboard.string(), QStringLiteral("Hello world"));
    // Marked as passing for every clipboard history of the desktop, not only the ones that read the
    // nspasteboard marker.
    EXPECT_TRUE(pasteboard.types()->contains(QStringLiteral("org.nspasteboard.TransientType")));
    EXPECT_EQ(pasteboard.data(QStringLiteral("x-kde-passwordManagerHint")), QByteArrayLiteral("secret"));
    EXPECT_EQ(activated, QList<quint32>{targetWindow});
    ASSERT_TRUE(testing::waitUntil([&] { return !audio->muted(); })) << "the output was never unmuted";
    ASSERT_EQ(controller->history().size(), 1);
    EXPECT_EQ(controller->history()[0].text, QStringLiteral("Hello world"));
    EXPECT_EQ(controller->history()[0].app, QStringLiteral("Editor"));
    EXPECT_EQ(controller->hud().state().note(), QStringLiteral("2 words"));

    // Lets the pause between the clipboard write and the paste key run out.
    clock.advance(60ms);
    ASSERT_EQ(keys.sent().size(), 1);
    EXPECT_EQ(keys.sent()[0].keyCode, keys.pasteChord().keyCode);
    // The clipboard stays the dictated text until the target has read it.
    clock.advance(2000ms);
    EXPECT_EQ(pasteboard.string(), QStringLiteral("Hello world"));
    // The target's read is what ends the wait. Restoring the user's copy on a timer instead could
    // make a slow application paste the old clipboard.
    pasteboard.fetchBy(targetWindow);
    EXPECT_EQ(pasteboard.string(), QStringLiteral("the user's copy"));
    EXPECT_TRUE(defaults.value(DictationController::historyKey).has_value());
    clock.advance(1200ms);
    EXPECT_FALSE(controller->hud().isShown()) << "the note hides 1.1 s after it showed";
}

TEST_F(DictationControllerTest, ASecondDictationBeforeTheFirstWasReadKeepsTheUsersClipboard) {
    pasteboard.copyTextElsewhere(QStringLiteral("the user's copy"), 77);
    auto controller = enabled();
    // Neither round lets the target read the text, so the second dictation starts while the
    // clipboard still holds the first. What is given back must be the user's copy, not the first
    // dictated text.
    for (int round = 0; round < 2; ++round) {
        controller->startListening(false);
        speak(*controller);
        controller->stopListening();
        ASSERT_TRUE(testing::waitUntil([&] { return controller->phase() == Phase::idle(); }));
        // Long enough for each round's paste key to go out, which gives the two sent keys counted
        // below.
        clock.advance(60ms);
    }
    EXPECT_EQ(keys.sent().size(), 2);
    pasteboard.fetchBy(targetWindow);
    // The first text was replaced before it was read: its wait ends unfetched, as the server's does
    // at the second write.
    pasteboard.expireWaiters();
    EXPECT_EQ(pasteboard.string(), QStringLiteral("the user's copy"));
    // Both dictated texts have ended their stay on the clipboard; nothing is left waiting to put
    // an older content back later.
    EXPECT_EQ(pasteboard.loansOut(), 0);
}

// The user went to another window while speaking; the target is asked back before the paste.
struct ComingBackCase {
    const char* name;
    // No value means that the window never gets the focus again.
    std::optional<std::chrono::milliseconds> comesBackAfter;
    bool keepsHistory;
    bool pasted;
    // What the clipboard holds once the insertion ended.
    const char* clipboard;
    // Empty where no message is expected; the test maps a missing message to the empty string
    // before comparing.
    const char* message;
    friend void PrintTo(const ComingBackCase& c, std::ostream* os) { *os << c.name; }
};

class DictationComingBackTest : public DictationControllerTest, public ::testing::WithParamInterface<ComingBackCase> {};

TEST_P(DictationComingBackTest, TheTextIsPastedOnlyIntoItsWindowAndKeptWhenThatNeverComesBack) {
    const ComingBackCase& c = GetParam();
    comesBackAfter = c.comesBackAfter;
    pasteboard.copyTextElsewhere(QStringLiteral("the user's copy"), 77);
    auto controller = enabled();
    controller->updatePreferences([&](DictationPreferences& p) { p.keepsHistory = c.keepsHistory; });
    controller->startListening(false);
    speak(*controller);
    // Moved after the words were spoken and before the end of listening, so the session already
    // has its target when the focus goes to a different window.
    keys.setFocusedWindow(7);
    controller->stopListening();
    ASSERT_TRUE(testing::waitUntil([&] { return controller->phase() == Phase::idle(); })) << c.name;
    // The window is asked back exactly once, whether or not it follows.
    ASSERT_EQ(activated, QList<quint32>{targetWindow}) << c.name;
    // Past the longest the window is waited for, the virtual clock moving for the pause after it.
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            // Both clocks have to run here. waitUntil lets real time pass, in which the window may
            // come back, and each poll moves the virtual clock by 20 ms so that the pause before
            // the key can end. Either a sent key or a message marks the end.
            clock.advance(20ms);
            return !keys.sent().isEmpty() || controller->message().has_value();
        },
        4000))
        << c.name << ": the insertion never ended";
    if (c.pasted) {
        ASSERT_EQ(keys.sent().size(), 1) << c.name;
        EXPECT_EQ(keys.sent()[0].window, targetWindow) << c.name;
        // Only a pasted text has a reader, so the fetch that brings back the user's copy belongs
        // to this branch. In the other one the clipboard must reach its final content without it.
        pasteboard.fetchBy(targetWindow);
    } else {
        EXPECT_TRUE(keys.sent().isEmpty()) << c.name << ": the text went to another window";
        EXPECT_EQ(controller->hud().state().note(), QStringLiteral("Not typed")) << c.name;
    }
    // The three outcomes differ here: after a paste, and after a failure with the history on, the
    // user's copy is back. With the history off the dictated text stays, as the clipboard is then
    // the one place left to find it.
    EXPECT_EQ(pasteboard.string().value_or(QString()).toStdString(), c.clipboard) << c.name;
    EXPECT_EQ(pasteboard.loansOut(), 0) << c.name;
    EXPECT_EQ(controller->message().value_or(QString()).toStdString(), c.message) << c.name;
    EXPECT_EQ(controller->history().size(), c.keepsHistory ? 1 : 0) << c.name;
}

// The first case returns the focus after 600 real milliseconds and must still be typed. The other
// two never return it and differ only in keepsHistory, which decides where the text survives and
// therefore how the message ends.
INSTANTIATE_TEST_SUITE_P(
    Table, DictationComingBackTest,
    ::testing::Values(
        ComingBackCase{"a window back after 600 ms on a busy machine is still typed into", 600ms, true, true,
                       "the user's copy", ""},
        ComingBackCase{"a window that never comes back gets nothing, and the history keeps the text", std::nullopt, true,
                       false, "the user's copy",
                       "The dictated text wasn't typed, because the window it was meant for didn't come back to the "
                       "front. It is in the dictation history."},
        ComingBackCase{"without a history the clipboard keeps it", std::nullopt, false, false, "Hello world",
                       "The dictated text wasn't typed, because the window it was meant for didn't come back to the "
                       "front. It is on the clipboard: paste it with Ctrl+V."}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The window was in front when the text was ready, and the user went to another one during the short
// pauses before the paste key or before the Return an app's rule sends: neither goes to that window.
TEST_F(DictationControllerTest, TheUserGoingElsewhereBeforeThePasteOrItsReturnGetsNeitherTypedThere) {
    constexpr quint32 elsewhere = 0x4400001;
    for (const bool beforePaste : {true, false}) {
        const char* when = beforePaste ? "before the paste key" : "before the Return";
        // The previous round leaves the focus elsewhere and may leave a sent key behind. Both are
        // reset, since the counts below are for one round.
        keys.setFocusedWindow(targetWindow);
        keys.clearSent();
        auto controller = enabled();
        // The rule applies because its bundleID equals the one that the fixture reports for the
        // frontmost window.
        controller->updatePreferences([](DictationPreferences& p) {
            p.apps = {DictationAppRule{.bundleID = QStringLiteral("org.example.Editor"), .name = QStringLiteral("Editor"),
                                       .sendsReturn = true}};
        });
        controller->startListening(false);
        speak(*controller);
        controller->stopListening();
        ASSERT_TRUE(testing::waitUntil([&] { return controller->phase() == Phase::idle(); })) << when;
        if (beforePaste)
            keys.setFocusedWindow(elsewhere);
        // The virtual clock moves for the pause before the paste key.
        ASSERT_TRUE(testing::waitUntil([&] {
            clock.advance(20ms);
            return !keys.sent().isEmpty() || controller->message().has_value();
        })) << when << ": the insertion never ended";
        // In the first round the focus was lost before the paste, so nothing was sent. In the
        // second the paste key is out and the Return is still to come, which is the moment at
        // which the focus moves.
        ASSERT_EQ(keys.sent().size(), beforePaste ? 0 : 1) << when;
        if (!beforePaste) {
            EXPECT_EQ(keys.sent()[0].window, targetWindow) << when;
            keys.setFocusedWindow(elsewhere);
        }
        // Moves the clock on and delivers queued events, so that a key sent late to the other
        // window would show up in the count.
        clock.advance(400ms);
        QCoreApplication::processEvents();
        EXPECT_EQ(keys.sent().size(), beforePaste ? 0 : 1) << when << ": a key went to the other window";
        if (beforePaste) {
            EXPECT_EQ(controller->hud().state().note(), QStringLiteral("Not typed"));
            // Checked for this round alone: the other one did paste, and no reader fetches its
            // text in this test.
            EXPECT_EQ(pasteboard.loansOut(), 0);
        }
    }
}

TEST_F(DictationControllerTest, DictationDoesNotListenWhereItsTextCannotBeTyped) {
    // Set before the controller exists. The refusal comes at the start of listening, so the user
    // learns of it before speaking rather than after.
    keys.setCanPostKeys(false);
    auto controller = enabled();
    controller->startListening(false);
    EXPECT_EQ(controller->phase(), Phase::idle());
    ASSERT_TRUE(controller->message());
    // XTest is the X11 extension through which a program can send key events. The message has to
    // name it so the user knows what is lacking.
    EXPECT_TRUE(controller->message()->contains(QStringLiteral("XTest")));
    EXPECT_TRUE(audio->calls().isEmpty()) << "the microphone is never opened";
    EXPECT_FALSE(controller->isReady());
}

TEST_F(DictationControllerTest, NoMicrophoneEndsTheStartWithItsMessageAndUnmutes) {
    audio->setHasMicrophone(false);
    auto controller = enabled();
    controller->startListening(false);
    // The start fails only after startListening() has returned, so the return to idle is awaited.
    ASSERT_TRUE(testing::waitUntil([&] { return controller->phase() == Phase::idle(); }));
    EXPECT_EQ(controller->message(), QStringLiteral("No microphone is available."));
    // An output that was not muted passes at once; one muted before the microphone failed must be
    // released again.
    ASSERT_TRUE(testing::waitUntil([&] { return audio->calls().contains(QStringLiteral("setMute 7 0")) || !audio->muted(); }));
    EXPECT_FALSE(audio->muted());
}

TEST_F(DictationControllerTest, ShutDownAbandonsTheSessionAndRestoresTheMuteButLeavesAMutedOutputMuted) {
    auto controller = enabled();
    controller->startListening(true);
    speak(*controller);
    // Until the controller reports the output it muted, shutDown() would have nothing to restore
    // and the callback would prove little.
    ASSERT_TRUE(testing::waitUntil([&] { return controller->mutedOutput().has_value(); }));
    bool restored = false;
    // The phase is idle as soon as this returns, while the mute is lifted later. The callback
    // reports that second step, so a caller that must leave no muted output behind has to wait for
    // it.
    controller->shutDown([&] { restored = true; });
    EXPECT_EQ(controller->phase(), Phase::idle());
    ASSERT_TRUE(testing::waitUntil([&] { return restored; }));
    EXPECT_FALSE(audio->muted());
    EXPECT_TRUE(controller->history().isEmpty()) << "nothing is typed or recorded";
    EXPECT_EQ(pasteboard.writeCount(), 0);

    // The same controller can start again after a shutdown. This time the output was muted before
    // the session, so the mute is not the controller's to lift.
    audio->setMuted(true);
    controller->startListening(false);
    speak(*controller);
    controller->shutDown();
    EXPECT_TRUE(audio->muted()) << "an output the user muted stays muted";
}

TEST_F(DictationControllerTest, AnUnreadableHistoryIsKeptUnderRecoveryAndDeletesNoRecording) {
    // Valid JSON, but with an id that is no UUID, so the stored history as a whole counts as
    // unreadable.
    const QByteArray unreadable = R"([{"id":"not a uuid","text":"lost"}])";
    defaults.setValue(DictationController::historyKey, unreadable);
    // No readable record names this file. With a history that had loaded properly it would be an
    // orphan, which pruning deletes.
    QFile recording(QDir(folder).filePath(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF.m4a")));
    ASSERT_TRUE(recording.open(QIODevice::WriteOnly));
    recording.close();

    auto controller = enabled();
    EXPECT_TRUE(controller->history().isEmpty());
    EXPECT_TRUE(recording.exists()) << "the prune at creation took the unreadable history's recording for an orphan";
    EXPECT_EQ(defaults.value(DictationController::historyKey)->toByteArray(), unreadable) << "nothing is rewritten on load";

    // Deleting an unknown id changes no record but still saves the history. That first save is the
    // risky one: the unreadable bytes must be copied to the recovery key before "[]" takes their
    // place.
    controller->deleteRecord(QUuid::createUuid());
    EXPECT_EQ(defaults.value(DictationController::historyRecoveryKey)->toByteArray(), unreadable);
    EXPECT_EQ(defaults.value(DictationController::historyKey)->toByteArray(), QByteArray("[]"));
    // A change of retention prunes again. The history now reads as a proper empty list, yet the
    // file must stay, because the recovered bytes may still refer to it.
    controller->setRecordingRetention(DictationRecordingRetention::day);
    EXPECT_TRUE(recording.exists());
}

TEST_F(DictationControllerTest, ARecordingNameThatLeavesTheFolderHasNoRecording) {
    QDir(folder).mkdir(QStringLiteral("inner"));
    const QString inner = QDir(folder).filePath(QStringLiteral("inner"));
    // Really exists, so a refused "../x" shows that the name was rejected and not merely that no
    // file was found.
    QFile outside(QDir(folder).filePath(QStringLiteral("x")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    // Changed before make(), so that the controller's recordings folder is the inner one and
    // "../x" would lead to the file above.
    folder = inner;
    // After the prune at creation, which would take it for an orphan.
    auto controller = make();
    QFile inside(QDir(inner).filePath(QStringLiteral("A.m4a")));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    DictationRecord record{QUuid::createUuid(), QDateTime::currentDateTimeUtc(), QStringLiteral("t"), {}, 1, QStringLiteral("../x")};
    EXPECT_FALSE(controller->recordingURL(record));
    record.audio = QStringLiteral("A.m4a");
    EXPECT_EQ(controller->recordingURL(record), QDir(inner).filePath(QStringLiteral("A.m4a")));
    record.audio = QStringLiteral("missing.m4a");
    EXPECT_FALSE(controller->recordingURL(record));
}

TEST_F(DictationControllerTest, SettingsAreValidatedSavedAndFollowedUp) {
    auto controller = make();
    EXPECT_FALSE(controller->isWatchingKey());
    EXPECT_FALSE(defaults.value(DictationController::settingsKey)) << "nothing is written until something changes";
    controller->setEnabled(true);
    EXPECT_TRUE(controller->isWatchingKey());
    EXPECT_TRUE(DictationPreferences::fromJson(defaults.value(DictationController::settingsKey)->toByteArray())->enabled);
    // Adds w0 to w300. The first 300 are kept and w300 is refused, which leaves the list at its
    // limit.
    for (int i = 0; i < 301; ++i)
        controller->addWord(QStringLiteral("w%1").arg(i), QStringLiteral("W"));
    EXPECT_EQ(controller->preferences().words.size(), 300) << "the 301st word is refused";
    // The choice is stored even though it cannot be watched: the message explains it, and the
    // reloaded preferences below must still carry this key.
    controller->setKey(DictationKey::function);
    EXPECT_FALSE(controller->isWatchingKey()) << "Fn never reaches the desktop";
    EXPECT_TRUE(controller->message()->contains(QStringLiteral("Fn")));
    controller->setEnabled(false);
    EXPECT_FALSE(controller->isWatchingKey());
    // Built on the same stored defaults, so equality shows that each change above was saved when
    // it was made: the words, the key and the final switch-off.
    auto reloaded = make();
    EXPECT_EQ(reloaded->preferences(), controller->preferences());
    EXPECT_EQ(reloaded->modelState().kind, DictationModelState::Kind::ready);
    // The fake recogniser names neither an engine nor a model.
    EXPECT_EQ(reloaded->modelState().summary(), QStringLiteral("English (United States): Classic speech recognition."));
}

TEST_F(DictationControllerTest, TheOverlayFollowsThePhase) {
    auto controller = enabled();
    controller->startListening(true);
    DictationHUD& hud = controller->hud();
    // Refreshes the overlay by hand, so the test need not wait for its timer.
    hud.tick();
    EXPECT_EQ(hud.state().title(), QStringLiteral("Listening"));
    EXPECT_EQ(hud.state().hint(), QStringLiteral("Tap Right Super to finish"));
    EXPECT_EQ(hud.state().levels().size(), DictationHUDState::barCount);
    // No sound has been played yet, so this is the level at rest: a bar never falls below 0.08.
    EXPECT_GE(*std::min_element(hud.state().levels().begin(), hud.state().levels().end()), 0.08);
    speak(*controller);
    hud.tick();
    // The running text replaces "Listening" as soon as there is some.
    EXPECT_EQ(hud.state().title(), QStringLiteral("hello world"));
    testing::writeShot(*hud.panel(), QStringLiteral("dictation-hud-listening"));
    hud.flash(QStringLiteral("12 words"));
    testing::writeShot(*hud.panel(), QStringLiteral("dictation-hud-note"));
    controller->shutDown();
    EXPECT_FALSE(hud.isShown());
}

// MARK: kept recordings, hearing them again, files

QStringList recordingsIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

TEST_F(DictationControllerTest, AKeptDictationNamesItsRecordingAndAnUnheardOneLeavesNone) {
    auto controller = enabled();
    controller->setRecordingRetention(DictationRecordingRetention::week);
    controller->startListening(false);
    speak(*controller);
    // Hidden files are listed as well, so a partly written recording cannot escape the count under
    // a dotted name.
    ASSERT_EQ(recordingsIn(folder).size(), 1) << "the file is written while the user speaks";
    // A prune meanwhile (a settings change) leaves the file being written alone.
    controller->setRecordingRetention(DictationRecordingRetention::day);
    ASSERT_EQ(recordingsIn(folder).size(), 1);
    controller->stopListening();
    ASSERT_TRUE(testing::waitUntil([&] { return controller->phase() == Phase::idle(); }));
    ASSERT_EQ(controller->history().size(), 1);
    const auto url = controller->recordingURL(controller->history()[0]);
    ASSERT_TRUE(url) << "the record names no kept sound";
    EXPECT_TRUE(url->endsWith(QStringLiteral(".m4a")));
    // A duration can be read only from a file that was closed properly, so this also shows that
    // the recorder was finished before the record was stored.
    const auto seconds = soundFileDuration(*url);
    ASSERT_TRUE(seconds) << "the kept file is not a finished sound file";
    EXPECT_NEAR(*seconds, 0.2, 0.1) << "3,200 samples at 16 kHz";

    // Nothing heard: "Didn't catch that", and its file goes.
    speech->setTranscript(QString(), 1600);
    controller->startListening(false);
    // The transcript is now empty, so speak() would wait in vain for "hello world"; the samples
    // are played directly instead.
    ASSERT_TRUE(testing::waitUntil([&] { return audio->openRecordings() == 1; }));
    audio->play(std::vector<qint16>(3200, 1000));
    controller->stopListening();
    ASSERT_TRUE(testing::waitUntil([&] { return controller->phase() == Phase::idle(); }));
    EXPECT_EQ(controller->hud().state().note(), QStringLiteral("Didn't catch that"));
    // Shut down mid-dictation: that file goes too.
    controller->startListening(false);
    ASSERT_TRUE(testing::waitUntil([&] { return audio->openRecordings() == 1; }));
    controller->shutDown();
    // Three sessions wrote sound, but only the first ended in a record, so only its file remains.
    EXPECT_EQ(recordingsIn(folder), QStringList{QFileInfo(*url).fileName()});

    // Recordings off: no file at all.
    controller->setRecordingRetention(DictationRecordingRetention::off);
    EXPECT_TRUE(recordingsIn(folder).isEmpty()) << "turning recordings off prunes every one";
    // The setting is checked where recorders are made, so with recordings off a session gets no
    // recorder to write with.
    EXPECT_FALSE(controller->makeRecorder({16000, 1}));
}

// A record whose kept sound is the given samples, stored before the controller starts.
DictationRecord keptRecord(const QString& folder, const QString& text, std::vector<qint16> samples) {
    // Uses the real recorder, so the file is one that the controller can decode. If it cannot be
    // created, the returned record has no audio name.
    auto recorder = DictationRecorder::make(folder, {16000, 1});
    if (!recorder)
        return {};
    recorder->write(samples.data(), qsizetype(samples.size()));
    // Closing completes the file; it has to come before a controller reads it.
    recorder->close();
    return {QUuid::createUuid(), QDateTime::currentDateTimeUtc(), text, QStringLiteral("Editor"), 1, recorder->name()};
}

TEST_F(DictationControllerTest, ARecordIsHeardAgainOnceAtATimeAndADeletedOneStaysDeleted) {
    DictationRecord first = keptRecord(folder, QStringLiteral("old text"), std::vector<qint16>(3200, 1000));
    DictationRecord second = keptRecord(folder, QStringLiteral("second"), std::vector<qint16>(3200, 1000));
    ASSERT_TRUE(first.audio && second.audio);
    // Stored before make(), so both files are named by a record when the controller prunes at
    // creation.
    defaults.setValue(DictationController::historyKey, DictationRecord::historyToJson({first, second}));
    auto controller = make();
    controller->updatePreferences([](DictationPreferences& p) { p.keepsRecordings = DictationRecordingRetention::forever_; });
    ASSERT_EQ(controller->history().size(), 2);

    controller->retranscribe(first);
    // Comes while the first request is still running. The set holds the id once, and the decoder
    // count below confirms that the sound was read a single time.
    controller->retranscribe(first);
    EXPECT_EQ(controller->retranscribing(), QSet<QUuid>{first.id}) << "a second request for the same record starts nothing";
    ASSERT_TRUE(testing::waitUntil([&] { return controller->retranscribing().isEmpty(); }));
    EXPECT_EQ(controller->history()[0].text, QStringLiteral("Hello world"));
    EXPECT_EQ(controller->history()[0].date, first.date) << "only the text changes";
    EXPECT_EQ(controller->history()[0].audio, first.audio);
    EXPECT_EQ(speech->decodersMade(), 1);

    controller->retranscribe(second);
    // Deleted while its sound is being heard again. When the result arrives its record is gone,
    // and it must be dropped without adding a record or showing a message.
    controller->deleteRecord(second.id);
    ASSERT_TRUE(testing::waitUntil([&] { return controller->retranscribing().isEmpty(); }));
    ASSERT_EQ(controller->history().size(), 1);
    EXPECT_EQ(controller->history()[0].id, first.id) << "the deleted record came back";
    EXPECT_FALSE(controller->message());

    // Sound that cannot be read: the message, and the old text stays.
    QFile broken(QDir(folder).filePath(*first.audio));
    // Overwrites the sound in place: the record still names an existing file, so the attempt
    // starts and then fails while reading, unlike the case below with no sound at all.
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not sound");
    broken.close();
    controller->retranscribe(controller->history()[0]);
    ASSERT_TRUE(testing::waitUntil([&] { return controller->retranscribing().isEmpty(); }));
    EXPECT_EQ(controller->message(),
              QStringLiteral("That recording couldn't be transcribed again: TALVORN couldn't read the sound in this file."));
    EXPECT_EQ(controller->history()[0].text, QStringLiteral("Hello world"));

    // No kept sound: nothing starts.
    DictationRecord none = controller->history()[0];
    // Only this copy loses its audio name; the stored record stays as it is. The check after the
    // call needs no wait, because a refused request is never entered in the set.
    none.audio.reset();
    controller->retranscribe(none);
    EXPECT_TRUE(controller->retranscribing().isEmpty());
}

TEST_F(DictationControllerTest, AFileJobShowsItsLengthAndTextAndANewFileReplacesTheRunningOne) {
    const QString dir = testing::temporaryFolder();
    // A minute of silence read while the second, short file is heard: its outcome must never show.
    const QString longFile = QDir(dir).filePath(QStringLiteral("long.m4a"));
    {
        auto recorder = DictationRecorder::make(dir, {16000, 1});
        ASSERT_TRUE(recorder);
        // 16,000 samples a second for 60 s make 960,000 samples, enough work to keep the first job
        // busy when the second file is handed in.
        const std::vector<qint16> silence(16000 * 60, 0);
        recorder->write(silence.data(), qsizetype(silence.size()));
        recorder->close();
        ASSERT_TRUE(QFile::rename(QDir(dir).filePath(recorder->name()), longFile));
    }
    // 4,800 samples at 16 kHz last 0.3 s, the length that the finished job is expected to show.
    const DictationRecord shortOne = keptRecord(dir, {}, std::vector<qint16>(4800, 1000));
    const QString shortFile = QDir(dir).filePath(*shortOne.audio);
    speech->setTranscript(QStringLiteral("um hello world"), 1600);

    auto controller = make();
    QList<DictationFileJob> seen;
    // Records each state that was announced, so an outcome of the long file that showed only
    // briefly would still be found by the loop below.
    QObject::connect(controller.get(), &DictationController::fileJobChanged, [&] {
        if (controller->fileJob())
            seen.append(*controller->fileJob());
    });
    controller->transcribeFile(longFile);
    ASSERT_TRUE(controller->fileJob());
    EXPECT_EQ(controller->fileJob()->name, QStringLiteral("long.m4a"));
    // The job is visible as working as soon as transcribeFile() returns, before any sound has been
    // decoded.
    EXPECT_TRUE(std::holds_alternative<DictationFileJob::Working>(controller->fileJob()->state));
    controller->transcribeFile(shortFile);
    ASSERT_TRUE(testing::waitUntil([&] { return !std::holds_alternative<DictationFileJob::Working>(controller->fileJob()->state); }));
    // Time for anything late of the first job to arrive.
    static_cast<void>(testing::waitUntil([] { return false; }, 300));
    const DictationFileJob job = *controller->fileJob();
    EXPECT_EQ(job.name, QFileInfo(shortFile).fileName());
    ASSERT_TRUE(std::holds_alternative<DictationFileJob::Done>(job.state));
    EXPECT_EQ(std::get<DictationFileJob::Done>(job.state).text, QStringLiteral("Hello world")) << "fillers are removed";
    ASSERT_TRUE(job.duration);
    EXPECT_NEAR(*job.duration, 0.3, 0.1);
    // The long file may appear while working, since it was the current job for a moment, but not
    // as done or failed.
    for (const DictationFileJob& shown : seen)
        EXPECT_FALSE(shown.name == QStringLiteral("long.m4a") && !std::holds_alternative<DictationFileJob::Working>(shown.state))
            << "the replaced job's outcome was shown";

    // A missing file is reported like an unreadable one: through the job's state, not through a
    // refused call.
    controller->transcribeFile(QDir(dir).filePath(QStringLiteral("missing.wav")));
    ASSERT_TRUE(testing::waitUntil([&] { return std::holds_alternative<DictationFileJob::Failed>(controller->fileJob()->state); }));
    EXPECT_EQ(std::get<DictationFileJob::Failed>(controller->fileJob()->state).message,
              QStringLiteral("TALVORN couldn't read the sound in this file."));
    controller->clearFileJob();
    EXPECT_FALSE(controller->fileJob());
    // A job running while the controller goes ends with it.
    controller->transcribeFile(longFile);
    // Destroys the controller while the minute-long file is still its current job. The destructor
    // has to end that work itself, as the test neither clears the job nor calls shutDown() first.
    controller.reset();
}

} // namespace
} // namespace talvorn
