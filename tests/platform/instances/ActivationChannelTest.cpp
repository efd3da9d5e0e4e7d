#include "platform/instances/ActivationChannel.h"

#include "platform/instances/ActivationRequest.h"
#include "platform/instances/RunningApplicationsProc.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QtEndian>
#include <cstring>
#include <future>
#include <linux/capability.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using talvorn::platform::ActivationChannel;
using talvorn::platform::ActivationRequest;
using talvorn::platform::PlatformError;
using talvorn::platform::RunningApplicationsProc;

namespace {

// Runs `work` on another thread while the main thread's event loop serves the listener.
template <typename Work>
auto whileServing(Work work, std::chrono::milliseconds limit = std::chrono::milliseconds(8000)) {
    auto future = std::async(std::launch::async, std::move(work));
    QElapsedTimer timer;
    timer.start();
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
           timer.elapsed() < limit.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return future.get();
}

void pump(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

sockaddr_un addressOf(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    std::memcpy(address.sun_path, bytes.constData(),
                std::min<std::size_t>(bytes.size(), sizeof address.sun_path - 1));
    return address;
}

// Sends raw bytes as a peer would and answers the one-byte reply, or nothing when the listener closed.
std::optional<char> exchangeRaw(const QString& path, const QByteArray& bytes) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(path);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    ::send(fd, bytes.constData(), bytes.size(), MSG_NOSIGNAL);
    pollfd entry{fd, POLLIN, 0};
    char reply = 0;
    const bool answered = ::poll(&entry, 1, 3000) > 0 && ::recv(fd, &reply, 1, 0) == 1;
    ::close(fd);
    return answered ? std::optional(reply) : std::nullopt;
}

QByteArray framed(const QByteArray& body) {
    QByteArray bytes(4, '\0');
    qToBigEndian(quint32(body.size()), bytes.data());
    return bytes + body;
}

struct Received {
    QList<QStringList> files;
    bool onMainThread = true;
};

} // namespace

TEST(ActivationChannelTest, FilesOfALaterCopyArriveOnTheMainThread) {
    const QString runtime = talvorn::testing::temporaryFolder();
    // A too-open folder of ours is made private; a file left under our pid is replaced.
    const QString folder = ActivationChannel::socketFolder(runtime);
    ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    QFile stale(ActivationChannel::socketPath(runtime, ::getpid()));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    Received received;
    auto first = std::make_unique<RunningApplicationsProc>(runtime);
    ASSERT_OK(first->listenForActivation([&received](const QStringList& files) {
        received.files.append(files);
        received.onMainThread = received.onMainThread && QThread::currentThread() == qApp->thread();
    }));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    RunningApplicationsProc second(runtime);
    const auto copy = first->current();
    const auto result = whileServing([&] {
        return second.activate(copy, {QStringLiteral("relative/Archive.zip"), QStringLiteral("/data/a b.txt"),
                                      QStringLiteral("file:///data/c.pdf")});
    });
    ASSERT_OK(result);
    pump(50);
    ASSERT_EQ(received.files.size(), 1);
    EXPECT_EQ(received.files.front(),
              (QStringList{QDir::currentPath() + QStringLiteral("/relative/Archive.zip"),
                           QStringLiteral("/data/a b.txt"), QStringLiteral("/data/c.pdf")}));
    EXPECT_TRUE(received.onMainThread);

    // An activation without files still brings the copy forward.
    ASSERT_OK(whileServing([&] { return second.activate(copy, {}); }));
    pump(50);
    ASSERT_EQ(received.files.size(), 2);
    EXPECT_TRUE(received.files.back().isEmpty());

    first.reset();
    EXPECT_FALSE(QFileInfo::exists(ActivationChannel::socketPath(runtime, ::getpid())));
}

TEST(ActivationChannelTest, ALaterCopyWaitsForAFirstCopyThatIsStillStarting) {
    const QString runtime = talvorn::testing::temporaryFolder();
    RunningApplicationsProc first(runtime);
    RunningApplicationsProc second(runtime);
    QStringList received;
    auto pending = std::async(std::launch::async, [&] {
        return second.activate(first.current(), {QStringLiteral("/data/late.txt")});
    });
    pump(400);
    ASSERT_OK(first.listenForActivation([&received](const QStringList& files) { received = files; }));
    QElapsedTimer timer;
    timer.start();
    while (pending.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
           timer.elapsed() < 8000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_OK(pending.get());
    pump(50);
    EXPECT_EQ(received, QStringList{QStringLiteral("/data/late.txt")});
}

TEST(ActivationChannelTest, NoCopyListeningIsAnErrorAfterTheRetries) {
    const QString runtime = talvorn::testing::temporaryFolder();
    RunningApplicationsProc second(runtime);
    auto copy = second.current();
    QElapsedTimer timer;
    timer.start();
    const auto result = second.activate(copy, {});
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().message.contains(QStringLiteral("did not answer")));
    EXPECT_GE(timer.elapsed(), 1500);
}

