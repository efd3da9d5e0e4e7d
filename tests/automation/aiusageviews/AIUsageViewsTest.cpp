#include "TALVORN/automation/aiusage/AIServiceKeyStore.h"
#include "TALVORN/automation/aiusage/AIUsageController.h"
#include "TALVORN/automation/aiusage/AIUsageTexts.h"
#include "TALVORN/automation/aiusageviews/AILimitRow.h"
#include "TALVORN/automation/aiusageviews/AIBarChart.h"
#include "TALVORN/automation/aiusageviews/AIDailyCostChart.h"
#include "TALVORN/automation/aiusageviews/AIProviderCard.h"
#include "TALVORN/automation/aiusageviews/AIServiceKeyRow.h"
#include "TALVORN/automation/aiusageviews/AIServiceSummaryRow.h"
#include "TALVORN/automation/aiusageviews/AIUsageOptionsSheet.h"
#include "TALVORN/automation/aiusageviews/AIUsageOverviewCard.h"
#include "TALVORN/automation/aiusageviews/AIUsagePageV2.h"
#include "TALVORN/automation/aiusageviews/AIUsagePanel.h"
#include "TALVORN/automation/aiusageviews/AIUsageServicesSection.h"
#include "TALVORN/automation/aiusageviews/AIUsageViewKit.h"
#include "TALVORN/automation/aiusageviews/PricesEditor.h"
#include "TALVORN/automation/aiusageviews/TokenHistoryCharts.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V3SectionMenu.h"
#include "TALVORN/kit/V3SheetFrame.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeKeychain.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTimeZone>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;

AIPrice basePrice(double input, double cachedInput, double output) {
    AIPrice price;
    price.input = input;
    price.cachedInput = cachedInput;
    price.output = output;
    return price;
}

class FixedScanner final : public AIUsageScanning {
public:
    void scan(const QDateTime&, QObject* context, std::function<void(Usage)> done) override {
        QTimer::singleShot(0, context, [done, usage = usage] { done(usage); });
    }
    void stopWatching() override {}
    Usage usage;
};

AIUsageLane lane(const QString& id, const QString& name, QList<AIUsageWindow> windows, const QDateTime& at,
                 const QString& source, std::optional<QString> plan = std::nullopt) {
    return AIUsageLane{id, name, std::move(windows), std::move(plan), std::nullopt, at, source};
}

struct AIUsageViewsTest : ::testing::Test {
    QTemporaryDir folder;
    platform::FakeDefaults defaults;
    platform::FakeContinuousClock clock;
    platform::FakeKeychain keychain;
    AIServiceKeyStore keys{keychain};
    std::shared_ptr<FixedScanner> scanner = std::make_shared<FixedScanner>();
    std::optional<std::pair<QList<AIUsageLane>, AIAccount>> claudeSaved;
    QMap<AIService, AIUsageController::ServiceResult> serviceAnswers;
    QList<QUrl> opened;
    std::unique_ptr<AIUsageController> controller;

    void make() {
        AIUsageController::Sources sources;
        sources.claudeConfig = [this](const QString&, const QDateTime&) { return claudeSaved; };
        sources.service = [this](AIService service, const QString&, const std::optional<QString>&, const QDateTime&,
                                 QObject* context, std::function<void(AIUsageController::ServiceResult)> done) {
            const auto answer = serviceAnswers.value(service, std::unexpected(AIServiceError::unreadable()));
            QTimer::singleShot(0, context, [done, answer] { done(answer); });
        };
        auto pricing = std::make_unique<AIPricingCatalog>(
            folder.filePath(QStringLiteral("prices.json")),
            [](std::function<void(std::optional<AIPriceCatalogMap>)> done) {
                AIPriceCatalogMap catalog;
                catalog[QStringLiteral("anthropic")][QStringLiteral("claude-opus-4")] = basePrice(15, 1.5, 75);
                catalog[QStringLiteral("openai")][QStringLiteral("gpt-5")] = basePrice(1.25, 0.125, 10);
                done(catalog);
            },
            [this] { return std::chrono::nanoseconds(clock.continuousNow()); });
        controller = std::make_unique<AIUsageController>(AIUsageController::Dependencies{
            defaults, clock, std::move(pricing), scanner, &keys, nullptr, folder.path(), std::move(sources)});
    }

