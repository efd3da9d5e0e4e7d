/*
 * Sends requests to the AI services and turns their JSON answers into numbers, dates and usage
 * windows. The transport's fetch delivers the status and body, or a sentence on failure;
 * fetchServiceJSON builds on it and sorts each outcome into an AIServiceError or a decoded value.
 * The free functions then work on such values: one follows a dotted path, others read numbers and
 * dates leniently, and one searches a whole answer for quota windows. Answers go to a context
 * object, and a context destroyed first hears nothing.
 */
#include "TALVORN/automation/aiusage/AIServiceRequests.h"

#include "platform/network/Http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <unicode/unum.h>
#include <unicode/ustring.h>

namespace talvorn {

// The figure is part of the text, so it has to change together with timeoutMilliseconds, which
// sets the actual limit in fetch.
const QString AIServiceTransport::timedOut = QStringLiteral("the request timed out after 20 seconds");

AIServiceTransport::AIServiceTransport(QObject* parent)
    : QObject(parent)
    , m_network(std::make_unique<platform::HttpRequests>()) {}

// Defined here because deleting the HttpRequests object needs its full type, which Http.h brings
// in.
AIServiceTransport::~AIServiceTransport() = default;

// The HTTP status is not judged here: a 404 or 503 still arrives as an Answer with its body. An
// error means that no status came at all.
void AIServiceTransport::fetch(const AIServiceRequest& request, QObject* context,
                               std::function<void(std::expected<Answer, QString>)> done) {
    const QUrl url(request.url, QUrl::StrictMode);
    // Scheme and host are tested separately because a relative address such as "/v1/usage" is a
    // valid QUrl.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        // Queued, so that done doesn't run before fetch has returned, and is dropped if the
        // context is destroyed first.
        QMetaObject::invokeMethod(
            context, [done] { done(std::unexpected(QStringLiteral("invalid address"))); },
            Qt::QueuedConnection);
        return;
    }
    platform::HttpRequest outgoing;
    outgoing.url = url;
    outgoing.method = request.method;
    outgoing.body = request.body.value_or(QByteArray());
    outgoing.transferTimeout = std::chrono::milliseconds(timeoutMilliseconds);
    // Following a redirect to any other host would send every raw header (Authorization, the
    // services' key headers) along.
    outgoing.redirects = platform::HttpRequest::Redirects::sameOrigin;
    outgoing.headers = {{"Accept", "application/json"}, {"User-Agent", "TALVORN"}};
    if (request.body)
        outgoing.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    for (const auto& [name, value] : request.headers)
        outgoing.headers.append(std::pair<QByteArray, QByteArray>(name, value));
    const QPointer<QObject> receiver(context);
    // The connection can be made only once send has returned the request's id, so the callback
    // shares a holder that is filled in afterwards.
    auto watch = std::make_shared<QMetaObject::Connection>();
    const auto sent = m_network->send(outgoing, [receiver, done, watch](platform::HttpExchange& reply) {
        QObject::disconnect(*watch);
        if (!receiver)
            return;
        const std::optional<int> status = reply.status();
        if (!status) {
            // Qt ends a transfer that ran out of time as a cancelled operation, so both errors
            // read as a timeout. The cancel made for a destroyed context doesn't get this far, as
            // receiver is null by then.
            const bool timeout = reply.error() == platform::HttpError::operationCanceled ||
                                 reply.error() == platform::HttpError::timeout;
            done(std::unexpected(timeout ? timedOut : reply.errorString()));
            return;
        }
        done(Answer{*status, reply.readAll()});
    });
    if (!sent) {
        QMetaObject::invokeMethod(
            context, [done, message = sent.error().message] { done(std::unexpected(message)); }, Qt::QueuedConnection);
        return;
    }
    // A context that goes first ends its request: nobody is left to hear the answer.
    *watch = connect(context, &QObject::destroyed, this, [this, id = *sent] { m_network->cancel(id); });
}

void AIServiceTransport::fetchServiceJSON(const AIServiceRequest& request, QObject* context,
                                          std::function<void(Result)> done) {
    const QUrl url(request.url, QUrl::StrictMode);
    // Checked before fetch does the same, so that a bad address is reported as unreadable; through
    // fetch it would come out as unreachable.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        QMetaObject::invokeMethod(
            context, [done] { done(std::unexpected(AIServiceError::unreadable())); }, Qt::QueuedConnection);
        return;
    }
    fetch(request, context, [done](std::expected<Answer, QString> answer) {
        if (!answer) {
            done(std::unexpected(AIServiceError::unreachable(answer.error())));
            return;
        }
        const int status = answer->status;
        // Must come before the range test below, which would report a refused key as an
        // unreachable service.
        if (status == 401 || status == 403) {
            done(std::unexpected(AIServiceError::rejected()));
            return;
        }
        if (status < 200 || status > 299) {
            done(std::unexpected(AIServiceError::unreachable(QStringLiteral("HTTP %1").arg(status))));
            return;
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(answer->body, &error);
        // An empty body fails to parse, so even a 204 answer ends as unreadable.
        if (error.error != QJsonParseError::NoError || document.isNull()) {
            done(std::unexpected(AIServiceError::unreadable()));
            return;
        }
        done(document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()));
    });
}

