#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <expected>

namespace talvorn {

// Why a download of an update check failed.
struct AppUpdateFetchError {
    enum class Kind {
        // The address, or a redirect on the way, is not HTTPS.
        insecure,
        // The server gave no usable HTTP answer.
        unavailable,
        // The answer is larger than the caller's limit.
        tooLarge,
        // No connection, a time limit, a TLS failure or cancellation; `message` is the network's.
        network,
    };
    Kind kind;
    QString message;
    friend bool operator==(const AppUpdateFetchError&, const AppUpdateFetchError&) = default;
};

// What the update checker downloads through: HTTPS only, blocking, on the caller's worker thread.
class AppUpdateFetching {
public:
    virtual ~AppUpdateFetching() = default;
    virtual std::expected<QByteArray, AppUpdateFetchError> fetch(const QUrl& url, qint64 limit,
                                                                 const std::atomic<bool>& cancelled) = 0;
};

// The one downloader of all update checks: a network session of its own per call (no cookies, no
// cache, no credentials), every redirect hop kept on HTTPS, 15 seconds without data or 30 in all and it
// gives up, and never more than the limit held: the transfer stops at the limit plus one byte.
class AppUpdateFetcher final : public AppUpdateFetching {
public:
    struct Settings {
        std::chrono::milliseconds idleLimit{15000};
        std::chrono::milliseconds totalLimit{30000};
        // Certificates (PEM) trusted besides the system's (a test's own authority).
        QList<QByteArray> extraAuthorities;
    };

    static constexpr qint64 feedLimit = 4 * 1024 * 1024;

    AppUpdateFetcher() = default;
    explicit AppUpdateFetcher(Settings settings) : m_settings(std::move(settings)) {}

    std::expected<QByteArray, AppUpdateFetchError> fetch(const QUrl& url, qint64 limit,
                                                         const std::atomic<bool>& cancelled) override;

private:
    Settings m_settings;
};

} // namespace talvorn