    // A week of both agents' logs, live-looking limits and two services.
    void fill() {
        const QDateTime now = clock.wallNow();
        const QDateTime hour = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() / 3600 * 3600, QTimeZone::utc());
        AIProviderUsage claude;
        claude.provider = AIProvider::claude;
        AIProviderUsage codex;
        codex.provider = AIProvider::codex;
        for (int day = 0; day < 20; ++day) {
            AIHourTokens opus;
            opus.shortContext = AITokens{120'000 + day * 9'000, 2'400'000, 30'000, 45'000 + day * 1'000, 0};
            claude.hours[hour.addDays(-day)][QStringLiteral("claude-opus-4")] = opus;
            AIHourTokens gpt;
            gpt.shortContext = AITokens{300'000 - day * 5'000, 900'000, 0, 60'000, 0};
            codex.hours[hour.addDays(-day).addSecs(-7200)][QStringLiteral("gpt-5")] = gpt;
        }
        AIHourTokens unpriced;
        unpriced.shortContext.input = 5'000;
        codex.hours[hour][QStringLiteral("codex-mini-latest")] = unpriced;
        claude.projects[QStringLiteral("talvorn")] = AITokens{4'000'000, 0, 0, 500'000, 0};
        claude.projects[QStringLiteral("notes")] = AITokens{800'000, 0, 0, 100'000, 0};
        codex.projects[QStringLiteral("talvorn")] = AITokens{2'000'000, 0, 0, 200'000, 0};
        claude.lastActivity = now.addSecs(-600);
        codex.lastActivity = now.addSecs(-1200);
        codex.lanes = {lane(QStringLiteral("codex"), QStringLiteral("Codex"),
                            {AIUsageWindow{34, 300, now.addSecs(3 * 3600), std::nullopt},
                             AIUsageWindow{61, 10080, now.addSecs(40 * 3600), std::nullopt}},
                            now.addSecs(-120), QStringLiteral("Log"), QStringLiteral("Plus"))};
        scanner->usage = {{AIProvider::claude, claude}, {AIProvider::codex, codex}};
        claudeSaved = std::pair(
            QList<AIUsageLane>{lane(QStringLiteral("claude"), QStringLiteral("Claude"),
                                    {AIUsageWindow{82, 300, now.addSecs(2 * 3600 + 300), std::nullopt},
                                     AIUsageWindow{45, 10080, now.addSecs(3 * 86400), std::nullopt},
                                     AIUsageWindow{12, 10080, now.addSecs(3 * 86400), QStringLiteral("Opus")}},
                                    now.addSecs(-300), QStringLiteral("Claude Code"))},
            AIAccount{QStringLiteral("dev@example.com"), QStringLiteral("Max 5x"), now.addDays(12), 1});
        serviceAnswers[AIService::openrouter] =
            AIServiceReading{{AIUsageWindow{30, std::nullopt, std::nullopt, QStringLiteral("Key limit")}},
                             {{QStringLiteral("Balance"), QStringLiteral("$12.00")}, {QStringLiteral("Used"), QStringLiteral("$3.40")}},
                             QStringLiteral("Pay as you go"), std::nullopt, now};
    }

    void enableAndSettle() {
        controller->enable();
        settle();
    }
    void settle() {
        EXPECT_TRUE(testing::waitUntil([&] {
            QCoreApplication::processEvents();
            return !controller->isRefreshing() && !controller->servicesRefreshing();
        }));
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }
};

TEST(AILimitRowTest, LeftShareColourResetNoteAndMarkerFollowTheWindow) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc());
    const AdaptiveColor tint = AdaptiveColor::fixed(Qt::blue);
    struct Case {
        double used;
        QString text;
        AdaptiveColor colour;
    };
    for (const Case& c : {Case{90, QStringLiteral("10% left"), KitSystemColors::red()},
                          Case{75, QStringLiteral("25% left"), KitSystemColors::orange()},
                          Case{74.6, QStringLiteral("25% left"), tint},
                          Case{120, QStringLiteral("0% left"), KitSystemColors::red()},
                          Case{0.5, QStringLiteral("100% left"), tint},
                          Case{1.5, QStringLiteral("99% left"), tint}}) {
        const double left = AILimitRow::left(AIUsageWindow{c.used, 300, now.addSecs(3600), std::nullopt});
        EXPECT_EQ(AILimitRow::leftText(left), c.text) << c.used;
        EXPECT_EQ(AILimitRow::levelColor(left, tint), c.colour) << c.used;
    }
    const AIUsageWindow past{100, 300, now.addSecs(-1), std::nullopt};
    EXPECT_EQ(AILimitRow::resetNote(past, now), QStringLiteral("Started over"));
    EXPECT_EQ(AILimitRow::leftText(AILimitRow::left(AILimitRow::shownWindow(past, now))), QStringLiteral("100% left"));
    EXPECT_EQ(AILimitRow::paceLine(past, 3, now), std::nullopt) << "no pace after a reset, even with a count";
    EXPECT_EQ(AILimitRow::resetNote(AIUsageWindow{10, 300, std::nullopt, std::nullopt}, now), QString());
    EXPECT_EQ(AILimitRow::resetNote(AIUsageWindow{10, 300, now.addSecs(90), std::nullopt}, now),
              QStringLiteral("Resets in ") + durationText(90));
    const std::optional<QString> weekly = AILimitRow::paceLine(AIUsageWindow{30, 10080, now.addDays(3), std::nullopt}, 0, now);
    ASSERT_TRUE(weekly);
    EXPECT_TRUE(weekly->endsWith(QStringLiteral(" \u00b7 0 sessions until reset"))) << weekly->toStdString();
    EXPECT_DOUBLE_EQ(AILimitRow::markerPosition(0, 200), 197.5);
    EXPECT_DOUBLE_EQ(AILimitRow::markerPosition(100, 200), 0);
}

