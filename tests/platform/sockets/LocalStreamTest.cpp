#include "platform/sockets/LocalListener.h"
#include "platform/sockets/LocalStream.h"

#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cstring>
#include <future>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using talvorn::platform::LocalListener;
using talvorn::platform::LocalStream;
using talvorn::testing::waitUntil;

namespace {

// A connected pair made the way the program makes them: the listener's end and the caller's end.
struct Pair {
    std::unique_ptr<LocalListener> listener;
    std::unique_ptr<LocalStream> client;
    std::unique_ptr<LocalStream> served;
};

Pair connectedPair(const QString& path) {
    Pair pair;
    auto listener = LocalListener::listen(path);
    EXPECT_TRUE(talvorn::testing::isOk(listener));
    if (!listener)
        return pair;
    pair.listener = std::move(*listener);
    auto client = LocalStream::connectTo(path);
    EXPECT_TRUE(talvorn::testing::isOk(client));
    if (!client)
        return pair;
    pair.client = std::move(*client);
    waitUntil([&] { return (pair.served = pair.listener->nextPendingConnection()) != nullptr; });
    EXPECT_TRUE(pair.served);
    return pair;
}

QByteArray pattern(qsizetype size) {
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

struct Signals {
    int readyRead = 0;
    int disconnected = 0;
    QStringList failures;
};

void record(LocalStream& stream, Signals& seen) {
    QObject::connect(&stream, &LocalStream::readyRead, &stream, [&seen] { ++seen.readyRead; });
    QObject::connect(&stream, &LocalStream::disconnected, &stream, [&seen] { ++seen.disconnected; });
    QObject::connect(&stream, &LocalStream::failed, &stream, [&seen](const QString& m) { seen.failures.append(m); });
}

} // namespace

// Far more than the kernel holds for an unread socket, taken by a peer that pauses between reads: the
// writer must keep what the peer has not taken and send it as room appears, and close only after.
TEST(LocalStreamTest, ASlowReaderGetsEveryByteOfALargeWriteBeforeTheStreamCloses) {
    const QString path = talvorn::testing::temporaryFolder() + QStringLiteral("/s");
    Pair pair = connectedPair(path);
    ASSERT_TRUE(pair.served);
    const int peer = ::dup(pair.client->descriptor());
    pair.client.reset();
    const QByteArray sent = pattern(6 * 1024 * 1024 + 17);

    auto reader = std::async(std::launch::async, [peer] {
        QByteArray received;
        char buffer[16 * 1024];
        for (;;) {
            pollfd entry{peer, POLLIN, 0};
            if (::poll(&entry, 1, 10000) <= 0)
                break;
            const ssize_t count = ::read(peer, buffer, sizeof buffer);
            if (count <= 0)
                break;
            received.append(buffer, count);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::close(peer);
        return received;
    });
    Signals seen;
    record(*pair.served, seen);
    pair.served->write(sent.left(1000));
    pair.served->write(sent.mid(1000));
    pair.served->closeAfterWriting();
    EXPECT_EQ(seen.disconnected, 0) << "never from within the call";
    ASSERT_TRUE(waitUntil([&] { return seen.disconnected == 1; }, 30000));
    EXPECT_TRUE(seen.failures.isEmpty()) << seen.failures.join(' ').toStdString();
    EXPECT_FALSE(pair.served->isOpen());
    const QByteArray received = reader.get();
    ASSERT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent);
}

TEST(LocalStreamTest, APeerThatGoesAwayMidStreamIsReportedOnceAndWhatCameStaysReadable) {
    const QString folder = talvorn::testing::temporaryFolder();
    {
        // The peer sends half a message and ends the stream: the half is readable, then disconnected.
        Pair pair = connectedPair(folder + QStringLiteral("/a"));
        ASSERT_TRUE(pair.served);
        Signals seen;
        record(*pair.served, seen);
        ASSERT_EQ(::send(pair.client->descriptor(), "\0\0\0\x10half", 8, MSG_NOSIGNAL), 8);
        pair.client.reset();
        ASSERT_TRUE(waitUntil([&] { return seen.disconnected == 1; }));
        EXPECT_GE(seen.readyRead, 1);
        EXPECT_TRUE(seen.failures.isEmpty());
        EXPECT_EQ(pair.served->readAll(), QByteArray("\0\0\0\x10half", 8));
    }
    {
        // The peer reads a little of a long message and closes: the writer fails with a sentence.
        Pair pair = connectedPair(folder + QStringLiteral("/b"));
        ASSERT_TRUE(pair.served);
        // The raw end only: the client stream would take what arrives into its own buffer.
        const int peer = ::dup(pair.client->descriptor());
        pair.client.reset();
        Signals seen;
        record(*pair.served, seen);
        pair.served->write(pattern(4 * 1024 * 1024));
        ASSERT_TRUE(waitUntil([&] { return pair.served->bytesToWrite() < 4 * 1024 * 1024; }));
        char some[1024];
        pollfd entry{peer, POLLIN, 0};
        ASSERT_EQ(::poll(&entry, 1, 5000), 1);
        ASSERT_GT(::read(peer, some, sizeof some), 0);
        ::close(peer);
        ASSERT_TRUE(waitUntil([&] { return seen.disconnected == 1; }));
        ASSERT_EQ(seen.failures.size(), 1);
        EXPECT_TRUE(seen.failures.front().endsWith('.'));
        EXPECT_EQ(pair.served->errorString(), seen.failures.front());
        EXPECT_FALSE(pair.served->isOpen());
        waitUntil([] { return false; }, 50);
        EXPECT_EQ(seen.disconnected, 1);
    }
}

TEST(LocalStreamTest, TheListenerServesSeveralClientsAndOnlyItsOwner) {
    const QString path = talvorn::testing::temporaryFolder() + QStringLiteral("/s");
    auto listener = LocalListener::listen(path);
    ASSERT_OK(listener);
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    std::vector<std::unique_ptr<LocalStream>> served;
    QObject::connect(listener->get(), &LocalListener::newConnection, listener->get(), [&] {
        while (auto stream = (*listener)->nextPendingConnection()) {
            LocalStream* raw = stream.get();
            QObject::connect(raw, &LocalStream::readyRead, raw, [raw] { raw->write("re:" + raw->readAll()); });
            served.push_back(std::move(stream));
        }
    });
    std::vector<std::unique_ptr<LocalStream>> clients;
    for (const char* word : {"one", "two", "three"}) {
        auto client = LocalStream::connectTo(path);
        ASSERT_OK(client);
        EXPECT_EQ((*client)->peerCredentials()->uid, ::getuid());
        (*client)->write(word);
        clients.push_back(std::move(*client));
    }
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(clients.begin(), clients.end(), [](const auto& c) { return c->bytesAvailable() > 3; });
    }));
    EXPECT_EQ(clients[0]->readAll(), "re:one");
    EXPECT_EQ(clients[1]->readAll(), "re:two");
    EXPECT_EQ(clients[2]->readAll(), "re:three");
    EXPECT_EQ(served.size(), 3u);
}

