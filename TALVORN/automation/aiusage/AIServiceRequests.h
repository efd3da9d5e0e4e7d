#pragma once

#include "TALVORN/automation/aiusage/AIService.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace talvorn::platform {
class HttpRequests;
}

namespace talvorn {

// One request of a service reader: the endpoint with its query, the reader's own headers (applied
// after the standard ones, so a header of the same name replaces the standard value), the method and
// an optional body.
struct AIServiceRequest {
    QString url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray method = "GET";
    std::optional<QByteArray> body;
};

// The one HTTP client of the AI usage engine, on the main thread. Every request has the same
// settings: 20 seconds, "Accept: application/json", "User-Agent: TALVORN", and redirects followed only
// within the same origin, so keys and cookies never travel to another host.
class AIServiceTransport final : public QObject {
    Q_OBJECT
public:
    static constexpr int timeoutMilliseconds = 20000;
    static const QString timedOut;

    explicit AIServiceTransport(QObject* parent = nullptr);
    ~AIServiceTransport() override;

    using Result = std::expected<QJsonValue, AIServiceError>;
    // The decoded JSON (object or array) of a 2xx answer. 401 and 403 are `rejected`; any other status
    // (a redirect to another origin included) is `unreachable` with "HTTP <code>"; no answer at all is
    // `unreachable` with the failure's description; an invalid address or a body that is no JSON is
    // `unreadable`. `done` runs on the main thread, never from within this call, and not after
    // `context` is gone.
    void fetchServiceJSON(const AIServiceRequest& request, QObject* context,
                          std::function<void(Result)> done);

    // The same request with the answer as it came: its HTTP status and body, or the description of why
    // no HTTP answer arrived (an invalid address included); for readers that map statuses their own way.
    struct Answer {
        int status = 0;
        QByteArray body;
    };
    void fetch(const AIServiceRequest& request, QObject* context,
               std::function<void(std::expected<Answer, QString>)> done);

private:
    std::unique_ptr<platform::HttpRequests> m_network;
};

// "data.limit_remaining", "accounts.0.name": a numeric part indexes an array and keys an object;
// Undefined when the path leads nowhere.
QJsonValue jsonValue(const QString& path, const QJsonValue& value);
// A number or boolean, or a text that is a whole decimal number once spaces and tabs around it are
// removed (line breaks are not); nothing else.
std::optional<double> jsonNumber(const QJsonValue& value);
// An internet date-time text with "Z" or a numeric offset (fractional seconds optional), or a
// positive number of seconds since 1970 (milliseconds above 1e10). A date without a zone is no date.
std::optional<QDateTime> jsonDate(const QJsonValue& value);
// Appends the limit windows found depth-first (object keys in ascending order), at most six in all.
void collectLimitWindows(const QJsonValue& value, const std::optional<QString>& key,
                         QList<AIUsageWindow>& windows);
// "five_hour" → "Five hour", "sevenDayOpus" → "Seven day opus".
QString labelFromKey(const QString& key);
// The amount in the user's locale for any ISO 4217 code, with exactly two fraction digits.
QString formatMoney(const QString& code, double amount, const QString& locale = {});
QList<std::pair<QByteArray, QByteArray>> bearerHeaders(const QString& key);
// start + Σ totalCost.units + totalCost.nanos / 1e9.
double sumTotalCost(const QList<QJsonObject>& items, double start);

} // namespace talvorn
