#include "TALVORN/automation/aiusage/KeyedServiceReaders.h"

#include "TALVORN/automation/aiusage/AIServiceRequests.h"
#include "tests/automation/aiusage/ScriptedHttpServer.h"
#include "tests/support/TestSupport.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using A = AIService;
using talvorn::testing::ScriptedServer;

struct KeyedServiceReadersTest : ::testing::Test {
    AIServiceTransport transport;
    QObject context;
    ScriptedServer server;
    ScriptedServer china;
    keyedservice::Hosts hosts;
    QDateTime now{QDate(2025, 3, 10), QTime(12, 0), QTimeZone::utc()};

    void SetUp() override {
        for (AIService service : aiservice::allCases())
            hosts.base.insert(service, server.url(""));
        hosts.base.remove(A::cursor);
        hosts.base.remove(A::gemini);
        hosts.moonshotChina = china.url("");
    }
    keyedservice::Result read(AIService service, const std::optional<QString>& extra = std::nullopt) {
        std::optional<keyedservice::Result> result;
        keyedservice::read(transport, service, QStringLiteral("sk-1"), extra, now, &context,
                           [&](keyedservice::Result r) { result = std::move(r); }, hosts, QStringLiteral("en_US"), QTimeZone::utc());
        EXPECT_TRUE(talvorn::testing::waitUntil([&] { return result.has_value(); }));
        return result.value_or(std::unexpected(AIServiceError::unreachable(QStringLiteral("no answer"))));
    }
    QString fact(const AIServiceReading& reading, const char* label) const {
        for (const AIServiceFact& f : reading.facts)
            if (f.label == QLatin1String(label))
                return f.value;
        return {};
    }
};

TEST_F(KeyedServiceReadersTest, OpenRouterReadsItsCapAndDropsAFailedCreditsCall) {
    server.answers["/api/v1/key"] = {200, R"({"data": {"limit": 10, "usage": 12, "usage_monthly": 3.5, "is_free_tier": true}})", {}};
    server.answers["/api/v1/credits"] = {403, "{}", {}};
    const auto reading = read(A::openrouter);
    ASSERT_TRUE(reading) << reading.error().message().toStdString();
    ASSERT_EQ(reading->windows.size(), 1);
    EXPECT_EQ(reading->windows[0].usedPercent, 100);
    EXPECT_EQ(fact(*reading, "Cap"), QStringLiteral("$0.00 of $10.00 left"));
    EXPECT_EQ(fact(*reading, "This month"), QStringLiteral("$3.50"));
    EXPECT_EQ(fact(*reading, "Balance"), QString());
    EXPECT_EQ(reading->plan, QStringLiteral("Free"));
    ASSERT_EQ(server.heads.size(), 2) << "the second call only after the first";
    EXPECT_TRUE(server.heads[0].contains("Authorization: Bearer sk-1"));
}

TEST_F(KeyedServiceReadersTest, MoonshotRetriesOnTheChinaHostOnlyWhenRefused) {
    server.answers["/v1/users/me/balance"] = {401, "{}", {}};
    china.answers["/v1/users/me/balance"] = {200, R"({"data": {"available_balance": -1, "voucher_balance": 0, "cash_balance": -3}})", {}};
    const auto reading = read(A::moonshot);
    ASSERT_TRUE(reading);
    EXPECT_EQ(fact(*reading, "Available"), QStringLiteral("-$1.00"));
    EXPECT_EQ(fact(*reading, "In deficit"), QStringLiteral("$3.00"));
    EXPECT_EQ(fact(*reading, "Vouchers"), QString());
    server.answers["/v1/users/me/balance"] = {500, "{}", {}};
    EXPECT_EQ(read(A::moonshot).error(), AIServiceError::unreachable(QStringLiteral("HTTP 500")));
    EXPECT_EQ(china.heads.size(), 1) << "a server error is no refusal: the China host is not asked";
}

