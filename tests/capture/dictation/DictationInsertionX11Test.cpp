/*
 * Runs a whole dictation against a live X server, with real key sending and real pasteboards,
 * while sound, speech and preferences are faked. One pasteboard and an xclip process play the
 * user's clipboard and PRIMARY selection, and an xterm is the window that receives the text. The
 * controller listens, gets the fake transcript and pastes it; the test then reads the line from
 * xterm and waits for both selections to return. If xclip or xterm can't be used, the test goes
 * through the skip macro.
 */
#include "TALVORN/capture/dictation/DictationController.h"
#include "platform/input/InjectionLedger.h"
#include "platform/input/KeySenderXtest.h"
#include "platform/pasteboard/PasteboardXcb.h"
#include "platform/power/ContinuousClockLinux.h"
#include "platform/testing/FakeAudioSystem.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeSpeechRecognizer.h"
#include "tests/clipboard/snippets/XtermTyping.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Phase = DictationController::Phase;

// What PRIMARY holds now, as xclip reads it.
QByteArray primaryText() {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("primary")});
    // A timeout gives a text that equals no expected value, so the polling callers simply ask
    // again, and a failure message shows that xclip didn't answer.
    return xclip.waitForFinished(5000) ? xclip.readAllStandardOutput() : QByteArrayLiteral("(no answer)");
}

// The dictated text is pasted into the terminal in front by the desktop's own paste key, Return
// follows by the terminal's rule, and the user's clipboard and selection come back once the terminal
// read it.
TEST(DictationInsertionX11, TheTextLandsInTheTerminalInFrontAndTheClipboardAndSelectionComeBack) {
    TALVORN_REQUIRE_X_SERVER();
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("xclip is not installed (scripts/install-deps installs it).");
    testing::XtermTyping xterm;
    if (!xterm.start())
        TALVORN_SKIP_UNLESS_REQUIRED("xterm is not installed or its window did not appear (scripts/install-deps installs it).");
    // This pasteboard plays the user's program and stays open to the end. The controller gets a
    // separate one further down, so the copy has to survive another client using the clipboard.
    auto user = platform::PasteboardXcb::open();
    ASSERT_TRUE(user);
    ASSERT_TRUE(user->write({{{QStringLiteral("UTF8_STRING"), QByteArrayLiteral("the user's copy")}}}));
    // Words the user selected in another program, which keeps serving them: what a middle-click pastes.
    QProcess selecting;
    selecting.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-i"),
                                              QStringLiteral("-quiet")});
    ASSERT_TRUE(selecting.waitForStarted(5000));
    // A shared_ptr runs its deleter even for a null pointer, so xclip is killed however the test
    // is left, also by a failed ASSERT. Declared after `selecting`, it is destroyed first, while
    // the process object still exists.
    const std::shared_ptr<void> stop(nullptr, [&selecting](void*) {
        selecting.kill();
        selecting.waitForFinished(2000);
    });
    selecting.write("the user's words");
    // xclip reads its input to the end before it offers the selection, so the wait below can't
    // succeed until the channel is closed.
    selecting.closeWriteChannel();
    ASSERT_TRUE(testing::waitUntil([] { return primaryText() == QByteArrayLiteral("the user's words"); }, 5000));

    auto ledger = std::make_shared<platform::InjectionLedger>();
    auto keys = platform::KeySenderXtest::open(ledger);
    auto pasteboard = platform::PasteboardXcb::open();
    ASSERT_TRUE(keys && pasteboard);
    platform::FakeDefaults defaults;
    platform::ContinuousClockLinux clock;
    auto audio = std::make_shared<platform::FakeAudioSystem>();
    auto speech = std::make_shared<platform::FakeSpeechRecognizer>();
    speech->setTranscript(QStringLiteral("go forward ten meters"), 1600);
    // The `frontmost` callback keeps this raw pointer; `keys` is declared before the controller
    // and so outlives it.
    platform::KeySender* sender = keys.get();
    DictationController controller({.defaults = defaults,
                                    .clock = clock,
                                    .input = nullptr,
                                    .keys = sender,
                                    .pasteboard = pasteboard.get(),
                                    .audio = audio,
                                    .speech = speech,
                                    .frontmost =
                                        [sender] {
                                            return std::optional<DictationController::Target>(DictationController::Target{
                                                sender->focusedWindow(), QStringLiteral("xterm"), QStringLiteral("XTerm")});
                                        },
                                    .activate = {},
                                    .recordingsFolder = testing::temporaryFolder()});
    controller.setEnabled(true);
    controller.addApp(QStringLiteral("xterm"), QStringLiteral("XTerm"));
    // The rule's id is the same "xterm" that `frontmost` reports, which ties the rule to the
    // window in front. Its Return ends the line in the terminal.
    controller.updatePreferences([](DictationPreferences& p) { p.apps[0].sendsReturn = true; });

    controller.startListening(false);
    ASSERT_TRUE(testing::waitUntil([&] { return audio->openRecordings() == 1; })) << "the microphone never opened";
    audio->play(std::vector<qint16>(16000, 800));
    ASSERT_TRUE(testing::waitUntil([&] { return controller.partial() == QStringLiteral("go forward ten meters"); }));
    controller.stopListening();
    ASSERT_TRUE(testing::waitUntil([&] { return controller.phase() == Phase::idle(); }));
    // The recognizer's text starts with a small "go"; the capital is added on the way to the
    // terminal.
    EXPECT_EQ(xterm.line(8000), QStringLiteral("Go forward ten meters"));
    EXPECT_TRUE(testing::waitUntil([&] { return user->string() == QStringLiteral("the user's copy"); }, 8000))
        << "the clipboard did not come back";
    // Shift+Insert read the text through PRIMARY, lent for the paste alone.
    EXPECT_TRUE(testing::waitUntil([] { return primaryText() == QByteArrayLiteral("the user's words"); }, 8000))
        << "a middle-click pastes " << primaryText().toStdString();
}

} // namespace
} // namespace talvorn