TEST(AIBarChartTest, NoTwoGridLinesOfACostChartSayTheSameAmount) {
    const auto cost = [](double value) { return formatCost(value, QStringLiteral("en_US")); };
    for (const double top : {0.021, 0.037, 0.37, 12.5, 1830.0}) {
        AIBarChart chart({}, cost, AIBarChart::Style{});
        chart.setColumns({{QDateTime::currentDateTimeUtc(), {top}}});
        const QList<double> grid = chart.gridValues();
        ASSERT_GE(grid.size(), 2) << top;
        EXPECT_GE(grid.last(), top) << "the top line is above the highest bar";
        QStringList labels;
        for (const double value : grid)
            labels.append(cost(value));
        EXPECT_EQ(labels.removeDuplicates(), 0) << top << ": " << labels.join(QStringLiteral(", ")).toStdString();
    }
}

TEST(AIUsageRelativeDateTest, TheCAndPosixLocalesSpeakEnglishWithItsPlurals) {
    const QDateTime now(QDate(2026, 12, 16), QTime(11, 52, 2), QTimeZone::utc());
    const struct {
        const char* locale;
        int secondsAgo;
        const char* shown;
    } cases[] = {{"C", 60, "1 minute ago"},       {"C", 180, "3 minutes ago"},     {"C.UTF-8", 3600, "1 hour ago"},
                 {"POSIX", 86400 * 2, "2 days ago"}, {"en_GB", 60, "1 minute ago"}};
    for (const auto& c : cases)
        EXPECT_EQ(aiusageviews::relativeDate(now.addSecs(-c.secondsAgo), now, QString::fromLatin1(c.locale)), QString::fromUtf8(c.shown))
            << c.locale << " " << c.secondsAgo;
}

TEST(AIUsageMeterTest, TheMeterShowsWhatIsLeftOfEachAgentsWindow) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    EXPECT_EQ(aiusageviews::meterReading({}, now).value, QStringLiteral("\u2014"));
    const auto reading = aiusageviews::meterReading(
        {{AIProvider::claude, AIUsageWindow{27.6, 300, now.addSecs(600), std::nullopt}},
         {AIProvider::codex, AIUsageWindow{100, 10080, now.addSecs(-1), std::nullopt}}},
        now);
    EXPECT_EQ(reading.value, QStringLiteral("72% \u00b7 100%")) << "a window whose reset time came counts as fresh";
    ASSERT_EQ(reading.left.size(), 2);
    EXPECT_NEAR(reading.left[0], 0.724, 1e-9);
    EXPECT_EQ(reading.left[1], 1.0);
    EXPECT_FALSE(reading.alert);
    EXPECT_TRUE(aiusageviews::meterReading({{AIProvider::codex, AIUsageWindow{95, 300, std::nullopt, std::nullopt}}}, now).alert);
}