TEST_F(KeyedServiceReadersTest, ServerAndUserTextNeverChangeWhatARequestAsks) {
    server.answers["/v1/accounts"] = {200, R"({"accounts": [{"name": "accounts/my-team"}]})", {}};
    const QByteArray summary = "/v1/accounts/my-team/billing/summary?startTime=2025-02-08T12:00:00Z&endTime=2025-03-10T12:00:00Z";
    server.answers[summary] = {200, R"({"lineItems": [{"totalCost": {"units": "4", "nanos": 500000000}}]})", {}};
    const auto fireworks = read(A::fireworks);
    ASSERT_TRUE(fireworks) << fireworks.error().message().toStdString();
    EXPECT_EQ(fact(*fireworks, "30 days"), QStringLiteral("$4.50")) << "the billing summary is the second call";

    server.answers["/v1/accounts"] = {200, R"({"accounts": [{"name": "../../admin?x=1"}]})", {}};
    const qsizetype asked = server.heads.size();
    EXPECT_EQ(read(A::fireworks).error(), AIServiceError::unreadable());
    EXPECT_EQ(server.heads.size(), asked + 1) << "no second request with such a name";

    EXPECT_EQ(read(A::xai, QStringLiteral("  \t")).error(), AIServiceError::notSignedIn(keyedservice::teamIdMissing));
    server.answers["/v1/billing/teams/a%2Fb%3Fc/prepaid/balance"] = {200, R"({"total": {"val": -1234}})", {}};
    const auto xai = read(A::xai, QStringLiteral(" a/b?c "));
    ASSERT_TRUE(xai) << "the team ID is one encoded path segment";
    EXPECT_EQ(fact(*xai, "Prepaid balance"), QStringLiteral("$12.34"));
}

TEST_F(KeyedServiceReadersTest, EachServicesAnswerBecomesItsReading) {
    server.answers["/v1/user/subscription"] = {200, R"({"character_count": 12000, "character_limit": 10000, "tier": "creator"})", {}};
    const auto eleven = read(A::elevenlabs);
    ASSERT_TRUE(eleven);
    EXPECT_EQ(eleven->windows.value(0).usedPercent, 100);
    EXPECT_EQ(fact(*eleven, "Characters"), QStringLiteral("12,000 of 10,000"));
    EXPECT_EQ(eleven->plan, QStringLiteral("Creator"));
    EXPECT_TRUE(server.heads.last().contains("xi-api-key: sk-1"));
    EXPECT_FALSE(server.heads.last().contains("Authorization"));

    server.answers["/user/balance"] = {200, R"({"is_available": false, "balance_infos": [
        {"currency": "CNY", "total_balance": " 12.50 ", "granted_balance": 0}, {"currency": "usd", "total_balance": 3, "granted_balance": 1},
        {"currency": "USD", "total_balance": "n/a", "granted_balance": 9}]})", {}};
    const auto deepseek = read(A::deepseek);
    ASSERT_TRUE(deepseek);
    QStringList labels;
    for (const AIServiceFact& f : deepseek->facts)
        labels << f.label + u'=' + f.value;
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Balance=CN¥12.50"), QStringLiteral("Balance=$3.00"), QStringLiteral("Granted=$1.00"),
                                   QStringLiteral("Status=Balance can't be used")}));

    server.answers["/api/monitor/usage/quota/limit"] = {200, R"({"data": {"planName": "GLM Coding Pro", "limits": [
        {"type": "TOKENS_LIMIT", "unit": 3, "number": 5, "percentage": 40}, {"type": "TIME_LIMIT", "unit": 6, "number": 1, "percentage": 140},
        {"type": "OTHER", "unit": 2, "number": 1, "percentage": 5}]}})", {}};
    const auto zai = read(A::zai);
    ASSERT_TRUE(zai);
    ASSERT_EQ(zai->windows.size(), 3);
    EXPECT_EQ(zai->windows[0].name, QStringLiteral("Session"));
    EXPECT_EQ(zai->windows[0].windowMinutes, 300);
    EXPECT_EQ(zai->windows[1].name, QStringLiteral("Tools (MCP)"));
    EXPECT_EQ(zai->windows[1].usedPercent, 100);
    EXPECT_EQ(zai->windows[2].windowMinutes, std::nullopt);
    EXPECT_EQ(zai->plan, QStringLiteral("GLM Coding Pro"));

    server.answers["/api/v1/management/subscription/detail"] = {200, R"({"data": {"quota_5_hour": {"usage_percentage": 1.2}, "plan": {"tier": "ultra"}}})", {}};
    const auto zenmux = read(A::zenmux);
    ASSERT_TRUE(zenmux);
    ASSERT_EQ(zenmux->windows.size(), 1);
    EXPECT_EQ(zenmux->windows[0].usedPercent, 100);
    EXPECT_EQ(zenmux->plan, QStringLiteral("Ultra"));

    server.answers["/v1/organization/costs?start_time=1739016000&bucket_width=1d&limit=31"] = {200, R"({"data": []})", {}};
    const auto openai = read(A::openai);
    ASSERT_TRUE(openai) << "OpenAI's two facts always stand";
    EXPECT_EQ(fact(*openai, "30 days"), QStringLiteral("$0.00"));

    server.answers["/usage/current_balance"] = {200, "{}", {}};
    EXPECT_EQ(read(A::poe).error(), AIServiceError::unreadable()) << "an empty answer is unreadable";
    EXPECT_EQ(read(A::cursor).error(), AIServiceError::unreadable());
}

} // namespace
} // namespace talvorn
