/*
 * Exercises the transport that fetches JSON from a usage service and the helpers that pick values
 * out of the answer. The transport tests talk to a local scripted server: a test registers answers
 * by path, fetches, then looks at the request heads and bodies the server recorded. The field
 * tests need no server; they feed small JSON samples to the path, number, date, window and money
 * helpers and compare the results with tables.
 */
#include "TALVORN/automation/aiusage/AIServiceRequests.h"

#include "tests/automation/aiusage/ScriptedHttpServer.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using talvorn::testing::ScriptedServer;

struct AIServiceRequestsTest : ::testing::Test {
    AIServiceTransport transport;
    QObject context;
    ScriptedServer server;

    // Waits for the transport's callback and hands its result back. If none comes, the expectation
    // fails and an unreachable error with its own text is returned, so callers can go on checking
    // without an empty optional.
    AIServiceTransport::Result fetch(const AIServiceRequest& request) {
        std::optional<AIServiceTransport::Result> result;
        transport.fetchServiceJSON(request, &context, [&](AIServiceTransport::Result r) { result = std::move(r); });
        EXPECT_TRUE(talvorn::testing::waitUntil([&] { return result.has_value(); }, 10000)) << "the request ended";
        return result.value_or(std::unexpected(AIServiceError::unreachable(QStringLiteral("no answer"))));
    }
};

TEST_F(AIServiceRequestsTest, RequestsCarryTheStandardHeadersAndTheReadersOwn) {
    // Answers are looked up by the path with its query string, so a query lost on the way would
    // miss this entry.
    server.answers["/v1/balance?currency=USD"] = {200, R"({"balance": "12.50"})", {}};
    server.answers["/v1/post"] = {200, "[1]", {}};
    const auto got = fetch({server.url("/v1/balance?currency=USD"), bearerHeaders(QStringLiteral("sk-test")), "GET", std::nullopt});
    ASSERT_TRUE(got);
    // The service sends the balance as a text, and jsonNumber turns "12.50" into 12.5.
    EXPECT_EQ(jsonNumber(jsonValue(QStringLiteral("balance"), *got)), 12.5);
    // Heads and bodies are kept in request order. Reading them with value gives an empty array
    // when no request came, which fails the checks below instead of crashing.
    const QByteArray head = server.heads.value(0);
    EXPECT_TRUE(head.startsWith("GET /v1/balance?currency=USD HTTP/1.1")) << head.toStdString();
    EXPECT_TRUE(head.contains("Accept: application/json"));
    EXPECT_TRUE(head.contains("User-Agent: TALVORN"));
    EXPECT_TRUE(head.contains("Authorization: Bearer sk-test"));
    EXPECT_FALSE(head.toLower().contains("content-type")) << "a GET carries no Content-Type";

    // A request with a body gets a Content-Type, and a header given by the caller must replace the
    // default of the same name rather than be sent beside it.
    const auto posted = fetch({server.url("/v1/post"), {{"Accept", "text/plain"}}, "POST", QByteArray(R"({"q":1})")});
    ASSERT_TRUE(posted);
    EXPECT_TRUE(posted->isArray());
    EXPECT_TRUE(server.heads.value(1).contains("Accept: text/plain")) << "a reader's header replaces the standard one";
    EXPECT_FALSE(server.heads.value(1).contains("Accept: application/json"));
    EXPECT_TRUE(server.heads.value(1).contains("Content-Type: application/json"));
    EXPECT_EQ(server.bodies.value(1), R"({"q":1})");
}

// 401 and 403 mean the key was refused. Other error statuses become unreachable with the number in
// the text. A success whose body is not JSON, be it empty as with 204 or an HTML page with 200, is
// unreadable.
TEST_F(AIServiceRequestsTest, StatusesMapOntoTheServiceErrors) {
    const struct {
        QByteArray path;
        ScriptedServer::Answer answer;
        AIServiceError error;
    } cases[] = {
        {"/401", {401, "{}", {}}, AIServiceError::rejected()},
        {"/403", {403, "{}", {}}, AIServiceError::rejected()},
        {"/402", {402, "{}", {}}, AIServiceError::unreachable(QStringLiteral("HTTP 402"))},
        {"/404", {404, {}, {}}, AIServiceError::unreachable(QStringLiteral("HTTP 404"))},
        {"/204", {204, {}, {}}, AIServiceError::unreadable()},
        {"/html", {200, "<html>Sign in</html>", {}}, AIServiceError::unreadable()},
        {"/503", {503, "{}", {}}, AIServiceError::unreachable(QStringLiteral("HTTP 503"))},
    };
    for (const auto& c : cases) {
        server.answers[c.path] = c.answer;
        const auto got = fetch({server.url(c.path), {}, "GET", std::nullopt});
        ASSERT_FALSE(got) << c.path.toStdString();
        EXPECT_EQ(got.error(), c.error) << c.path.toStdString() << ": " << got.error().message().toStdString();
    }
    // A text that is no URL fails as unreadable, the same error as a bad body, and not as
    // unreachable.
    EXPECT_EQ(fetch({QStringLiteral("not a url"), {}, "GET", std::nullopt}).error(), AIServiceError::unreadable());
    // Just the kind is compared here, since the detail comes from the failed connection and not
    // from an HTTP status.
    EXPECT_EQ(fetch({QStringLiteral("http://127.0.0.1:1/closed"), {}, "GET", std::nullopt}).error().kind,
              AIServiceError::Kind::unreachable);
}

