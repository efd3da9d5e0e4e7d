/*
 * Checks a keychain wrapper that holds back calls from other threads until release() is called,
 * while calls from the main thread pass at once. Both tests seed a fake through a raw pointer,
 * hand its ownership to the wrapper, then read the fake's call log to see what got through and
 * when.
 */
#include "TALVORN/shell/entry/KeychainAfterFirstFrame.h"

#include "platform/testing/FakeKeychain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace talvorn {
namespace {

using namespace std::chrono_literals;

struct HeldKeychain {
    HeldKeychain() {
        auto fake = std::make_unique<platform::FakeKeychain>();
        keys = fake.get();
        keys->store(QStringLiteral("TALVORN"), QStringLiteral("account"), QByteArrayLiteral("secret"));
        held = std::make_unique<KeychainAfterFirstFrame>(std::move(fake));
    }
    // Not owning: the wrapper took the fake, so this pointer is good only as long as held keeps it
    // alive.
    platform::FakeKeychain* keys;
    std::unique_ptr<KeychainAfterFirstFrame> held;
};

TEST(KeychainAfterFirstFrameTest, ACallAwayFromTheMainThreadReachesTheKeyringOnlyOnceReleased) {
    HeldKeychain keychain;
    std::atomic<bool> answered{false};
    // Plain, not atomic: it is read only after join(), which orders the reader's write before the
    // main thread's read.
    QByteArray found;
    std::thread reader([&] {
        const auto secret = keychain.held->findGenericPassword(QStringLiteral("TALVORN"), QStringLiteral("account"));
        if (secret && *secret)
            found = **secret;
        answered = true;
    });
    // Given the time to go wrong, the call has not gone through.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(answered);
    EXPECT_TRUE(keychain.keys->calls().isEmpty());

    // Has to precede the join, because the reader is still parked and the main thread would sit
    // waiting for it.
    keychain.held->release();
    reader.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(found, QByteArrayLiteral("secret"));
    EXPECT_EQ(keychain.keys->calls(), QList<QString>{QStringLiteral("find TALVORN/account")});
}

TEST(KeychainAfterFirstFrameTest, TheMainThreadAndEveryCallAfterTheReleaseGoStraightThrough) {
    HeldKeychain keychain;
    // Only the main thread draws the window: a wait there would wait for itself.
    const auto onMain = keychain.held->hasGenericPassword(QStringLiteral("TALVORN"), QStringLiteral("account"));
    ASSERT_TRUE(onMain.has_value());
    EXPECT_TRUE(*onMain);

    keychain.held->release();
    // A second release must change nothing.
    keychain.held->release();
    const auto started = std::chrono::steady_clock::now();
    std::thread writer([&] {
        EXPECT_TRUE(keychain.held
                        ->replaceGenericPassword(QStringLiteral("TALVORN"), QStringLiteral("account"),
                                                 QStringLiteral("label"), QByteArrayLiteral("new"))
                        .has_value());
        EXPECT_TRUE(keychain.held->deleteGenericPassword(QStringLiteral("TALVORN"), QStringLiteral("other")).has_value());
    });
    writer.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, KeychainAfterFirstFrame::longestWait);
    EXPECT_EQ(keychain.keys->secret(QStringLiteral("TALVORN"), QStringLiteral("account")), QByteArrayLiteral("new"));
    // One has, one replace and one delete; the fixture's own store() is not in the log, as the
    // empty log in the test above shows.
    EXPECT_EQ(keychain.keys->calls().size(), 3);
}

} // namespace
} // namespace talvorn
