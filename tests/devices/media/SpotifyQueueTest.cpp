/*
 * Follows the Spotify sign-in and queue from the pure parsing functions through the controller up
 * to the widgets that show its state. A sign-in opens a loopback listener, then the browser,
 * accepts the redirect carrying its own state, exchanges the code and stores the refresh token
 * before it counts as connected. While someone watches, the controller renews its access token
 * when needed and polls the queue. The fixture records each web request next to its unanswered
 * callback, so a test decides when and how the server replies. Timeouts and polls move with a
 * manual clock, but the listener's sockets are real.
 */
#include "TALVORN/devices/media/SpotifyConnectCard.h"
#include "TALVORN/devices/media/SpotifyQueueController.h"
#include "TALVORN/devices/media/SpotifyUpNextWatch.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeKeychain.h"
#include "tests/devices/media/ManualMediaSchedule.h"
#include "tests/support/TestSupport.h"

#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::waitUntil;

// 32 hex digits in both cases, so the tests also show that upper and lower case are accepted.
const QString validID = QStringLiteral("0123456789abcdef0123456789ABCDEF");

TEST(SpotifySignIn, TheChallengeIsRfc7636sAndVerifiersDrawFromTheUnreservedAlphabet) {
    // The challenge is the SHA-256 of the verifier in URL-safe base64 without padding. A known
    // pair is compared because a wrong alphabet or leftover padding would only be noticed by the
    // server.
    EXPECT_EQ(SpotifyQueueController::makeChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    const QString verifier = SpotifyQueueController::makeVerifier();
    EXPECT_EQ(verifier.size(), 64);
    // Two calls must differ, since a verifier has to be fresh for each sign-in.
    EXPECT_NE(verifier, SpotifyQueueController::makeVerifier());
    for (const QChar c : verifier)
        EXPECT_TRUE(c.isLetterOrNumber() || QStringLiteral("-._~").contains(c)) << int(c.unicode());
}

TEST(SpotifySignIn, ClientIDsAreThirtyTwoHexDigitsAndFormBodiesEncodePlus) {
    EXPECT_TRUE(SpotifyQueueController::isValidClientID(validID));
    // One digit short, one too many, then the right length with a letter past f.
    EXPECT_FALSE(SpotifyQueueController::isValidClientID(validID.left(31)));
    EXPECT_FALSE(SpotifyQueueController::isValidClientID(validID + QLatin1Char('0')));
    EXPECT_FALSE(SpotifyQueueController::isValidClientID(validID.left(31) + QLatin1Char('g')));
    // The pairs come out sorted by key, which makes the body predictable. The plus becomes %2B
    // because a bare plus in a form is read as a space, and the space itself becomes %20.
    EXPECT_EQ(SpotifyQueueController::formBody({{QStringLiteral("b"), QStringLiteral("x+y z")},
                                                {QStringLiteral("a"), QStringLiteral("1&2=3")}}),
              QByteArray("a=1%262%3D3&b=x%2By%20z"));
    EXPECT_TRUE(SpotifyQueueController::formBody({}).isEmpty());
}

TEST(SpotifySignIn, RedirectsAreReadAndOnlyOursCanEndTheSignIn) {
    // The result holds either the code or the reason there is none. The flag says whether the
    // request carried the expected state, which decides whether it may end the sign-in.
    struct Case {
        const char* request;
        std::variant<QString, SpotifyError> result;
        bool ours;
    };
    // The code is percent-decoded, so abc%2Bd becomes abc+d, and bare line feeds work as line
    // ends. An error wins over a code in the same request, and an empty code counts as cancelled.
    // With a foreign or missing state even access_denied is reported only as cancelled and not
    // ours, so it can't end the sign-in. Another path, another method or an empty request is
    // treated the same way.
    const Case cases[] = {
        {"GET /spotify?code=abc%2Bd&state=S HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", QStringLiteral("abc+d"), true},
        {"GET /spotify?code=abc&state=S HTTP/1.1\nHost: x\n\n", QStringLiteral("abc"), true},
        {"GET /spotify?error=access_denied&code=abc&state=S HTTP/1.1\r\n\r\n", SpotifyError::denied, true},
        {"GET /spotify?code=&state=S HTTP/1.1\r\n\r\n", SpotifyError::cancelled, true},
        {"GET /spotify?code=abc&state=OTHER HTTP/1.1\r\n\r\n", SpotifyError::cancelled, false},
        {"GET /spotify?error=access_denied&state=OTHER HTTP/1.1\r\n\r\n", SpotifyError::cancelled, false},
        {"GET /spotify?code=abc HTTP/1.1\r\n\r\n", SpotifyError::cancelled, false},
        {"GET /favicon.ico HTTP/1.1\r\n\r\n", SpotifyError::cancelled, false},
        {"POST /spotify?code=abc&state=S HTTP/1.1\r\n\r\n", SpotifyError::cancelled, false},
        {"", SpotifyError::cancelled, false},
    };
    for (const Case& c : cases) {
        const auto redirect = SpotifyQueueController::parseRedirect(QString::fromLatin1(c.request), QStringLiteral("S"));
        EXPECT_EQ(redirect.result, c.result) << c.request;
        EXPECT_EQ(redirect.ourState, c.ours) << c.request;
    }
    // The length has to match the body in bytes, and this sentence has 56. The two lengths also
    // tell the success page from the failure page.
    EXPECT_TRUE(SpotifyQueueController::redirectReply(true).endsWith("Content-Length: 56\r\n\r\nTALVORN is connected to Spotify. You can close this tab."));
    EXPECT_TRUE(SpotifyQueueController::redirectReply(false).contains("Content-Length: 60\r\n"));
}

TEST(SpotifyQueue, RepliesBecomeItemsAndTokens) {
    // The three entries cover a full track, an entry without a name and an episode that has a show
    // instead of artists and images of its own instead of an album's.
    const QByteArray body = R"({"queue": [
        {"name": "Song", "id": "abc", "artists": [{"name": "A"}, {"name": "B"}],
         "album": {"images": [{"url": "https://i/640", "width": 640}, {"url": "https://i/300", "width": 300},
                              {"url": "https://i/64", "width": 64}]}},
        {"id": "noname"},
        {"name": "Episode", "show": {"name": "Show"}, "images": [{"url": "https://i/e"}, {"url": "https://i/f", "width": 10}]}
    ]})";
    const auto items = SpotifyQueueController::parseQueue(body);
    ASSERT_TRUE(items);
    // The nameless entry is dropped.
    ASSERT_EQ(items->size(), 2);
    // Artists are joined with a comma, and of the widths 640, 300 and 64 the smallest image is
    // taken.
    EXPECT_EQ((*items)[0], (SpotifyQueueItem{QStringLiteral("0-abc"), QStringLiteral("Song"), QStringLiteral("A, B"),
                                             QUrl(QStringLiteral("https://i/64"))}));
    // The prefix is the position in the reply, counted before entries are dropped, hence 2 and not
    // 1. It keeps ids distinct when the same song is queued twice. Without an id the name is used,
    // and the image without a width is preferred to the one of width 10.
    EXPECT_EQ((*items)[1], (SpotifyQueueItem{QStringLiteral("2-Episode"), QStringLiteral("Episode"), QStringLiteral("Show"),
                                             QUrl(QStringLiteral("https://i/e"))}));
    QByteArray many = R"({"queue": [)";
    for (int i = 0; i < 25; ++i)
        many += QByteArray(i ? "," : "") + R"({"name": "T"})";
    // 25 entries go in and the list stops at 20.
    EXPECT_EQ(SpotifyQueueController::parseQueue(many + "]}")->size(), 20);
    EXPECT_FALSE(SpotifyQueueController::parseQueue("not json"));

    using Reply = SpotifyQueueController::TokenReply;
    // A missing lifetime falls back to 3600 seconds, and a missing refresh token stays empty
    // instead of failing the reply.
    EXPECT_EQ(SpotifyQueueController::parseTokenReply(MediaHttpResponse{200, R"({"access_token": "a"})"}),
              (Reply{QStringLiteral("a"), std::nullopt, 3600}));
    // A lifetime that isn't a number gets the same fallback.
    EXPECT_EQ(SpotifyQueueController::parseTokenReply(
                  MediaHttpResponse{200, R"({"access_token": "a", "refresh_token": "r", "expires_in": "soon"})"}),
              (Reply{QStringLiteral("a"), QStringLiteral("r"), 3600}));
    // The status is checked as well as the body: a 400 is refused even with a token in it.
    EXPECT_FALSE(SpotifyQueueController::parseTokenReply(MediaHttpResponse{400, R"({"access_token": "a"})"}));
    EXPECT_FALSE(SpotifyQueueController::parseTokenReply(MediaHttpResponse{200, R"({"token": "a"})"}));
}

