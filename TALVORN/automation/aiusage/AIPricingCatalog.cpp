/*
 * Keeps a catalog of model prices and turns token counts into dollars with it. `currentPrices`
 * queues the caller's function and answers from memory, from the cache file or from a download, in
 * that order; `afterCache` decides whether what is held is recent enough, and `answer` ends the
 * round for everyone waiting. Cache reads and writes run on a pool of one thread. A failed
 * download keeps the prices already held. The two cost functions at the end hold no state and work
 * on the catalog they are given.
 */
#include "TALVORN/automation/aiusage/AIPricingCatalog.h"

#include "TALVORN/automation/taskbridge/OwnerContinuation.h"
#include "platform/network/Http.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

// The public catalog the pages credit for their prices; a compiled-in address, never a setting.
const QUrl AIPricingCatalog::catalogAddress(QStringLiteral("https://models.dev/api.json"));

// These are the catalog's own top-level keys; parseCatalog drops the rest, which keeps the cache
// small. `price` looks up "anthropic" and "openai", so those two must stay.
const QSet<QString>& AIPricingCatalog::takenProviders() {
    static const QSet<QString> providers{QStringLiteral("anthropic"), QStringLiteral("openai"),
                                         QStringLiteral("google"),    QStringLiteral("xai"),
                                         QStringLiteral("deepseek"),  QStringLiteral("mistral")};
    return providers;
}

namespace {

// The reference date of the cache file's "loadedAt".
const QDateTime referenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

// Zero is a valid rate, for a free model; a negative, infinite or non-numeric one counts as
// absent.
std::optional<double> rate(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number < 0)
        return std::nullopt;
    return number;
}

// A size too large for a whole number of tokens counts as absent, like any other unusable size.
std::optional<qint64> size(const QJsonObject& object) {
    const auto number = rate(object, "size");
    // qint64 ends near 9.22e18, so the limit keeps the cast below defined. Fractions are cut:
    // 200000.7 becomes 200000.
    if (!number || *number >= 9.0e18)
        return std::nullopt;
    return qint64(*number);
}

// Small and well-known: read through a non-blocking descriptor only when it is a regular file.
std::optional<QByteArray> readCache(const QString& path) {
    // Without O_NONBLOCK, opening a named pipe at this path would wait for a writer. The checks
    // then use the open descriptor, so they hold for the very file that is read, even if the path
    // is replaced meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > 64 * 1024 * 1024) {
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    // On success the QFile owns the descriptor and closes it; on failure it is still ours to
    // close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    return file.readAll();
}

// QSaveFile writes beside the target and replaces it on commit, so a reader finds the old file or
// the new one, never half of one. Failures pass silently, since the cache only spares a download.
void writeCache(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        file.commit();
}

} // namespace

AIPricingCatalog::AIPricingCatalog(QString cacheFile, Fetch fetch, MonotonicClock monotonic, QObject* parent)
    : QObject(parent)
    , m_cacheFile(std::move(cacheFile))
    , m_fetch(std::move(fetch))
    , m_monotonic(std::move(monotonic)) {
    // With one thread the pool runs its jobs one after another, so a cache read never overlaps a
    // write and two writes keep their order.
    m_files.setMaxThreadCount(1);
    // A steady clock by default, so setting the system time neither shortens nor stretches the
    // pause between download attempts.
    if (!m_monotonic)
        m_monotonic = [] {
            return std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now().time_since_epoch());
        };
    if (!m_fetch) {
        // The session is made at the first download: making one opens the network library.
        auto requests = std::make_shared<platform::HttpRequests>();
        m_fetch = [requests](std::function<void(std::optional<AIPriceCatalogMap>)> done) {
            platform::HttpRequest request;
            request.url = catalogAddress;
            // Another origin is never followed: a redirect elsewhere is a failed download.
            request.redirects = platform::HttpRequest::Redirects::sameOrigin;
            request.transferTimeout = std::chrono::milliseconds(30000);
            const auto sent = requests->send(request, [done](platform::HttpExchange& reply) {
                if (reply.error() != platform::HttpError::none || reply.status() != 200) {
                    done(std::nullopt);
                    return;
                }
                AIPriceCatalogMap map = parseCatalog(reply.readAll(), takenProviders());
                // A reply that yields no provider counts as a failed download; otherwise an error
                // page sent with status 200 would replace good prices with nothing.
                done(map.isEmpty() ? std::nullopt : std::optional<AIPriceCatalogMap>(std::move(map)));
            });
            // Every path has to call `done`: without it m_busy would stay set, and later calls
            // would only join the queue.
            if (!sent)
                done(std::nullopt);
        };
    }
}