TEST(ActivationChannelTest, MalformedOrOversizeRequestsAreRefused) {
    const QString runtime = talvorn::testing::temporaryFolder();
    RunningApplicationsProc first(runtime);
    int calls = 0;
    ASSERT_OK(first.listenForActivation([&calls](const QStringList&) { ++calls; }));
    const QString path = ActivationChannel::socketPath(runtime, ::getpid());

    QStringList tooMany;
    for (int i = 0; i <= ActivationRequest::maxFiles; ++i)
        tooMany << QStringLiteral("/data/%1").arg(i);
    QByteArray oversize(4, '\0');
    qToBigEndian(quint32(ActivationRequest::maxBodyBytes + 1), oversize.data());

    const std::vector<std::pair<const char*, QByteArray>> cases{
        {"announces more than the cap", oversize + QByteArray(64, ' ')},
        {"too many files",
         framed(QJsonDocument(QJsonObject{{"files", QJsonArray::fromStringList(tooMany)}}).toJson())},
        {"a relative path", framed(R"({"files":["/data/ok.txt","notes/secret.txt"]})")},
        {"a path that is no string", framed(R"({"files":[42]})")},
        {"no list of files", framed(R"({"file":"/data/a"})")},
        {"not JSON", framed("files=/data/a")},
        {"an empty body", framed("")},
    };
    for (const auto& [name, bytes] : cases) {
        const auto reply = whileServing([&, bytes = bytes] { return exchangeRaw(path, bytes); });
        EXPECT_NE(reply, std::optional<char>('A')) << name;
    }
    pump(50);
    EXPECT_EQ(calls, 0);

    // A well-formed request on the same listener is still served.
    const auto reply =
        whileServing([&] { return exchangeRaw(path, framed(R"({"files":["/data/ok.txt"]})")); });
    EXPECT_EQ(reply, std::optional<char>('A'));
    pump(50);
    EXPECT_EQ(calls, 1);
}

TEST(ActivationChannelTest, TheSenderRefusesWhatTheListenerWouldRefuse) {
    const QString runtime = talvorn::testing::temporaryFolder();
    QStringList tooMany;
    for (int i = 0; i <= ActivationRequest::maxFiles; ++i)
        tooMany << QStringLiteral("/data/%1").arg(i);
    const auto result = ActivationChannel::send(runtime, ::getpid(), tooMany);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().message.contains(QStringLiteral("at most 1024 files")));
}

// The listener serves only its own user. Another user's process can reach the socket only with the
// privilege to pass the private folder, so the test needs root to play one.
TEST(ActivationChannelTest, APeerOfAnotherUserIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "Playing a peer of another user needs root.";
    const QString runtime = talvorn::testing::temporaryFolder();
    RunningApplicationsProc first(runtime);
    int calls = 0;
    ASSERT_OK(first.listenForActivation([&calls](const QStringList&) { ++calls; }));
    const sockaddr_un address = addressOf(ActivationChannel::socketPath(runtime, ::getpid()));
    const QByteArray request = ActivationRequest{{QStringLiteral("/data/a.txt")}}.encode();

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here on: the parent has other threads.
        ::prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0);
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(2);
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        data[0].effective = data[0].permitted = 1u << CAP_DAC_OVERRIDE;
        if (::syscall(SYS_capset, &header, data) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ::_exit(4);
        ::send(fd, request.constData(), request.size(), MSG_NOSIGNAL);
        pollfd entry{fd, POLLIN, 0};
        char reply = 0;
        const bool accepted = ::poll(&entry, 1, 3000) > 0 && ::recv(fd, &reply, 1, 0) == 1 && reply == 'A';
        ::_exit(accepted ? 5 : 0);
    }
    int status = 0;
    pid_t waited = 0;
    QElapsedTimer timer;
    timer.start();
    while ((waited = ::waitpid(child, &status, WNOHANG)) == 0 && timer.elapsed() < 8000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(waited, child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "2, 3: could not become another user; 4: could not connect; 5: accepted";
    pump(50);
    EXPECT_EQ(calls, 0);
}
