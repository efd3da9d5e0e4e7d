#include "TALVORN/automation/aiusage/AIService.h"
#include "TALVORN/automation/aiusage/AIUsagePreferences.h"
#include "TALVORN/automation/aiusage/AIUsageRecords.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(AIUsageRecordsTest, APriceTakesItsLongRatesFromTheThresholdOn) {
    AIHourTokens tokens;
    tokens.shortContext.input = 1'000'000;
    tokens.mediumContext.input = 1'000'000;
    tokens.longContext.input = 1'000'000;
    tokens.longContext.cacheWrite = 1'000'000;
    tokens.longContext.cacheWriteHour = 400'000;
    AIPrice price;
    price.input = 2;
    price.cachedInput = 0.2;
    price.output = 8;
    EXPECT_DOUBLE_EQ(price.cost(tokens), 2 + 2 + 2 + 0.6 * 2 + 0.4 * 2 * 2) << "without long rates: base everywhere, "
                                                                              "cache writes at the input rate, hour "
                                                                              "writes twice it";
    price.longAbove = 272000;
    price.longInput = 4;
    EXPECT_DOUBLE_EQ(price.cost(tokens), 2 + 2 + 4 + 0.6 * 4 + 0.4 * 2 * 4) << "above 200k only the long bucket";
    price.longAbove = 128000;
    price.cacheWrite = 2.5;
    EXPECT_DOUBLE_EQ(price.cost(tokens), 2 + 4 + 4 + 0.6 * 2.5 + 0.4 * 2 * 4)
        << "a lower threshold takes the medium bucket too; the cache-write rate falls back to the base one";
    ASSERT_TRUE(AIPrice::fromJson(price.toJson()));
    EXPECT_EQ(*AIPrice::fromJson(price.toJson()), price);
    EXPECT_FALSE(price.toJson().contains(QStringLiteral("longOutput")));
}

TEST(AIUsageRecordsTest, TokensGoIntoBucketsAndFoldIntoDaysAndModels) {
    AIHourTokens hour;
    const AITokens one{1, 0, 0, 0, 0};
    for (qint64 context : {200000, 200001, 272000, 272001})
        hour.add(one, context);
    EXPECT_EQ(hour.shortContext.input, 1);
    EXPECT_EQ(hour.mediumContext.input, 2);
    EXPECT_EQ(hour.longContext.input, 1);

    const QTimeZone zone("Europe/Berlin");
    AIProviderUsage usage;
    const QDateTime late(QDate(2025, 3, 10), QTime(23, 0), zone);
    usage.hours[late][QStringLiteral("big")].shortContext = {0, 0, 0, 1, 0};
    usage.hours[late.addSecs(3600)][QStringLiteral("big")].shortContext = {0, 0, 0, 1, 0};
    usage.hours[late.addSecs(-3600)][QStringLiteral("cached")].shortContext = {0, 1000, 0, 0, 0};
    const auto days = dailyTokens(usage, zone);
    ASSERT_EQ(days.size(), 2) << "23:00 and 00:00 are two days";
    EXPECT_EQ(days.firstKey(), QDateTime(QDate(2025, 3, 10), QTime(0, 0), zone));
    EXPECT_EQ(days.first().value(QStringLiteral("big")).output, 1);
    const auto models = tokensByModel(usage);
    ASSERT_EQ(models.size(), 2);
    EXPECT_EQ(models[0].first, QStringLiteral("big")) << "cached input does not count towards the order";
    EXPECT_TRUE(tokensByModel(AIProviderUsage{}).isEmpty());

    EXPECT_TRUE(priceNameMatches(QStringLiteral("claude-opus"), QStringLiteral("Claude-Opus-4-1")));
    EXPECT_FALSE(priceNameMatches(QStringLiteral("claude-opus"), QStringLiteral("claude-sonnet-4")));
}

TEST(AIUsageRecordsTest, WindowLabelsAndDurations) {
    const struct {
        std::optional<int> minutes;
        std::optional<QString> name;
        const char* label;
    } windows[] = {{300, std::nullopt, "Session"}, {10080, std::nullopt, "Weekly"}, {4320, std::nullopt, "3-day"},
                   {90, std::nullopt, "1-hour"},   {30, std::nullopt, "1-hour"},    {std::nullopt, std::nullopt, "Limit"},
                   {300, QStringLiteral("Pro"), "Pro"}};
    for (const auto& w : windows) {
        AIUsageWindow window;
        window.windowMinutes = w.minutes;
        window.name = w.name;
        EXPECT_EQ(window.label(), QString::fromLatin1(w.label));
    }
    EXPECT_EQ(durationText(30), QStringLiteral("1 min"));
    EXPECT_EQ(durationText(59 * 60 + 59), QStringLiteral("59 min"));
    EXPECT_EQ(durationText(3 * 3600 + 5 * 60), QStringLiteral("3 h 5 min"));
    EXPECT_EQ(durationText(2 * 86400 + 4 * 3600 + 59), QStringLiteral("2 d 4 h"));
}

