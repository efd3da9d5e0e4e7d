#include "platform/network/Addresses.h"
#include "platform/network/Http.h"
#include "platform/network/Tcp.h"
#include "platform/testing/LoopbackHttpServer.h"

#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace talvorn::platform;
using talvorn::testing::LoopbackHttpServer;

namespace {

struct Answered {
    std::unique_ptr<HttpExchange> exchange;
    QByteArray body;
    bool finished = false;
};

// Sends `request` and waits, bounded, for its end; the body is read as it comes.
void exchange(HttpSession& session, const HttpRequest& request, Answered& into) {
    HttpExchange::Events events;
    events.readable = [&into] { into.body += into.exchange->readAll(); };
    events.finished = [&into] {
        into.body += into.exchange->readAll();
        into.finished = true;
    };
    into.exchange = session.send(request, std::move(events));
    EXPECT_TRUE(QTest::qWaitFor([&into] { return into.finished; }, 5000));
}

} // namespace

TEST(HttpSessionTest, SendsTheRequestAndReadsTheAnswerWithNothingKept) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listen());
    server.answers["/ok"] = {200, "hello", "Set-Cookie: id=1\r\nX-Kind: plain\r\n"};
    server.answers["/moved"] = {302, {}, "Location: /ok\r\n"};
    auto session = HttpSession::make();
    ASSERT_TRUE(session) << session.error().message.toStdString();

    Answered got;
    HttpRequest request;
    request.url = QUrl(server.url("/ok"));
    request.method = "POST";
    request.body = "a=1";
    request.headers = {{"X-Asked", "yes"}, {"Content-Type", "text/plain"}};
    exchange(**session, request, got);
    EXPECT_EQ(got.exchange->status(), 200);
    EXPECT_EQ(got.exchange->error(), HttpError::none);
    EXPECT_EQ(got.body, "hello");
    EXPECT_EQ(got.exchange->header("X-Kind"), "plain");
    EXPECT_EQ(got.exchange->contentLength(), 5);
    ASSERT_EQ(server.heads.size(), 1);
    EXPECT_TRUE(server.heads[0].startsWith("POST /ok "));
    EXPECT_TRUE(server.heads[0].contains("X-Asked: yes"));
    EXPECT_EQ(server.bodies[0], "a=1");

    // The cookie the first answer set is not sent back, and a redirect is not followed unless asked.
    Answered moved;
    request = {};
    request.url = QUrl(server.url("/moved"));
    exchange(**session, request, moved);
    EXPECT_EQ(moved.exchange->status(), 302);
    EXPECT_EQ(moved.exchange->header("Location"), "/ok");
    ASSERT_EQ(server.heads.size(), 2);
    EXPECT_FALSE(server.heads[1].toLower().contains("cookie"));

    Answered followed;
    request.redirects = HttpRequest::Redirects::sameOrigin;
    exchange(**session, request, followed);
    EXPECT_EQ(followed.exchange->status(), 200);
    EXPECT_EQ(followed.body, "hello");
    EXPECT_EQ(followed.exchange->url(), QUrl(server.url("/ok")));
}

