/*
 * Exercises the path from a JSON price document to dollar amounts: parsing into a map of provider
 * to model prices, matching a model name to a price, and costing hourly token counts over a time
 * window or per calendar day. Those tests call static or free functions on hand-built data and
 * share no state. The last test drives a catalog object through a fixture whose scripted download
 * and movable clock decide when prices are fetched, kept or read from the cache file. Rates are
 * dollars per million tokens, so one million input tokens cost exactly the input rate.
 */
#include "TALVORN/automation/aiusage/AIPricingCatalog.h"

#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;

// Cached input costs the same as fresh input here; cache-write and long-context rates keep their
// defaults.
AIPrice flat(double input, double output = 0) {
    AIPrice price;
    price.input = input;
    price.cachedInput = input;
    price.output = output;
    return price;
}

AIHourTokens inputOnly(qint64 tokens) {
    AIHourTokens hour;
    hour.shortContext.input = tokens;
    return hour;
}

TEST(AIPricingCatalogTest, TheDocumentGivesPricesOfTheTakenProvidersOnly) {
    const QByteArray document = R"({
      "anthropic": {"models": {
        "Claude-Opus-4": {"cost": {"input": 15, "output": 75, "cache_read": 1.5, "cache_write": 18.75}},
        "claude-sonnet-4": {"cost": {"input": 3, "output": 15, "tiers": [], "context_over_200k": {"input": 6, "output": 22.5}}},
        "claude-tiered": {"cost": {"input": 3, "output": 15, "tiers": [{"tier": {"size": 272000.9}, "input": 5}],
                                    "context_over_200k": {"input": 99}}},
        "claude-untiered-size": {"cost": {"input": 3, "output": 15, "tiers": [{"input": 7}]}},
        "claude-negative": {"cost": {"input": -1, "output": 15}},
        "claude-text": {"cost": {"input": "3", "output": 15}},
        "claude-odd-cache": {"cost": {"input": 2, "output": 4, "cache_read": -3, "cache_write": "x"}}
      }},
      "openai": {"models": {}},
      "google": {"name": "no models"},
      "cohere": {"models": {"command": {"cost": {"input": 1, "output": 2}}}}
    })";
    const AIPriceCatalogMap catalog = AIPricingCatalog::parseCatalog(document, AIPricingCatalog::takenProviders());
    EXPECT_EQ(catalog.keys(), (QStringList{QStringLiteral("anthropic"), QStringLiteral("openai")}))
        << "a provider without models and one not taken are left out; an empty one stays";
    // value() returns a temporary map; binding it to a const reference keeps it alive until the
    // end of the test.
    const QMap<QString, AIPrice>& models = catalog.value(QStringLiteral("anthropic"));
    // Seven models go in; the negative input rate and the input rate given as text drop two.
    EXPECT_EQ(models.size(), 5) << "models without usable input or output rates are skipped";
    // The document spells this key with capitals, so finding it in lower case shows that parsing
    // lowercases model names.
    const AIPrice opus = models.value(QStringLiteral("claude-opus-4"));
    EXPECT_EQ(opus.cachedInput, 1.5);
    EXPECT_EQ(opus.cacheWrite, 18.75);
    EXPECT_EQ(opus.longAbove, std::nullopt);
    const AIPrice sonnet = models.value(QStringLiteral("claude-sonnet-4"));
    EXPECT_EQ(sonnet.longAbove, 200000) << "an empty tier list falls to the 200k rates";
    EXPECT_EQ(sonnet.longInput, 6);
    EXPECT_EQ(sonnet.longCachedInput, std::nullopt) << "no fallback to base rates in the document";
    EXPECT_EQ(sonnet.cachedInput, 3) << "no cache_read: the input rate";
    const AIPrice tiered = models.value(QStringLiteral("claude-tiered"));
    // The size 272000.9 is cut to a whole number; rounding would give 272001.
    EXPECT_EQ(tiered.longAbove, 272000);
    EXPECT_EQ(tiered.longInput, 5) << "a tier beats the 200k rates";
    // A tier that names no size starts at 200000.
    EXPECT_EQ(models.value(QStringLiteral("claude-untiered-size")).longAbove, 200000);
    const AIPrice odd = models.value(QStringLiteral("claude-odd-cache"));
    // A negative cache_read counts as absent and gives way to the input rate, while an unusable
    // cache_write leaves the field empty.
    EXPECT_EQ(odd.cachedInput, 2);
    EXPECT_EQ(odd.cacheWrite, std::nullopt);
    EXPECT_TRUE(AIPricingCatalog::parseCatalog("[1,2]", AIPricingCatalog::takenProviders()).isEmpty());
}