// The jobs work on copies of the path and bytes, so they don't touch this object; waiting lets a
// cache write under way finish.
AIPricingCatalog::~AIPricingCatalog() {
    m_files.waitForDone();
}

// `done` may run before this returns, when prices in memory are recent enough. It can also get old
// prices, or an empty catalog if neither cache nor download gave any.
void AIPricingCatalog::currentPrices(const QDateTime& now,
                                     std::function<void(const AIPriceCatalogMap&)> done) {
    m_waiting << std::move(done);
    // One call at a time: a call that arrives while one is under way gets the same answer.
    if (m_busy)
        return;
    m_busy = true;
    if (!m_prices.isEmpty()) {
        // Prices in memory make the cache file irrelevant, so only their age is left to check.
        afterCache(now, std::nullopt);
        return;
    }
    const QString path = m_cacheFile;
    whenFinishedOnOwner(QtConcurrent::run(&m_files, [path] { return readCache(path); }), this,
                        [this, now](const std::optional<QByteArray>& bytes) {
                            // An unreadable file and one that fails to decode end the same way: as
                            // no cache.
                            afterCache(now, bytes ? decodeSaved(*bytes) : std::nullopt);
                        });
}

void AIPricingCatalog::afterCache(const QDateTime& now,
                                  std::optional<std::pair<AIPriceCatalogMap, QDateTime>> saved) {
    if (saved && m_prices.isEmpty()) {
        m_prices = std::move(saved->first);
        m_loadedAt = saved->second;
    }
    const qint64 age = m_loadedAt ? m_loadedAt->secsTo(now) : 0;
    // A negative age means the prices were loaded "after" now, as happens when the system clock is
    // set back. They count as stale, or they might not be renewed for a long time.
    const bool stale = !m_loadedAt || age > freshSeconds || age < 0;
    // Stale prices are still handed out while the last attempt is too recent, so being offline
    // doesn't cost a download attempt per call.
    if (!stale || (m_lastAttempt && m_monotonic() - *m_lastAttempt < retryPause)) {
        answer();
        return;
    }
    download(now);
}

void AIPricingCatalog::download(const QDateTime& now) {
    // Noted before the fetch, so failed attempts start the pause too.
    m_lastAttempt = m_monotonic();
    // The download can outlast this object; the guarded pointer is then null and the result is
    // dropped, along with the waiting calls.
    m_fetch([self = QPointer<AIPricingCatalog>(this), now](std::optional<AIPriceCatalogMap> fetched) {
        if (!self)
            return;
        if (fetched) {
            self->m_prices = std::move(*fetched);
            // The age counts from the caller's `now`, the same clock that afterCache compares
            // with. A failed download leaves the old time in place, so the prices stay stale and
            // are tried again after the pause.
            self->m_loadedAt = now;
            const QString path = self->m_cacheFile;
            const QByteArray bytes = encodeSaved(self->m_prices, now);
            (void)QtConcurrent::run(&self->m_files, [path, bytes] { writeCache(path, bytes); });
        }
        self->answer();
    });
}

void AIPricingCatalog::answer() {
    // The flag and the list are reset before anyone is called: a callback may call currentPrices
    // again, which then starts a new round instead of changing the list being walked.
    m_busy = false;
    const QList<std::function<void(const AIPriceCatalogMap&)>> waiting = std::exchange(m_waiting, {});
    for (const auto& done : waiting)
        done(m_prices);
}

