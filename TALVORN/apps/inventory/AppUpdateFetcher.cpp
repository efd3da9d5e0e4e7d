/*
 * Downloads one HTTPS address into memory, turning an event-driven exchange into a blocking call
 * by running a local event loop. Callbacks gather the body while two timers watch the total time
 * and the cancel flag. Problems found during the transfer go through one lambda that records the
 * first, aborts the exchange and ends the loop. Afterwards a recorded failure takes precedence
 * over the exchange's own error, and that over the HTTP status.
 */
#include "TALVORN/apps/inventory/AppUpdateFetcher.h"

#include "platform/network/Http.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>

namespace talvorn {

std::expected<QByteArray, AppUpdateFetchError> AppUpdateFetcher::fetch(const QUrl& url, qint64 limit,
                                                                       const std::atomic<bool>& cancelled) {
    using Kind = AppUpdateFetchError::Kind;
    using platform::HttpError;
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::unexpected(AppUpdateFetchError{Kind::insecure, {}});
    if (cancelled.load())
        return std::unexpected(AppUpdateFetchError{Kind::network, QStringLiteral("Operation canceled")});

    // A session belongs to the thread that made it, so each download on a worker makes its own; it
    // keeps no cookie, cache or credentials of its own accord.
    auto session = platform::HttpSession::make();
    if (!session)
        return std::unexpected(AppUpdateFetchError{Kind::network, session.error().message});
    platform::HttpRequest request;
    request.url = url;
    // Explicitly: a redirect may never go from HTTPS to plain HTTP, not even for one hop.
    request.redirects = platform::HttpRequest::Redirects::noLessSafe;
    request.maximumRedirects = 10;
    request.transferTimeout = m_settings.idleLimit;
    request.extraAuthorities = m_settings.extraAuthorities;

    QByteArray body;
    std::optional<AppUpdateFetchError> failure;
    QEventLoop loop;
    // Declared after the body, failure and loop that its callbacks capture by reference, so it is
    // destroyed before them.
    std::unique_ptr<platform::HttpExchange> exchange;
    // The failure is stored before the abort, so whatever the abort sets off can't replace the
    // first reason.
    auto fail = [&](AppUpdateFetchError error) {
        if (!failure)
            failure = std::move(error);
        if (exchange)
            exchange->abort();
        loop.quit();
    };
    platform::HttpExchange::Events events;
    // The null test covers an event raised inside send(), before its result has been assigned. A
    // declared length over the limit ends the download before its body is read.
    events.responded = [&] {
        if (!exchange)
            return;
        const std::optional<qint64> length = exchange->contentLength();
        if (length && *length > limit)
            fail({Kind::tooLarge, {}});
        else if (length && *length > 0)
            body.reserve(static_cast<qsizetype>(std::min(limit, *length)));
    };
    // The extra byte tells a full body from an oversized one: with a limit of 100 and 90 bytes
    // held, up to 11 are read, and reaching 101 fails.
    events.readable = [&] {
        if (!exchange || failure)
            return;
        // Never more than the limit plus one byte is taken from the exchange.
        body += exchange->read(limit + 1 - body.size());
        if (body.size() > limit)
            fail({Kind::tooLarge, {}});
    };
    events.finished = [&] { loop.quit(); };
    exchange = session.value()->send(request, std::move(events));

    QTimer total;
    total.setSingleShot(true);
    QObject::connect(&total, &QTimer::timeout, &loop, [&] { fail({Kind::network, QStringLiteral("The request timed out.")}); });
    total.start(m_settings.totalLimit);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (cancelled.load())
            fail({Kind::network, QStringLiteral("Operation canceled")});
    });
    watch.start(100);
    // A quit() before exec() has no effect, so entering the loop for an exchange that has already
    // finished would wait for a timer.
    if (!exchange->isFinished())
        loop.exec();
    if (failure)
        return std::unexpected(*failure);
    // Picks up data the readable callback didn't take, under the same limit.
    if (exchange->bytesAvailable() > 0) {
        body += exchange->read(limit + 1 - body.size());
        if (body.size() > limit)
            return std::unexpected(AppUpdateFetchError{Kind::tooLarge, {}});
    }
    const HttpError error = exchange->error();
    const int status = exchange->status().value_or(0);
    if (error == HttpError::insecureRedirect)
        return std::unexpected(AppUpdateFetchError{Kind::insecure, exchange->errorString()});
    // Depends on the order of HttpError: values from contentAccessDenied on, when a status
    // arrived, fall through to the status test and become unavailable.
    if (error != HttpError::none && (status < 100 || error < HttpError::contentAccessDenied))
        return std::unexpected(AppUpdateFetchError{Kind::network, exchange->errorString()});
    if (status < 200 || status > 299 || exchange->url().scheme() != QLatin1String("https"))
        return std::unexpected(AppUpdateFetchError{Kind::unavailable, {}});
    return body;
}

} // namespace talvorn
