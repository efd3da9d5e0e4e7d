/*
 * Checks that service keys saved through the store come back trimmed, stay separate per service
 * and can be removed, and that failures lose nothing. A fake keychain sits below the store, so a
 * test can plant raw bytes or make adds and lookups fail. The fixture's helpers turn the store's
 * callbacks into plain return values by waiting until the callback has run.
 */
#include "TALVORN/automation/aiusage/AIServiceKeyStore.h"

#include "platform/testing/FakeKeychain.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

struct AIServiceKeyStoreTest : ::testing::Test {
    platform::FakeKeychain keychain;
    AIServiceKeyStore store{keychain};
    QObject context;

    // The error text is dropped. A callback that does not come in time fails the expectation and
    // then counts as a failed save.
    bool save(const std::optional<QString>& key, AIService service) {
        std::optional<bool> stored;
        store.storeServiceKey(key, service, &context, [&](std::expected<void, QString> ok) { stored = ok.has_value(); });
        EXPECT_TRUE(talvorn::testing::waitUntil([&] { return stored.has_value(); }));
        return stored.value_or(false);
    }
    // The outer optional tells whether the callback ran, the inner one whether there was a key.
    // With a single optional, a missing key would look like no answer at all.
    std::optional<QString> read(AIService service) {
        std::optional<std::optional<QString>> key;
        store.readServiceKey(service, &context, [&](std::optional<QString> k) { key = k; });
        EXPECT_TRUE(talvorn::testing::waitUntil([&] { return key.has_value(); }));
        return key.value_or(std::nullopt);
    }
    bool has(AIService service) {
        std::optional<bool> answer;
        store.hasServiceKey(service, &context, [&](bool h) { answer = h; });
        EXPECT_TRUE(talvorn::testing::waitUntil([&] { return answer.has_value(); }));
        return answer.value_or(false);
    }
};

TEST_F(AIServiceKeyStoreTest, KeysAreTrimmedKeptPerServiceAndRemovedByAnEmptySave) {
    EXPECT_EQ(read(AIService::openrouter), std::nullopt);
    EXPECT_FALSE(has(AIService::openrouter));
    ASSERT_TRUE(save(QStringLiteral("  sk-or-1\n"), AIService::openrouter));
    ASSERT_TRUE(save(QStringLiteral("ds-2"), AIService::deepseek));
    EXPECT_EQ(read(AIService::openrouter), QStringLiteral("sk-or-1"));
    EXPECT_EQ(keychain.label(AIServiceKeyStore::keychainService, QStringLiteral("deepseek")),
              QStringLiteral("TALVORN \u00B7 DeepSeek API key"));
    for (const std::optional<QString>& removal : {std::optional<QString>(), std::optional<QString>(QString()),
                                                  std::optional<QString>(QStringLiteral("  \n"))}) {
        // Every round starts from a saved key; otherwise has would be false without the removal
        // doing anything.
        ASSERT_TRUE(save(QStringLiteral("again"), AIService::openrouter));
        EXPECT_TRUE(save(removal, AIService::openrouter));
        EXPECT_FALSE(has(AIService::openrouter));
    }
    EXPECT_EQ(read(AIService::deepseek), QStringLiteral("ds-2")) << "another service's key is untouched";

    // Written past the store, which takes text and so could not produce these bytes. 0xFF never
    // occurs in UTF-8.
    keychain.store(AIServiceKeyStore::keychainService, QStringLiteral("poe"), QByteArray("\xff\xfe"));
    EXPECT_EQ(read(AIService::poe), std::nullopt) << "bytes that are no UTF-8 are no key";
}

TEST_F(AIServiceKeyStoreTest, AFailedReplacementKeepsTheOldKeyAndAskingNeverUnlocks) {
    ASSERT_TRUE(save(QStringLiteral("old-key"), AIService::zai));
    keychain.failAddsWith(platform::PlatformError{QStringLiteral("The keyring refused the item.")});
    EXPECT_FALSE(save(QStringLiteral("new-key"), AIService::zai));
    keychain.failAddsWith(std::nullopt);
    EXPECT_EQ(read(AIService::zai), QStringLiteral("old-key"));

    // Lookups fail while asking for an item's existence still works, so has must not go through
    // reading the secret.
    keychain.failLookupsWith(platform::PlatformError{QStringLiteral("The desktop's keyring is locked.")});
    EXPECT_TRUE(has(AIService::zai)) << "a locked keyring still tells that the key is there";
    EXPECT_EQ(read(AIService::zai), std::nullopt) << "a failed read gives no key";
    EXPECT_TRUE(keychain.calls().contains(QStringLiteral("has app.talvorn.ai-service-keys/zai")));
}

} // namespace
} // namespace talvorn
