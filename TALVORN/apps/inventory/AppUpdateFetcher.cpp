#include "TALVORN/apps/inventory/AppUpdateFetcher.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

namespace talvorn {

namespace {

// Keeps nothing: no cookie is stored or sent.
class NoCookies final : public QNetworkCookieJar {
public:
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

} // namespace

std::expected<QByteArray, AppUpdateFetchError> AppUpdateFetcher::fetch(const QUrl& url, qint64 limit,
                                                                       const std::atomic<bool>& cancelled) {
    using Kind = AppUpdateFetchError::Kind;
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::unexpected(AppUpdateFetchError{Kind::insecure, {}});
    if (cancelled.load())
        return std::unexpected(AppUpdateFetchError{Kind::network, QStringLiteral("Operation canceled")});

    // A manager belongs to the thread that made it, so each download on a worker makes its own.
    QNetworkAccessManager manager;
    manager.setCookieJar(new NoCookies);
    // Explicitly: a redirect may never go from HTTPS to plain HTTP, not even for one hop.
    manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    manager.setStrictTransportSecurityEnabled(false);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setMaximumRedirectsAllowed(10);
    request.setTransferTimeout(static_cast<int>(m_settings.idleLimit.count()));
    if (!m_settings.extraAuthorities.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_settings.extraAuthorities);
        request.setSslConfiguration(tls);
    }

    QNetworkReply* reply = manager.get(request);
    QByteArray body;
    std::optional<AppUpdateFetchError> failure;
    QEventLoop loop;
    auto fail = [&](AppUpdateFetchError error) {
        if (!failure)
            failure = std::move(error);
        reply->abort();
        loop.quit();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limit)
            fail({Kind::tooLarge, {}});
        else if (length.isValid() && length.toLongLong() > 0)
            body.reserve(static_cast<qsizetype>(std::min(limit, length.toLongLong())));
    });
    QObject::connect(reply, &QIODevice::readyRead, &loop, [&] {
        // Never more than the limit plus one byte is taken from the socket.
        const QByteArray chunk = reply->read(limit + 1 - body.size());
        body += chunk;
        if (body.size() > limit)
            fail({Kind::tooLarge, {}});
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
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
    if (!reply->isFinished())
        loop.exec();
    if (!failure && reply->bytesAvailable() > 0) {
        body += reply->read(limit + 1 - body.size());
        if (body.size() > limit)
            failure = AppUpdateFetchError{Kind::tooLarge, {}};
    }
    const QNetworkReply::NetworkError error = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl final = reply->url();
    const QString message = reply->errorString();
    reply->deleteLater();
    if (failure)
        return std::unexpected(*failure);
    if (error == QNetworkReply::InsecureRedirectError)
        return std::unexpected(AppUpdateFetchError{Kind::insecure, message});
    if (error != QNetworkReply::NoError && (status < 100 || error < QNetworkReply::ContentAccessDenied))
        return std::unexpected(AppUpdateFetchError{Kind::network, message});
    if (status < 200 || status > 299 || final.scheme() != QLatin1String("https"))
        return std::unexpected(AppUpdateFetchError{Kind::unavailable, {}});
    return body;
}

} // namespace talvorn