TEST_F(AIServiceRequestsTest, AKeyNeverFollowsARedirectToAnotherOrigin) {
    ScriptedServer other;
    other.answers["/steal"] = {200, "{}", {}};
    // The Location line holds the full address of the second server and ends with its own line
    // break, because the extra headers are given as raw text.
    server.answers["/moved"] = {302, {}, "Location: " + other.url("/steal").toLatin1() + "\r\n"};
    // A relative Location stays on the same scheme, host and port, so following it cannot carry
    // the bearer header elsewhere.
    server.answers["/here"] = {302, {}, "Location: /final\r\n"};
    server.answers["/final"] = {200, R"({"ok": true})", {}};
    const auto moved = fetch({server.url("/moved"), bearerHeaders(QStringLiteral("sk-secret")), "GET", std::nullopt});
    ASSERT_FALSE(moved);
    // The redirect that was not followed surfaces as its own status, not as an empty or unreadable
    // answer.
    EXPECT_EQ(moved.error(), AIServiceError::unreachable(QStringLiteral("HTTP 302")));
    EXPECT_TRUE(other.heads.isEmpty()) << "the other server was never asked";
    const auto followed = fetch({server.url("/here"), bearerHeaders(QStringLiteral("sk-secret")), "GET", std::nullopt});
    ASSERT_TRUE(followed) << "a redirect within the same origin is followed";
    EXPECT_TRUE(jsonValue(QStringLiteral("ok"), *followed).toBool());
}

// A path is split at dots. A number picks an array element, or a key of that name when the value
// is an object, as in map.0. Empty parts are skipped, so map..a.b. reads 3, while an index out of
// range or a step into a plain number gives undefined.
TEST(AIServiceFieldsTest, PathsNumbersAndDatesReadStrictly) {
    const QJsonObject answer = QJsonDocument::fromJson(
        R"({"accounts": [{"name": "Team"}], "data": [1, 2], "map": {"0": "zero", "a": {"b": 3}}})").object();
    EXPECT_EQ(jsonValue(QStringLiteral("accounts.0.name"), answer).toString(), QStringLiteral("Team"));
    EXPECT_TRUE(jsonValue(QStringLiteral("data.-1"), answer).isUndefined());
    EXPECT_TRUE(jsonValue(QStringLiteral("data.2"), answer).isUndefined());
    EXPECT_EQ(jsonValue(QStringLiteral("map.0"), answer).toString(), QStringLiteral("zero"));
    EXPECT_EQ(jsonValue(QStringLiteral("map..a.b."), answer).toDouble(), 3);
    EXPECT_TRUE(jsonValue(QStringLiteral("map.a.b.c"), answer).isUndefined());

    // Spaces and tabs around a number are dropped but a line break is not, and a decimal comma is
    // refused. True counts as 1; an empty text, null and an array are no number rather than 0.
    const struct {
        QJsonValue value;
        std::optional<double> number;
    } numbers[] = {{QStringLiteral(" \t12.5 "), 12.5}, {QStringLiteral("12,5"), std::nullopt},
                   {QStringLiteral("12.5\n"), std::nullopt}, {true, 1.0},
                   {QStringLiteral("1e3"), 1000.0}, {QStringLiteral("+4"), 4.0},
                   {QStringLiteral(""), std::nullopt}, {QJsonValue::Null, std::nullopt},
                   {QJsonArray{1}, std::nullopt}};
    // The value is wrapped in an array for the message because a JSON document holds an array or
    // an object, not a bare value.
    for (const auto& n : numbers)
        EXPECT_EQ(jsonNumber(n.value), n.number) << QJsonDocument(QJsonArray{n.value}).toJson().toStdString();

    // Both numbers below name the same moment: the larger one is taken as milliseconds and divided
    // by 1000. Zero and negative numbers give no date.
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc());
    EXPECT_EQ(jsonDate(1700000000.0), moment);
    EXPECT_EQ(jsonDate(1700000000000.0), moment);
    EXPECT_EQ(jsonDate(0.0), std::nullopt);
    EXPECT_EQ(jsonDate(-5.0), std::nullopt);
    EXPECT_EQ(jsonDate(QStringLiteral("1700000000")), std::nullopt) << "a text is never a number of seconds";
    EXPECT_EQ(jsonDate(QStringLiteral("2025-03-01T12:00:00.250Z")), QDateTime(QDate(2025, 3, 1), QTime(12, 0, 0, 250), QTimeZone::utc()));
    // 14:00 at two hours ahead of UTC is 12:00 UTC.
    EXPECT_EQ(jsonDate(QStringLiteral("2025-03-01T14:00:00+02:00")), QDateTime(QDate(2025, 3, 1), QTime(12, 0), QTimeZone::utc()));
    EXPECT_EQ(jsonDate(QStringLiteral("2025-03-01T12:00:00")), std::nullopt) << "no zone, no date";
    EXPECT_EQ(jsonDate(QStringLiteral("2025-03-01")), std::nullopt);
}

