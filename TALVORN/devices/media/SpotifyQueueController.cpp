/*
 * Signs in to Spotify with the PKCE code flow and polls the account's song queue while somebody
 * watches. connect() starts a loopback listener and opens the browser; the redirect goes through
 * finishSignIn() and exchangeCode(), which leave an access token in memory and a refresh token in
 * the keyring. startWatching() begins a loop in which refreshQueue() gets a valid token, fetches
 * and parses the queue, and the next poll is booked. m_signIn and m_pollGeneration number the
 * attempts, so late callbacks of an old one are dropped. Views read the state again on changed.
 */
#include "TALVORN/devices/media/SpotifyQueueController.h"

#include "platform/defaults/Defaults.h"
#include "platform/keychain/Keychain.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

namespace talvorn {

const QString SpotifyQueueController::pasteMessage = QStringLiteral("Paste the Client ID from your Spotify app first.");

namespace {

constexpr qint64 requestLimit = 16384;
constexpr int tokenTimeout = 15000;
constexpr int queueTimeout = 10000;
// Both scopes only read; a space parts them in the request.
const QString scope = QStringLiteral("user-read-playback-state user-read-currently-playing");

// The keyring blocks (it may wait for an unlock): its calls run on the thread pool, and their results
// come back on the main thread while `context` lives.
template <typename T>
void offMainThread(QObject* context, QThreadPool& pool, std::function<T()> work, std::function<void(T)> done) {
    // The watcher is a child of `context`: if that dies first, `done` is not called, though work
    // already running still finishes on the pool.
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, context, [watcher, done = std::move(done)] {
        // Deletion waits for the event loop, so the result can still be read on the next line.
        watcher->deleteLater();
        done(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(&pool, std::move(work)));
}

// A missing key, a null and a value of another type all give nullopt; an empty string counts as
// text.
std::optional<QString> textOf(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

} // namespace

QString spotifyErrorMessage(SpotifyError error) {
    switch (error) {
    case SpotifyError::cancelled:
        return QStringLiteral("Sign-in didn't finish. Try Connect again.");
    case SpotifyError::denied:
        return QStringLiteral("Spotify sign-in was declined.");
    case SpotifyError::network:
        return QStringLiteral("Spotify couldn't be reached.");
    case SpotifyError::notPremiumOrIdle:
        return QStringLiteral("Spotify doesn't share a queue right now.");
    case SpotifyError::signIn:
        return QStringLiteral("Spotify asks to sign in again.");
    // Leaves the switch for the return at the end, which also gives a value outside the enum a
    // message.
    case SpotifyError::notKept:
        break;
    }
    return QStringLiteral("The sign-in couldn't be kept in the desktop's keyring. Unlock the keyring and try Connect again.");
}

// Makes an item from one queue entry, a track or an episode; only the name is required, and the
// other parts fall back or stay empty.
std::optional<SpotifyQueueItem> SpotifyQueueItem::fromEntry(const QJsonObject& entry, int index) {
    const std::optional<QString> title = textOf(entry, "name");
    if (!title)
        return std::nullopt;
    QStringList artists;
    for (const QJsonValue& artist : entry.value(QStringLiteral("artists")).toArray())
        if (const auto name = textOf(artist.toObject(), "name"))
            artists.append(*name);
    // An episode has a show instead of artists, and the show's name then fills the artist line.
    const std::optional<QString> show = textOf(entry.value(QStringLiteral("show")).toObject(), "name");
    const QJsonValue album = entry.value(QStringLiteral("album"));
    QJsonArray images;
    // A track carries its pictures in its album, an episode in the entry itself.
    if (album.isObject() && album.toObject().value(QStringLiteral("images")).isArray())
        images = album.toObject().value(QStringLiteral("images")).toArray();
    else
        images = entry.value(QStringLiteral("images")).toArray();
    // Looks for the narrowest picture: widths 640, 300 and 64 choose the last. A later picture
    // without a width counts as 0 and so replaces a wider one; a chosen picture without a width is
    // kept, as there is nothing to compare.
    std::optional<QJsonObject> chosen;
    for (const QJsonValue& image : images) {
        if (!image.isObject())
            continue;
        const QJsonObject candidate = image.toObject();
        if (!chosen) {
            chosen = candidate;
            continue;
        }
        const QJsonValue chosenWidth = chosen->value(QStringLiteral("width"));
        if (!chosenWidth.isDouble())
            continue;
        const QJsonValue width = candidate.value(QStringLiteral("width"));
        const double candidateWidth = width.isDouble() ? width.toDouble() : 0;
        if (candidateWidth < chosenWidth.toDouble())
            chosen = candidate;
    }
    SpotifyQueueItem item;
    item.title = *title;
    // An address without a scheme is relative and could not be fetched, so the item stays without
    // a picture.
    if (chosen)
        if (const auto url = textOf(*chosen, "url"); url && QUrl(*url).isValid() && !QUrl(*url).scheme().isEmpty())
            item.imageURL = QUrl(*url);
    // The index keeps ids apart when the same track is queued twice, as in "0-abc" and "3-abc"; an
    // entry without an id uses its title.
    item.id = QString::number(index) + QLatin1Char('-') + textOf(entry, "id").value_or(*title);
    item.artist = !artists.isEmpty() ? artists.join(QStringLiteral(", ")) : show.value_or(QString());
    return item;
}

SpotifyQueueController::SpotifyQueueController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_defaults(dependencies.defaults), m_keychain(dependencies.keychain),
      m_http(std::move(dependencies.http)), m_openBrowser(std::move(dependencies.openBrowser)),
      m_accounts(std::move(dependencies.accounts)), m_api(std::move(dependencies.api)), m_port(dependencies.port),
      m_schedule(std::move(dependencies.schedule)) {
    // With one thread the keyring calls run one after another in the order asked, so a delete and
    // a later store cannot change places.
    m_keyring.setMaxThreadCount(1);
    // An empty function in the dependencies means the real service; tests can pass their own.
    if (!m_http)
        m_http = mediaNetworkFetch(this);
    if (!m_openBrowser)
        m_openBrowser = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // A stored value that is not a string is ignored.
    if (const auto stored = m_defaults.value(QString::fromLatin1(clientKey)); stored && stored->typeId() == QMetaType::QString)
        m_clientID = stored->toString();
}

// Looks once for a refresh token kept by an earlier run and, if there is one, counts as connected.
// No access token is fetched here; the first poll does that through validAccessToken().
void SpotifyQueueController::recallSignIn() {
    if (std::exchange(m_signInRecalled, true))
        return;
    QPointer<SpotifyQueueController> self(this);
    loadRefreshToken([self](std::optional<QString> token) {
        // A sign-in may have finished while the keyring was asked; it has already set everything
        // that follows.
        if (!self || !token || self->m_connected)
            return;
        self->m_connected = true;
        emit self->changed();
        // A view that began watching while the keyring was asked waits for its queue.
        if (self->m_watchers > 0)
            self->startPolling();
    });
}

SpotifyQueueController::~SpotifyQueueController() {
    stopPolling();
    // The keyring outlives no call of ours.
    m_keyring.waitForDone();
}

bool SpotifyQueueController::isListening() const {
    return m_listener != nullptr;
}

QString SpotifyQueueController::redirectURI() const {
    // The authorize page and the token request both send this value, and Spotify requires the two
    // to be the same.
    return QStringLiteral("http://127.0.0.1:%1/spotify").arg(m_port);
}

void SpotifyQueueController::setProblem(std::optional<QString> problem) {
    // An unchanged problem emits nothing, so a poll that fails the same way again does not make
    // the views refresh.
    if (m_problem == problem)
        return;
    m_problem = std::move(problem);
    emit changed();
}

bool SpotifyQueueController::isValidClientID(const QString& text) {
    if (text.size() != 32)
        return false;
    // isDigit() also accepts digits of other scripts, hence the extra test for ASCII.
    for (const QChar c : text)
        if (!(c.isDigit() && c.unicode() < 128) && !(c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            && !(c >= QLatin1Char('A') && c <= QLatin1Char('F')))
            return false;
    return true;
}

void SpotifyQueueController::setClientID(const QString& text) {
    const QString trimmed = text.trimmed();
    // An unchanged ID returns before disconnect(), so submitting the same ID again keeps the
    // sign-in.
    if (trimmed == m_clientID)
        return;
    m_clientID = trimmed;
    static_cast<void>(m_defaults.setValue(QString::fromLatin1(clientKey), trimmed));
    emit changed();
    // Tokens belong to the client they were issued to.
    disconnect();
}

// Forgets the sign-in here and in the keyring. The fields change at once, while the keyring entry
// is deleted in the background and its result is ignored.
void SpotifyQueueController::disconnect() {
    if (m_keychain) {
        // The pointer is copied so that the work on the pool thread does not touch this object.
        platform::Keychain* keychain = m_keychain;
        offMainThread<bool>(this, m_keyring, [keychain] {
            return bool(keychain->deleteGenericPassword(QString::fromLatin1(keychainService), QString::fromLatin1(keychainAccount)));
        }, [](bool) {});
    }
    m_accessToken.reset();
    m_connected = false;
    m_queue.clear();
    stopPolling();
    emit changed();
}

// Encodes each name and value before joining them, so an "&" or "=" inside a value cannot split a
// field. A bare plus becomes %2B, because a form decoder reads "+" as a space. The map puts the
// fields in order of name.
QByteArray SpotifyQueueController::formBody(const std::map<QString, QString>& fields) {
    QUrlQuery query;
    for (const auto& [name, value] : fields)
        query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(name)), QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return query.toString(QUrl::FullyEncoded).replace(QLatin1Char('+'), QStringLiteral("%2B")).toUtf8();
}

// Makes the secret of one sign-in: 64 characters out of 66, within the 43 to 128 that PKCE allows.
QString SpotifyQueueController::makeVerifier() {
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~");
    QString verifier;
    verifier.reserve(64);
    // bounded() draws without modulo bias, from the system's secure source.
    QRandomGenerator* random = QRandomGenerator::system();
    while (verifier.size() < 64)
        verifier.append(alphabet.at(qsizetype(random->bounded(quint32(alphabet.size())))));
    return verifier;
}

// SHA-256 gives 32 bytes, which are 43 characters in base64 once the single "=" is left off. The
// URL alphabet avoids "+" and "/", which have a meaning in addresses.
QString SpotifyQueueController::makeChallenge(const QString& verifier) {
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Reads the browser's request and returns a code or an error, together with whether it carried the
// expected state. The caller ends the sign-in only when that flag is true.
SpotifyQueueController::Redirect SpotifyQueueController::parseRedirect(const QString& request, const QString& expectedState) {
    const Redirect cancelled{SpotifyError::cancelled, false};
    QStringList lines = request.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        lines = request.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return cancelled;
    // The first line has the form "GET /spotify?code=...&state=... HTTP/1.1", so the second piece
    // is the target.
    const QStringList pieces = lines.first().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.size() < 2 || pieces[0] != QStringLiteral("GET"))
        return cancelled;
    // The target is a bare path and query; scheme and host are put in front only so that QUrl can
    // parse it.
    const QUrl url(QStringLiteral("http://127.0.0.1") + pieces[1], QUrl::StrictMode);
    if (!url.isValid() || url.path() != QStringLiteral("/spotify"))
        return cancelled;
    const QUrlQuery query(url);
    const QString state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    // The state is tested before the error and the code, so a request without it is not taken for
    // a refusal by the user.
    if (!query.hasQueryItem(QStringLiteral("state")) || state.isEmpty() || state != expectedState)
        return cancelled;
    if (query.hasQueryItem(QStringLiteral("error")))
        return {SpotifyError::denied, true};
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    // Spotify answered this sign-in but gave no code, so the flag is true and the sign-in ends as
    // cancelled.
    if (code.isEmpty())
        return {SpotifyError::cancelled, true};
    return {code, true};
}

QByteArray SpotifyQueueController::redirectReply(bool connected) {
    const QByteArray body = connected ? QByteArrayLiteral("TALVORN is connected to Spotify. You can close this tab.")
                                      : QByteArrayLiteral("TALVORN couldn't connect to Spotify. You can close this tab.");
    // The length is counted in bytes and the header asks to close, so the browser knows where the
    // reply ends.
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: close\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Starts a sign-in: prepares the verifier and state, begins listening, then sends the browser to
// the authorize page. The outcome arrives later through finishSignIn().
void SpotifyQueueController::connect() {
    if (!isValidClientID(m_clientID) || m_connecting) {
        setProblem(pasteMessage);
        return;
    }
    // Only the hash of the verifier goes through the browser; the verifier itself is sent with the
    // token request, so the code alone does not buy a token.
    const QString verifier = makeVerifier();
    // A fresh random value that the redirect must bring back, tying it to this sign-in.
    const QString state = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QUrl url = m_accounts;
    url.setPath(QStringLiteral("/authorize"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("client_id"), m_clientID);
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("redirect_uri"), redirectURI());
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    query.addQueryItem(QStringLiteral("code_challenge"), makeChallenge(verifier));
    query.addQueryItem(QStringLiteral("scope"), scope);
    query.addQueryItem(QStringLiteral("state"), state);
    url.setQuery(query);
    // Tested before m_connecting is set, so leaving here does not keep the card waiting.
    if (!url.isValid())
        return;
    // Reset directly and not through setProblem(), so that one changed covers both fields.
    m_problem.reset();
    m_connecting = true;
    emit changed();
    startListener(state, verifier);
    // The page is opened only once the redirect has somewhere to land: a browser sent to a port that
    // nobody of ours holds would hand the code to whoever does.
    if (isListening())
        m_openBrowser(url);
}

void SpotifyQueueController::startListener(const QString& state, const QString& verifier) {
    // An earlier listener has to go first, as the new one asks for the same port.
    m_listener.reset();
    // The number is copied into the events and the timeout below, so they can end only the sign-in
    // they were made for.
    const quint64 signIn = ++m_signIn;
    platform::LoopbackListener::Events events;
    // One read answers the connection; whatever comes after it is not read.
    events.answer = [this, signIn, state, verifier](const QByteArray& bytes) {
        const QString request = QString::fromUtf8(bytes);
        const Redirect redirect = parseRedirect(request, state);
        // The page's text depends on whether the request brought a code.
        const QByteArray reply = redirectReply(std::holds_alternative<QString>(redirect.result));
        // A tab icon, a probe, or a redirect that does not carry this sign-in's state (another page
        // can send the browser here) never ends the sign-in.
        if (request.contains(QStringLiteral("GET /spotify")) && redirect.ourState)
            finishSignIn(redirect.result, signIn, verifier);
        return reply;
    };
    events.failed = [this, signIn, verifier] { finishSignIn(SpotifyError::network, signIn, verifier); };
    // The loopback address only: nothing off this computer can reach the redirect.
    auto listening = platform::LoopbackListener::listen(m_port, requestLimit, std::move(events));
    // m_listener stays empty on this path, so isListening() is false and connect() does not open
    // the browser.
    if (!listening) {
        m_connecting = false;
        m_problem = spotifyErrorMessage(SpotifyError::network);
        emit changed();
        return;
    }
    m_listener = std::move(*listening);
    QPointer<SpotifyQueueController> self(this);
    // The timeout is not cancelled when the sign-in ends earlier; finishSignIn() ignores it by
    // then.
    m_schedule.after(signInMilliseconds, [self, signIn, verifier] {
        if (self)
            self->finishSignIn(SpotifyError::cancelled, signIn, verifier);
    });
}

void SpotifyQueueController::finishSignIn(const std::variant<QString, SpotifyError>& result, quint64 signIn,
                                          const QString& verifier) {
    // The redirect, a listener failure and the timeout can each arrive. The first one releases the
    // listener, so the others return here, and the number stops an old timeout from ending a newer
    // sign-in.
    if (!m_listener || signIn != m_signIn)
        return;
    m_listener.reset();
    if (const auto* error = std::get_if<SpotifyError>(&result)) {
        m_connecting = false;
        m_problem = spotifyErrorMessage(*error);
        emit changed();
        return;
    }
    // m_connecting stays true, since the sign-in is not over until the token request and the
    // keyring have answered.
    exchangeCode(std::get<QString>(result), verifier);
}

// Trades the code for tokens. No client secret is sent: the verifier, matched against the
// challenge sent earlier, takes its place.
void SpotifyQueueController::exchangeCode(const QString& code, const QString& verifier) {
    QPointer<SpotifyQueueController> self(this);
    requestToken({{QStringLiteral("client_id"), m_clientID},
                  {QStringLiteral("code"), code},
                  {QStringLiteral("code_verifier"), verifier},
                  {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                  {QStringLiteral("redirect_uri"), redirectURI()}},
                 [self](std::optional<TokenReply> reply) {
                     if (!self)
                         return;
                     if (!reply) {
                         self->m_connecting = false;
                         self->m_problem = spotifyErrorMessage(SpotifyError::network);
                         emit self->changed();
                         return;
                     }
                     // Shared by the two ways to succeed, with and without a refresh token to keep
                     // first.
                     auto signedIn = [self, reply = *reply] {
                         if (!self)
                             return;
                         // A token counts as expired 60 s early: a lifetime of 3600 s gives 3540 s
                         // of use, so it is not sent just as it runs out. A lifetime under 60 s is
                         // over at once and the next request renews it.
                         self->m_accessToken = AccessToken{
                             reply.accessToken, self->m_schedule.now().addMSecs(qint64((reply.lifetime - 60) * 1000))};
                         self->m_connected = true;
                         self->m_connecting = false;
                         // Views that began to watch before the sign-in have no poll running yet.
                         if (self->m_watchers > 0)
                             self->startPolling();
                         emit self->changed();
                     };
                     if (!reply->refreshToken) {
                         signedIn();
                         return;
                     }
                     // Connected only once the token is kept: one that is not would sign the user out
                     // at the next launch while the card said otherwise.
                     self->keepRefreshToken(*reply->refreshToken, [self, signedIn](bool kept) {
                         if (!self)
                             return;
                         if (kept) {
                             signedIn();
                             return;
                         }
                         self->m_connecting = false;
                         self->m_problem = spotifyErrorMessage(SpotifyError::notKept);
                         emit self->changed();
                     });
                 });
}

std::optional<SpotifyQueueController::TokenReply>
SpotifyQueueController::parseTokenReply(const std::optional<MediaHttpResponse>& response) {
    // No response, another status, a body that is no object and a missing access token all give
    // nullopt, so callers handle one kind of failure.
    if (!response || response->status != 200)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(response->body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto access = textOf(object, "access_token");
    if (!access)
        return std::nullopt;
    // 3600 s stands when expires_in is missing or is not a finite number.
    TokenReply reply{*access, textOf(object, "refresh_token"), 3600};
    const QJsonValue lifetime = object.value(QStringLiteral("expires_in"));
    if (lifetime.isDouble() && std::isfinite(lifetime.toDouble()))
        reply.lifetime = lifetime.toDouble();
    return reply;
}

// Posts one form to the token address and hands the parsed reply to `done`. Both the code exchange
// and the renewal go through here.
void SpotifyQueueController::requestToken(const std::map<QString, QString>& fields,
                                          std::function<void(std::optional<TokenReply>)> done) {
    QUrl url = m_accounts;
    url.setPath(QStringLiteral("/api/token"));
    if (!url.isValid()) {
        done(std::nullopt);
        return;
    }
    MediaHttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded")}};
    request.body = formBody(fields);
    request.timeoutMilliseconds = tokenTimeout;
    m_http(request, [done = std::move(done)](std::optional<MediaHttpResponse> response) { done(parseTokenReply(response)); });
}

// Without a keyring `done` runs before this returns; otherwise it runs later on the main thread,
// and not at all if the controller is gone by then.
void SpotifyQueueController::loadRefreshToken(std::function<void(std::optional<QString>)> done) {
    if (!m_keychain) {
        done(std::nullopt);
        return;
    }
    platform::Keychain* keychain = m_keychain;
    offMainThread<std::optional<QString>>(this, m_keyring, [keychain]() -> std::optional<QString> {
        const auto found = keychain->findGenericPassword(QString::fromLatin1(keychainService), QString::fromLatin1(keychainAccount));
        // A failed lookup, a lookup without a value and an empty secret all count as no token.
        if (!found || !*found || (*found)->isEmpty())
            return std::nullopt;
        return QString::fromUtf8(**found);
    }, std::move(done));
}

// Without a keyring the answer is false, which exchangeCode() reports as a sign-in that could not
// be kept.
void SpotifyQueueController::keepRefreshToken(const QString& token, std::function<void(bool)> done) {
    if (!m_keychain) {
        done(false);
        return;
    }
    platform::Keychain* keychain = m_keychain;
    offMainThread<bool>(this, m_keyring, [keychain, token] {
        return bool(keychain->replaceGenericPassword(QString::fromLatin1(keychainService), QString::fromLatin1(keychainAccount),
                                                     QStringLiteral("TALVORN Spotify sign-in"), token.toUtf8()));
    }, std::move(done));
}

// Gives the token in memory while it lasts, else renews it with the refresh token from the
// keyring. nullopt means that no token could be had, for whatever reason.
void SpotifyQueueController::validAccessToken(std::function<void(std::optional<QString>)> done) {
    if (m_accessToken && m_accessToken->until > m_schedule.now()) {
        done(m_accessToken->value);
        return;
    }
    QPointer<SpotifyQueueController> self(this);
    loadRefreshToken([self, done = std::move(done)](std::optional<QString> refresh) {
        // `done` is called even if the controller is gone, so a caller's callback has to check
        // that for itself, as refreshQueue() does.
        if (!self || !refresh || !isValidClientID(self->m_clientID)) {
            done(std::nullopt);
            return;
        }
        self->requestToken({{QStringLiteral("client_id"), self->m_clientID},
                            {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                            {QStringLiteral("refresh_token"), *refresh}},
                           [self, done](std::optional<TokenReply> reply) {
                               if (!self || !reply) {
                                   done(std::nullopt);
                                   return;
                               }
                               // A new refresh token replaces the old in one step; the old stays when
                               // the keyring refuses.
                               if (reply->refreshToken)
                                   self->keepRefreshToken(*reply->refreshToken, [](bool) {});
                               // The new token is used without waiting for the keyring, unlike at
                               // sign-in, where connecting depends on the token being kept.
                               self->m_accessToken = AccessToken{
                                   reply->accessToken, self->m_schedule.now().addMSecs(qint64((reply->lifetime - 60) * 1000))};
                               done(reply->accessToken);
                           });
    });
}

void SpotifyQueueController::startWatching() {
    recallSignIn();
    ++m_watchers;
    // Only the first watcher starts the loop. If there is no connection yet, the recall or the
    // sign-in starts it later, because m_watchers is above 0.
    if (m_watchers == 1 && m_connected)
        startPolling();
}

void SpotifyQueueController::stopWatching() {
    // The count stops at 0: at -1 the next startWatching() would reach 0 instead of 1 and start no
    // poll.
    if (m_watchers - 1 <= 0) {
        m_watchers = 0;
        stopPolling();
    } else {
        --m_watchers;
    }
}

void SpotifyQueueController::startPolling() {
    // Keeps a second loop from starting beside the first, since several paths call this.
    if (m_polling)
        return;
    m_polling = true;
    pollOnce(++m_pollGeneration);
}

// Ends the loop in both of its phases: the new number keeps a fetch under way from booking another
// poll, and the canceller stops a wait already booked.
void SpotifyQueueController::stopPolling() {
    m_polling = false;
    ++m_pollGeneration;
    if (m_cancelPollWait)
        std::exchange(m_cancelPollWait, {})();
}

// Fetches once and books the next poll after the fetch has ended, so the polls of one loop do not
// overlap and a slow answer pushes the next one back.
void SpotifyQueueController::pollOnce(quint64 generation) {
    QPointer<SpotifyQueueController> self(this);
    refreshQueue([self, generation] {
        if (!self || generation != self->m_pollGeneration)
            return;
        self->m_cancelPollWait = self->m_schedule.after(pollMilliseconds, [self, generation] {
            if (!self)
                return;
            // The wait is over, so its canceller is dropped before the next poll; stopPolling()
            // would otherwise call it for a timer that has already fired.
            self->m_cancelPollWait = {};
            if (generation == self->m_pollGeneration)
                self->pollOnce(generation);
        });
    });
}

// Fetches the queue once. `done` is called on success and failure alike while the controller
// lives, because pollOnce() books the next poll from it.
void SpotifyQueueController::refreshQueue(std::function<void()> done) {
    if (!m_connected) {
        done();
        return;
    }
    QPointer<SpotifyQueueController> self(this);
    validAccessToken([self, done](std::optional<QString> token) {
        if (!self)
            return;
        if (!token) {
            // The user may have disconnected while the token was being fetched; asking to sign in
            // again would then be out of place.
            if (self->m_connected)
                self->setProblem(spotifyErrorMessage(SpotifyError::signIn));
            done();
            return;
        }
        QUrl url = self->m_api;
        url.setPath(QStringLiteral("/v1/me/player/queue"));
        MediaHttpRequest request;
        request.url = url;
        request.headers = {{QByteArrayLiteral("Authorization"), "Bearer " + token->toUtf8()}};
        request.timeoutMilliseconds = queueTimeout;
        self->m_http(request, [self, done](std::optional<MediaHttpResponse> response) {
            if (!self)
                return;
            if (!response) {
                // The last queue stays in place when the network fails, so a short outage does not
                // empty the list.
                self->setProblem(spotifyErrorMessage(SpotifyError::network));
            } else if (response->status == 401) {
                // Dropping the token makes the next poll fetch a new one with the refresh token,
                // even if its time was not up.
                self->m_accessToken.reset();
                self->setProblem(spotifyErrorMessage(SpotifyError::signIn));
            } else if (response->status == 204 || response->status == 200) {
                // 204 has no body and means an empty queue; a 200 whose body cannot be parsed is
                // treated the same.
                self->m_queue = response->status == 200 ? parseQueue(response->body).value_or(QList<SpotifyQueueItem>())
                                                        : QList<SpotifyQueueItem>();
                self->m_problem.reset();
                emit self->changed();
            } else {
                // The queue changes here as well, so changed is emitted even when the problem is
                // the same as before.
                self->m_queue.clear();
                self->m_problem = spotifyErrorMessage(SpotifyError::notPremiumOrIdle);
                emit self->changed();
            }
            done();
        });
    });
}

std::optional<QList<SpotifyQueueItem>> SpotifyQueueController::parseQueue(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // nullopt means a body without a queue array, while an array without usable entries gives an
    // empty list.
    if (!document.isObject() || !document.object().value(QStringLiteral("queue")).isArray())
        return std::nullopt;
    const QJsonArray entries = document.object().value(QStringLiteral("queue")).toArray();
    QList<SpotifyQueueItem> items;
    // `index` counts entries, not kept items: one without a name is skipped but still uses up its
    // number and a place within queueLimit. If the second of three has no name, the ids begin with
    // 0 and 2.
    for (int index = 0; index < entries.size() && index < queueLimit; ++index)
        if (const auto item = SpotifyQueueItem::fromEntry(entries[index].toObject(), index))
            items.append(*item);
    return items;
}

} // namespace talvorn