namespace {

// The pattern keeps out the surrounding white space that toLongLong would accept. "+2" gives 2,
// "-1" passes and is turned down by the range test in jsonValue, and a number too large for 64
// bits gives none.
std::optional<qint64> wholeIndex(const QString& part) {
    static const QRegularExpression shape(QStringLiteral("^[+-]?[0-9]+$"));
    if (!shape.match(part).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = part.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The first key present decides, even when its value is no number: {"used": null, "usage": 5}
// gives none, not 5.
std::optional<double> firstFigure(const QJsonObject& object, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (object.contains(QLatin1String(key)))
            return jsonNumber(object.value(QLatin1String(key)));
    }
    return std::nullopt;
}

} // namespace

// For {"data": [{"total": "7"}]} the path "data.0.total" goes to the array, its element 0, then
// "7". Empty parts are skipped, so an empty path returns the value itself. Once a step fails, the
// value is Undefined and stays so for the remaining parts.
QJsonValue jsonValue(const QString& path, const QJsonValue& value) {
    QJsonValue current = value;
    for (const QString& part : path.split(u'.', Qt::SkipEmptyParts)) {
        // A part made of digits is an index only on an array; on an object it is looked up as a
        // key.
        const auto index = wholeIndex(part);
        if (index && current.isArray()) {
            const QJsonArray array = current.toArray();
            current = *index >= 0 && *index < array.size() ? array.at(qsizetype(*index))
                                                           : QJsonValue(QJsonValue::Undefined);
        } else if (current.isObject()) {
            const QJsonObject object = current.toObject();
            current = object.contains(part) ? object.value(part) : QJsonValue(QJsonValue::Undefined);
        } else {
            current = QJsonValue(QJsonValue::Undefined);
        }
    }
    return current;
}

// Services send figures as numbers or as text, so both are read; true counts as 1 and false as 0.
// Text must be a number from end to end: " 12.5 " gives 12.5, "12.5 USD" gives none.
std::optional<double> jsonNumber(const QJsonValue& value) {
    if (value.isDouble())
        return value.toDouble();
    if (value.isBool())
        return value.toBool() ? 1.0 : 0.0;
    if (!value.isString())
        return std::nullopt;
    QByteArray text = value.toString().toUtf8();
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    text = text.mid(begin, end - begin);
    // The standard reader takes no leading plus sign; a number may carry one.
    if (text.startsWith('+') && text.size() > 1 && text[1] != '-' && text[1] != '+')
        text.remove(0, 1);
    if (text.isEmpty())
        return std::nullopt;
    double number = 0;
    // from_chars ignores the locale, so the decimal sign is a point everywhere. It also accepts
    // "inf" and "nan", which is why callers test the result before using it.
    const auto [last, error] = std::from_chars(text.constData(), text.constData() + text.size(), number);
    if (error != std::errc() || last != text.constData() + text.size())
        return std::nullopt;
    return number;
}

std::optional<QDateTime> jsonDate(const QJsonValue& value) {
    if (value.isString()) {
        // Qt alone would read a date without a zone as local time and a bare date as midnight.
        static const QRegularExpression internet(
            QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?(Z|[+-]\\d{2}:\\d{2})$"));
        const QString text = value.toString();
        if (!internet.match(text).hasMatch())
            return std::nullopt;
        // The pattern checks only the shape; a month 13 gets through it and is turned down here.
        const QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!date.isValid())
            return std::nullopt;
        return date.toUTC();
    }
    const auto number = jsonNumber(value);
    // Written as !(x > 0) so that NaN fails along with zero and negatives. The upper bound keeps
    // the milliseconds below well inside 64 bits.
    if (!number || !(*number > 0) || !std::isfinite(*number) || *number > 1.0e15)
        return std::nullopt;
    // Figures above ten thousand million are taken as milliseconds: 1700000000 and 1700000000000
    // give the same moment.
    const double seconds = *number > 1.0e10 ? *number / 1000.0 : *number;
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), QTimeZone::utc());
}