// Port 0 lets the system choose an unused port. The probe closes when the function returns, which
// frees the number for the controller.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The controller with its web answers given by the test, its keyring in memory and a loopback listener
// on a free port.
class SpotifyControllerTest : public ::testing::Test {
protected:
    SpotifyControllerTest() { make(); }
    // Can be called again to build a new controller over the same settings and keyring, as after a
    // restart of the program.
    void make() {
        controller = std::make_unique<SpotifyQueueController>(SpotifyQueueController::Dependencies{
            defaults, &keychain,
            [this](const MediaHttpRequest& request, std::function<void(std::optional<MediaHttpResponse>)> done) {
                // Nothing is sent. The request and its callback are appended together, so while
                // one answer is open it belongs to the last request.
                requests.append(request);
                answers.append(std::move(done));
            },
            [this](const QUrl& url) {
                opened.append(url);
                return true;
            },
            QUrl(QStringLiteral("https://accounts.example")), QUrl(QStringLiteral("https://api.example")), port,
            clock.schedule()});
    }
    // Plays the browser's part against the real listener and returns its whole answer. The
    // listener lives in this process too, so the waits go through waitUntil rather than the
    // socket's blocking calls.
    QByteArray send(const QByteArray& request) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; })) << "waited to connect";
        socket.write(request);
        QByteArray reply;
        EXPECT_TRUE(waitUntil([&] {
            // Read before the state is checked, so bytes that arrive together with the disconnect
            // aren't lost.
            reply += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState || reply.endsWith("tab.");
        })) << "waited for the listener's answer";
        return reply;
    }
    // Takes the newest opened address, because each sign-in has its own state. At least one
    // address must have been opened.
    QString openedState() const { return QUrlQuery(opened.last()).queryItemValue(QStringLiteral("state")); }

    platform::FakeDefaults defaults;
    platform::FakeKeychain keychain;
    testing::ManualMediaSchedule clock;
    quint16 port = freePort();
    QList<MediaHttpRequest> requests;
    QList<std::function<void(std::optional<MediaHttpResponse>)>> answers;
    QList<QUrl> opened;
    // Declared last and so destroyed first, while the keyring, the clock and the lists its
    // callbacks write to still exist.
    std::unique_ptr<SpotifyQueueController> controller;
};

