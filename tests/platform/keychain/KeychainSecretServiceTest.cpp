/*
 * Exercises adding, finding, replacing, deleting and probing of secrets against a running Secret
 * Service. Results have layers: the outer one tells whether the call worked, the inner one whether
 * an item was there, and for a find the innermost is the secret itself. Service and account
 * together pick the item. Each test gets a fresh fixture and with it a new random service name, so
 * the tests can run in any order.
 */
#include "platform/keychain/KeychainSecretService.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QUuid>
#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

// Runs against the Secret Service of the session bus: `make test` starts a GNOME keyring with a
// keyring of its own on its private bus.
class KeychainSecretServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        // The connection is checked first, so interface() is not used on a bus that is not there.
        // The name must already have an owner; this question does not start the service.
        if (!bus.isConnected() || !bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")))
            TALVORN_SKIP_UNLESS_REQUIRED("No Secret Service answers on the session bus; `make test` starts one.");
    }

    KeychainSecretService keychain;
    // A service of its own per run, so runs never meet each other's items.
    QString service = QStringLiteral("app.talvorn.test.") + QUuid::createUuid().toString(QUuid::Id128);
};

TEST_F(KeychainSecretServiceTest, AnItemIsAddedOnceAndFoundAgainButNeverReplaced)
{
    const auto missing = keychain.findGenericPassword(service, QStringLiteral("history-key-v1"));
    // A missing item is a successful call with an empty optional, not an error.
    ASSERT_OK(missing);
    EXPECT_FALSE(*missing);

    // The secret starts with a NUL and holds bytes that are not valid UTF-8, so storing it as text
    // would damage it. The length is given, 4 bytes plus 10 characters, because the array would
    // otherwise end at the first NUL.
    const QByteArray secret("\x00\x01\xfe\xff key bytes", 14);
    ASSERT_OK(keychain.addGenericPassword(service, QStringLiteral("history-key-v1"), QStringLiteral("TALVORN test key"), secret));
    const auto found = keychain.findGenericPassword(service, QStringLiteral("history-key-v1"));
    ASSERT_OK(found);
    ASSERT_TRUE(*found);
    EXPECT_EQ(**found, secret);

    // Label and secret differ, but service and account match, and that alone makes the add fail.
    // The old secret must survive the attempt.
    const auto again = keychain.addGenericPassword(service, QStringLiteral("history-key-v1"), QStringLiteral("other"),
                                                   QByteArray("replacement"));
    ASSERT_FALSE(again);
    EXPECT_FALSE(again.error().message.isEmpty());
    EXPECT_EQ(**keychain.findGenericPassword(service, QStringLiteral("history-key-v1")), secret);
    EXPECT_FALSE(*keychain.findGenericPassword(service, QStringLiteral("another-account")));
}

TEST_F(KeychainSecretServiceTest, ReplacingSwapsTheSecretInOneItemAndDeletingAMissingItemIsNoFailure)
{
    const QString account = QStringLiteral("refresh-token");
    // Nothing is stored under this account yet, so the first replace has to create the item; the
    // second then overwrites it.
    ASSERT_OK(keychain.replaceGenericPassword(service, account, QStringLiteral("TALVORN test token"), "first"));
    ASSERT_OK(keychain.replaceGenericPassword(service, account, QStringLiteral("TALVORN test token"), "second"));
    EXPECT_EQ(**keychain.findGenericPassword(service, account), QByteArray("second"));
    ASSERT_OK(keychain.deleteGenericPassword(service, account));
    EXPECT_FALSE(*keychain.findGenericPassword(service, account));
    // The item is already gone, so deleting can be repeated without checking first.
    EXPECT_OK(keychain.deleteGenericPassword(service, account));
}

TEST_F(KeychainSecretServiceTest, AskingWhetherAnItemExistsReadsNoSecret)
{
    const QString account = QStringLiteral("openrouter");
    const auto before = keychain.hasGenericPassword(service, account);
    // has_value() says that the question could be answered, and *before is the answer. Testing
    // `before` itself would be true even for an answer of false.
    ASSERT_TRUE(before.has_value()) << before.error().message.toStdString();
    EXPECT_FALSE(*before);
    ASSERT_OK(keychain.replaceGenericPassword(service, account, QStringLiteral("TALVORN test key"), "sk-1"));
    EXPECT_TRUE(*keychain.hasGenericPassword(service, account));
    EXPECT_FALSE(*keychain.hasGenericPassword(service, QStringLiteral("deepseek")));
    ASSERT_OK(keychain.deleteGenericPassword(service, account));
    EXPECT_FALSE(*keychain.hasGenericPassword(service, account));
}

} // namespace
} // namespace talvorn::platform