// Lenient, unlike decodeSaved: an entry of the wrong form is skipped and the rest is kept, since
// the catalog's form is not ours to fix.
AIPriceCatalogMap AIPricingCatalog::parseCatalog(const QByteArray& data, const QSet<QString>& providers) {
    AIPriceCatalogMap catalog;
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return catalog;
    const QJsonObject top = document.object();
    for (auto provider = top.begin(); provider != top.end(); ++provider) {
        if (!providers.contains(provider.key()) || !provider.value().isObject())
            continue;
        const QJsonValue models = provider.value().toObject().value(QLatin1String("models"));
        if (!models.isObject())
            continue;
        QMap<QString, AIPrice> prices;
        const QJsonObject modelMap = models.toObject();
        for (auto model = modelMap.begin(); model != modelMap.end(); ++model) {
            const QJsonValue costValue = model.value().toObject().value(QLatin1String("cost"));
            if (!model.value().isObject() || !costValue.isObject())
                continue;
            const QJsonObject cost = costValue.toObject();
            const auto input = rate(cost, "input");
            const auto output = rate(cost, "output");
            // A model needs both rates; with one missing it would be billed too low, so it is left
            // unpriced.
            if (!input || !output)
                continue;
            AIPrice price;
            price.input = *input;
            price.output = *output;
            // Without a rate of its own, cached input costs as much as plain input. A missing
            // cache-write rate stays absent, so AIPrice can tell it from a real one.
            price.cachedInput = rate(cost, "cache_read").value_or(*input);
            price.cacheWrite = rate(cost, "cache_write");
            auto longRates = [&price](const QJsonObject& rates) {
                price.longInput = rate(rates, "input");
                price.longOutput = rate(rates, "output");
                price.longCachedInput = rate(rates, "cache_read");
                price.longCacheWrite = rate(rates, "cache_write");
            };
            const QJsonValue tiers = cost.value(QLatin1String("tiers"));
            const QJsonValue over = cost.value(QLatin1String("context_over_200k"));
            // The tier list goes before the older single field, and only its first entry is used.
            // A first tier of size 272000 sets the long rates above 272000 tokens; one without a
            // usable size sets them above 200000.
            if (tiers.isArray() && !tiers.toArray().isEmpty() && tiers.toArray().first().isObject()) {
                const QJsonObject first = tiers.toArray().first().toObject();
                const QJsonValue tier = first.value(QLatin1String("tier"));
                price.longAbove = (tier.isObject() ? size(tier.toObject()) : std::nullopt).value_or(200000);
                longRates(first);
            } else if (over.isObject()) {
                price.longAbove = 200000;
                longRates(over.toObject());
            }
            // Lower case here and in `price` makes the lookup ignore case.
            prices.insert(model.key().toLower(), price);
        }
        catalog.insert(provider.key(), prices);
    }
    return catalog;
}

// Tries the exact name, then the name without its date, then the longest catalog name that begins
// it. So "claude-sonnet-4-20250514" finds "claude-sonnet-4" if the dated name has no entry.
std::optional<AIPrice> AIPricingCatalog::price(const QString& model, AIProvider provider,
                                               const AIPriceCatalogMap& catalog) {
    const auto entry = catalog.constFind(provider == AIProvider::claude ? QStringLiteral("anthropic")
                                                                        : QStringLiteral("openai"));
    if (entry == catalog.constEnd())
        return std::nullopt;
    const QMap<QString, AIPrice>& prices = *entry;
    const QString name = model.toLower();
    if (const auto exact = prices.constFind(name); exact != prices.constEnd())
        return *exact;
    // Just a hyphen and eight digits at the end; a shorter suffix such as "-0613" is left to the
    // prefix search below.
    static const QRegularExpression dated(QStringLiteral("-\\d{8}$"));
    QString undated = name;
    undated.remove(dated);
    if (const auto found = prices.constFind(undated); found != prices.constEnd())
        return *found;
    std::optional<AIPrice> best;
    qsizetype bestLength = -1;
    for (auto it = prices.cbegin(); it != prices.cend(); ++it) {
        // The added hyphen stops "gpt-5" from matching "gpt-50". Of "gpt-5" and "gpt-5-mini", the
        // name "gpt-5-mini-high" takes the second, as the longer one.
        if (it.key().size() > bestLength && name.startsWith(it.key() + u'-')) {
            best = *it;
            bestLength = it.key().size();
        }
    }
    return best;
}

QByteArray AIPricingCatalog::encodeSaved(const AIPriceCatalogMap& prices, const QDateTime& loadedAt) {
    QJsonObject providers;
    for (auto provider = prices.cbegin(); provider != prices.cend(); ++provider) {
        QJsonObject models;
        for (auto model = provider->cbegin(); model != provider->cend(); ++model)
            models.insert(model.key(), model->toJson());
        providers.insert(provider.key(), models);
    }
    // Seconds since the reference date, milliseconds as the fraction: half a second into 2 January
    // 2001 UTC is 86400.5.
    const double seconds = double(referenceDate.msecsTo(loadedAt)) / 1000.0;
    return QJsonDocument(
               QJsonObject{{QStringLiteral("prices"), providers}, {QStringLiteral("loadedAt"), seconds}})
        .toJson(QJsonDocument::Compact);
}