TEST(LocalStreamTest, WhatLiesAtTheListenersPathIsReplacedOnlyWhenNobodyListensThere) {
    const QString folder = talvorn::testing::temporaryFolder();
    const QString path = folder + QStringLiteral("/s");
    const QByteArray file = QFile::encodeName(path);

    // Nothing listens: connecting says so, naming the path.
    const auto missing = LocalStream::connectTo(path);
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().message.contains(path));

    auto first = LocalListener::listen(path);
    ASSERT_OK(first);
    // A live listener is not taken over.
    const auto second = LocalListener::listen(path);
    ASSERT_FALSE(second);
    EXPECT_TRUE(second.error().message.contains(QStringLiteral("already listens")));
    ASSERT_OK(LocalStream::connectTo(path));

    // A socket file left by a listener that ended without removing it is replaced.
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const auto address = LocalStream::addressOf(folder + QStringLiteral("/stale"));
        ASSERT_TRUE(address);
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address), 0);
        ::close(fd);
    }
    const auto refused = LocalStream::connectTo(folder + QStringLiteral("/stale"));
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().message.contains(QStringLiteral("Nothing listens")));
    ASSERT_OK(LocalListener::listen(folder + QStringLiteral("/stale")));

    // A plain file is no socket: left alone unless the caller asks for the path whatever lies there.
    QFile plain(folder + QStringLiteral("/plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_FALSE(LocalListener::listen(plain.fileName()));
    EXPECT_TRUE(QFileInfo::exists(plain.fileName()));
    ASSERT_OK(LocalListener::listen(plain.fileName(), LocalListener::Existing::replace));

    // The first listener, replaced by force, leaves the newer socket file where it is when it ends.
    auto replacing = LocalListener::listen(path, LocalListener::Existing::replace);
    ASSERT_OK(replacing);
    first->reset();
    EXPECT_TRUE(QFileInfo::exists(path));
    ASSERT_OK(LocalStream::connectTo(path));
    replacing->reset();
    EXPECT_FALSE(QFileInfo::exists(path));
}