TEST_F(AIUsageViewsTest, CardsAndRowsWordTheirFiguresAsTheAgentsReportThem) {
    make();
    const QDateTime now = clock.wallNow();
    EXPECT_EQ(AIUsageOverviewCard::lines(*controller, now, QStringLiteral("en_US")),
              (QStringList{QStringLiteral("Usage & spend \u00b7 30 days"), formatCost(0, QStringLiteral("en_US")),
                           QStringLiteral("0 tokens \u00b7 0 read from cache"),
                           QStringLiteral("0 models priced at list price, not what your plans bill")}));
    EXPECT_EQ(AIProviderCard::subtitle(AIProvider::codex, *controller, now), QStringLiteral("Not used recently"));
    EXPECT_EQ(AIProviderCard::sessionsUntilReset(AIUsageWindow{1, 10080, now.addSecs(40 * 3600), std::nullopt}, now), 8);
    EXPECT_EQ(AIProviderCard::sessionsUntilReset(AIUsageWindow{1, 10080, now.addSecs(-60), std::nullopt}, now), 0);
    EXPECT_EQ(AIProviderCard::resetCreditsText(1), QStringLiteral("1 limit reset credit available"));
    EXPECT_EQ(AIProviderCard::resetCreditsText(2), QStringLiteral("2 limit reset credits available"));
    EXPECT_EQ(AIProviderCard::recentTitle(2), QStringLiteral("2 windows ago"));
    EXPECT_TRUE(AIProviderCard::statusIsHealthy(QStringLiteral("ALL SYSTEMS OPERATIONAL")));
    EXPECT_FALSE(AIProviderCard::statusIsHealthy(QStringLiteral("Partial outage")));
    EXPECT_EQ(AIProviderCard::noLimitsText(AIProvider::claude, true), QStringLiteral("Asking Claude Code for its limits\u2026"));

    fill();
    enableAndSettle();
    const QStringList overview = AIUsageOverviewCard::lines(*controller, now, QStringLiteral("en_US"));
    EXPECT_EQ(overview.value(3), QStringLiteral("2 models priced \u00b7 no price yet for codex-mini-latest"));
    EXPECT_EQ(AIProviderCard::subtitle(AIProvider::claude, *controller, now, QStringLiteral("en_US")),
              QStringLiteral("Updated 5 minutes ago \u00b7 from Claude Code"));
    clock.advance(1500s);
    EXPECT_EQ(AIProviderCard::subtitle(AIProvider::claude, *controller, clock.wallNow(), QStringLiteral("en_US")),
              QStringLiteral("Updated 30 minutes ago \u00b7 from Claude Code")) << "1,800 s is not yet stale";
    EXPECT_TRUE(AIProviderCard::subtitle(AIProvider::claude, *controller, clock.wallNow().addSecs(1), QStringLiteral("en_US"))
                    .endsWith(QStringLiteral(" \u00b7 may be out of date")));
    const auto facts = AIProviderCard::facts(AIProvider::claude, *controller, now, QStringLiteral("en_US"));
    QStringList labels;
    for (const auto& [label, value] : facts)
        labels << label;
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Today"), QStringLiteral("Tokens today"), QStringLiteral("This window"),
                                   QStringLiteral("Window tokens"), QStringLiteral("30 days"), QStringLiteral("30-day tokens")}));
    EXPECT_TRUE(AIDailyCostChart::shows(AIDailyCostChart::series(AIProvider::claude, *controller, now)));
    EXPECT_EQ(AIDailyCostChart::series(AIProvider::claude, *controller, now).size(), 30);

    // By model: largest first; by project: one name under both agents is one row.
    const auto models = AIUsagePageV2::modelRows(*controller);
    ASSERT_EQ(models.size(), 3);
    EXPECT_EQ(models[0].first, QStringLiteral("gpt-5")) << "a Codex model with more tokens than every Claude model leads";
    EXPECT_EQ(models[1].first, QStringLiteral("claude-opus-4"));
    const auto projects = AIUsagePageV2::projectRows(*controller);
    ASSERT_EQ(projects.size(), 2);
    EXPECT_EQ(projects[0], (std::pair<QString, qint64>{QStringLiteral("talvorn"), 6'700'000}));

    ShareList list(8);
    list.setRows({{QStringLiteral("a"), 0}});
    EXPECT_DOUBLE_EQ(ShareList::barWidth(0, 0, 300), 4) << "a first count of 0 makes every bar the least width";
    ShareList none(0);
    none.setRows(projects);
    EXPECT_TRUE(none.shownRows().isEmpty());
}