TEST_F(SpotifyControllerTest, ASignInEndsOnlyWithOurRedirectAndKeepsTheTokenBeforeItShowsConnected) {
    // Pasted text often brings spaces or a line break along, and these are trimmed before the ID
    // is kept.
    controller->setClientID(QStringLiteral("  ") + validID + QStringLiteral("\n"));
    EXPECT_EQ(controller->clientID(), validID);
    controller->connect();
    ASSERT_TRUE(controller->isListening());
    ASSERT_EQ(opened.size(), 1) << "the browser opens once the listener listens";
    const QUrlQuery query(opened.first());
    EXPECT_EQ(opened.first().path(), QStringLiteral("/authorize"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded), controller->redirectURI());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
    const QString state = openedState();

    // Browsers ask for an icon unprompted. Such a request gets the failure page, but the listener
    // has to go on waiting for the real redirect.
    EXPECT_TRUE(send("GET /favicon.ico HTTP/1.1\r\n\r\n").contains("couldn't connect"));
    EXPECT_TRUE(send("GET /spotify?code=stolen&state=NOT-OURS HTTP/1.1\r\n\r\n").contains("couldn't connect"));
    EXPECT_TRUE(controller->isListening()) << "a request without our state never ends the sign-in";
    EXPECT_TRUE(controller->isConnecting());

    const QByteArray reply = send("GET /spotify?code=good&state=" + state.toLatin1() + " HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(reply.contains("Content-Length: 56")) << reply.toStdString();
    ASSERT_TRUE(waitUntil([&] { return !requests.isEmpty(); })) << "waited for the code exchange";
    const QUrlQuery form(QString::fromLatin1(requests.first().body));
    EXPECT_EQ(requests.first().method, QByteArray("POST"));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("code")), QStringLiteral("good"));
    // The verifier sent with the code must hash to the challenge sent through the browser. The
    // server compares the two, so a verifier from another sign-in would be refused.
    EXPECT_EQ(SpotifyQueueController::makeChallenge(form.queryItemValue(QStringLiteral("code_verifier"))),
              query.queryItemValue(QStringLiteral("code_challenge")));
    // Counted before the answer is given, so that only the calls made for storing the token are
    // compared below.
    const qsizetype callsBefore = keychain.calls().size();
    // The callback leaves the list before it runs, so requests it makes are queued behind an
    // already shortened list.
    answers.takeFirst()(MediaHttpResponse{200, R"({"access_token": "A1", "refresh_token": "R1", "expires_in": 3600})"});
    ASSERT_TRUE(waitUntil([&] { return controller->isConnected(); })) << "waited for the sign-in to be kept";
    EXPECT_EQ(keychain.secret(QStringLiteral("app.talvorn.spotify"), QStringLiteral("refresh-token")), QByteArray("R1"));
    EXPECT_EQ(keychain.calls().mid(callsBefore), QList<QString>{QStringLiteral("replace app.talvorn.spotify/refresh-token")})
        << "storing replaces, never deletes first";
    EXPECT_FALSE(controller->isConnecting());
    EXPECT_FALSE(controller->isListening());
}

