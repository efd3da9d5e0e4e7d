// The model-price catalogue's parse (a document the size of the public one) and a year of daily
// costs over busy hours, the work the AI usage pages ask for on every refresh.
#include "TALVORN/automation/aiusage/AIPricingCatalog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <benchmark/benchmark.h>

namespace {

using namespace talvorn;

QByteArray catalogue() {
    QJsonObject top;
    for (const char* provider : {"anthropic", "openai", "google", "xai", "deepseek", "mistral", "other1", "other2"}) {
        QJsonObject models;
        for (int n = 0; n < 400; ++n) {
            models.insert(QStringLiteral("model-%1").arg(n),
                          QJsonObject{{QStringLiteral("name"), QStringLiteral("Model %1").arg(n)},
                                      {QStringLiteral("cost"), QJsonObject{{QStringLiteral("input"), 1.5},
                                                                           {QStringLiteral("output"), 6.0},
                                                                           {QStringLiteral("cache_read"), 0.15}}}});
        }
        top.insert(QLatin1String(provider), QJsonObject{{QStringLiteral("models"), models}});
    }
    return QJsonDocument(top).toJson(QJsonDocument::Compact);
}

void CataloguesParse(benchmark::State& state) {
    const QByteArray document = catalogue();
    for (auto _ : state)
        benchmark::DoNotOptimize(AIPricingCatalog::parseCatalog(document, AIPricingCatalog::takenProviders()));
    state.SetBytesProcessed(int64_t(state.iterations()) * document.size());
}
BENCHMARK(CataloguesParse)->Unit(benchmark::kMillisecond);

void AYearOfDailyCosts(benchmark::State& state) {
    const QTimeZone zone("Europe/Berlin");
    const QDateTime now(QDate(2025, 12, 31), QTime(12, 0), zone);
    AIProviderUsage usage;
    usage.provider = AIProvider::claude;
    AIHourTokens tokens;
    tokens.shortContext.input = 120000;
    tokens.shortContext.output = 9000;
    for (QDateTime hour = now.addDays(-365); hour < now; hour = hour.addSecs(3600)) {
        usage.hours[hour][QStringLiteral("claude-sonnet-4-20250514")] = tokens;
        usage.hours[hour][QStringLiteral("claude-haiku-4")] = tokens;
    }
    AIPriceCatalogMap prices;
    AIPrice sonnet;
    sonnet.input = 3;
    sonnet.cachedInput = 0.3;
    sonnet.output = 15;
    prices[QStringLiteral("anthropic")] = {{QStringLiteral("claude-sonnet-4"), sonnet}, {QStringLiteral("claude-haiku-4"), sonnet}};
    for (auto _ : state)
        benchmark::DoNotOptimize(aiDailyCosts(usage, 365, now, prices, {}, zone));
}
BENCHMARK(AYearOfDailyCosts)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
