/*
 * Exercises how one copy claims the session through a lock file and how later copies hand it their
 * requests over a Unix socket. A copy must claim before it can listen, and its listener is served
 * by the main thread's event loop. A client that waits for an answer therefore runs on another
 * thread or in a child process while the test turns the loop. Raw sockets play malformed, idle or
 * flooding peers, and forked processes play another copy or another user.
 */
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
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <linux/capability.h>
#include <atomic>
#include <deque>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using talvorn::platform::ActivationChannel;
using talvorn::platform::ActivationReply;
using talvorn::platform::ActivationRequest;
using talvorn::platform::PlatformError;
using talvorn::platform::RunningApplication;
using talvorn::platform::RunningApplicationsProc;

namespace {

// Runs `work` on another thread while the main thread's event loop serves the listener.
template <typename Work>
auto whileServing(Work work, std::chrono::milliseconds limit = std::chrono::milliseconds(8000)) {
    // The async policy is needed: a deferred task would never report ready, and would then run
    // inside get() on this very thread, with the event loop standing still.
    auto future = std::async(std::launch::async, std::move(work));
    QElapsedTimer timer;
    timer.start();
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
           timer.elapsed() < limit.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The limit only ends the serving. get() still waits for the work to return, so the work needs
    // a time limit of its own.
    return future.get();
}

// Serves the loop for a fixed time. Tests call it after an answer so that a callback still on its
// way can arrive, also where they then check that none did.
void pump(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The structure starts zeroed and at most 107 of the 108 path bytes are copied, so the path always
// ends in a zero. A longer path would be cut short.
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
    // This blocks its thread, so it must run under whileServing when the listener lives in this
    // process. MSG_NOSIGNAL below keeps a listener that closes early from ending the test with
    // SIGPIPE.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(path);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    ::send(fd, bytes.constData(), bytes.size(), MSG_NOSIGNAL);
    pollfd entry{fd, POLLIN, 0};
    char reply = 0;
    // A closed connection also wakes poll, but recv then gives 0 rather than 1. A close, an error
    // and three seconds of silence thus all come out as no reply.
    const bool answered = ::poll(&entry, 1, 3000) > 0 && ::recv(fd, &reply, 1, 0) == 1;
    ::close(fd);
    return answered ? std::optional(reply) : std::nullopt;
}

// Puts the body's length in front as four big-endian bytes: the 12-byte body {"files":[]} is
// preceded by 00 00 00 0C.
QByteArray framed(const QByteArray& body) {
    QByteArray bytes(4, '\0');
    qToBigEndian(quint32(body.size()), bytes.data());
    return bytes + body;
}

struct Received {
    QList<ActivationRequest> requests;
    // Combined with "and" on each call, so a single call from another thread leaves it false for
    // good.
    bool onMainThread = true;
};

using Claim = ActivationChannel::Claim;
using talvorn::platform::InstanceClaim;

// Another copy of TALVORN, wherever its program lies, as the lock sees it: a forked process that holds
// the session's lock (and records its pid) until it is released or killed. It never listens.
class ForeignHolder final {
public:
    // Two pipes join parent and child: the child writes to one once it holds the lock, and waits
    // on the other for the parent to let it go. The constructor returns only when the first has
    // been answered or closed.
    explicit ForeignHolder(const QString& runtime) {
        QDir().mkpath(ActivationChannel::folder(runtime));
        ::chmod(QFile::encodeName(ActivationChannel::folder(runtime)).constData(), 0700);
        // Encoded before the fork, because allocating in the child could hang on a heap lock
        // another thread held at that moment.
        const QByteArray lock = QFile::encodeName(ActivationChannel::lockPath(runtime));
        int ready[2];
        int release[2];
        // Leaving here keeps m_child at 0 and m_holding false, so holding() tells the test of the
        // failure and release() has nothing to do.
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            // Only system calls from here on: the parent has other threads.
            ::close(release[1]);
            ::close(ready[0]);
            // The lock belongs to this open file, which only the child has, so it lasts exactly as
            // long as the child does.
            const int fd = ::open(lock.constData(), O_RDWR | O_CREAT, 0600);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
                ::_exit(2);
            char pid[24];
            const int length = std::snprintf(pid, sizeof pid, "%d\n", int(::getpid()));
            // The file is emptied only once the lock is held, so the pid of a copy still running
            // is never wiped.
            if (::ftruncate(fd, 0) != 0 || ::write(fd, pid, size_t(length)) != length)
                ::_exit(3);
            ::write(ready[1], "!", 1);
            // The read ends at end of file, which needs every write end closed. That is why the
            // child closed its own copy of release[1] first; otherwise it would wait for itself.
            char ignored;
            ::read(release[0], &ignored, 1); // returns once the parent closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char signal = 0;
        // With the parent's write end closed above, a child that fails before signalling makes
        // this read return 0 instead of blocking, and m_holding stays false.
        m_holding = m_child > 0 && ::read(ready[0], &signal, 1) == 1;
        ::close(ready[0]);
    }
    ~ForeignHolder() { release(); }