TEST_F(SpotifyControllerTest, ATokenTheKeyringRefusesIsReportedAndNeverShownAsConnected) {
    controller->setClientID(validID);
    controller->connect();
    const QString state = openedState();
    send("GET /spotify?code=good&state=" + state.toLatin1() + " HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(waitUntil([&] { return !answers.isEmpty(); })) << "waited for the code exchange";
    // Set before the token reply is given, because that reply is what starts the storing.
    keychain.failAddsWith(platform::PlatformError{QStringLiteral("The keyring is locked.")});
    answers.takeFirst()(MediaHttpResponse{200, R"({"access_token": "A1", "refresh_token": "R1"})"});
    ASSERT_TRUE(waitUntil([&] { return !controller->isConnecting(); })) << "waited for the keyring's answer";
    // The access token itself was granted, but without a stored refresh token the sign-in doesn't
    // count.
    EXPECT_FALSE(controller->isConnected());
    EXPECT_EQ(controller->problem(), spotifyErrorMessage(SpotifyError::notKept));
}

TEST_F(SpotifyControllerTest, APortTakenOpensNoBrowserAndAnInvalidIDAsksForOne) {
    // No ID has been set yet, so the controller asks for one and starts nothing.
    controller->connect();
    EXPECT_EQ(controller->problem(), SpotifyQueueController::pasteMessage);
    // Holds the port so that the controller can't listen on it. Listening comes before opening the
    // browser, so the attempt ends there.
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, port));
    controller->setClientID(validID);
    controller->connect();
    EXPECT_TRUE(opened.isEmpty()) << "a redirect to a port someone else holds would hand them the code";
    EXPECT_FALSE(controller->isConnecting());
    EXPECT_EQ(controller->problem(), spotifyErrorMessage(SpotifyError::network));
}

