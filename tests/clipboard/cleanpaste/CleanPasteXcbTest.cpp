/*
 * Runs the clean-paste controller against a real X11 clipboard, with two connections standing for
 * two programs: one copies, the other belongs to the controller. An automatic cleaning must leave
 * an excluded program's copy alone, while a cleaning asked for by hand goes ahead on the same
 * copy.
 */
#include "TALVORN/clipboard/cleanpaste/CleanPasteController.h"
#include "platform/pasteboard/PasteboardXcb.h"
#include "platform/testing/FakeApplicationIdentity.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeKeySender.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(CleanPasteXcb, CleansAnotherClientsCopyOnTheRealClipboardAndKnowsWhoCopied) {
    TALVORN_REQUIRE_X_SERVER();
    auto user = platform::PasteboardXcb::open();
    auto board = platform::PasteboardXcb::open();
    ASSERT_TRUE(user && board);
    const QByteArray dirty = "Read https://example.org/a?id=1&utm_source=x now";
    ASSERT_TRUE(user->write({{{QStringLiteral("UTF8_STRING"), dirty}, {QStringLiteral("text/plain"), dirty}}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return board->ownerWindow() != 0; }));
    // A connection that owns the clipboard itself reports 0, so a nonzero window means that
    // another client copied.
    EXPECT_EQ(user->ownerWindow(), 0u);

    platform::FakeDefaults defaults;
    platform::FakeKeySender keys;
    platform::FakeApplicationIdentity identity;
    // The automatic watch's looks ask `identity` on the global pool.
    testing::PooledWorkWait looksEnd;
    CleanPasteController cleaner({defaults, *board, keys, &identity});
    // Copies from an excluded application are left alone even when cleaning automatically.
    identity.setWindow(board->ownerWindow(), QStringLiteral("libreoffice-calc"));
    cleaner.setEnabled(true);
    auto options = cleaner.options();
    options.automatic = true;
    cleaner.setOptions(options);
    ASSERT_TRUE(user->write({{{QStringLiteral("UTF8_STRING"), dirty}}}));
    // The new copy may come from another owner window, so the excluded id is attached again.
    identity.setWindow(board->ownerWindow(), QStringLiteral("libreoffice-calc"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return board->changeCount() > 0 && !cleaner.isCleaning(); }));
    // That nothing happens can only be shown by giving the watch time to act.
    QTest::qWait(400);
    EXPECT_EQ(user->string(), QString::fromUtf8(dirty));

    auto cleaned = cleaner.cleanNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cleaned.isFinished(); }, 5000));
    ASSERT_TRUE(cleaned.result());
    EXPECT_EQ(user->string(), QStringLiteral("Read https://example.org/a?id=1 now"));
    // The cleaned text was written by the controller's connection, which now owns the clipboard.
    EXPECT_EQ(board->ownerWindow(), 0u);
}

} // namespace
} // namespace talvorn