TEST_F(AIUsageViewsTest, TheWeeksChartAlwaysShowsThirteenWeeksEndingWithThisOne) {
    make();
    fill();
    enableAndSettle();
    const QDateTime now = controller->now();
    const QList<QDateTime> starts = WeeksChart::weekStarts(now, Qt::Monday, QTimeZone::systemTimeZone());
    ASSERT_EQ(starts.size(), 13);
    EXPECT_LE(starts.last(), now);
    EXPECT_GT(starts.last().addDays(7), now);
    for (const QDateTime& start : starts)
        EXPECT_EQ(start.date().dayOfWeek(), int(Qt::Monday)) << start.toString(Qt::ISODate).toStdString();

    WeeksChart chart(*controller);
    chart.resize(640, 260);
    const QList<AIBarChart::Column>& columns = chart.chart()->columns();
    ASSERT_EQ(columns.size(), 13) << "twenty days of use are a few columns of thirteen, not the whole width";
    EXPECT_GT(columns.last().values.value(0), 0);
    EXPECT_EQ(columns.first().values.value(0), 0);
    EXPECT_EQ(columns.first().values.value(1), 0);
    testing::writeShot(chart, QStringLiteral("ai-usage-history-13-weeks"));
}

TEST_F(AIUsageViewsTest, ServiceSummariesShowTheTightestLimitOrTheFirstFact) {
    make();
    controller->setServiceEnabled(AIService::poe, true);
    const QDateTime now = clock.wallNow();
    EXPECT_EQ(AIServiceSummaryRow::summary(AIService::poe, *controller, now), QStringLiteral("\u2026"));
    struct Case {
        QList<AIUsageWindow> windows;
        QString text;
    };
    for (const Case& c : {Case{{AIUsageWindow{30, {}, {}, {}}, AIUsageWindow{75, {}, {}, {}}}, QStringLiteral("25 % left")},
                          Case{{AIUsageWindow{120, {}, {}, {}}}, QStringLiteral("0 % left")},
                          Case{{AIUsageWindow{80, {}, now.addSecs(-5), {}}, AIUsageWindow{40, {}, {}, {}}}, QStringLiteral("60 % left")},
                          Case{{AIUsageWindow{57.5, {}, {}, {}}}, QStringLiteral("43 % left")},
                          Case{{AIUsageWindow{57.51, {}, {}, {}}}, QStringLiteral("42 % left")}}) {
        controller->applyServiceResult(AIService::poe, AIServiceReading{c.windows, {}, {}, {}, now}, std::nullopt);
        EXPECT_EQ(AIServiceSummaryRow::summary(AIService::poe, *controller, now), c.text);
    }
    controller->applyServiceResult(AIService::poe,
                                   AIServiceReading{{}, {{QStringLiteral("Balance"), QStringLiteral("$12.00")}, {QStringLiteral("x"), QStringLiteral("y")}},
                                                    {}, {}, now},
                                   std::nullopt);
    EXPECT_EQ(AIServiceSummaryRow::summary(AIService::poe, *controller, now), QStringLiteral("Balance: $12.00"));
    controller->applyServiceResult(AIService::poe, std::nullopt, QStringLiteral("Add an API key to read it."));
    EXPECT_EQ(AIServiceSummaryRow::summary(AIService::poe, *controller, now), QStringLiteral("Balance: $12.00"))
        << "the last reading still shows next to a message";
    controller->forgetService(AIService::poe);
    controller->applyServiceResult(AIService::poe, std::nullopt, QStringLiteral("Add an API key to read it."));
    EXPECT_EQ(AIServiceSummaryRow::summary(AIService::poe, *controller, now), QStringLiteral("\u2014"));
}

