#include "TALVORN/automation/aiusage/CodexLiveUsage.h"

#include "TALVORN/automation/aiusage/AIServiceRequests.h"
#include "tests/automation/aiusage/ScriptedHttpServer.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace codexlive;

QString token(const QJsonObject& claims) {
    const auto part = [](const QByteArray& bytes) {
        return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    return part("{\"alg\":\"none\"}") + u'.' + part(QJsonDocument(claims).toJson(QJsonDocument::Compact)) + QStringLiteral(".sig");
}

const QDateTime now(QDate(2025, 3, 10), QTime(12, 0), QTimeZone::utc());

TEST(CodexLiveUsageTest, TheSignInFileGivesTheTokenExpiryAndAccount) {
    const QString home = talvorn::testing::temporaryFolder();
    EXPECT_EQ(readCredentials(home), std::nullopt) << "no file";
    QDir().mkpath(home + QStringLiteral("/.codex"));
    const QJsonObject identity{{QStringLiteral("email"), QStringLiteral("ada@example.com")},
                               {QString::fromLatin1(authClaim), QJsonObject{{QStringLiteral("chatgpt_plan_type"), QStringLiteral("team_plan")},
                                                                           {QStringLiteral("chatgpt_subscription_active_until"),
                                                                            QStringLiteral("2025-04-01T00:00:00Z")}}}};
    const QJsonObject file{{QStringLiteral("tokens"),
                            QJsonObject{{QStringLiteral("access_token"), token({{QStringLiteral("exp"), 1741608000.5}})},
                                        {QStringLiteral("id_token"), token(identity)},
                                        {QStringLiteral("account_id"), QStringLiteral("acct-1")}}}};
    QFile auth(home + QStringLiteral("/.codex/auth.json"));
    ASSERT_TRUE(auth.open(QIODevice::WriteOnly));
    auth.write(QJsonDocument(file).toJson());
    auth.close();
    const auto credentials = readCredentials(home);
    ASSERT_TRUE(credentials);
    EXPECT_EQ(credentials->accountID, QStringLiteral("acct-1"));
    EXPECT_EQ(credentials->expires, QDateTime::fromMSecsSinceEpoch(1741608000500, QTimeZone::utc()));
    EXPECT_EQ(credentials->account.email, QStringLiteral("ada@example.com"));
    EXPECT_EQ(credentials->account.plan, QStringLiteral("Team Plan"));
    EXPECT_EQ(credentials->account.renews, QDateTime(QDate(2025, 4, 1), QTime(0, 0), QTimeZone::utc()));

    EXPECT_TRUE(tokenClaims(QStringLiteral("only-one-part")).isEmpty());
    EXPECT_TRUE(tokenClaims(QStringLiteral("a.!!!.c")).isEmpty());
    EXPECT_TRUE(tokenClaims(QStringLiteral("a.") + QString::fromLatin1(QByteArray("[1]").toBase64()) + QStringLiteral(".c")).isEmpty());
}

TEST(CodexLiveUsageTest, AUsageReplyBecomesLanesAndAccountFacts) {
    const QByteArray reply = R"({
      "email": "late@example.com", "plan_type": "pro",
      "rate_limit_reset_credits": {"available_count": 2},
      "rate_limit": {"primary_window": {"used_percent": 12.5, "limit_window_seconds": 18000, "reset_at": 1741615200},
                     "secondary_window": {"used_percent": 40, "limit_window_seconds": 604800}},
      "code_review_rate_limit": {"secondary_window": {"used_percent": 5, "limit_window_seconds": 604800},
                                 "primary_window": {"limit_window_seconds": 18000}},
      "credits": {"has_credits": true, "balance": "12.345", "unlimited": false},
      "additional_rate_limits": [{"metered_feature": "GPT-5-Pro", "rate_limit": {"primary_window": {"used_percent": 1}}},
                                 {"limit_name": "Empty", "rate_limit": {}}]
    })";
    AIAccount signedIn;
    signedIn.email = QStringLiteral("ada@example.com");
    const auto [lanes, account] = parseUsage(reply, signedIn, now, QStringLiteral("en_US"));
    EXPECT_EQ(account.email, QStringLiteral("ada@example.com")) << "the sign-in's e-mail stays";
    EXPECT_EQ(account.plan, QStringLiteral("Pro"));
    EXPECT_EQ(account.resetCredits, 2);
    ASSERT_EQ(lanes.size(), 2);
    const AIUsageLane& codex = lanes[0];
    EXPECT_EQ(codex.id, QStringLiteral("codex"));
    ASSERT_EQ(codex.windows.size(), 3) << "a window without used_percent is dropped";
    EXPECT_EQ(codex.windows[0].windowMinutes, 300);
    EXPECT_EQ(codex.windows[0].resetsAt, QDateTime::fromSecsSinceEpoch(1741615200, QTimeZone::utc()));
    EXPECT_EQ(codex.windows[0].name, std::nullopt);
    EXPECT_EQ(codex.windows[2].name, QStringLiteral("Code review (weekly)"));
    EXPECT_EQ(codex.credits, QStringLiteral("Credits: 12.35"));
    EXPECT_EQ(codex.source, QStringLiteral("Live"));
    EXPECT_EQ(lanes[1].id, QStringLiteral("codex-gpt-5-pro"));
    EXPECT_TRUE(parseUsage("<html>", signedIn, now).first.isEmpty());
}

TEST(CodexLiveUsageTest, FetchSendsTheSignInAndMapsTheAnswer) {
    AIServiceTransport transport;
    QObject context;
    talvorn::testing::ScriptedServer server;
    server.answers["/backend-api/wham/usage"] = {401, "{}", {}};
    Credentials credentials;
    credentials.accessToken = QStringLiteral("tok");
    credentials.accountID = QStringLiteral("acct-1");
    auto ask = [&](const Credentials& c) {
        std::optional<Result> result;
        fetch(transport, c, now, &context, [&](Result r) { result = std::move(r); }, server.url("/backend-api/wham/usage"));
        EXPECT_TRUE(talvorn::testing::waitUntil([&] { return result.has_value(); }));
        return result.value_or(std::unexpected(Failure{}));
    };
    const Result refused = ask(credentials);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), (Failure{Failure::Kind::rejected, 401}));
    EXPECT_EQ(refused.error().message(), QStringLiteral("OpenAI didn't accept Codex's sign-in. Open Codex once."));
    ASSERT_EQ(server.heads.size(), 1);
    EXPECT_TRUE(server.heads[0].contains("Authorization: Bearer tok"));
    EXPECT_TRUE(server.heads[0].contains("ChatGPT-Account-Id: acct-1"));

    credentials.expires = now.addSecs(299);
    EXPECT_EQ(ask(credentials).error().kind, Failure::Kind::expired);
    EXPECT_EQ(server.heads.size(), 1) << "an expiring sign-in is never sent";
    credentials.expires = now.addSecs(301);
    server.answers["/backend-api/wham/usage"] = {200, R"({"rate_limit": {"primary_window": {"used_percent": 3}}})", {}};
    const Result read = ask(credentials);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->first.size(), 1);
}

} // namespace
} // namespace talvorn
