#include "platform/files/FileWriting.h"

#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using talvorn::platform::FileWriting;

namespace {

class Pipe final {
public:
    explicit Pipe(int flags = 0) {
        if (::pipe2(m_ends, O_CLOEXEC | flags) != 0)
            return;
        // The smallest buffer the kernel allows, so a write fills it after a few kilobytes.
        m_capacity = ::fcntl(m_ends[1], F_SETPIPE_SZ, 4096);
        if (m_capacity < 0)
            m_capacity = ::fcntl(m_ends[1], F_GETPIPE_SZ);
    }
    ~Pipe() {
        closeWriteEnd();
        if (m_ends[0] >= 0)
            ::close(m_ends[0]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int capacity() const { return m_capacity; }
    int readEnd() const { return m_ends[0]; }
    int writeEnd() const { return m_ends[1]; }
    void closeWriteEnd() {
        if (m_ends[1] >= 0)
            ::close(m_ends[1]);
        m_ends[1] = -1;
    }
    int buffered() const {
        int count = 0;
        return ::ioctl(m_ends[0], FIONREAD, &count) == 0 ? count : -1;
    }
    QByteArray readToEnd() const {
        QByteArray bytes;
        char buffer[4096];
        while (true) {
            const ssize_t count = ::read(m_ends[0], buffer, sizeof buffer);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return bytes;
            bytes.append(buffer, count);
        }
    }

private:
    int m_ends[2] = {-1, -1};
    int m_capacity = -1;
};

// Counts SIGUSR1 while it lives, installed without SA_RESTART so the signal ends a blocked write.
class InterruptingSignal final {
public:
    InterruptingSignal() {
        s_count = 0;
        struct sigaction action {};
        action.sa_handler = [](int) {
            s_count.fetch_add(1);
        };
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGUSR1, &action, &m_previous);
    }
    ~InterruptingSignal() { ::sigaction(SIGUSR1, &m_previous, nullptr); }
    InterruptingSignal(const InterruptingSignal&) = delete;
    InterruptingSignal& operator=(const InterruptingSignal&) = delete;

    int count() const { return s_count.load(); }

private:
    static inline std::atomic<int> s_count = 0;
    struct sigaction m_previous {};
};

bool waitFor(const std::function<bool()>& condition) {
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > 10000)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The number of the system call `thread` is blocked in, as the kernel reports it; "running" while it
// runs.
QByteArray blockedIn(pid_t thread) {
    QFile file(QStringLiteral("/proc/self/task/%1/syscall").arg(thread));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readLine().split(' ').value(0).trimmed();
}

TEST(FileWritingTest, WriteAllGoesOnAfterAShortWriteAndAnInterruptedOne) {
    Pipe pipe;
    ASSERT_GT(pipe.capacity(), 0);
    QByteArray bytes(4 * pipe.capacity(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 % 251);

    InterruptingSignal signal;
    std::atomic<pid_t> writerId = 0;
    bool written = false;
    std::thread writer([&] {
        writerId = ::gettid();
        written = FileWriting::writeAll(pipe.writeEnd(), bytes);
        pipe.closeWriteEnd();
    });

    // A full pipe means the first write took part of the bytes and waits for room; the signal ends it
    // short. The next write then waits having taken nothing, and the second signal interrupts it.
    bool steered = waitFor([&] { return pipe.buffered() == pipe.capacity(); });
    if (steered) {
        ::pthread_kill(writer.native_handle(), SIGUSR1);
        steered = waitFor([&] { return signal.count() == 1; });
    }
    if (steered)
        steered = waitFor([&] { return blockedIn(writerId) == QByteArray::number(SYS_write); });
    if (steered) {
        ::pthread_kill(writer.native_handle(), SIGUSR1);
        steered = waitFor([&] { return signal.count() == 2; });
    }
    const QByteArray received = pipe.readToEnd();
    writer.join();

    EXPECT_TRUE(steered) << "the writer never waited in write() as the test needs";
    EXPECT_TRUE(written);
    EXPECT_EQ(received, bytes);
}

TEST(FileWritingTest, WriteAllStopsAtAFailedWriteAndSaysWhy) {
    // Nobody reads this pipe and it refuses to wait: the first write takes what fits, the next fails.
    Pipe pipe(O_NONBLOCK);
    ASSERT_GT(pipe.capacity(), 0);
    errno = 0;
    EXPECT_FALSE(FileWriting::writeAll(pipe.writeEnd(), QByteArray(3 * pipe.capacity(), 'x')));
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_EQ(pipe.buffered(), pipe.capacity());
}

TEST(FileWritingTest, SyncFolderFailsOnlyWhereASyncWasPossible) {
    const int folder = ::open(QFile::encodeName(talvorn::testing::temporaryFolder()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    EXPECT_TRUE(FileWriting::syncFolder(folder));
    ::close(folder);

    // A pipe cannot be synced (EINVAL), just as a folder on a file system without folder syncs.
    Pipe pipe;
    EXPECT_TRUE(FileWriting::syncFolder(pipe.writeEnd()));

    errno = 0;
    EXPECT_FALSE(FileWriting::syncFolder(-1));
    EXPECT_EQ(errno, EBADF);
}

// A full disk and a read-only one are put right in different ways, so the user is told which.
TEST(FileWritingTest, RefusalCauseTellsAFullDiskFromAReadOnlyOne) {
    const struct {
        int error;
        const char* cause;
    } cases[] = {
        {ENOSPC, "the disk is full"},
        {EDQUOT, "the disk is full"},
        {EROFS, "the disk is mounted read-only"},
        {EACCES, "the file or its folder is read-only"},
        {EPERM, "the file or its folder is read-only"},
        {EISDIR, "a folder stands where the file goes"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(FileWriting::refusalCause(row.error), QString::fromLatin1(row.cause)) << row.error;
    // Anything else is the system's own words, lower-cased to end a sentence.
    EXPECT_EQ(FileWriting::refusalCause(EIO), QString::fromLocal8Bit(::strerror(EIO)).toLower());
}

} // namespace