    bool holding() const { return m_holding; }
    pid_t pid() const { return m_child; }
    // The copy ends; the kernel lets go of its lock.
    void release() {
        // The pipe must be closed before the wait, since the child exits only on that close; the
        // other order would deadlock. The exchanges clear both fields, so the destructor may
        // follow an explicit release().
        if (m_release >= 0)
            ::close(std::exchange(m_release, -1));
        if (m_child > 0)
            ::waitpid(std::exchange(m_child, 0), nullptr, 0);
    }

private:
    // Above 0 only while there is a child to wait for; a failed fork leaves -1, which release()
    // skips.
    pid_t m_child = 0;
    int m_release = -1;
    bool m_holding = false;
};

} // namespace

TEST(ActivationChannelTest, TheFirstCopyClaimsTheSessionAndLaterCopiesHandTheirRequestsToIt) {
    const QString runtime = talvorn::testing::temporaryFolder();
    // A too-open folder of ours is made private; a socket file left by a copy that ended is replaced.
    const QString folder = ActivationChannel::folder(runtime);
    ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    // A plain file stands in for the leftover socket. Binding to a path that exists fails, so
    // listening works only if the file is removed first.
    QFile stale(ActivationChannel::socketPath(runtime));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    Received received;
    // Held by pointer so that the test can end this copy midway with reset().
    auto first = std::make_unique<RunningApplicationsProc>(runtime);
    ASSERT_EQ(first->claimSingleInstance({}), InstanceClaim::thisCopyRuns);
    ASSERT_OK(first->listenForActivation([&received](const ActivationRequest& request) {
        received.requests.append(request);
        received.onMainThread = received.onMainThread && QThread::currentThread() == qApp->thread();
    }));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    RunningApplicationsProc second(runtime);
    // Both copies live in this process, so the second claim has to wait on another thread while
    // this one accepts and answers it.
    const auto result = whileServing([&] {
        return second.claimSingleInstance(
            {{QStringLiteral("relative/Archive.zip"), QStringLiteral("/data/a b.txt"),
              QStringLiteral("file:///data/c.pdf")},
             QStringLiteral("launcher-42_TIME1234")});
    });
    ASSERT_OK(result);
    EXPECT_EQ(*result, InstanceClaim::handedToRunningCopy);
    pump(50);
    ASSERT_EQ(received.requests.size(), 1);
    // The relative path is completed from the sender's current directory and the file URL becomes
    // a plain path. The order of the files and the startup id arrive unchanged.
    EXPECT_EQ(received.requests.front(),
              (ActivationRequest{{QDir::currentPath() + QStringLiteral("/relative/Archive.zip"),
                                  QStringLiteral("/data/a b.txt"), QStringLiteral("/data/c.pdf")},
                                 QStringLiteral("launcher-42_TIME1234")}));
    EXPECT_TRUE(received.onMainThread);

    // A launch without files still brings the copy forward.
    RunningApplicationsProc third(runtime);
    ASSERT_EQ(whileServing([&] { return third.claimSingleInstance({}); }), InstanceClaim::handedToRunningCopy);
    pump(50);
    ASSERT_EQ(received.requests.size(), 2);
    // An empty request is delivered as a call of its own, not dropped.
    EXPECT_EQ(received.requests.back(), ActivationRequest{});

    // Once the first copy ends, the next one to claim runs.
    first.reset();
    EXPECT_FALSE(QFileInfo::exists(ActivationChannel::socketPath(runtime)));
    // The ended copy left neither lock nor socket, so this claim has nobody to wait for and can
    // run on the main thread.
    RunningApplicationsProc fourth(runtime);
    EXPECT_EQ(fourth.claimSingleInstance({}), InstanceClaim::thisCopyRuns);
}