// Searches depth first and appends to the list. An object that yields a share becomes one window
// and its children are not searched; any other object is opened further. Array elements inherit
// the array's key, which can later serve as their name.
void collectLimitWindows(const QJsonValue& value, const std::optional<QString>& key,
                         QList<AIUsageWindow>& windows) {
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            collectLimitWindows(element, key, windows);
        return;
    }
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    const auto percent = firstFigure(
        object, {"percent", "percentage", "usedPercent", "used_percent", "utilization", "usage_percentage"});
    const auto used = firstFigure(object, {"used", "usage", "consumed", "requests"});
    const auto limit = firstFigure(object, {"limit", "max", "total", "quota"});
    const auto remaining = firstFigure(object, {"remaining", "left"});
    std::optional<double> share;
    // A percentage below 1 is taken as a fraction, so 0.42 becomes 42 while 42 stays. Exactly 1
    // means 1 percent, unless the object has "usage_percentage", where it means 100. Without a
    // readable percentage the share is derived: used 30 of limit 120, or remaining 90 of 120, both
    // give 25. The limit must be above zero because it divides.
    if (percent) {
        if (*percent < 1)
            share = *percent * 100;
        else if (*percent == 1)
            share = object.contains(QLatin1String("usage_percentage")) ? 100.0 : 1.0;
        else
            share = *percent;
    } else if (used && limit && *limit > 0) {
        share = *used / *limit * 100;
    } else if (remaining && limit && *limit > 0) {
        share = (*limit - *remaining) / *limit * 100;
    }
    // At most six windows are collected, counting those already in the list. NaN is kept out
    // because clamp would let it through; infinity becomes 100.
    if (share && !std::isnan(*share) && windows.size() <= 5) {
        AIUsageWindow window;
        window.usedPercent = std::clamp(*share, 0.0, 100.0);
        // The first reset key present is the one used, even if its value is no readable date.
        for (const char* resetKey : {"resetsAt", "resets_at", "reset_at", "resetTime", "nextResetTime"}) {
            if (object.contains(QLatin1String(resetKey))) {
                window.resetsAt = jsonDate(object.value(QLatin1String(resetKey)));
                break;
            }
        }
        const QJsonValue name = object.value(QLatin1String("name"));
        const QJsonValue title = object.value(QLatin1String("title"));
        window.name = name.isString()    ? name.toString()
                      : title.isString() ? title.toString()
                      : key              ? labelFromKey(*key)
                                         : QStringLiteral("Usage");
        windows.append(window);
        return;
    }
    // The sorted order settles both how the windows are listed and which of them fit under the
    // limit of six.
    QStringList keys = object.keys();
    std::sort(keys.begin(), keys.end());
    for (const QString& child : keys)
        collectLimitWindows(object.value(child), child, windows);
}

// "weekly_limit" becomes "Weekly limit" and "fiveHour" becomes "Five hour". Each capital after the
// start gets its own space, so "APIKey" becomes "A p i key".
QString labelFromKey(const QString& key) {
    QString built;
    for (const QChar c : key) {
        if (c.isUpper() && !built.isEmpty())
            built += u' ';
        built += c == u'_' ? QChar(u' ') : c;
    }
    built = built.toLower();
    if (!built.isEmpty())
        built[0] = built[0].toUpper();
    return built;
}

QString formatMoney(const QString& code, double amount, const QString& locale) {
    const QByteArray localeName = (locale.isEmpty() ? QLocale().name() : locale).toLatin1();
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* format = unum_open(UNUM_CURRENCY, nullptr, 0, localeName.constData(), nullptr, &status);
    // Without a formatter the amount is still shown, plainly, as "USD 12.50".
    if (U_FAILURE(status) || !format)
        return QStringLiteral("%1 %2").arg(code.toUpper(), QString::number(amount, 'f', 2));
    const QString upper = code.toUpper();
    // QString and ICU both hold UTF-16, so the code is passed without conversion. A failure stays
    // in status, which makes unum_formatDouble do nothing, so the one test after formatting covers
    // both calls.
    unum_setTextAttribute(format, UNUM_CURRENCY_CODE, reinterpret_cast<const UChar*>(upper.utf16()),
                          int32_t(upper.size()), &status);
    // Two decimals for every currency, including those such as JPY that have none by default.
    unum_setAttribute(format, UNUM_MIN_FRACTION_DIGITS, 2);
    unum_setAttribute(format, UNUM_MAX_FRACTION_DIGITS, 2);
    UChar buffer[128];
    const int32_t length = unum_formatDouble(format, amount, buffer, 128, nullptr, &status);
    unum_close(format);
    // The length is tested too, because a text that exactly fills the buffer is only a warning to
    // ICU, not a failure.
    if (U_FAILURE(status) || length <= 0 || length >= 128)
        return QStringLiteral("%1 %2").arg(upper, QString::number(amount, 'f', 2));
    return QString(reinterpret_cast<const QChar*>(buffer), length);
}

QList<std::pair<QByteArray, QByteArray>> bearerHeaders(const QString& key) {
    return {{QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + key.toUtf8()}};
}

// An amount comes in two parts, whole units and billionths: units "12" with nanos 500000000 adds
// 12.5. Parts may be numbers or text, and a missing or unreadable one counts as 0, so one
// incomplete item doesn't spoil the sum.
double sumTotalCost(const QList<QJsonObject>& items, double start) {
    double total = start;
    auto part = [](const QJsonValue& value) {
        if (value.isDouble())
            return value.toDouble();
        if (value.isString()) {
            bool ok = false;
            const double number = value.toString().trimmed().toDouble(&ok);
            return ok ? number : 0.0;
        }
        return 0.0;
    };
    for (const QJsonObject& item : items) {
        total += part(jsonValue(QStringLiteral("totalCost.units"), item));
        total += part(jsonValue(QStringLiteral("totalCost.nanos"), item)) / 1'000'000'000.0;
    }
    return total;
}

} // namespace talvorn
