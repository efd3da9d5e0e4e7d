#pragma once

#include "TALVORN/automation/aiusage/AIUsagePreferences.h"
#include "TALVORN/automation/aiusage/AIUsageRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QTimeZone>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

namespace talvorn {

// Provider key ("anthropic", "openai"…) to lower-case model key to its price.
using AIPriceCatalogMap = QMap<QString, QMap<QString, AIPrice>>;

// The public model-price catalog: downloaded at most once a day, kept in a cache file between
// launches, and handed to the usage controller at every refresh. A failed download is tried again no
// sooner than 15 minutes later; that pause runs on the monotonic clock, so a clock set back never
// holds it, and a saved download date in the future counts as stale. Main thread; the cache file is
// read and written on the catalog's own executor.
class AIPricingCatalog final : public QObject {
    Q_OBJECT
public:
    static const QUrl catalogAddress;
    static const QSet<QString>& takenProviders();
    static constexpr qint64 freshSeconds = 86400;
    static constexpr std::chrono::seconds retryPause{900};

    // Downloads the catalog and answers, on the main thread, the parsed map or nothing on any failure.
    using Fetch = std::function<void(std::function<void(std::optional<AIPriceCatalogMap>)> done)>;
    using MonotonicClock = std::function<std::chrono::nanoseconds()>;

    // `fetch` null: the catalog is fetched over HTTP from `catalogAddress`.
    AIPricingCatalog(QString cacheFile, Fetch fetch = {}, MonotonicClock monotonic = {},
                     QObject* parent = nullptr);
    ~AIPricingCatalog() override;

    // The prices as of `now`, downloading first when they are stale and no try is under way or recent.
    void currentPrices(const QDateTime& now, std::function<void(const AIPriceCatalogMap&)> done);

    const AIPriceCatalogMap& prices() const { return m_prices; }
    const std::optional<QDateTime>& loadedAt() const { return m_loadedAt; }

    // Only `providers`, each with a "models" object; models without usable input and output rates are
    // left out. An empty map for anything that is no JSON object.
    static AIPriceCatalogMap parseCatalog(const QByteArray& data, const QSet<QString>& providers);
    // Exact lower-case name, then without a "-YYYYMMDD" ending, then the longest key the name extends
    // by a dash; only Anthropic's prices for Claude Code and OpenAI's for Codex.
    static std::optional<AIPrice> price(const QString& model, AIProvider provider,
                                        const AIPriceCatalogMap& catalog);

    // The cache file's content and back.
    static QByteArray encodeSaved(const AIPriceCatalogMap& prices, const QDateTime& loadedAt);
    static std::optional<std::pair<AIPriceCatalogMap, QDateTime>> decodeSaved(const QByteArray& data);

private:
    void afterCache(const QDateTime& now, std::optional<std::pair<AIPriceCatalogMap, QDateTime>> saved);
    void download(const QDateTime& now);
    void answer();

    QString m_cacheFile;
    Fetch m_fetch;
    MonotonicClock m_monotonic;
    QThreadPool m_files;
    AIPriceCatalogMap m_prices;
    std::optional<QDateTime> m_loadedAt;
    std::optional<std::chrono::nanoseconds> m_lastAttempt;
    bool m_busy = false;
    QList<std::function<void(const AIPriceCatalogMap&)>> m_waiting;
};

// The spend of `usage` over every hour that overlaps [from, to), the user's overrides first (the
// longest override key the model name starts with, in any case), the catalog second.
AICost aiCost(const AIProviderUsage& usage, const QDateTime& from, const QDateTime& to,
              const AIPriceCatalogMap& catalog, const AIUsagePreferences& preferences);
// One (day start, dollars) per calendar day in `zone` (the user's), the oldest first and today last; a
// day has 23, 24 or 25 hours.
QList<std::pair<QDateTime, double>> aiDailyCosts(const AIProviderUsage& usage, int days, const QDateTime& now,
                                                 const AIPriceCatalogMap& catalog,
                                                 const AIUsagePreferences& preferences,
                                                 const QTimeZone& zone = QTimeZone::systemTimeZone());

} // namespace talvorn