TEST(AIUsageRecordsTest, PreferencesReadKeyByKeyAndPassOneValidityTest) {
    const auto read = AIUsagePreferences::fromJson(
        R"({"enabled": true, "refreshSeconds": "60", "notifyAt": 80, "meterWindow": 5,
            "services": ["openai", "zai"], "prices": {"gpt-5": {"input": 1, "cachedInput": 0.1, "output": 8}}})");
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->enabled);
    EXPECT_EQ(read->refreshSeconds, 60) << "a value of the wrong type takes the initial one";
    EXPECT_EQ(read->notifyAt, 80);
    EXPECT_EQ(read->meterWindow, std::nullopt);
    EXPECT_TRUE(read->liveCodex);
    EXPECT_EQ(read->prices.value(QStringLiteral("gpt-5")).output, 8);
    EXPECT_EQ(AIUsagePreferences::fromJson(read->toJson()), read);
    EXPECT_FALSE(AIUsagePreferences::fromJson("[]"));
    EXPECT_FALSE(read->toJson().contains("meterWindow")) << "absent optional keys are left out";

    const struct {
        const char* what;
        std::function<void(AIUsagePreferences&)> change;
        bool valid;
    } cases[] = {
        {"the defaults", [](AIUsagePreferences&) {}, true},
        {"refresh 45 s", [](AIUsagePreferences& p) { p.refreshSeconds = 45; }, false},
        {"alerts at 49 %", [](AIUsagePreferences& p) { p.notifyAt = 49; }, false},
        {"alerts at 100 %", [](AIUsagePreferences& p) { p.notifyAt = 100; }, true},
        {"Claude every 5 min", [](AIUsagePreferences& p) { p.claudeRefreshMinutes = 5; }, false},
        {"a monthly meter", [](AIUsagePreferences& p) { p.meterWindow = QStringLiteral("monthly"); }, false},
        {"an unknown service", [](AIUsagePreferences& p) { p.services << QStringLiteral("OpenAI"); }, false},
        {"a price over 10000", [](AIUsagePreferences& p) { p.prices[QStringLiteral("m")].output = 10001; }, false},
        {"a price name of 61", [](AIUsagePreferences& p) { p.prices[QString(61, u'm')] = {}; }, false},
        {"an extra of 201", [](AIUsagePreferences& p) { p.serviceExtras[QStringLiteral("xai")] = QString(201, u'x'); }, false},
    };
    for (const auto& c : cases) {
        AIUsagePreferences preferences;
        c.change(preferences);
        EXPECT_EQ(preferences.isValid(), c.valid) << c.what;
    }
}

TEST(AIUsageRecordsTest, TheServicesAndTheirFailures) {
    ASSERT_EQ(aiservice::allCases().size(), 17);
    for (AIService service : aiservice::allCases()) {
        EXPECT_EQ(aiservice::fromRaw(aiservice::rawValue(service)), service);
        EXPECT_EQ(aiservice::keyPage(service).has_value(), !aiservice::usesLocalSignIn(service));
        if (const auto page = aiservice::keyPage(service)) {
            EXPECT_EQ(page->scheme(), QStringLiteral("https")) << aiservice::rawValue(service).toStdString();
        }
        EXPECT_FALSE(aiservice::title(service).isEmpty());
    }
    EXPECT_EQ(aiservice::fromRaw(QStringLiteral("OPENAI")), std::nullopt);
    EXPECT_EQ(aiservice::fromRaw(QString()), std::nullopt);
    EXPECT_TRUE(aiservice::usesLocalSignIn(AIService::gemini));
    EXPECT_EQ(AIServiceError::unreachable(QStringLiteral("HTTP 503")).message(), QStringLiteral("Couldn't reach the service (HTTP 503)."));
    EXPECT_EQ(AIServiceError::unreachable({}).message(), QStringLiteral("Couldn't reach the service ()."));
    EXPECT_EQ(AIServiceError::notSignedIn({}).message(), QString());
    EXPECT_NE(AIServiceError::notSignedIn(QStringLiteral("x")), AIServiceError::expired(QStringLiteral("x")));
    EXPECT_EQ(AIServiceError::needsKey(), AIServiceError::needsKey());
}

} // namespace
} // namespace talvorn
