#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>


namespace talvorn::platform {
class Defaults;
class HttpExchange;
class HttpRequests;
}

namespace talvorn {

// The day's euro reference rates of the European Central Bank, kept between launches and fetched
// again when missing or older than 12 hours. Main thread only.
class LauncherRates final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* defaultsKey = "talvorn.launcher.rates.v1";
    static constexpr std::chrono::seconds maximumAge{43'200};
    static constexpr qsizetype fewestRates = 6;
    // Fetches start at most this often, so an answer rebuilt after each failure does not hammer the
    // network when it is down.
    static constexpr std::chrono::seconds retryInterval{60};

    struct Parsed {
        QHash<QString, double> rates;
        std::optional<QString> date;
    };

    // The bank's daily document.
    static QUrl standardFeed();

    // Loads what is stored. `now` tells the time (the system clock unless a test gives its own).
    LauncherRates(std::shared_ptr<platform::Defaults> defaults, QUrl feed = standardFeed(),
                  std::function<QDateTime()> now = {}, QObject* parent = nullptr);
    ~LauncherRates() override;

    // Units of each currency per euro, by upper-case code; "EUR" is always 1.
    const QHash<QString, double>& rates() const { return m_rates; }
    // The feed's reference date as it gives it ("2026-12-24").
    const std::optional<QString>& date() const { return m_date; }
    QDateTime fetchedAt() const { return m_fetchedAt; }
    bool loading() const { return m_loading; }
    // Why the last fetch gave no rates, as a sentence; none once a fetch succeeded.
    const std::optional<QString>& failure() const { return m_failure; }
    // The rates are young and hold more than the euro: no fetch is due.
    bool isFresh() const;

    // Fetches when the rates are missing or stale, no fetch runs and none started in the last minute.
    // `done` is called on this thread once the fetch ends: new rates are stored, or `failure` says why not.
    void refreshIfNeeded(std::function<void()> done);

    // The rates and date of a feed document; rates of 0 or that do not read as numbers are skipped.
    static Parsed parse(const QString& text);

private:
    void finished(platform::HttpExchange& reply, const std::function<void()>& done);

    std::shared_ptr<platform::Defaults> m_defaults;
    QUrl m_feed;
    std::function<QDateTime()> m_now;
    // Its session is made at the first fetch: making one opens the network library.
    std::unique_ptr<platform::HttpRequests> m_network;
    QHash<QString, double> m_rates;
    std::optional<QString> m_date;
    QDateTime m_fetchedAt;
    // When the last fetch started, in this run only; invalid before the first.
    QDateTime m_attemptedAt;
    std::optional<QString> m_failure;
    bool m_loading = false;
};

} // namespace talvorn