TEST_F(AIUsageViewsTest, ThePageIsOffUntilTurnedOnThenShowsItsSectionsAndSheets) {
    make();
    AIUsagePageV2 page(V3PageDestination{QStringLiteral("aiUsage"), QStringLiteral("AI Usage"), QStringLiteral("gauge.with.needle"), std::nullopt},
                       AIUsagePageV2::Dependencies{*controller, defaults, [this](const QUrl& url) { opened << url; }});
    page.resize(1100, 1500);
    page.show();
    ASSERT_TRUE(page.turnOnButton());
    EXPECT_TRUE(page.page()->sections().isEmpty()) << "off: no sheet can be opened";
    testing::writeShot(page, QStringLiteral("ai-usage-off"));

    fill();
    controller->setServiceEnabled(AIService::openrouter, true);
    controller->setServiceEnabled(AIService::cursor, true);
    serviceAnswers[AIService::cursor] = std::unexpected(AIServiceError::notSignedIn(QStringLiteral("Sign in to Cursor on this computer.")));
    keychain.store(AIServiceKeyStore::keychainService, QStringLiteral("openrouter"), QByteArray("sk-or-v1-test"));
    QTest::mouseClick(page.turnOnButton(), Qt::LeftButton);
    ASSERT_TRUE(testing::waitUntil([&] { return page.page() && page.page()->sections().size() == 6; }));
    settle();
    ASSERT_TRUE(page.refreshButton());
    EXPECT_EQ(page.refreshButton()->text(), QStringLiteral("Refresh"));
    EXPECT_TRUE(page.updatedText()->isVisibleTo(&page));
    ASSERT_TRUE(testing::waitUntil([&] { return controller->serviceReadings().contains(AIService::openrouter); }));
    settle();
    testing::writeShot(page, QStringLiteral("ai-usage-overview"));
    auto* tools = page.findChild<AIProviderCard*>(QStringLiteral("ai-provider-card-claude"));
    ASSERT_TRUE(tools);
    EXPECT_TRUE(tools->shownTexts().contains(QStringLiteral("1 limit reset credit available")));
    page.page()->choose(AIUsagePageV2::sections()[1]);
    QTest::qWait(900);
    testing::writeShot(page, QStringLiteral("ai-usage-limits"));
    page.page()->choose(AIUsagePageV2::sections()[2]);
    QTest::qWait(900);
    testing::writeShot(page, QStringLiteral("ai-usage-services"));

    const auto shootSheet = [&](const QString& id, const QString& shot) {
        page.page()->choose(*std::find_if(AIUsagePageV2::sections().begin(), AIUsagePageV2::sections().end(),
                                          [&](const V3SectionItem& item) { return item.id == id; }));
        EXPECT_TRUE(testing::waitUntil([&] { return page.page()->sheetFrame() != nullptr; }));
        EXPECT_EQ(page.page()->sheet()->id, id);
        QTest::qWait(400);
        if (V3SheetFrame* frame = page.page()->sheetFrame())
            testing::writeShot(*frame, shot);
    };
    shootSheet(QStringLiteral("history"), QStringLiteral("ai-usage-history"));
    shootSheet(QStringLiteral("prices"), QStringLiteral("ai-usage-prices"));
    shootSheet(QStringLiteral("options"), QStringLiteral("ai-usage-options"));
    auto* options = page.page()->sheetFrame()->findChild<AIUsageOptionsSheet*>();
    ASSERT_TRUE(options);
    QTest::mouseClick(static_cast<QAbstractButton*>(options->editPricesButton()), Qt::LeftButton);
    ASSERT_TRUE(testing::waitUntil([&] { return page.page()->sheet() && page.page()->sheet()->id == QLatin1String("prices"); }))
        << "Edit Prices swaps the Options sheet for the Prices sheet";
    page.openSheet(QStringLiteral("nothing"));
    EXPECT_FALSE(page.page()->sheet()) << "an unknown id leaves no sheet open";

    page.openSheet(QStringLiteral("options"));
    options = page.page()->sheetFrame()->findChild<AIUsageOptionsSheet*>();
    ASSERT_TRUE(options);
    QTest::mouseClick(static_cast<QAbstractButton*>(options->turnOffButton()), Qt::LeftButton);
    ASSERT_TRUE(testing::waitUntil([&] { return page.turnOnButton() != nullptr; }));
    EXPECT_FALSE(controller->preferences().enabled);
    EXPECT_FALSE(page.page()->sheet());
    EXPECT_TRUE(page.page()->sections().isEmpty());
}

TEST_F(AIUsageViewsTest, TheOptionsSheetShowsAndWritesThePublishedSettings) {
    make();
    AIUsagePreferences stored;
    stored.notifyAt = 80;
    defaults.setValue(AIUsagePreferences::key, stored.toJson());
    make();
    bool closed = false;
    bool prices = false;
    AIUsageOptionsSheet sheet(*controller, {[&] { prices = true; }, [&] { closed = true; }});
    EXPECT_EQ(sheet.alertPicker()->text(), QStringLiteral("80 %")) << "a threshold not offered marks none of the four";
    emit sheet.alertPicker()->activated(0);
    EXPECT_EQ(controller->preferences().notifyAt, std::nullopt) << "Never stores no value";
    emit sheet.meterPicker()->activated(0);
    EXPECT_EQ(controller->preferences().meterWindow, std::nullopt);
    emit sheet.meterPicker()->activated(2);
    EXPECT_EQ(controller->preferences().meterWindow, QStringLiteral("weekly"));
    emit sheet.claudePicker()->activated(3);
    EXPECT_EQ(controller->preferences().claudeRefreshMinutes, 0) << "When I press Refresh";
    sheet.intervalControl()->setCurrentIndex(2);
    EXPECT_EQ(controller->preferences().refreshSeconds, 120);
    EXPECT_EQ(sheet.pricesRow()->hintText()->text(), QStringLiteral("The catalog's list prices are used."));
    controller->addPrice(QStringLiteral("gpt-5"));
    EXPECT_EQ(sheet.pricesRow()->hintText()->text(), QStringLiteral("1 set. They win over the catalog"));
    controller->enable();
    QTest::mouseClick(static_cast<QAbstractButton*>(sheet.turnOffButton()), Qt::LeftButton);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(controller->preferences().enabled);
}