// Strict: one price that cannot be read refuses the file, and the caller goes on as if there were
// no cache.
std::optional<std::pair<AIPriceCatalogMap, QDateTime>> AIPricingCatalog::decodeSaved(const QByteArray& data) {
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue prices = object.value(QLatin1String("prices"));
    const QJsonValue loadedAt = object.value(QLatin1String("loadedAt"));
    // 1e11 seconds is about 3,170 years, and times 1000 it still fits a qint64, so the conversion
    // at the end cannot overflow.
    if (!prices.isObject() || !loadedAt.isDouble() || !std::isfinite(loadedAt.toDouble()) ||
        std::abs(loadedAt.toDouble()) > 1.0e11)
        return std::nullopt;
    AIPriceCatalogMap map;
    const QJsonObject providers = prices.toObject();
    for (auto provider = providers.begin(); provider != providers.end(); ++provider) {
        if (!provider.value().isObject())
            return std::nullopt;
        QMap<QString, AIPrice> models;
        const QJsonObject modelMap = provider.value().toObject();
        for (auto model = modelMap.begin(); model != modelMap.end(); ++model) {
            const auto price =
                model.value().isObject() ? AIPrice::fromJson(model.value().toObject()) : std::nullopt;
            if (!price)
                return std::nullopt;
            models.insert(model.key(), *price);
        }
        map.insert(provider.key(), models);
    }
    return std::make_pair(map, referenceDate.addMSecs(qint64(loadedAt.toDouble() * 1000.0)));
}

// Hours are counted whole, even when the range cuts through them: from 10:30, the hour begun at
// 10:00 counts in full. `to` is exclusive.
AICost aiCost(const AIProviderUsage& usage, const QDateTime& from, const QDateTime& to,
              const AIPriceCatalogMap& catalog, const AIUsagePreferences& preferences) {
    AICost cost;
    // Only the hours that overlap the range: a year of daily costs would otherwise walk every hour of
    // the usage once per day.
    for (auto hour = usage.hours.lowerBound(from.addSecs(-3600)); hour != usage.hours.cend() && hour.key() < to;
         ++hour) {
        // The search starts an hour early to catch one already running at `from`. For 10:00 it can
        // begin at the 9:00 entry, which ends exactly at 10:00 and is dropped here.
        if (!(hour.key().addSecs(3600) > from))
            continue;
        for (auto model = hour->cbegin(); model != hour->cend(); ++model) {
            const AIHourTokens& tokens = *model;
            // Added before a price is looked for, so the token total includes models that have
            // none and the dollars may cover fewer tokens.
            cost.tokens += tokens.shortContext;
            cost.tokens += tokens.mediumContext;
            cost.tokens += tokens.longContext;
            std::optional<AIPrice> price;
            qsizetype longest = -1;
            for (auto override = preferences.prices.cbegin(); override != preferences.prices.cend();
                 ++override) {
                // The user's own prices go before the catalog, and the longest matching name wins,
                // so a specific entry beats a general one whatever their order.
                if (override.key().size() > longest && priceNameMatches(override.key(), model.key())) {
                    price = *override;
                    longest = override.key().size();
                }
            }
            if (!price)
                price = AIPricingCatalog::price(model.key(), usage.provider, catalog);
            if (!price) {
                // Named in the result, so that a caller can tell an unknown cost from a cost of
                // zero.
                cost.unpricedModels.insert(model.key());
                continue;
            }
            cost.dollars += price->cost(tokens);
            cost.pricedModels.insert(model.key());
        }
    }
    return cost;
}

QList<std::pair<QDateTime, double>> aiDailyCosts(const AIProviderUsage& usage, int days, const QDateTime& now,
                                                 const AIPriceCatalogMap& catalog,
                                                 const AIUsagePreferences& preferences,
                                                 const QTimeZone& zone) {
    QList<std::pair<QDateTime, double>> list;
    const QDate today = now.toTimeZone(zone).date();
    // Oldest day first and today last: 7 days run from -6 to 0. Zero or fewer days give an empty
    // list.
    for (int i = 1 - days; i <= 0; ++i) {
        const QDateTime day = today.addDays(i).startOfDay(zone);
        // The next day's start is the end, not 24 hours later, since a day with a clock change
        // lasts 23 or 25 hours.
        const QDateTime next = today.addDays(i + 1).startOfDay(zone);
        // A day without a valid start is left out, so callers should go by the dates in the list
        // and not by position.
        if (!day.isValid() || !next.isValid())
            continue;
        list.append({day, aiCost(usage, day, next, catalog, preferences).dollars});
    }
    return list;
}

} // namespace talvorn