// A fraction such as 0.25 is scaled to 25, but a lone percent of 1 stays 1. With used and limit,
// 150 of 100 is capped at 100, and 25 remaining of 100 means 75 used. A text for percent or a
// limit of 0 gives no window for that object, and its children are searched instead.
TEST(AIServiceFieldsTest, LimitWindowsAreFoundWhereverTheServicePutsThem) {
    const struct {
        const char* json;
        QList<std::pair<QString, double>> windows;
    } cases[] = {
        {R"({"percent": 0.25})", {{"Usage", 25}}},
        {R"({"percent": 1})", {{"Usage", 1}}},
        {R"({"percent": 1, "usage_percentage": 1})", {{"Usage", 100}}},
        {R"({"percent": 42, "name": "Pro"})", {{"Pro", 42}}},
        {R"({"used": 150, "limit": 100, "title": "Requests"})", {{"Requests", 100}}},
        {R"({"remaining": 25, "limit": 100})", {{"Usage", 75}}},
        {R"({"percent": "n/a", "utilization": 50, "inner": {"usedPercent": 10}})", {{"Inner", 10}}},
        {R"({"used": 5, "limit": 0, "remaining": 3, "child": {"utilization": 20}})", {{"Child", 20}}},
        {R"({"seven_day": {"utilization": 40}, "five_hour": {"utilization": 12}})", {{"Five hour", 12}, {"Seven day", 40}}},
        {R"({"sevenDayOpus": [{"percent": 5}, {"percent": 6}]})", {{"Seven day opus", 5}, {"Seven day opus", 6}}},
    };
    for (const auto& c : cases) {
        QList<AIUsageWindow> windows;
        collectLimitWindows(QJsonDocument::fromJson(c.json).object(), std::nullopt, windows);
        QList<std::pair<QString, double>> seen;
        // A window's own name or title wins; otherwise the key it sits under is made readable, and
        // array elements share the array's key. Five hour comes before Seven day because a
        // QJsonObject keeps its keys sorted, whatever the order in the text.
        for (const AIUsageWindow& window : windows)
            seen << std::pair{window.name.value_or(QString()), window.usedPercent};
        EXPECT_EQ(seen, c.windows) << c.json;
    }
    // Seven valid windows, 10 to 16 percent, in an array at the top level: one more than is kept.
    QJsonArray seven;
    for (int n = 0; n < 7; ++n)
        seven << QJsonObject{{QStringLiteral("percent"), 10 + n}};
    QList<AIUsageWindow> windows;
    collectLimitWindows(seven, std::nullopt, windows);
    EXPECT_EQ(windows.size(), 6) << "never more than six";
    QList<AIUsageWindow> reset;
    collectLimitWindows(QJsonDocument::fromJson(R"({"percent": 3, "resets_at": 1700000000})").object(), std::nullopt, reset);
    ASSERT_EQ(reset.size(), 1);
    EXPECT_EQ(reset[0].resetsAt, QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc()));
    EXPECT_EQ(labelFromKey(QStringLiteral("weekly")), QStringLiteral("Weekly"));
}

TEST(AIServiceFieldsTest, MoneyInAnyCurrencyAndCostSums) {
    // The currency code may be in lower case. The locale decides the separators and the symbol's
    // place, and German puts a no-break space before it.
    EXPECT_EQ(formatMoney(QStringLiteral("usd"), 1234.5, QStringLiteral("en_US")), QStringLiteral("$1,234.50"));
    EXPECT_EQ(formatMoney(QStringLiteral("CNY"), 3, QStringLiteral("en_US")), QStringLiteral("CN¥3.00"));
    EXPECT_EQ(formatMoney(QStringLiteral("USD"), 1234.5, QStringLiteral("de_DE")), QStringLiteral("1.234,50\u00A0$"));
    // Units may be a text or a number. The first item gives 2 + 0.5, the second 1 because its
    // nanos are unreadable, and the argument 0.25 brings the sum to 3.75.
    const QList<QJsonObject> items{QJsonDocument::fromJson(R"({"totalCost": {"units": "2", "nanos": 500000000}})").object(),
                                   QJsonDocument::fromJson(R"({"totalCost": {"units": 1, "nanos": "x"}})").object(),
                                   QJsonObject{}};
    EXPECT_DOUBLE_EQ(sumTotalCost(items, 0.25), 3.75);
}

} // namespace
} // namespace talvorn