TEST_F(AIUsageViewsTest, ThePricesEditorAddsTrimmedNamesAndClampsWhatIsTyped) {
    make();
    fill();
    enableAndSettle();
    PricesEditor editor(*controller);
    editor.nameField()->setText(QStringLiteral("  claude-opus \t"));
    EXPECT_TRUE(editor.addButton()->isEnabled());
    editor.add();
    EXPECT_TRUE(controller->preferences().prices.contains(QStringLiteral("claude-opus")));
    EXPECT_TRUE(editor.nameField()->text().isEmpty());
    QLineEdit* output = editor.priceField(QStringLiteral("claude-opus"), AIUsageController::PriceField::output);
    ASSERT_TRUE(output);
    output->setText(QStringLiteral("20000"));
    emit output->editingFinished();
    EXPECT_EQ(controller->preferences().prices.value(QStringLiteral("claude-opus")).output, 10000);
    QLineEdit* input = editor.priceField(QStringLiteral("claude-opus"), AIUsageController::PriceField::input);
    input->setText(QStringLiteral("twelve"));
    emit input->editingFinished();
    EXPECT_EQ(input->text(), QStringLiteral("0")) << "text that is no number keeps the stored value";
    const QStringList lines = PricesEditor::modelLines(*controller, QStringLiteral("en_US"));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("claude-opus-4: $0 in \u00b7 $0 cached \u00b7 $10,000 out"),
                                  QStringLiteral("codex-mini-latest: no price"),
                                  QStringLiteral("gpt-5: $1.25 in \u00b7 $0.125 cached \u00b7 $10 out")}));
    for (int i = 0; i < 45; ++i) {
        editor.nameField()->setText(QStringLiteral("m-%1").arg(i));
        editor.add();
    }
    EXPECT_EQ(controller->preferences().prices.size(), 40);
    EXPECT_TRUE(editor.nameField()->text().isEmpty()) << "the field empties even when the controller refuses";
}

