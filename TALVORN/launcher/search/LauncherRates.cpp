/*
 * Keeps euro exchange rates in memory, seeded from the defaults at construction and renewed over
 * HTTP on request. refreshIfNeeded decides whether a fetch may start; the reply goes to finished,
 * which reads its text through parse and then either takes over the new rates, date and fetch time
 * together or records a failure sentence and leaves the old ones in place. A successful fetch is
 * written to the defaults in the shape the constructor reads, so those two places must change
 * together.
 */
#include "TALVORN/launcher/search/LauncherRates.h"

#include "platform/defaults/Defaults.h"
#include "platform/network/Http.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <QVariantMap>

namespace talvorn {

namespace {

const QString euro = QStringLiteral("EUR");
// A slow network never keeps the answer waiting long: it says the rates are unavailable within 10 s.
constexpr std::chrono::milliseconds transferTimeout{8'000};

// Stands for "never fetched": measured from 1970 the age exceeds maximumAge, so isFresh stays
// false until a real fetch time is loaded or set.
QDateTime distantPast() {
    return QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
}

} // namespace

QUrl LauncherRates::standardFeed() {
    return QUrl(QStringLiteral("https://www.ecb.europa.eu/stats/eurofxref/eurofxref-daily.xml"));
}

LauncherRates::LauncherRates(std::shared_ptr<platform::Defaults> defaults, QUrl feed, std::function<QDateTime()> now,
                             QObject* parent)
    : QObject(parent)
    , m_defaults(std::move(defaults))
    , m_feed(std::move(feed))
    , m_now(now ? std::move(now) : [] { return QDateTime::currentDateTimeUtc(); })
    , m_network(std::make_unique<platform::HttpRequests>())
    , m_fetchedAt(distantPast()) {
    // Null defaults are allowed: nothing is loaded here and finished saves nothing.
    const std::optional<QVariant> stored =
        m_defaults ? m_defaults->value(QString::fromLatin1(defaultsKey)) : std::nullopt;
    if (stored && stored->typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = stored->toMap();
        const QVariant rates = map.value(QStringLiteral("rates"));
        if (rates.typeId() == QMetaType::QVariantMap) {
            const QVariantMap byCode = rates.toMap();
            // Stored rates are taken whole or not at all. One value that is neither a double nor a
            // long long leaves just the euro, and the stored date and fetch time are then ignored
            // too.
            bool numbers = true;
            QHash<QString, double> read;
            for (auto it = byCode.cbegin(); it != byCode.cend(); ++it) {
                const int type = it.value().typeId();
                if (type != QMetaType::Double && type != QMetaType::LongLong) {
                    numbers = false;
                    break;
                }
                read.insert(it.key(), it.value().toDouble());
            }
            if (numbers) {
                m_rates = read;
                const QVariant date = map.value(QStringLiteral("date"));
                if (date.typeId() == QMetaType::QString)
                    m_date = date.toString();
                // The defaults keep no date kind: the fetch time is stored as seconds since 1970.
                const QVariant fetched = map.value(QStringLiteral("fetched"));
                // Without a numeric time m_fetchedAt stays in 1970, so the stored rates remain
                // readable but count as stale.
                if (fetched.typeId() == QMetaType::Double || fetched.typeId() == QMetaType::LongLong)
                    m_fetchedAt = QDateTime::fromMSecsSinceEpoch(qint64(fetched.toDouble() * 1000), QTimeZone::utc());
            }
        }
    }
    // Comes after m_rates may have been replaced, so it also overrides a stored "EUR". The size
    // test in isFresh relies on this entry.
    m_rates.insert(euro, 1.0);
}

LauncherRates::~LauncherRates() = default;

// Picks attributes out of the text by pattern instead of reading it as XML: currency='USD'
// rate='1.0823' gives USD 1.0823. The currency must come directly before the rate, and either
// quote mark is accepted. The date is the first time attribute of ten digits or hyphens; a text
// without one gives no date.
LauncherRates::Parsed LauncherRates::parse(const QString& text) {
    static const QRegularExpression rate(QStringLiteral("currency=['\"]([A-Z]{3})['\"]\\s+rate=['\"]([0-9.]+)['\"]"));
    static const QRegularExpression date(QStringLiteral("time=['\"]([0-9-]{10})['\"]"));
    Parsed parsed;
    for (QRegularExpressionMatchIterator it = rate.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        bool ok = false;
        // The pattern lets through text such as "1.2.3"; the conversion fails on it and the entry
        // is dropped.
        const double value = match.captured(2).toDouble(&ok);
        if (ok && value > 0)
            parsed.rates.insert(match.captured(1), value);
    }
    if (const QRegularExpressionMatch match = date.match(text); match.hasMatch())
        parsed.date = match.captured(1);
    return parsed;
}

// At 43,199 seconds the rates are still fresh, at 43,200 they are not. One entry is just the euro,
// hence the test for more than one.
bool LauncherRates::isFresh() const {
    return m_fetchedAt.secsTo(m_now()) < maximumAge.count() && m_rates.size() > 1;
}

// When no fetch is started because of freshness, a running fetch or the retry interval, `done` is
// not called.
void LauncherRates::refreshIfNeeded(std::function<void()> done) {
    if (isFresh() || m_loading)
        return;
    const QDateTime now = m_now();
    if (m_attemptedAt.isValid() && m_attemptedAt.secsTo(now) < retryInterval.count())
        return;
    // Noted before sending, so an attempt that fails at once also starts the 60 second wait.
    m_attemptedAt = now;
    m_loading = true;
    platform::HttpRequest request;
    request.url = m_feed;
    request.redirects = platform::HttpRequest::Redirects::noLessSafe;
    request.transferTimeout = transferTimeout;
    const auto sent =
        m_network->send(request, [this, done](platform::HttpExchange& reply) { finished(reply, done); });
    // The request could not be started, so `done` runs here, before refreshIfNeeded returns.
    if (!sent) {
        m_loading = false;
        m_failure = sent.error().message;
        if (done)
            done();
    }
}

void LauncherRates::finished(platform::HttpExchange& reply, const std::function<void()>& done) {
    const auto fail = [&](QString reason) {
        m_failure = std::move(reason);
        m_loading = false;
        if (done)
            done();
    };
    // A canceled request is worded as a timeout, with the 8,000 ms limit shown as 8 seconds. Other
    // errors bring their own text, which gets a full stop if it lacks one.
    if (reply.error() != platform::HttpError::none) {
        QString reason = reply.error() == platform::HttpError::operationCanceled
                             ? QStringLiteral("the European Central Bank did not answer within %1 seconds")
                                   .arg(std::chrono::duration_cast<std::chrono::seconds>(transferTimeout).count())
                             : reply.errorString();
        if (!reason.endsWith(u'.'))
            reason += u'.';
        return fail(QStringLiteral("The exchange rates could not be fetched: ") + reason);
    }
    Parsed parsed = parse(QString::fromUtf8(reply.readAll()));
    // Counted before the euro is added: a document with 5 rates is refused and the earlier rates,
    // date and fetch time stay.
    if (parsed.rates.size() < fewestRates)
        return fail(QStringLiteral("The exchange rates could not be fetched: the European Central Bank's answer held %1 "
                                   "rates, fewer than %2.")
                        .arg(parsed.rates.size())
                        .arg(fewestRates));
    if (!parsed.rates.contains(euro))
        parsed.rates.insert(euro, 1.0);
    m_rates = parsed.rates;
    m_date = parsed.date;
    m_fetchedAt = m_now();
    m_failure.reset();

    if (m_defaults) {
        QVariantMap rates;
        for (auto it = m_rates.cbegin(); it != m_rates.cend(); ++it)
            rates.insert(it.key(), it.value());
        const QVariantMap stored{{QStringLiteral("rates"), rates},
                                 {QStringLiteral("date"), m_date.value_or(QString())},
                                 {QStringLiteral("fetched"), double(m_fetchedAt.toMSecsSinceEpoch()) / 1000.0}};
        (void)m_defaults->setValue(QString::fromLatin1(defaultsKey), stored);
    }
    if (done)
        done();
    m_loading = false;
}

} // namespace talvorn
