/*
 * Runs emoji typing against a real X server and a real xterm: the name is typed into the terminal,
 * Return is held as a finger holds it, and the shell's line shows what arrived. Only the defaults
 * and the caret are fakes.
 */
#include "TALVORN/clipboard/snippets/EmojiTypingController.h"
#include "TALVORN/clipboard/snippets/EmojiTypingModel.h"
#include "CatalogueSearch.h"
#include "XtermTyping.h"
#include "platform/input/InjectionLedger.h"
#include "platform/input/KeyListenerXcb.h"
#include "platform/input/KeySenderXtest.h"
#include "platform/pasteboard/PasteboardXcb.h"
#include "platform/testing/FakeCaretLocator.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <QTest>

namespace talvorn {
namespace {

TEST(EmojiTypingXTest, ReturnHeldAsPeopleHoldItInsertsTheChosenEmojiIntoXterm) {
    TALVORN_REQUIRE_X_SERVER();
    testing::XtermTyping xterm;
    if (!xterm.start())
        TALVORN_SKIP_UNLESS_REQUIRED("xterm is not installed or its window did not appear (scripts/install-deps installs it).");

    // Listener and sender share one ledger, so both work from the same record of injected keys.
    auto ledger = std::make_shared<platform::InjectionLedger>();
    platform::KeyListenerXcb listener(ledger);
    auto keys = platform::KeySenderXtest::open(ledger);
    auto pasteboard = platform::PasteboardXcb::open();
    ASSERT_TRUE(keys && pasteboard);
    platform::FakeDefaults defaults({{QString::fromLatin1(EmojiTypingController::key), true}});
    platform::FakeCaretLocator caret;
    EmojiTypingController controller({defaults, listener, *keys, *pasteboard, caret, {}, testing::catalogueSearch});
    ASSERT_EQ(controller.state(), EmojiTypingController::State::working);

    // The text before the colon must survive, which the final comparison checks.
    xterm.type(QStringLiteral("ok :rocke"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.panel() && controller.panel()->isVisible(); }, 3000));
    const QString chosen = controller.model().matches().first().emoji;
    // Set up before Return, since the insertion may finish while `holdKey` is still running; for
    // the same reason the count is accepted below when `wait` sees no further signal.
    QSignalSpy finished(&controller, &EmojiTypingController::insertionFinished);
    // Return goes to emoji typing, not to the shell: the line is not yet read.
    // Held 100 ms: the grab it starts lasts until the release, and nothing may be sent before.
    xterm.holdKey(QStringLiteral("Return"), 100);
    ASSERT_TRUE(finished.wait(8000) || finished.count() == 1);
    EXPECT_FALSE(controller.panel()->isVisible());
    // With the panel closed, this second Return reaches the shell, which then reads the line.
    xterm.key(QStringLiteral("Return"));
    EXPECT_EQ(xterm.line(), QStringLiteral("ok ") + chosen);
}

} // namespace
} // namespace talvorn