TEST_F(AIUsageViewsTest, ServicesAreAddedInTheUsersOrderAndKeysAreSavedOnlyWhenTheKeyringTakesThem) {
    make();
    AIUsageServicesSection section(*controller, [this](const QUrl& url) { opened << url; });
    section.resize(900, 1200);
    section.show();
    EXPECT_EQ(section.shownOffers().size(), 17);
    EXPECT_EQ(section.introductionText()->text(), AIUsageServicesSection::introduction(true));
    EXPECT_TRUE(AIUsageServicesSection::offerText(AIService::cursor).endsWith(QStringLiteral(" No key needed.")));
    section.add(AIService::poe);
    section.add(AIService::xai);
    section.add(AIService::cursor);
    EXPECT_EQ(section.shownCards(), (QList<AIService>{AIService::poe, AIService::xai, AIService::cursor}));
    EXPECT_EQ(section.shownOffers().value(0), AIService::gemini);
    EXPECT_EQ(section.introductionText()->text(), QStringLiteral("Add more"));
    EXPECT_FALSE(section.cardOf(AIService::cursor)->findChild<AIServiceKeyRow*>()) << "Cursor needs no key";

    auto* row = section.cardOf(AIService::xai)->findChild<AIServiceKeyRow*>();
    ASSERT_TRUE(row && row->teamField());
    QTest::keyClicks(row->teamField(), QStringLiteral(" team-7 "));
    QTest::keyClicks(row->keyField(), QStringLiteral("  xai-key  "));
    QTest::keyClick(row->keyField(), Qt::Key_Return);
    ASSERT_TRUE(testing::waitUntil([&] { return row->isSaved(); }));
    EXPECT_EQ(keychain.secret(AIServiceKeyStore::keychainService, QStringLiteral("xai")), QByteArray("xai-key"));
    EXPECT_EQ(controller->preferences().serviceExtras.value(QStringLiteral("xai")), QStringLiteral("team-7"));
    EXPECT_TRUE(row->keyField()->text().isEmpty());
    EXPECT_EQ(row->keyField()->placeholderText(), QString::fromLatin1(AIServiceKeyRow::savedPlaceholder));
    EXPECT_TRUE(row->removeButton()->isVisibleTo(row));

    auto* poe = section.cardOf(AIService::poe)->findChild<AIServiceKeyRow*>();
    keychain.failAddsWith(platform::PlatformError{QStringLiteral("The keyring is locked.")});
    QTest::keyClicks(poe->keyField(), QStringLiteral("poe-key"));
    poe->save();
    ASSERT_TRUE(testing::waitUntil([&] {
        return controller->serviceIssues().value(AIService::poe).startsWith(QStringLiteral("The key couldn't be saved"));
    }));
    EXPECT_EQ(controller->serviceIssues().value(AIService::poe),
              QStringLiteral("The key couldn't be saved in the keyring. The keyring is locked.")) << "it says why";
    EXPECT_FALSE(poe->isSaved()) << "a key the keyring refused is not shown as saved";
    EXPECT_EQ(poe->keyField()->text(), QStringLiteral("poe-key")) << "the typed key is kept to try again";
    keychain.failAddsWith(std::nullopt);
    QTest::mouseClick(poe->keyPageButton(), Qt::LeftButton);
    EXPECT_EQ(opened.value(0), *aiservice::keyPage(AIService::poe));

    controller->applyServiceResult(AIService::xai, AIServiceReading{}, std::nullopt);
    section.remove(AIService::xai);
    EXPECT_FALSE(controller->serviceReadings().contains(AIService::xai)) << "removing clears the reading at once";
    EXPECT_EQ(section.shownCards(), (QList<AIService>{AIService::poe, AIService::cursor}));
}

TEST_F(AIUsageViewsTest, ThePanelOpensOnTheOverviewAndItsDetailsLeadToAnAgentsCard) {
    make();
    fill();
    controller->setServiceEnabled(AIService::openrouter, true);
    keychain.store(AIServiceKeyStore::keychainService, QStringLiteral("openrouter"), QByteArray("sk-or-v1-test"));
    enableAndSettle();
    ASSERT_TRUE(testing::waitUntil([&] { return controller->serviceReadings().contains(AIService::openrouter); }));
    bool opened = false;
    AIUsagePanel panel(*controller, [&] { opened = true; });
    panel.show();
    EXPECT_EQ(panel.tab(), QStringLiteral("overview"));
    EXPECT_EQ(panel.picker()->currentIndex(), 0);
    EXPECT_TRUE(panel.findChild<AIServiceSummaryRow*>());
    testing::writeShot(panel, QStringLiteral("ai-usage-panel-overview"));
    auto* codex = panel.findChild<AIPanelSummary*>(QStringLiteral("ai-panel-summary-codex"));
    ASSERT_TRUE(codex);
    QTest::mouseClick(static_cast<QAbstractButton*>(codex->detailsButton()), Qt::LeftButton);
    ASSERT_TRUE(testing::waitUntil([&] { return panel.tab() == QLatin1String("codex"); }));
    EXPECT_EQ(panel.picker()->currentIndex(), 2);
    EXPECT_TRUE(panel.findChild<AIProviderCard*>(QStringLiteral("ai-provider-card-codex")));
    EXPECT_FALSE(panel.findChild<AIDailyCostChart*>()) << "the compact card has no daily chart";
    testing::writeShot(panel, QStringLiteral("ai-usage-panel-codex"));
    panel.picker()->setCurrentIndex(1);
    EXPECT_EQ(panel.tab(), QStringLiteral("claude"));
    testing::writeShot(panel, QStringLiteral("ai-usage-panel-claude"));
    controller->refreshNow();
    EXPECT_FALSE(panel.refreshButton()->isEnabled()) << "no second refresh while one runs";
    settle();
    EXPECT_TRUE(panel.refreshButton()->isEnabled());
    QTest::mouseClick(panel.openButton(), Qt::LeftButton);
    EXPECT_TRUE(testing::waitUntil([&] { return opened; }));
}

} // namespace
} // namespace talvorn