TEST(ActivationChannelTest, ALaterCopyWaitsForARunningCopyThatIsStillStarting) {
    const QString runtime = talvorn::testing::temporaryFolder();
    ActivationChannel first(runtime);
    ActivationChannel second(runtime);
    ASSERT_EQ(first.claim({}), Claim::thisCopyRuns);
    QStringList received;
    // The later copy starts its claim while the first holds the lock but has no socket yet, so it
    // has to keep trying instead of giving up at the first failed connect.
    auto pending = std::async(std::launch::async, [&] {
        return second.claim(ActivationRequest{{QStringLiteral("/data/late.txt")}, {}});
    });
    pump(400);
    ASSERT_OK(first.listen([&received](const ActivationRequest& request) { received = request.files; }));
    QElapsedTimer timer;
    timer.start();
    // The same loop as in whileServing, written out because the claim has to begin before listen()
    // is called.
    while (pending.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && timer.elapsed() < 8000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const auto claimed = pending.get();
    ASSERT_OK(claimed);
    EXPECT_EQ(*claimed, Claim::handedToRunningCopy);
    pump(50);
    EXPECT_EQ(received, QStringList{QStringLiteral("/data/late.txt")});
}

TEST(ActivationChannelTest, ARunningCopyThatNeverAnswersIsReportedOnceTheWaitIsOver) {
    const QString runtime = talvorn::testing::temporaryFolder();
    ForeignHolder holder(runtime);
    ASSERT_TRUE(holder.holding());
    // The holder has the lock and never opens a socket, so the claim can end only by this 600 ms
    // limit. Nothing in this process has to be served, so it may block the main thread.
    ActivationChannel later(runtime, std::chrono::milliseconds(600));
    QElapsedTimer timer;
    timer.start();
    const auto claimed = later.claim(ActivationRequest{{QStringLiteral("/data/a.txt")}, {}});
    ASSERT_FALSE(claimed.has_value());
    EXPECT_EQ(claimed.error().message,
              QStringLiteral("The running copy of TALVORN did not answer, so it could not open your files or "
                             "come forward. Try again in a moment; if it still doesn't answer, quit it and "
                             "start TALVORN again."));
    // The error may come only after the whole wait; an earlier one would turn away a copy that is
    // merely slow to start.
    EXPECT_GE(timer.elapsed(), 600);
    EXPECT_FALSE(later.holdsClaim());
    // The holder's pid is read from the lock file, where the child wrote it.
    EXPECT_EQ(later.otherHolder(), std::optional<qint64>(holder.pid()));
}

TEST(ActivationChannelTest, WhenTheRunningCopyEndsWhileALaterOneWaitsTheLaterOneRuns) {
    const QString runtime = talvorn::testing::temporaryFolder();
    ForeignHolder holder(runtime);
    ASSERT_TRUE(holder.holding());
    ActivationChannel later(runtime, std::chrono::milliseconds(8000));
    auto pending = std::async(std::launch::async, [&] { return later.claim({}); });
    // A plain sleep is enough, as no listener in this process needs the event loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
        << "it waits while the running copy holds the lock";
    // This returns only after the child has been waited for, so the lock is already free when the
    // timer starts.
    holder.release();
    QElapsedTimer timer;
    timer.start();
    const auto claimed = pending.get();
    ASSERT_OK(claimed);
    EXPECT_EQ(*claimed, Claim::thisCopyRuns);
    // Well under the 8000 ms limit, which shows that the waiting copy notices the freed lock while
    // it waits and not just when its time is up.
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_TRUE(later.holdsClaim());
    // The lock now names this process, not the copy that ended.
    EXPECT_EQ(ActivationChannel(runtime).otherHolder(), std::optional<qint64>(::getpid()));
}

TEST(ActivationChannelTest, AFolderOthersCouldTamperWithIsRefused) {
    struct Case {
        const char* name;
        // Makes the one change that should get the folder refused; it gets the runtime folder
        // after that has been created and made private.
        std::function<void(const QString& runtime)> prepare;
    };
    const QList<Case> cases = {
        {"the folder is a link",
         [](const QString& runtime) {
             QDir().mkpath(runtime + QStringLiteral("/elsewhere"));
             // The link leads to an ordinary folder of the same user, so it is the link itself
             // that must be refused, not where it points.
             QFile::link(runtime + QStringLiteral("/elsewhere"), ActivationChannel::folder(runtime));
         }},
        {"the lock is a link",
         [](const QString& runtime) {
             QDir().mkpath(ActivationChannel::folder(runtime));
             // The target does not exist. Following the link while creating the lock would make a
             // file at a place someone else chose.
             QFile::link(runtime + QStringLiteral("/target"), ActivationChannel::lockPath(runtime));
         }},
        {"the runtime folder is open to everyone",
         [](const QString& runtime) { ::chmod(QFile::encodeName(runtime).constData(), 0777); }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const QString runtime = talvorn::testing::temporaryFolder() + QStringLiteral("/") + QLatin1String(each.name);
        ASSERT_TRUE(QDir().mkpath(runtime));
        ::chmod(QFile::encodeName(runtime).constData(), 0700);
        // The folder has mode 0700 up to here, so the refusal comes from what the case changes.
        each.prepare(runtime);
        ActivationChannel channel(runtime);
        const auto claimed = channel.claim({});
        ASSERT_FALSE(claimed.has_value());
        EXPECT_TRUE(claimed.error().message.contains(QStringLiteral("TALVORN")));
        EXPECT_FALSE(channel.holdsClaim());
        // Without a claim, listening is refused too, so a copy that was turned away cannot take
        // the socket.
        EXPECT_FALSE(channel.listen([](const ActivationRequest&) {}).has_value());
    }
    // A relative runtime path is treated like having none, and the message names the variable to
    // set.
    ActivationChannel nowhere(QStringLiteral("relative/runtime"));
    const auto claimed = nowhere.claim({});
    ASSERT_FALSE(claimed.has_value());
    EXPECT_EQ(claimed.error().message,
              QStringLiteral("TALVORN has no private runtime folder to make sure it runs only once; set "
                             "XDG_RUNTIME_DIR."));
}

TEST(ActivationChannelTest, MalformedOrOversizeRequestsAreRefused) {
    const QString runtime = talvorn::testing::temporaryFolder();
    ActivationChannel first(runtime);
    ASSERT_EQ(first.claim({}), Claim::thisCopyRuns);
    int calls = 0;
    ASSERT_OK(first.listen([&calls](const ActivationRequest&) { ++calls; }));
    const QString path = ActivationChannel::socketPath(runtime);

    QStringList tooMany;
    // Counting from 0 through maxFiles gives one path more than allowed.
    for (int i = 0; i <= ActivationRequest::maxFiles; ++i)
        tooMany << QStringLiteral("/data/%1").arg(i);
    QByteArray oversize(4, '\0');
    qToBigEndian(quint32(ActivationRequest::maxBodyBytes + 1), oversize.data());
    // 4 + (2^32 - 4) is 0 in 32 bits: the length is weighed against the cap before it is summed.
    QByteArray wrapping(4, '\0');
    qToBigEndian(0xFFFFFFFCu, wrapping.data());

    // The first two cases send 64 bytes after the header, far fewer than announced, so it is the
    // length that has to be refused. The others have a correct frame and fail on what the body
    // says.
    const std::vector<std::pair<const char*, QByteArray>> cases{
        {"announces more than the cap", oversize + QByteArray(64, ' ')},
        {"announces 2^32 - 4 bytes", wrapping + QByteArray(64, ' ')},
        {"too many files",
         framed(QJsonDocument(QJsonObject{{"files", QJsonArray::fromStringList(tooMany)}}).toJson())},
        {"a relative path", framed(R"({"files":["/data/ok.txt","notes/secret.txt"]})")},
        {"a path that is no string", framed(R"({"files":[42]})")},
        {"no list of files", framed(R"({"file":"/data/a"})")},
        {"a startup id that is no string", framed(R"({"files":[],"startupId":7})")},
        {"a startup id with a control character", framed(R"({"files":[],"startupId":"id\nremove: ID=x"})")},
        {"a command that is no record", framed(R"({"files":[],"command":"--keep-awake-start x"})")},
        {"not JSON", framed("files=/data/a")},
        {"an empty body", framed("")},
    };
    for (const auto& [name, bytes] : cases) {
        // The lambda gets its own copy of the frame, and exchangeRaw runs off the main thread
        // because the listener answers on it.
        const auto reply = whileServing([&, bytes = bytes] { return exchangeRaw(path, bytes); });
        // A closed connection, silence and any byte other than 'A' all pass here, so the call
        // count below is checked as well: no request may reach the callback.
        EXPECT_NE(reply, std::optional<char>('A')) << name;
    }
    pump(50);
    EXPECT_EQ(calls, 0);

    // A well-formed request on the same listener is still served.
    const auto reply = whileServing(
        [&] { return exchangeRaw(path, framed(R"({"files":["/data/ok.txt"],"startupId":"x_TIME5"})")); });
    EXPECT_EQ(reply, std::optional<char>('A'));
    pump(50);
    // Exactly one call also shows that none of the refused requests was merely late.
    EXPECT_EQ(calls, 1);
}

TEST(ActivationChannelTest, TheSenderRefusesWhatTheListenerWouldRefuse) {
    const QString runtime = talvorn::testing::temporaryFolder();
    QStringList tooMany;
    for (int i = 0; i <= ActivationRequest::maxFiles; ++i)
        tooMany << QStringLiteral("/data/%1").arg(i);
    ActivationChannel channel(runtime);
    // Nobody holds the lock here, so an accepted request would have made this the running copy.
    // The refusal comes without a claim being kept, and no listener is needed for it.
    const auto result = channel.claim(ActivationRequest{tooMany, {}});
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().message.contains(QStringLiteral("at most 1024 files")));
    EXPECT_FALSE(channel.holdsClaim());
}

// The listener serves only its own user. Another user's process can reach the socket only with the
// privilege to pass the private folder, so the test needs root to play one.
TEST(ActivationChannelTest, APeerOfAnotherUserIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "Playing a peer of another user needs root.";
    const QString runtime = talvorn::testing::temporaryFolder();
    ActivationChannel first(runtime);
    ASSERT_EQ(first.claim({}), Claim::thisCopyRuns);
    int calls = 0;
    ASSERT_OK(first.listen([&calls](const ActivationRequest&) { ++calls; }));
    const sockaddr_un address = addressOf(ActivationChannel::socketPath(runtime));
    // Encoded before the fork, as is the address, so the child has no need to allocate.
    const QByteArray request = ActivationRequest{{QStringLiteral("/data/a.txt")}, {}}.encode();

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here on: the parent has other threads.
        ::prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0);
        // The group goes first: once the user id is no longer root's, the process may not change
        // its groups.
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(2);
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        // Changing the user id clears the effective capabilities, and PR_SET_KEEPCAPS above saves
        // only the permitted ones. This keeps one of them, to pass the 0700 folder.
        // CAP_DAC_OVERRIDE is number 1, so the mask is 1 << 1 = 2 in the first of the two 32-bit
        // halves.
        data[0].effective = data[0].permitted = 1u << CAP_DAC_OVERRIDE;
        if (::syscall(SYS_capset, &header, data) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ::_exit(4);
        ::send(fd, request.constData(), request.size(), MSG_NOSIGNAL);
        pollfd entry{fd, POLLIN, 0};
        char reply = 0;
        // Only an 'A' counts as accepted; a closed connection or no answer within three seconds
        // exits with 0, the result the test wants.
        const bool accepted = ::poll(&entry, 1, 3000) > 0 && ::recv(fd, &reply, 1, 0) == 1 && reply == 'A';
        ::_exit(accepted ? 5 : 0);
    }
    int status = 0;
    pid_t waited = 0;
    QElapsedTimer timer;
    timer.start();
    // WNOHANG keeps the loop turning. A blocking wait would leave the listener unserved, and the
    // child would report a refusal that never took place.
    while ((waited = ::waitpid(child, &status, WNOHANG)) == 0 && timer.elapsed() < 8000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // A child still running after 8 s leaves waited at 0, which fails here before its status is
    // read.
    ASSERT_EQ(waited, child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "2, 3: could not become another user; 4: could not connect; 5: accepted";
    pump(50);
    EXPECT_EQ(calls, 0);
}

TEST(ActivationChannelTest, ACommandIsAnsweredWithWhatTheRunningCopyReplies) {
    const QString runtime = talvorn::testing::temporaryFolder();
    ActivationChannel first(runtime);
    ASSERT_EQ(first.claim({}), Claim::thisCopyRuns);
    int activations = 0;
    ASSERT_OK(first.listen([&activations](const ActivationRequest&) { ++activations; }));
    QList<QJsonObject> commands;
    // Answered from a later turn of the event loop, as a copy still starting answers.
    first.setCommandHandler([&commands](const ActivationRequest& request, ActivationChannel::Reply reply) {
        commands.append(*request.command);
        const bool fails = request.command->value(QStringLiteral("verb")) == QStringLiteral("finish");
        // The handler has returned when the timer fires, so the reply function and the flag are
        // captured by value. The first call answers the peer and the second must have no effect.
        QTimer::singleShot(100, [reply, fails] {
            reply({!fails, fails ? QStringLiteral("This task session has already ended.") : QStringLiteral("ID-1")});
            reply({true, QStringLiteral("a second answer is never sent")});
        });
    });

    const struct {
        const char* verb;
        ActivationReply expected;
    } cases[] = {
        {"start", {true, QStringLiteral("ID-1")}},
        {"finish", {false, QStringLiteral("This task session has already ended.")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verb);
        ActivationChannel later(runtime);
        ActivationRequest request;
        request.command = QJsonObject{{QStringLiteral("verb"), QString::fromLatin1(c.verb)}};
        // The claim returns only once the delayed answer has come, so the loop must run both the
        // handler and its timer meanwhile.
        const auto claimed = whileServing([&] { return later.claim(request); });
        ASSERT_OK(claimed);
        // A command that fails is still one that was handed over. Its success or failure is found
        // in commandReply(), not in the claim's result.
        EXPECT_EQ(*claimed, Claim::handedToRunningCopy);
        EXPECT_EQ(later.commandReply(), std::optional(c.expected));
    }
    EXPECT_EQ(commands.size(), 2);
    EXPECT_EQ(activations, 0) << "a command does not bring the running copy forward";

    // A plain request still has its one-byte acknowledgement and no command answer.
    ActivationChannel plain(runtime);
    ASSERT_EQ(whileServing([&] { return plain.claim({}); }), Claim::handedToRunningCopy);
    // No value means that no command was sent, which differs from a command answered with a
    // failure.
    EXPECT_EQ(plain.commandReply(), std::nullopt);
    pump(50);
    EXPECT_EQ(activations, 1);
}

TEST(ActivationChannelTest, ACommandNobodyServesIsAnsweredWithAFailure) {
    const QString runtime = talvorn::testing::temporaryFolder();
    ActivationChannel first(runtime);
    ASSERT_EQ(first.claim({}), Claim::thisCopyRuns);
    ASSERT_OK(first.listen([](const ActivationRequest&) {}));
    ActivationChannel later(runtime);
    ActivationRequest request;
    // An empty object still sets the optional, so the request counts as a command even though it
    // says nothing.
    request.command = QJsonObject{};
    ASSERT_EQ(whileServing([&] { return later.claim(request); }), Claim::handedToRunningCopy);
    EXPECT_EQ(later.commandReply(),
              std::optional(ActivationReply{false, QStringLiteral("This copy of TALVORN cannot perform that request.")}));
}

TEST(ActivationChannelTest, AReplyIsBoundedAndReadsBackAsSent) {
    // U+00E9 takes two bytes in UTF-8, so this text is 10000 bytes long and has to be cut.
    const ActivationReply reply{true, QString(5000, QChar(0x00E9))};
    const QByteArray bytes = reply.encode();
    // Five bytes come before the text: one for the outcome and four for the big-endian length.
    ASSERT_EQ(bytes.size(), 5 + ActivationReply::maxTextBytes);
    const auto decoded = ActivationReply::decode(bytes);
    ASSERT_TRUE(decoded && *decoded);
    // The cut falls between characters: at two bytes each, maxTextBytes / 2 of them fit and none
    // is split.
    EXPECT_EQ((*decoded)->text, QString(ActivationReply::maxTextBytes / 2, QChar(0x00E9)));
    // The outer optional is empty while more bytes are needed; a reply that can never become valid
    // has an outer value with nothing inside. A reader waits on the first and gives up on the
    // second.
    EXPECT_FALSE(ActivationReply::decode(bytes.left(7)).has_value()) << "incomplete";
    EXPECT_FALSE(ActivationReply::decode(QByteArray("X")).value().has_value());
    // Over the cap, and near 2^32 where 5 + the length would wrap in 32 bits: refused, not waited for.
    for (const quint32 length : {quint32(ActivationReply::maxTextBytes + 1), 0xFFFFFFFFu, 0xFFFFFFFBu}) {
        // Only the header is kept, so the refusal must rest on the announced length alone. For
        // 0xFFFFFFFB, 4294967291 + 5 is 2^32, which is 0 in 32 bits and would look like a complete
        // reply.
        QByteArray tooLong = bytes.left(5);
        qToBigEndian(length, tooLong.data() + 1);
        EXPECT_FALSE(ActivationReply::decode(tooLong).value().has_value()) << length;
    }
}

TEST(ActivationChannelTest, ManyCommandsAtOnceAreAllAnsweredWhileIdleConnectionsAreHeld) {
    const QString runtime = talvorn::testing::temporaryFolder();
    ActivationChannel first(runtime);
    ASSERT_EQ(first.claim({}), Claim::thisCopyRuns);
    ASSERT_OK(first.listen([](const ActivationRequest&) {}));
    int performed = 0;
    first.setCommandHandler([&performed](const ActivationRequest& request, ActivationChannel::Reply reply) {
        ++performed;
        reply({true, request.command->value(QStringLiteral("n")).toString()});
    });

    // Another process of this user holding connections that never send a thing.
    std::vector<int> idle;
    const sockaddr_un address = addressOf(ActivationChannel::socketPath(runtime));
    for (int i = 0; i < 8; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The kernel completes a connect from the listen queue, so this works on the main thread
        // before the listener has accepted anything.
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        idle.push_back(fd);
    }
    // Lets the listener accept the idle connections, so they are already held when the commands
    // come.
    pump(50);

    constexpr int verbs = 100;
    std::vector<std::future<std::optional<ActivationReply>>> answers;
    for (int i = 0; i < verbs; ++i)
        answers.push_back(std::async(std::launch::async, [runtime, i]() -> std::optional<ActivationReply> {
            // Each thread has a channel of its own, as commandReply() belongs to the channel that
            // made the claim.
            ActivationChannel later(runtime);
            ActivationRequest request;
            request.command = QJsonObject{{QStringLiteral("n"), QString::number(i)}};
            const auto claimed = later.claim(request);
            // Any failure becomes an empty optional, which can't equal the expected reply, so it
            // shows up under its number below.
            if (!claimed || *claimed != Claim::handedToRunningCopy)
                return std::nullopt;
            return later.commandReply();
        }));
    QElapsedTimer timer;
    timer.start();
    // A wait of zero only looks at the state, so the futures can be asked again on each turn and
    // read once afterwards.
    const auto allReady = [&answers] {
        return std::all_of(answers.begin(), answers.end(), [](const auto& answer) {
            return answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
        });
    };
    while (!allReady() && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(allReady()) << "the verbs were still waiting after 30 s";
    // Each reply must carry the number its own request sent, so answers swapped between
    // connections would be noticed.
    for (int i = 0; i < verbs; ++i)
        EXPECT_EQ(answers[std::size_t(i)].get(), std::optional(ActivationReply{true, QString::number(i)})) << i;
    EXPECT_EQ(performed, verbs) << "each verb is performed once";
    for (const int fd : idle)
        ::close(fd);
}

// The running copy, answering every command "done".
static void runAnsweringDone(ActivationChannel& first) {
    // A failed assertion only leaves this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to stop as well.
    ASSERT_EQ(first.claim({}), Claim::thisCopyRuns);
    ASSERT_OK(first.listen([](const ActivationRequest&) {}));
    first.setCommandHandler([](const ActivationRequest&, ActivationChannel::Reply reply) {
        reply({true, QStringLiteral("done")});
    });
}

TEST(ActivationChannelTest, AVerbIsAnsweredAtOnceWhateverTheUsersOtherConnectionsDo) {
    // Another process of this user opening a thousand connections that each do one of these and then
    // nothing more. The descriptors are this test's own too, so it asks for room for them.
    struct Case {
        const char* name;
        QByteArray sent;
        bool closeAfterSending;
    };
    // The lengths are given because the bytes begin with zeros, where a C string would end. The
    // header announces 0x20 = 32 bytes; the second case sends 4 of them and the third none.
    const Case cases[] = {
        {"idle", {}, false},
        {"part of a frame, then stalled", QByteArray("\0\0\0\x20{\"pa", 8), false},
        {"four bytes, then closed", QByteArray("\0\0\0\x20", 4), true},
    };
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // Raises the soft limit to at most 4096, within the hard limit, and never lowers one that is
    // already higher.
    limit.rlim_cur = std::max(limit.rlim_cur, std::min<rlim_t>(limit.rlim_max, 4096));
    ::setrlimit(RLIMIT_NOFILE, &limit);
    // Keeps 600 descriptors back, since the listener's ends of the connections count against the
    // same limit. A limit of 4096 gives 1000 connections, 1024 gives 424, and 700 or less gives
    // 100.
    const int flood = int(std::min<rlim_t>(1000, limit.rlim_cur > 700 ? limit.rlim_cur - 600 : 100));
    ASSERT_GT(flood, ActivationChannel::maxOpenConnections) << "the flood must be more than the open connections";

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString runtime = talvorn::testing::temporaryFolder();
        ActivationChannel first(runtime);
        ASSERT_NO_FATAL_FAILURE(runAnsweringDone(first));

        std::vector<int> held;
        const sockaddr_un address = addressOf(ActivationChannel::socketPath(runtime));
        // Only this thread touches the list of held descriptors until its future has been read;
        // the main thread uses the list after that.
        auto flooding = std::async(std::launch::async, [&] {
            for (int i = 0; i < flood; ++i) {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                    if (fd >= 0)
                        ::close(fd);
                    // The number made so far is returned, so the check on the result shows how far
                    // the flood got.
                    return i;
                }
                if (!c.sent.isEmpty())
                    (void)::send(fd, c.sent.constData(), std::size_t(c.sent.size()), MSG_NOSIGNAL);
                if (c.closeAfterSending)
                    ::close(fd);
                else
                    held.push_back(fd);
            }
            return flood;
        });
        QElapsedTimer flooded;
        flooded.start();
        // The listener must go on accepting here: with a full listen queue, a blocking connect
        // would stall the flood.
        while (flooding.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
               flooded.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Checked before get(), which would otherwise block without a limit and with the loop
        // stopped.
        ASSERT_EQ(flooding.wait_for(std::chrono::milliseconds(0)), std::future_status::ready)
            << "the flood of connections was still connecting after 60 s";
        EXPECT_EQ(flooding.get(), flood) << "every connection of the flood was taken";
        pump(50);

        QElapsedTimer timer;
        timer.start();
        ActivationChannel later(runtime);
        ActivationRequest request;
        request.command = QJsonObject{{QStringLiteral("verb"), QStringLiteral("report")}};
        // The serving limit lies well above the 2000 ms bound, so a slow answer is still received
        // and fails with its measured time.
        const auto claimed = whileServing([&] { return later.claim(request); }, std::chrono::milliseconds(15000));
        const qint64 took = timer.elapsed();
        ASSERT_OK(claimed);
        EXPECT_EQ(*claimed, Claim::handedToRunningCopy);
        EXPECT_EQ(later.commandReply(), std::optional(ActivationReply{true, QStringLiteral("done")}));
        // Read as it arrives: milliseconds at rest; the bound leaves room for a machine at twice its
        // cores' load, and is far below what a verb queued behind the flood waited.
        EXPECT_LT(took, 2000) << "the verb waited behind the user's other connections";
        for (const int fd : held)
            ::close(fd);
    }
}

TEST(ActivationChannelTest, VerbsAreAnsweredWhileAnotherProgramOfTheUserKeepsConnecting) {
    const QString runtime = talvorn::testing::temporaryFolder();
    ActivationChannel first(runtime);
    ASSERT_NO_FATAL_FAILURE(runAnsweringDone(first));

    // Connections that never send a thing, opened as fast as they go for as long as the verbs run: far
    // more of them arrive between a verb's connect and its first byte than there are open connections.
    const sockaddr_un address = addressOf(ActivationChannel::socketPath(runtime));
    // Shared by both threads, hence atomic: the main thread sets it once the verbs are done and
    // the flood checks it before each connection.
    std::atomic<bool> stop = false;
    auto flooding = std::async(std::launch::async, [&] {
        std::deque<int> held;
        int made = 0;
        while (!stop) {
            // Non-blocking, so a full listen queue makes connect fail at once and the thread gets
            // back to looking at the stop flag.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0)
                break;
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                ::close(fd);
                // A refused attempt is not counted, so the total holds only connections that were
                // really made.
                continue;
            }
            ++made;
            held.push_back(fd);
            // Past 400 held connections the oldest is closed, which bounds the descriptors in use
            // while new connections keep arriving.
            if (held.size() > 400) {
                ::close(held.front());
                held.pop_front();
            }
        }
        for (const int fd : held)
            ::close(fd);
        return made;
    });
    // Gives the flood a head start, so the first verb already meets it.
    pump(100);

    int answered = 0;
    constexpr int verbs = 8;
    for (int i = 0; i < verbs; ++i) {
        ActivationChannel later(runtime);
        ActivationRequest request;
        request.command = QJsonObject{{QStringLiteral("verb"), QStringLiteral("report")}};
        const auto claimed = whileServing([&] { return later.claim(request); }, std::chrono::milliseconds(15000));
        // Successes are counted rather than asserted. Leaving the test here would destroy the
        // future while stop is still false, and its destructor would wait for a thread that keeps
        // going.
        if (claimed && *claimed == Claim::handedToRunningCopy &&
            later.commandReply() == std::optional(ActivationReply{true, QStringLiteral("done")}))
            ++answered;
    }
    // Must come before the wait for the flood, whose loop otherwise has no reason to end.
    stop = true;
    const int made = whileServing([&] { return flooding.get(); });
    EXPECT_GT(made, ActivationChannel::maxOpenConnections) << "the flood must be more than the open connections";
    EXPECT_EQ(answered, verbs) << "a verb was closed to make room for the connections that came after it";
}
