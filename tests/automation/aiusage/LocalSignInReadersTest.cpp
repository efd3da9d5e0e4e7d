#include "TALVORN/automation/aiusage/LocalSignInReaders.h"

#include "TALVORN/automation/aiusage/AIServiceRequests.h"
#include "TALVORN/automation/aiusage/CursorSignIn.h"
#include "tests/automation/aiusage/ScriptedHttpServer.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <sqlite3.h>

namespace talvorn {
namespace {

using namespace localsignin;

QString token(const QJsonObject& claims) {
    const auto part = [](const QByteArray& bytes) {
        return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    return part("{}") + u'.' + part(QJsonDocument(claims).toJson(QJsonDocument::Compact)) + QStringLiteral(".sig");
}

struct LocalSignInReadersTest : ::testing::Test {
    AIServiceTransport transport;
    QObject context;
    talvorn::testing::ScriptedServer server;
    QString home = talvorn::testing::temporaryFolder();
    QDateTime now = QDateTime::currentDateTimeUtc();
    Hosts hosts{server.url(""), server.url("")};

    void cursorToken(const QString& value) {
        const QString path = cursorsignin::databasePath(home);
        QDir().mkpath(QFileInfo(path).path());
        QFile::remove(path);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE ItemTable (key TEXT, value BLOB)", nullptr, nullptr, nullptr);
        const QByteArray insert = "INSERT INTO ItemTable VALUES ('cursorAuth/accessToken', '" + value.toUtf8() + "')";
        sqlite3_exec(db, insert.constData(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    Result read(bool cursor) {
        std::optional<Result> result;
        auto done = [&](Result r) { result = std::move(r); };
        if (cursor)
            readCursorUsage(transport, home, now, &context, done, hosts);
        else
            readGeminiUsage(transport, home, now, &context, done, hosts);
        EXPECT_TRUE(talvorn::testing::waitUntil([&] { return result.has_value(); }));
        return result.value_or(std::unexpected(AIServiceError::unreadable()));
    }
};

TEST_F(LocalSignInReadersTest, CursorIsReadWithItsOwnSignInAsACookie) {
    EXPECT_EQ(read(true).error(), AIServiceError::notSignedIn(cursorMissing));
    EXPECT_TRUE(server.heads.isEmpty()) << "no database, no request";

    cursorToken(token({{QStringLiteral("sub"), QStringLiteral("auth0|user:01")}, {QStringLiteral("exp"), double(now.toSecsSinceEpoch() + 120)}}));
    EXPECT_EQ(read(true).error(), AIServiceError::unreadable()) << "a colon never goes into the cookie";
    cursorToken(token({{QStringLiteral("sub"), QStringLiteral("auth0|user_01ABC")}, {QStringLiteral("exp"), double(now.toSecsSinceEpoch() + 30)}}));
    EXPECT_EQ(read(true).error(), AIServiceError::expired(cursorExpired));

    const QString good = token({{QStringLiteral("sub"), QStringLiteral("auth0|user_01ABC")}, {QStringLiteral("exp"), double(now.toSecsSinceEpoch() + 120)}});
    cursorToken(good);
    server.answers["/api/usage-summary"] = {200, R"({"billingCycleEnd": "2025-04-01T00:00:00Z", "membershipType": "pro plus",
        "individualUsage": {"plan": {"used": 2500, "limit": 2000}, "onDemand": {"used": 150}}})", {}};
    server.answers["/api/auth/me"] = {500, "{}", {}};
    const Result reading = read(true);
    ASSERT_TRUE(reading) << reading.error().message().toStdString();
    EXPECT_TRUE(server.heads.value(0).contains("Cookie: WorkosCursorSessionToken=user_01ABC%3A%3A" + good.toUtf8()));
    ASSERT_EQ(reading->windows.size(), 1);
    EXPECT_EQ(reading->windows[0].usedPercent, 100);
    EXPECT_EQ(reading->windows[0].name, QStringLiteral("Monthly plan"));
    EXPECT_EQ(reading->plan, QStringLiteral("Pro Plus"));
    EXPECT_EQ(reading->account, std::nullopt) << "a failed auth/me leaves only the account out";
    ASSERT_GE(reading->facts.size(), 2);
    EXPECT_EQ(reading->facts[0].label, QStringLiteral("Included"));
    EXPECT_EQ(reading->facts[1].label, QStringLiteral("On-demand"));

    const AIServiceReading api = parseCursorUsage(QJsonDocument::fromJson(R"({"individualUsage": {"plan": {"apiPercentUsed": 12}}})").object(),
                                                  std::nullopt, now);
    EXPECT_EQ(api.windows.value(0).usedPercent, 12);
    const AIServiceReading over = parseCursorUsage(QJsonDocument::fromJson(R"({"individualUsage": {"plan": {"totalPercentUsed": 130}}})").object(),
                                                   std::nullopt, now);
    EXPECT_EQ(over.windows.value(0).usedPercent, 100);
}

TEST_F(LocalSignInReadersTest, TheGeminiCliIsReadWithItsCredentialsAndQuota) {
    EXPECT_EQ(read(false).error(), AIServiceError::notSignedIn(geminiSignIn));
    QDir().mkpath(home + QStringLiteral("/.gemini"));
    auto credentials = [&](qint64 expiry) {
        QFile file(home + QStringLiteral("/.gemini/oauth_creds.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("access_token"), QStringLiteral("ya29.x")},
                                             {QStringLiteral("expiry_date"), double(expiry)},
                                             {QStringLiteral("id_token"), token({{QStringLiteral("email"), QStringLiteral("ada@example.com")}})}})
                       .toJson());
    };
    credentials((now.toSecsSinceEpoch() + 30) * 1000);
    EXPECT_EQ(read(false).error(), AIServiceError::expired(geminiExpired));
    credentials((now.toSecsSinceEpoch() + 3600) * 1000);
    server.answers["/v1internal:retrieveUserQuota"] = {200, R"({"buckets": [
        {"modelId": "gemini-2.5-pro", "remainingFraction": 0.8}, {"modelId": "gemini-2.5-pro-x", "remainingFraction": " 0.3 "},
        {"modelId": "gemini-pro-preview"}, {"modelId": "gemini-2.5-flash", "remainingFraction": 1.4, "resetTime": "2025-03-11T00:00:00Z"}]})",
                                                       {}};
    const Result reading = read(false);
    ASSERT_TRUE(reading) << reading.error().message().toStdString();
    ASSERT_EQ(server.bodies.size(), 2) << "the quota is asked even when the set-up failed";
    EXPECT_EQ(server.bodies[0], R"({"metadata":{"ideType":"GEMINI_CLI","pluginType":"GEMINI"}})");
    EXPECT_EQ(server.bodies[1], "{}");
    EXPECT_TRUE(server.heads[1].contains("Authorization: Bearer ya29.x"));
    ASSERT_EQ(reading->windows.size(), 2);
    EXPECT_DOUBLE_EQ(reading->windows[0].usedPercent, 70);
    EXPECT_EQ(reading->windows[0].name, QStringLiteral("Pro models"));
    EXPECT_DOUBLE_EQ(reading->windows[1].usedPercent, 0);
    EXPECT_EQ(reading->account, QStringLiteral("ada@example.com"));
    EXPECT_EQ(reading->plan, std::nullopt);
    const AIServiceReading empty = parseGeminiQuota(QJsonDocument::fromJson(R"({"buckets": [{"modelId": "pro", "remainingFraction": 0}]})").object(), now);
    EXPECT_EQ(empty.windows.value(0).usedPercent, 100);
}

} // namespace
} // namespace talvorn
