#pragma once

#include "TALVORN/devices/media/MediaHttp.h"
#include "TALVORN/devices/media/MediaSchedule.h"
#include "platform/network/Tcp.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>


namespace talvorn {

namespace platform {
class Defaults;
class Keychain;
}

// One entry of the music service's up-next queue.
struct SpotifyQueueItem {
    // Its position in the reply, "-", and the service's id (else the title).
    QString id;
    QString title;
    QString artist;
    std::optional<QUrl> imageURL;

    bool operator==(const SpotifyQueueItem&) const = default;

    static std::optional<SpotifyQueueItem> fromEntry(const QJsonObject& entry, int index);
};

// The failures of the music service, each with the sentence the user reads.
enum class SpotifyError { cancelled, denied, network, notPremiumOrIdle, signIn, notKept };
QString spotifyErrorMessage(SpotifyError error);

// The Spotify up-next queue of the user's own account: the client ID they paste, a sign-in through the
// browser with PKCE and a loopback redirect, the refresh token in the desktop's keyring (never a
// file), the access token in memory only, and the queue polled every 8 seconds while a view shows it.
// Main thread.
class SpotifyQueueController final : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        platform::Defaults& defaults;
        // Null: nothing can be kept, so nobody stays signed in.
        platform::Keychain* keychain = nullptr;
        // Empty: the network, through a client of its own.
        MediaHttpFetch http = {};
        // Opens the sign-in page in the user's browser; empty: the desktop's default browser.
        std::function<bool(const QUrl&)> openBrowser = {};
        QUrl accounts = QUrl(QStringLiteral("https://accounts.spotify.com"));
        QUrl api = QUrl(QStringLiteral("https://api.spotify.com"));
        quint16 port = 43117;
        MediaSchedule schedule = MediaSchedule::system();
    };

    struct TokenReply {
        QString accessToken;
        std::optional<QString> refreshToken;
        double lifetime = 3600;
        bool operator==(const TokenReply&) const = default;
    };
    // A redirect as read: a code or why not, and whether it carried this sign-in's state (only such a
    // request may end the sign-in).
    struct Redirect {
        std::variant<QString, SpotifyError> result;
        bool ourState = false;
    };

    explicit SpotifyQueueController(Dependencies dependencies, QObject* parent = nullptr);
    ~SpotifyQueueController() override;

    const QString& clientID() const { return m_clientID; }
    bool isConnected() const { return m_connected; }
    const QList<SpotifyQueueItem>& queue() const { return m_queue; }
    const std::optional<QString>& problem() const { return m_problem; }
    bool isConnecting() const { return m_connecting; }
    int watchers() const { return m_watchers; }
    bool isPolling() const { return m_polling; }
    bool isListening() const;
    QString redirectURI() const;

    // Asks the keyring, once, for the sign-in kept from before, so that a user who never shows
    // Spotify's card or queue never has the keyring asked. Called by the views as they are shown.
    void recallSignIn();
    void setClientID(const QString& text);
    void disconnect();
    void connect();
    void startWatching();
    void stopWatching();

    static bool isValidClientID(const QString& text);
    static QByteArray formBody(const std::map<QString, QString>& fields);
    static QString makeVerifier();
    static QString makeChallenge(const QString& verifier);
    static Redirect parseRedirect(const QString& request, const QString& expectedState);
    static std::optional<TokenReply> parseTokenReply(const std::optional<MediaHttpResponse>& response);
    static std::optional<QList<SpotifyQueueItem>> parseQueue(const QByteArray& body);
    // The page the browser's tab shows after the redirect: the whole HTTP reply.
    static QByteArray redirectReply(bool connected);

    static constexpr const char* clientKey = "talvorn.spotify.client.v1";
    static constexpr const char* keychainService = "app.talvorn.spotify";
    static constexpr const char* keychainAccount = "refresh-token";
    static constexpr int pollMilliseconds = 8000;
    static constexpr int signInMilliseconds = 300000;
    static constexpr qsizetype queueLimit = 20;
    static const QString pasteMessage;

signals:
    void changed();

private:
    void setProblem(std::optional<QString> problem);
    void startPolling();
    void stopPolling();
    void pollOnce(quint64 generation);
    void refreshQueue(std::function<void()> done);
    void validAccessToken(std::function<void(std::optional<QString>)> done);
    void requestToken(const std::map<QString, QString>& fields, std::function<void(std::optional<TokenReply>)> done);
    void startListener(const QString& state, const QString& verifier);
    void finishSignIn(const std::variant<QString, SpotifyError>& result, quint64 signIn, const QString& verifier);
    void exchangeCode(const QString& code, const QString& verifier);
    void keepRefreshToken(const QString& token, std::function<void(bool kept)> done);
    void loadRefreshToken(std::function<void(std::optional<QString>)> done);

    platform::Defaults& m_defaults;
    platform::Keychain* m_keychain;
    MediaHttpFetch m_http;
    std::function<bool(const QUrl&)> m_openBrowser;
    QUrl m_accounts;
    QUrl m_api;
    quint16 m_port;
    MediaSchedule m_schedule;

    QString m_clientID;
    bool m_connected = false;
    bool m_signInRecalled = false;
    QList<SpotifyQueueItem> m_queue;
    std::optional<QString> m_problem;
    bool m_connecting = false;
    struct AccessToken {
        QString value;
        QDateTime until;
    };
    std::optional<AccessToken> m_accessToken;
    std::unique_ptr<platform::LoopbackListener> m_listener;
    // Which sign-in the listener is for: an earlier one's time limit or answer ends nothing of a later one.
    quint64 m_signIn = 0;
    bool m_polling = false;
    quint64 m_pollGeneration = 0;
    std::function<void()> m_cancelPollWait;
    int m_watchers = 0;
    // The keyring's calls, one at a time and in the order asked (a removal before a new sign-in's
    // token), away from the main thread; the controller waits for them when it goes.
    QThreadPool m_keyring;
};

} // namespace talvorn