TEST(AIPricingCatalogTest, AModelNameFindsItsPriceByDateSuffixAndLongestPrefix) {
    AIPriceCatalogMap catalog;
    catalog[QStringLiteral("anthropic")] = {{QStringLiteral("claude-sonnet-4"), flat(3)},
                                            {QStringLiteral("claude-sonnet-4-5"), flat(4)},
                                            {QStringLiteral("claude-haiku"), flat(1)}};
    catalog[QStringLiteral("openai")] = {{QStringLiteral("gpt-5"), flat(1.25)}};
    // An empty input means that no price may be found. "claude-sonnet-4-5-preview" begins with two
    // catalog keys and takes the longer one's rate, 4. "claude-haiku4" gets nothing because a
    // prefix must end at a separator. The provider picks the table, so "gpt-5" is unknown under
    // claude.
    const struct {
        const char* model;
        AIProvider provider;
        std::optional<double> input;
    } cases[] = {
        {"claude-sonnet-4", AIProvider::claude, 3},
        {"Claude-Sonnet-4", AIProvider::claude, 3},
        {"claude-sonnet-4-20250514", AIProvider::claude, 3},
        {"claude-sonnet-4-2025-05-14", AIProvider::claude, 3},
        {"claude-sonnet-4-5-preview", AIProvider::claude, 4},
        {"claude-haiku4", AIProvider::claude, std::nullopt},
        {"gpt-5-codex", AIProvider::codex, 1.25},
        {"gpt-5", AIProvider::claude, std::nullopt},
        {"claude-haiku", AIProvider::codex, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto price = AIPricingCatalog::price(QString::fromLatin1(c.model), c.provider, catalog);
        EXPECT_EQ(price ? std::optional<double>(price->input) : std::nullopt, c.input) << c.model;
    }
    catalog.remove(QStringLiteral("anthropic"));
    EXPECT_EQ(AIPricingCatalog::price(QStringLiteral("claude-haiku"), AIProvider::claude, catalog), std::nullopt);
}

TEST(AIPricingCatalogTest, CostCountsWholeOverlappingHoursWithOverridesFirst) {
    const QDateTime from(QDate(2025, 3, 10), QTime(12, 0), Qt::UTC);
    const QDateTime to = from.addSecs(7200);
    AIProviderUsage usage;
    usage.provider = AIProvider::claude;
    // The window runs from 12:00 to 14:00 with its end excluded. This hour, 11:00 to 12:00, only
    // touches the start; the next one begins at 11:00:01 and overlaps by a single second.
    usage.hours[from.addSecs(-3600)][QStringLiteral("claude-sonnet-4")] = inputOnly(1'000'000);
    usage.hours[from.addSecs(-3599)][QStringLiteral("claude-sonnet-4")] = inputOnly(1'000'000);
    usage.hours[from.addSecs(3600)][QStringLiteral("Claude-Sonnet-4-X")] = inputOnly(1'000'000);
    usage.hours[from.addSecs(3600)][QStringLiteral("mystery")] = inputOnly(5);
    usage.hours[to][QStringLiteral("claude-sonnet-4")] = inputOnly(1'000'000);
    AIPriceCatalogMap catalog;
    catalog[QStringLiteral("anthropic")] = {{QStringLiteral("claude-sonnet-4"), flat(3)}};
    AIUsagePreferences preferences;

    AICost cost = aiCost(usage, from, to, catalog, preferences);
    EXPECT_DOUBLE_EQ(cost.dollars, 6) << "the hour 3599 s before counts whole; those at -3600 s and at the end do not";
    // Tokens of the unpriced model still count: two hours of 1,000,000 plus the 5 of "mystery".
    EXPECT_EQ(cost.tokens.input, 2'000'005);
    EXPECT_EQ(cost.unpricedModels, QSet<QString>{QStringLiteral("mystery")});

    // The first key matches "Claude-Sonnet-4-X" at 10; the plain sonnet hour only matches "claude"
    // at 1.
    preferences.prices.insert(QStringLiteral("claude-sonnet-4-x"), flat(10));
    preferences.prices.insert(QStringLiteral("claude"), flat(1));
    cost = aiCost(usage, from, to, catalog, preferences);
    EXPECT_DOUBLE_EQ(cost.dollars, 1 + 10) << "the longest override wins, in any case, even over an exact catalog entry";
    preferences.prices = {{QString(), flat(2)}};
    cost = aiCost(usage, from, to, catalog, preferences);
    EXPECT_TRUE(cost.unpricedModels.isEmpty()) << "an empty override key prices every model";
}

TEST(AIPricingCatalogTest, DailyCostsFollowTheCalendarAcrossShortAndLongDays) {
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    AIProviderUsage usage;
    usage.provider = AIProvider::codex;
    AIPriceCatalogMap catalog;
    catalog[QStringLiteral("openai")] = {{QStringLiteral("gpt-5"), flat(1)}};
    // One token-million at 23:30 local time on each day around both changes: it must land on its own day.
    for (const QDate date : {QDate(2025, 3, 29), QDate(2025, 3, 30), QDate(2025, 3, 31), QDate(2025, 10, 26)}) {
        const QDateTime late(date, QTime(23, 30), berlin);
        // Buckets are keyed by the start of their hour, here 23:00 local. Stepping back a fixed 24
        // hours from midnight on 31 March would reach 23:00 on 29 March and move that day's bucket
        // into the 30th.
        usage.hours[late.addSecs(-30 * 60)][QStringLiteral("gpt-5")] = inputOnly(1'000'000);
    }
    // The three days end with the one containing the given time, oldest first. The 31 March bucket
    // starts after noon yet is still counted, since each day is costed whole.
    const auto spring = aiDailyCosts(usage, 3, QDateTime(QDate(2025, 3, 31), QTime(12, 0), berlin), catalog, {}, berlin);
    ASSERT_EQ(spring.size(), 3);
    EXPECT_EQ(spring[0].first, QDateTime(QDate(2025, 3, 29), QTime(0, 0), berlin));
    EXPECT_EQ(spring[1].first.secsTo(spring[2].first), 23 * 3600) << "the day the clocks go forward";
    for (const auto& [day, dollars] : spring)
        EXPECT_DOUBLE_EQ(dollars, 1) << day.toString(Qt::ISODate).toStdString();
    const auto autumn = aiDailyCosts(usage, 2, QDateTime(QDate(2025, 10, 27), QTime(1, 0), berlin), catalog, {}, berlin);
    ASSERT_EQ(autumn.size(), 2);
    EXPECT_EQ(autumn[0].first.secsTo(autumn[1].first), 25 * 3600) << "the day the clocks go back";
    EXPECT_DOUBLE_EQ(autumn[0].second, 1);
    // A day without usage keeps its entry, at zero.
    EXPECT_DOUBLE_EQ(autumn[1].second, 0);
    EXPECT_TRUE(aiDailyCosts(usage, 0, QDateTime::currentDateTimeUtc(), catalog, {}, berlin).isEmpty());
}

// The catalog with a scripted download and a monotonic clock the test moves.
struct AIPricingCatalogFetchTest : ::testing::Test {
    QString cache = talvorn::testing::temporaryFolder() + QStringLiteral("/app.talvorn.mac/model-prices.json");
    std::chrono::nanoseconds monotonic{1h};
    int downloads = 0;
    // What the next download delivers; empty stands for a failed one.
    std::optional<AIPriceCatalogMap> next;
    // Members initialise in declaration order, so the cache path, clock, counter and scripted
    // result must stay above this line, as make() uses the path and hands out callbacks that read
    // the rest.
    std::unique_ptr<AIPricingCatalog> catalog = make();
    QDateTime now{QDate(2025, 3, 10), QTime(9, 0), Qt::UTC};

    std::unique_ptr<AIPricingCatalog> make() {
        // The callbacks capture the fixture, not copies, so a test can change the result or the
        // clock after the catalog is built.
        return std::make_unique<AIPricingCatalog>(
            cache, [this](auto done) { ++downloads; done(next); }, [this] { return monotonic; });
    }
    // Waits because the answer may arrive after currentPrices returns; on a timeout the check
    // fails and an empty map is returned.
    AIPriceCatalogMap ask(const QDateTime& at) {
        std::optional<AIPriceCatalogMap> answer;
        catalog->currentPrices(at, [&](const AIPriceCatalogMap& prices) { answer = prices; });
        EXPECT_TRUE(talvorn::testing::waitUntil([&] { return answer.has_value(); }));
        return answer.value_or(AIPriceCatalogMap{});
    }
    static AIPriceCatalogMap one(double input) {
        AIPriceCatalogMap map;
        map[QStringLiteral("openai")] = {{QStringLiteral("gpt-5"), flat(input)}};
        return map;
    }
};

TEST_F(AIPricingCatalogFetchTest, DownloadsOnceADayRetriesAfterFifteenMinutesAndKeepsTheCache) {
    next = one(1);
    EXPECT_EQ(ask(now), one(1));
    EXPECT_EQ(downloads, 1);
    EXPECT_EQ(ask(now.addSecs(86400)), one(1));
    EXPECT_EQ(downloads, 1) << "exactly a day later is still fresh";
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return QFile::exists(cache); })) << "the cache file was written";

    next = std::nullopt;
    // The monotonic clock and the wall time passed to ask() are separate and must be advanced
    // together to imitate time passing.
    monotonic += 86401s;
    EXPECT_EQ(ask(now.addSecs(86401)), one(1)) << "a failed download keeps the prices";
    EXPECT_EQ(downloads, 2);
    // 899 seconds after the failed attempt no new one is made; one second more completes the 900
    // and allows it.
    monotonic += 899s;
    ask(now.addSecs(86401 + 899));
    EXPECT_EQ(downloads, 2);
    monotonic += 1s;
    ask(now.addSecs(86401 + 900));
    EXPECT_EQ(downloads, 3);

    catalog = make();
    monotonic += 2s;
    EXPECT_EQ(ask(now.addSecs(60)), one(1)) << "a new launch reads the cache";
    EXPECT_EQ(downloads, 3);
    // The load date survives in the cache file and is that of the last successful download; the
    // two failures did not move it.
    EXPECT_EQ(catalog->loadedAt(), now);
    catalog = make();
    next = one(2);
    // The cached date is 3600 seconds ahead of the time given here, so the cached price of 1 is
    // replaced by 2.
    EXPECT_EQ(ask(now.addSecs(-3600)), one(2)) << "a download date in the future is stale: the clock went back";
    EXPECT_EQ(downloads, 4);
}

} // namespace
} // namespace talvorn