TEST(HttpSessionTest, AnExchangeEndsCleanlyWhenAbortedDestroyedInItsOwnEventOrRefused) {
    // A server that takes the connection and never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    auto session = HttpSession::make();
    ASSERT_TRUE(session);
    HttpRequest request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/wait").arg(silent.serverPort()));

    int finished = 0;
    HttpExchange::Events counting;
    counting.finished = [&finished] { ++finished; };
    std::unique_ptr<HttpExchange> aborted = (*session)->send(request, counting);
    ASSERT_TRUE(QTest::qWaitFor([&silent] { return silent.hasPendingConnections(); }, 5000));
    EXPECT_TRUE(aborted->isRunning());
    aborted->abort();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(aborted->error(), HttpError::operationCanceled);
    EXPECT_FALSE(aborted->isRunning());

    // Destroyed inside its own event: nothing more is told and nothing touches it afterwards.
    std::unique_ptr<HttpExchange> dropped;
    int told = 0;
    HttpExchange::Events dropping;
    dropping.finished = [&dropped, &told] {
        ++told;
        dropped.reset();
    };
    dropped = (*session)->send(request, dropping);
    dropped->abort();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(dropped, nullptr);

    // Destroying a running exchange ends it without its event.
    int quiet = 0;
    HttpExchange::Events silentEnd;
    silentEnd.finished = [&quiet] { ++quiet; };
    auto running = (*session)->send(request, silentEnd);
    running.reset();
    QTest::qWait(50);
    EXPECT_EQ(quiet, 0);

    // Nobody listens: the connection's own failure, below the content errors.
    const quint16 closedPort = silent.serverPort();
    silent.close();
    Answered refused;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort));
    exchange(**session, request, refused);
    EXPECT_EQ(refused.exchange->error(), HttpError::connectionRefused);
    EXPECT_FALSE(refused.exchange->status().has_value());
    EXPECT_FALSE(refused.exchange->errorString().isEmpty());
}

TEST(HttpSessionTest, TheLoopbackListenerAnswersEachConnectionsFirstReadAndTheClientReadsLines) {
    QByteArray asked;
    std::unique_ptr<LoopbackListener> listener;
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    LoopbackListener::Events events;
    events.answer = [&asked, &listener](const QByteArray& request) {
        asked = request;
        // The sign-in ends here: the listener goes in its own event, the answer still goes out.
        listener.reset();
        return QByteArrayLiteral("220 ready\r\nsecond line\r\n");
    };
    auto listening = LoopbackListener::listen(port, 64, events);
    ASSERT_TRUE(listening) << listening.error().message.toStdString();
    listener = std::move(*listening);

    // The same port again is taken, and said so.
    const auto twice = LoopbackListener::listen(port, 64, {});
    ASSERT_FALSE(twice);
    EXPECT_TRUE(twice.error().message.contains(QString::number(port)));

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write(QByteArray(100, 'x'));
    QByteArray answer;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        answer += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    }, 5000));
    answer += socket.readAll();
    EXPECT_EQ(asked, QByteArray(64, 'x'));
    EXPECT_EQ(answer, "220 ready\r\nsecond line\r\n");
    EXPECT_EQ(listener, nullptr);

    // The blocking client, as a line protocol's uses it from a worker.
    QTcpServer lines;
    ASSERT_TRUE(lines.listen(QHostAddress::LocalHost));
    QObject::connect(&lines, &QTcpServer::newConnection, [&lines] {
        QTcpSocket* peer = lines.nextPendingConnection();
        peer->write("220 hello\r\n");
    });
    std::atomic<bool> done = false;
    std::thread worker([&lines, &done] {
        const auto finish = qScopeGuard([&done] { done = true; });
        auto client = TcpClient::make();
        ASSERT_TRUE(client);
        ASSERT_TRUE((*client)->connectToHost(QStringLiteral("127.0.0.1"), lines.serverPort(), 5000));
        while (!(*client)->canReadLine())
            ASSERT_TRUE((*client)->waitForReadyRead(5000));
        EXPECT_EQ((*client)->readLine(100), "220 hello\r\n");
    });
    // The server answers on this thread's events while the worker blocks.
    EXPECT_TRUE(QTest::qWaitFor([&done] { return done.load(); }, 10000));
    worker.join();
}

TEST(HttpSessionTest, LoopbackAddressesAreTold) {
    const std::pair<const char*, bool> cases[] = {
        {"localhost", true},       {"LocalHost", true},   {"127.0.0.1", true},        {"127.8.9.10", true},
        {"::1", true},             {"[::1]", true},       {"::ffff:127.0.0.1", true}, {"128.0.0.1", false},
        {"::ffff:10.0.0.1", false}, {"0.0.0.0", false},    {"::", false},              {"fe80::1%lo", false},
        {"localhost.example", false}, {"", false},         {"127.1", false},
    };
    for (const auto& [host, loopback] : cases)
        EXPECT_EQ(isLoopbackAddress(QString::fromLatin1(host)), loopback) << host;
}
