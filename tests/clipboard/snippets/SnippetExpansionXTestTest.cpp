#include "TALVORN/clipboard/snippets/SnippetExpander.h"
#include "XtermTyping.h"
#include "platform/input/InjectionLedger.h"
#include "platform/input/KeyListenerXcb.h"
#include "platform/input/KeySenderXtest.h"
#include "platform/pasteboard/PasteboardXcb.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <QTest>

namespace talvorn {
namespace {

TEST(SnippetExpansionXTest, AnAbbreviationTypedIntoXtermExpandsAndTheClipboardComesBack) {
    TALVORN_REQUIRE_X_SERVER();
    testing::XtermTyping xterm;
    if (!xterm.start())
        TALVORN_SKIP_UNLESS_REQUIRED("xterm is not installed or its window did not appear (scripts/install-deps installs it).");

    // Another client holds the user's clipboard.
    auto user = platform::PasteboardXcb::open();
    ASSERT_TRUE(user);
    ASSERT_TRUE(user->write({{{QStringLiteral("UTF8_STRING"), QByteArrayLiteral("the user's copy")}}}));

    auto ledger = std::make_shared<platform::InjectionLedger>();
    platform::KeyListenerXcb listener(ledger);
    auto keys = platform::KeySenderXtest::open(ledger);
    auto pasteboard = platform::PasteboardXcb::open();
    ASSERT_TRUE(keys && pasteboard);
    SnippetExpander expander({listener, *keys, *pasteboard});
    expander.update({TextSnippet{QUuid::createUuid(), QStringLiteral("Sig"), {}, QStringLiteral("Best regards, Ada"), QStringLiteral(";sig")}},
                    {true, SnippetExpansionTrigger::immediately}, true);
    ASSERT_EQ(expander.status(), SnippetExpander::Status::running);

    QSignalSpy finished(&expander, &SnippetExpander::expansionFinished);
    xterm.type(QStringLiteral("hi ;sig"));
    ASSERT_TRUE(finished.wait(8000) || finished.count() == 1);
    xterm.type(QStringLiteral("!"));
    xterm.key(QStringLiteral("Return"));
    EXPECT_EQ(xterm.line(), QStringLiteral("hi Best regards, Ada!"));
    EXPECT_EQ(user->string(), QStringLiteral("the user's copy"));
}

} // namespace
} // namespace talvorn
