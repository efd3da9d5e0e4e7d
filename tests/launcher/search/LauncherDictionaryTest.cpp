/*
 * Tests the dictionary lookup against a small TCP server in the same process, and against ports
 * where nobody answers. The lookup blocks, so lookUp() runs it on a second thread while the test
 * thread keeps processing Qt events; the fake server's callbacks run from those events, so without
 * them no reply would be sent. The server counts its connections, which shows which words went
 * over the network and which were turned down before that.
 */
#include "TALVORN/launcher/search/LauncherDictionary.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <future>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// A dictionary server that knows two words, answering as dictd does.
class FakeDictServer {
public:
    FakeDictServer() {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                ++connections;
                socket->write("220 fake dictd <auth.mime> <1@fake>\r\n");
                // The socket is also the context object, so the callback and the raw pointer it
                // holds go away with the socket.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { answer(socket); });
            }
        });
    }

    static void answer(QTcpSocket* socket) {
        // TCP may deliver half a line or several at once: whole lines are answered now, the rest
        // stays buffered until the next readyRead.
        while (socket->canReadLine()) {
            const QByteArray line = socket->readLine().trimmed();
            if (line == "DEFINE * \"serendipity\"") {
                socket->write("150 2 definitions retrieved\r\n"
                              "151 \"serendipity\" wn \"WordNet\"\r\n"
                              "serendipity\r\n"
                              "    n 1: good luck in making unexpected and fortunate\r\n"
                              "..discoveries\t \r\n"
                              ".\r\n"
                              "151 \"serendipity\" gcide \"GCIDE\"\r\n"
                              "Second dictionary\r\n"
                              ".\r\n"
                              "250 ok\r\n");
            } else if (line == "DEFINE * \"long-word\"") {
                socket->write("150 1 definitions retrieved\r\n151 \"long-word\" wn \"WordNet\"\r\n" +
                              QByteArray(300, 'x') + "\r\n.\r\n250 ok\r\n");
            } else if (line.startsWith("DEFINE")) {
                socket->write("552 no match\r\n");
            } else if (line == "QUIT") {
                socket->write("221 bye\r\n");
                socket->disconnectFromHost();
            }
        }
    }

    QTcpServer server;
    int connections = 0;
};

// Runs the blocking lookup on a thread of its own while this thread serves it.
std::optional<QString> lookUp(const LauncherDictionary& dictionary, const QString& word) {
    // The lambda borrows both arguments by reference, which holds because get() below waits for
    // the thread before this function returns.
    auto future = std::async(std::launch::async, [&] { return dictionary.definition(word); });
    const QDeadlineTimer deadline(5000);
    while (future.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        if (deadline.hasExpired()) {
            ADD_FAILURE() << "the lookup of " << word.toStdString() << " did not end within 5 s";
            break;
        }
        QCoreApplication::processEvents();
    }
    return future.get();
}

TEST(LauncherDictionaryTest, AsksTheServerAndKeepsTheFirstDefinitionOnOneLine) {
    FakeDictServer fake;
    const LauncherDictionary dictionary("127.0.0.1", fake.server.serverPort());
    EXPECT_EQ(lookUp(dictionary, "serendipity"),
              "serendipity     n 1: good luck in making unexpected and fortunate .discoveries");
    EXPECT_EQ(lookUp(dictionary, "long-word"), QString(160, 'x'));
    EXPECT_EQ(lookUp(dictionary, "nosuchword"), std::nullopt);
    // Each lookup opens its own connection, also the one answered with 552, so three words make
    // three.
    EXPECT_EQ(fake.connections, 3);

    // Words that are not worth asking never reach the server.
    for (const char* word : {"ab", "x=y", "abc1", "a\"b c"})
        EXPECT_EQ(lookUp(dictionary, word), std::nullopt) << word;
    EXPECT_EQ(lookUp(dictionary, QString(41, 'a')), std::nullopt);
    EXPECT_EQ(fake.connections, 3);
    EXPECT_TRUE(LauncherDictionary::isLookupWord("ice cream"));
    EXPECT_TRUE(LauncherDictionary::isLookupWord("café"));
}

TEST(LauncherDictionaryTest, NoServerMeansNoDefinition) {
    quint16 port = 0;
    {
        // Listening and then closing at the end of the block yields a port number that nobody
        // serves any more.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        port = closed.serverPort();
    }
    EXPECT_EQ(lookUp(LauncherDictionary("127.0.0.1", port), "serendipity"), std::nullopt);

    // A server that accepts and never speaks is given up on at the deadline.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // The short deadline of 200 ms keeps this well inside the 5 s that lookUp() allows.
    EXPECT_EQ(lookUp(LauncherDictionary("127.0.0.1", silent.serverPort(), std::chrono::milliseconds(200)), "serendipity"),
              std::nullopt);
}

} // namespace
} // namespace talvorn