TEST_F(SpotifyControllerTest, TheSignInGivesUpAfterFiveMinutesAndADeclineIsSaid) {
    controller->setClientID(validID);
    controller->connect();
    clock.advance(SpotifyQueueController::signInMilliseconds);
    EXPECT_FALSE(controller->isListening());
    EXPECT_EQ(controller->problem(), spotifyErrorMessage(SpotifyError::cancelled));
    // Giving up leaves the controller ready for another attempt, which opens a new address with a
    // new state.
    controller->connect();
    send("GET /spotify?error=access_denied&state=" + openedState().toLatin1() + " HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(waitUntil([&] { return !controller->isConnecting(); })) << "waited for the decline";
    EXPECT_EQ(controller->problem(), spotifyErrorMessage(SpotifyError::denied));
}

TEST_F(SpotifyControllerTest, TheQueueIsPolledWhileWatchedAndEachStatusTold) {
    // Places the token and the ID where an earlier run would have left them, then builds a
    // controller that finds them.
    keychain.store(QStringLiteral("app.talvorn.spotify"), QStringLiteral("refresh-token"), "R0");
    static_cast<void>(defaults.setValue(QString::fromLatin1(SpotifyQueueController::clientKey), validID));
    make();
    // The condition never holds, so this simply lets events run for 50 ms, time in which an early
    // keyring read would show up.
    waitUntil([] { return false; }, 50);
    EXPECT_TRUE(keychain.calls().isEmpty()) << "the kept sign-in is read only once Spotify is shown";
    EXPECT_FALSE(controller->isConnected());
    // Watched before the keyring answers: the queue is polled once the token is there.
    controller->startWatching();
    ASSERT_TRUE(waitUntil([&] { return controller->isConnected(); })) << "waited for the keyring's token";
    // A second watcher, which is why two stops are needed at the end.
    controller->startWatching();
    ASSERT_TRUE(waitUntil([&] { return !answers.isEmpty(); })) << "waited for the renewal";
    // Only the refresh token was kept, so an access token has to be fetched before the queue can
    // be asked for.
    EXPECT_TRUE(QString::fromLatin1(requests.last().body).contains(QStringLiteral("grant_type=refresh_token")));
    answers.takeFirst()(MediaHttpResponse{200, R"({"access_token": "A2", "expires_in": 3600})"});
    // The queue request is made while the renewal's answer is being handled, so no wait is needed.
    // There is exactly one, although two are watching.
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(requests.last().url.path(), QStringLiteral("/v1/me/player/queue"));
    EXPECT_EQ(requests.last().headers.first().second, QByteArray("Bearer A2"));
    answers.takeFirst()(MediaHttpResponse{200, R"({"queue": [{"name": "Next song", "artists": [{"name": "Band"}]}]})"});
    ASSERT_EQ(controller->queue().size(), 1);

    struct Step {
        std::optional<MediaHttpResponse> response;
        qsizetype queue;
        std::optional<QString> problem;
    };
    // A network failure or a 401 keeps the songs already shown and only reports a problem. A 429
    // empties the queue, and a 204 is a valid empty answer that also clears the problem. The order
    // matters, since no step fills the queue again.
    const Step steps[] = {
        {std::nullopt, 1, spotifyErrorMessage(SpotifyError::network)},
        {MediaHttpResponse{401, {}}, 1, spotifyErrorMessage(SpotifyError::signIn)},
        {MediaHttpResponse{429, {}}, 0, spotifyErrorMessage(SpotifyError::notPremiumOrIdle)},
        {MediaHttpResponse{204, {}}, 0, std::nullopt},
    };
    for (const Step& step : steps) {
        clock.advance(SpotifyQueueController::pollMilliseconds);
        ASSERT_TRUE(waitUntil([&] { return !answers.isEmpty(); })) << "waited for the next pass";
        // After a 401 the access token is renewed first.
        if (requests.last().method == "POST") {
            // This reply carries no lifetime, so the default applies and the queue request
            // follows.
            answers.takeFirst()(MediaHttpResponse{200, R"({"access_token": "A3"})"});
            ASSERT_TRUE(waitUntil([&] { return !answers.isEmpty(); })) << "waited for the queue after the renewal";
        }
        // Each pass leaves a single queue request open, so polls don't pile up after a failure.
        ASSERT_EQ(answers.size(), 1);
        answers.takeFirst()(step.response);
        EXPECT_EQ(controller->queue().size(), step.queue);
        EXPECT_EQ(controller->problem(), step.problem);
    }
    // One watcher remains after the first stop, so polling goes on until the second.
    controller->stopWatching();
    EXPECT_TRUE(controller->isPolling());
    controller->stopWatching();
    EXPECT_FALSE(controller->isPolling());
    controller->disconnect();
    EXPECT_FALSE(controller->isConnected());
    // The controller shows itself disconnected at once, while the keyring removes the token later.
    EXPECT_TRUE(waitUntil([&] {
        return !keychain.secret(QStringLiteral("app.talvorn.spotify"), QStringLiteral("refresh-token"));
    })) << "waited for the keyring to forget the token";
}

TEST_F(SpotifyControllerTest, TheConnectCardAndUpNextShowTheControllersState) {
    SpotifyConnectCard card(*controller);
    card.resize(460, 220);
    card.show();
    card.field()->setText(validID.left(31));
    EXPECT_FALSE(card.connectButton()->isEnabled());
    // The trailing space doesn't matter, because the ID is judged after trimming.
    card.field()->setText(validID + QStringLiteral(" "));
    EXPECT_TRUE(card.connectButton()->isEnabled());
    testing::writeShot(card, QStringLiteral("music-connect-off"));
    card.connectButton()->click();
    EXPECT_EQ(controller->clientID(), validID);
    // Disabled while the sign-in is under way, so a second click can't start another.
    EXPECT_FALSE(card.connectButton()->isEnabled());
    EXPECT_EQ(card.connectButton()->text(), QStringLiteral("Waiting for the browser…"));
    // Lets events run for a moment so that the card has settled before its picture is taken.
    waitUntil([] { return false; }, 100);
    testing::writeShot(card, QStringLiteral("music-connect-waiting"));
    send("GET /spotify?code=good&state=" + openedState().toLatin1() + " HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(waitUntil([&] { return !answers.isEmpty(); })) << "waited for the code exchange";
    answers.takeFirst()(MediaHttpResponse{200, R"({"access_token": "A1", "refresh_token": "R1"})"});
    ASSERT_TRUE(waitUntil([&] { return controller->isConnected(); })) << "waited for the sign-in";
    // Asks whether the button would show within the card, which doesn't depend on the card's
    // window being on screen.
    EXPECT_TRUE(card.disconnectButton()->isVisibleTo(&card));
    waitUntil([] { return false; }, 100);
    testing::writeShot(card, QStringLiteral("music-connect-on"));

    // The 2 limits the rows: three songs arrive below and two are shown.
    SpotifyUpNextWatch watch(*controller, 2, false);
    watch.resize(300, 70);
    watch.show();
    // Showing the widget registers it as a watcher and hiding it takes that back, so an unseen
    // list causes no polling.
    EXPECT_EQ(controller->watchers(), 1);
    ASSERT_TRUE(waitUntil([&] { return !answers.isEmpty(); })) << "waited for the first poll";
    // This first request is already the queue, because the access token from the sign-in is still
    // valid and needs no renewal.
    answers.takeFirst()(MediaHttpResponse{200, R"({"queue": [{"name": "One", "artists": [{"name": "A"}]},
                                                              {"name": "Two"}, {"name": "Three"}]})"});
    // The dash and the artist appear only when there is an artist, so "Two" stands alone.
    EXPECT_EQ(watch.rowTexts(), (QStringList{QStringLiteral("One — A"), QStringLiteral("Two")}));
    waitUntil([] { return false; }, 100);
    testing::writeShot(watch, QStringLiteral("media-up-next"));
    watch.hide();
    EXPECT_EQ(controller->watchers(), 0);
    EXPECT_FALSE(controller->isPolling());

    card.disconnectButton()->click();
    EXPECT_TRUE(card.connectButton()->isVisibleTo(&card));
    EXPECT_EQ(card.field()->text(), validID + QStringLiteral(" ")) << "the typed ID stays in the field";
    // Started on the controller and not through the card, so the message below shows that the card
    // follows the controller's changes whoever causes them.
    controller->connect();
    // A problem shows under the controls.
    clock.advance(SpotifyQueueController::signInMilliseconds);
    EXPECT_EQ(card.problemText(), spotifyErrorMessage(SpotifyError::cancelled));
    waitUntil([] { return false; }, 100);
    testing::writeShot(card, QStringLiteral("music-connect-problem"));
}

} // namespace
} // namespace talvorn
