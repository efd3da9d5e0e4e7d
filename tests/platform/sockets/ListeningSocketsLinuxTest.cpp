/*
 * Tests a scanner that lists listening TCP sockets with their owning processes and can stop such a
 * process. Results are held against ss, against sockets and forked children the tests make
 * themselves, and against netlink replies built by hand. A child inherits the descriptors open at
 * its fork, so the order of forks and socket calls decides which pids a scan must name. Several
 * tests keep one scanner across scans, because what it remembers from the scan before is under
 * test, and lastWalk is read after a scan to see how much was read again. Children end by _exit or
 * a signal and so never run on into the parent's test code.
 */
#include "platform/sockets/ListeningSocketsLinux.h"

#include "platform/sysstats/ProcessReadsLinux.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <limits>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace talvorn::platform {
namespace {

// A listening socket of this process on `address`, on a port the kernel picks.
struct Listener {
    // -1 means there is nothing to close, after a failed setup or once a test gave the descriptor
    // up. A test that closes or moves the descriptor must store the new value here, or the
    // destructor closes the wrong number.
    int fd = -1;
    // In host byte order, 0 if setup failed. It stays valid after fd is given away, so a test can
    // still look the socket up by it.
    quint16 port = 0;
    Listener(int family, const char* address) {
        // CLOEXEC keeps the socket out of the ss process started later, while children made by
        // fork alone still inherit it. If the family is missing this yields -1, bind then fails
        // too, and the branch below leaves fd at -1.
        fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroed, so the port passed to bind is 0, which asks the kernel to choose a free one.
        sockaddr_storage storage{};
        socklen_t length = 0;
        if (family == AF_INET) {
            auto* in = reinterpret_cast<sockaddr_in*>(&storage);
            in->sin_family = AF_INET;
            ::inet_pton(AF_INET, address, &in->sin_addr);
            length = sizeof(sockaddr_in);
        } else {
            // Makes "::" listen for IPv6 only, whatever the system's default is.
            const int only = 1;
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof(only));
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
            in6->sin6_family = AF_INET6;
            ::inet_pton(AF_INET6, address, &in6->sin6_addr);
            length = sizeof(sockaddr_in6);
        }
        if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, 4) != 0) {
            ::close(fd);
            fd = -1;
            return;
        }
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length);
        // The port is known only after bind, so it is read from the address getsockname filled in.
        port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&storage)->sin_port
                                       : reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
    }
    ~Listener() {
        if (fd >= 0)
            ::close(fd);
    }
};

// The process's start time, read with the scanner's own parser so that both sides compare like
// values; 0 when the process is gone or its line does not parse. Together with the pid it tells a
// process from a later one that was given the same pid.
quint64 launchOf(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const std::optional<ProcessReadsLinux::Stat> stat = ProcessReadsLinux::stat(file.readAll());
    return stat ? stat->launch : 0;
}

// The state letter from /proc, such as S for sleeping or Z for exited but not yet waited for; '?'
// when the process is gone or the line is too short.
char stateOf(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray line = file.readAll();
    // The command name stands in parentheses and may hold spaces or ')' itself, so the last ')'
    // ends it. In "42 (a) b) S 1" that is index 8, and the letter is two further on, at 10.
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() ? line[close + 2] : '?';
}

// A child that waits for a signal and dies with its parent.
pid_t pausedChild(bool ignoresTerm = false, bool exitsAtOnce = false) {
    // The child gets a copy of the sockets open at this moment and so becomes a holder of them;
    // callers choose the moment of the call for that.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Stays a zombie until the parent waits for it, which gives a test a process that has
        // ended but still has its pid.
        if (exitsAtOnce)
            ::_exit(0);
        if (ignoresTerm)
            ::signal(SIGTERM, SIG_IGN);
        for (;;)
            ::pause();
    }
    return pid;
}

// SIGKILL also ends a child that ignores SIGTERM, and does nothing to a zombie. The wait then
// frees the pid, so from here on it may belong to another process.
void reap(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Polls for about two seconds, 200 times 10 ms. Needed because fork returns before the child has
// reached its pause or its exit; a pid that is gone reads as '?' and lets the time run out.
bool waitForState(pid_t pid, char state) {
    for (int i = 0; i < 200; ++i) {
        if (stateOf(pid) == state)
            return true;
        QThread::msleep(10);
    }
    return false;
}

// "addr:port" as the rows write it, from ss's local address column, with the pids ss names as owners
// (with `owners`, "-p").
QHash<QString, QSet<qint32>> ssListeners(bool owners = false) {
    QProcess ss;
    ss.start(QStringLiteral("ss"), {owners ? QStringLiteral("-ltnpH") : QStringLiteral("-ltnH")});
    // Also taken when ss is not installed, as a process that never started cannot finish; callers
    // then get an empty map.
    if (!ss.waitForFinished(5000))
        return {};
    QHash<QString, QSet<qint32>> listeners;
    for (const QByteArray& line : ss.readAllStandardOutput().split('\n')) {
        // The columns are padded with runs of spaces, which simplified() reduces to one, so the
        // local address is the fourth field. The empty piece after the last newline has too few
        // fields and is skipped.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 4)
            continue;
        QString local = QString::fromLatin1(fields[3]);
        // An IPv6 address has colons of its own, so the last one splits off the port: "[::1]:8443"
        // gives "[::1]" and "8443", and the brackets go next.
        const qsizetype colon = local.lastIndexOf(QLatin1Char(':'));
        QString address = local.left(colon);
        const QString port = local.mid(colon + 1);
        if (address.startsWith(QLatin1Char('[')))
            address = address.mid(1, address.size() - 2);
        address = address.section(QLatin1Char('%'), 0, 0);
        // Both families' wildcards become "*", so an IPv4 and an IPv6 listener on one port share a
        // key and their pids are merged.
        if (address == QStringLiteral("0.0.0.0") || address == QStringLiteral("::"))
            address = QStringLiteral("*");
        if (address.startsWith(QStringLiteral("::ffff:")) && address.contains(QLatin1Char('.')))
            address = address.mid(7);
        // Creates the entry even when no pid follows, so a listener whose owner ss cannot name
        // still counts as a key.
        QSet<qint32>& pids = listeners[address + QLatin1Char(':') + port];
        // A piece of the owner column looks like "pid=12" once split at the commas; the name and
        // fd pieces do not match.
        for (const QByteArray& part : line.split(','))
            if (part.startsWith("pid="))
                pids.insert(part.mid(4).toInt());
    }
    return listeners;
}

TEST(ListeningSocketsLinuxTest, FindsEveryListenerWithItsOwnerAsTheKernelListsThem) {
    const Listener any4(AF_INET, "0.0.0.0"), any6(AF_INET6, "::"), loop6(AF_INET6, "::1"),
        loop4(AF_INET, "127.0.0.1"), other4(AF_INET, "127.0.0.2");
    // Only IPv4 is required here. The IPv6 listeners may have failed to open and are passed over
    // further down.
    ASSERT_GE(any4.fd, 0);
    ASSERT_GE(loop4.fd, 0);
    ListeningSocketsLinux sockets;
    // The first scan reads every process; the second confirms what the first found and must agree
    // with ss just as well.
    std::expected<QList<OwnedSocket>, PlatformError> scanned;
    for (const bool first : {true, false}) {
        // Other programs may open or close listeners while the scan runs, so ss is asked on both
        // sides of it and agreeing with either list is enough.
        const QStringList before = ssListeners().keys();
        const QHash<QString, QSet<qint32>> ownersBefore = ssListeners(true);
        scanned = sockets.scan();
        const QHash<QString, QSet<qint32>> ownersAfter = ssListeners(true);
        const QStringList after = ssListeners().keys();
        ASSERT_TRUE(scanned.has_value()) << scanned.error().message.toStdString();
        // A new scanner has kept nothing, so its first scan has to read all processes. The second
        // is not held to the opposite, since a listener opened meanwhile rightly causes another
        // full read.
        if (first) {
            EXPECT_TRUE(sockets.lastWalk().everyProcess);
        }
        QSet<QString> ours;
        // A socket without owners gets no entry; value() below then returns an empty set, which
        // equals what ss gives for a listener without pids.
        QHash<QString, QSet<qint32>> ourOwners;
        for (qsizetype i = 0; i < scanned->size(); ++i) {
            const OwnedSocket& owned = scanned->at(i);
            const QString key = owned.socket.address + QLatin1Char(':') + QString::number(owned.socket.port);
            ours.insert(key);
            for (const SocketOwner& owner : owned.owners)
                ourOwners[key].insert(owner.pid);
        }
        if (QStandardPaths::findExecutable(QStringLiteral("ss")).isEmpty())
            GTEST_LOG_(INFO) << "ss is missing; compared with our own listeners only";
        else
            EXPECT_TRUE(ours == QSet<QString>(before.begin(), before.end()) ||
                        ours == QSet<QString>(after.begin(), after.end()))
                << "our scan differs from ss -ltnH" << (first ? "" : " (kept owners)");
        // The owners ss names for a listener that stayed the same meanwhile, ours among them; ss sees every
        // process only as root, and so do we.
        if (::geteuid() == 0) {
            for (auto it = ownersBefore.cbegin(); it != ownersBefore.cend(); ++it) {
                // Owners that changed between the two ss runs prove nothing about the scan in the
                // middle, so such listeners are left out.
                if (ownersAfter.value(it.key()) == it.value()) {
                    EXPECT_EQ(ourOwners.value(it.key()), it.value())
                        << it.key().toStdString() << (first ? "" : " (kept owners)");
                }
            }
        }
    }
    // Found by a colon in the address. The wildcard "*" is written alike for both families, so it
    // can neither mark the start of IPv6 nor break the order checked at the end.
    qsizetype firstIPv6 = -1;
    for (qsizetype i = 0; i < scanned->size(); ++i)
        if (firstIPv6 < 0 && scanned->at(i).socket.address.contains(QLatin1Char(':')))
            firstIPv6 = i;
    const struct {
        // A reference, because a copied Listener would close the same descriptor a second time.
        const Listener& listener;
        const char* address;
    } expected[] = {{any4, "*"}, {any6, "*"}, {loop6, "::1"}, {loop4, "127.0.0.1"}, {other4, "127.0.0.2"}};
    for (const auto& each : expected) {
        if (each.listener.fd < 0)
            continue; // no IPv6 on this machine
        const auto found = std::find_if(scanned->begin(), scanned->end(), [&](const OwnedSocket& owned) {
            return owned.socket.port == each.listener.port &&
                   owned.socket.address == QString::fromLatin1(each.address);
        });
        ASSERT_NE(found, scanned->end()) << each.address;
        EXPECT_EQ(found->socket.uid, ::getuid());
        // This test forks no child that could have inherited the sockets, so this process must be
        // the only owner.
        ASSERT_EQ(found->owners.size(), 1) << each.address;
        EXPECT_EQ(found->owners[0].pid, ::getpid());
        EXPECT_EQ(found->owners[0].launch, launchOf(::getpid()));
    }
    // IPv4 first, so a process's IPv4 address is the one its row shows.
    for (qsizetype i = firstIPv6 < 0 ? scanned->size() : firstIPv6; i < scanned->size(); ++i)
        EXPECT_TRUE(scanned->at(i).socket.address.contains(QLatin1Char(':')) ||
                    scanned->at(i).socket.address == QStringLiteral("*"));
}

// The pids a scan names as the holders of the socket on `port`; empty when no such socket was listed.
QSet<qint32> holdersOf(const std::expected<QList<OwnedSocket>, PlatformError>& scanned, quint16 port) {
    // Also empty when the scan failed or the socket was listed without owners, so a test that
    // expects pids fails in those cases too.
    QSet<qint32> pids;
    if (scanned)
        for (const OwnedSocket& owned : *scanned)
            if (owned.socket.port == port)
                for (const SocketOwner& owner : owned.owners)
                    pids.insert(owner.pid);
    return pids;
}

// A later scan reads only what changed, and still names every holder: one that moved its descriptor,
// a worker forked since, one that left, and one handed the socket over a Unix socket that no scan had
// reason to read again.
TEST(ListeningSocketsLinuxTest, LaterScansFollowTheHoldersTheyKept) {
    int pair[2] = {-1, -1};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    // Started before any socket below exists, so it holds none until one is handed to it.
    const pid_t receiver = ::fork();
    if (receiver == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A stream socket carries a descriptor only along with ordinary data, so one byte is sent
        // with it.
        char byte = 0;
        // Room for one descriptor with its header and padding, aligned because the kernel's header
        // structure is laid over these bytes.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
        iovec data{&byte, 1};
        msghdr message{};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        // Blocks until the parent sends. The received descriptor is not looked at: having it open
        // is what makes this process a holder.
        if (::recvmsg(pair[1], &message, 0) != 1)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(pair[1]);
    Listener server(AF_INET, "127.0.0.1");
    ASSERT_GE(server.fd, 0);
    // Forked after the server socket was opened, so it holds a copy, unlike the receiver.
    const pid_t early = pausedChild();
    const pid_t self = ::getpid();
    ListeningSocketsLinux sockets;
    EXPECT_EQ(holdersOf(sockets.scan(), server.port), (QSet<qint32>{self, early}));
    EXPECT_TRUE(sockets.lastWalk().everyProcess);
    // Other programs on this machine may open a listener between two scans, which rightly makes a
    // scan read every process: a few tries give one that reads only what changed.
    const auto keptScan = [&sockets] {
        // Returns the last scan, even if all five read every process; the expectation below then
        // reports that.
        std::expected<QList<OwnedSocket>, PlatformError> scanned;
        for (int i = 0; i < 5; ++i) {
            scanned = sockets.scan();
            if (!sockets.lastWalk().everyProcess)
                break;
        }
        EXPECT_FALSE(sockets.lastWalk().everyProcess);
        return scanned;
    };

    EXPECT_EQ(holdersOf(keptScan(), server.port), (QSet<qint32>{self, early}));
    // One link for this process and one for the early child; other listeners on the machine may
    // add to the count.
    EXPECT_GE(sockets.lastWalk().linksConfirmed, 2);
    // While no pid is handed out between two scans, /proc is not listed again and the holders stand.
    // Anything on the machine may start a thread meanwhile, so a few scans give one such pair.
    bool skipped = false;
    for (int i = 0; i < 20 && !skipped; ++i) {
        EXPECT_EQ(holdersOf(sockets.scan(), server.port), (QSet<qint32>{self, early}));
        skipped = sockets.lastWalk().listingSkipped;
    }
    EXPECT_TRUE(skipped) << "no scan followed another without a new pid";

    // Yields the lowest free number from 300 up. Once the old number is closed, the place where
    // the scanner last saw the socket in this process is gone, though the process still holds it.
    const int moved = ::fcntl(server.fd, F_DUPFD_CLOEXEC, 300);
    ASSERT_GE(moved, 0);
    ::close(server.fd);
    server.fd = moved;
    EXPECT_EQ(holdersOf(keptScan(), server.port), (QSet<qint32>{self, early})) << "a moved descriptor";

    // Forked before the early child is reaped, so a single later scan has to add one holder and
    // drop another.
    const pid_t late = pausedChild();
    reap(early);
    EXPECT_EQ(holdersOf(keptScan(), server.port), (QSet<qint32>{self, late})) << "a new worker, one gone";

    // Opened after the last fork, so no child has a copy and this process alone must be named.
    const Listener added(AF_INET, "127.0.0.1");
    ASSERT_GE(added.fd, 0);
    const auto withAdded = sockets.scan();
    EXPECT_TRUE(sockets.lastWalk().everyProcess) << "a socket no scan saw";
    EXPECT_EQ(holdersOf(withAdded, added.port), (QSet<qint32>{self}));
    EXPECT_EQ(holdersOf(withAdded, server.port), (QSet<qint32>{self, late}));

    // The socket goes to the receiver, and both its kept holders let it go.
    char byte = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    iovec data{&byte, 1};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    // Reads the control pointer and length set just above, so it must come after them.
    cmsghdr* rights = CMSG_FIRSTHDR(&message);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    // CMSG_LEN counts the header and the descriptor without the trailing padding, which only the
    // buffer size from CMSG_SPACE includes.
    rights->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(rights), &server.fd, sizeof(int));
    ASSERT_EQ(::sendmsg(pair[0], &message, 0), 1);
    struct stat info {};
    ASSERT_EQ(::fstat(server.fd, &info), 0);
    // The text a /proc fd link shows for a socket, such as "socket:[77]". The inode has to be read
    // while this process still has the descriptor open.
    const QByteArray link = "socket:[" + QByteArray::number(quint64(info.st_ino)) + "]";
    // Waits up to about three seconds for the socket to show among the receiver's descriptors.
    // Sending returns before the receiver has taken it, and a scan in between would find no
    // process holding it.
    const auto handedOver = [&] {
        // These links name no real file, and QDir lists broken links only with the System filter
        // used below.
        const QDir folder(QStringLiteral("/proc/%1/fd").arg(receiver));
        for (int i = 0; i < 300; ++i) {
            for (const QString& name :
                 folder.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
                // readlink writes no terminator; the zero fill and the byte held back from its
                // size supply one for the comparison.
                char target[64] = {};
                const QByteArray path = QFile::encodeName(folder.filePath(name));
                if (::readlink(path.constData(), target, sizeof(target) - 1) > 0 && link == target)
                    return true;
            }
            QThread::msleep(10);
        }
        return false;
    };
    ASSERT_TRUE(handedOver());
    reap(late);
    ::close(server.fd);
    // Keeps the destructor from closing this number again, which might by then belong to something
    // else.
    server.fd = -1;
    // Both remembered holders are gone but the kernel still lists the socket, so the scanner can
    // find the receiver only by reading all processes.
    const auto handed = sockets.scan();
    EXPECT_EQ(holdersOf(handed, server.port), (QSet<qint32>{receiver}));
    EXPECT_TRUE(sockets.lastWalk().everyProcess) << "every kept holder let go of a socket that still listens";
    ::close(pair[0]);
    reap(receiver);
}

TEST(ListeningSocketsLinuxTest, ReadsTheKernelsRepliesAndRefusesMalformedOnes) {
    struct {
        nlmsghdr header;
        inet_diag_msg message;
    } reply{};
    // The length counts header and body together; the malformed cases below are made by breaking
    // this value or the buffer behind it.
    reply.header.nlmsg_len = sizeof(reply);
    reply.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    reply.message.idiag_family = AF_INET6;
    reply.message.idiag_state = 10;
    reply.message.id.idiag_sport = htons(8443);
    // The family says IPv6 but the address is IPv4 in mapped form, and the row is expected to read
    // 127.0.0.9.
    const unsigned char mapped[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 9};
    std::memcpy(reply.message.id.idiag_src, mapped, 16);
    reply.message.idiag_uid = 1000;
    reply.message.idiag_inode = 77;
    QList<ListeningSocket> into;
    const QByteArray bytes(reinterpret_cast<const char*>(&reply), sizeof(reply));
    auto done = ListeningSocketsLinux::parseReply(bytes, into);
    ASSERT_TRUE(done.has_value());
    // False means the dump goes on and more must be received; the end message below gives true.
    EXPECT_FALSE(*done);
    ASSERT_EQ(into.size(), 1);
    EXPECT_EQ(into[0], (ListeningSocket{QStringLiteral("127.0.0.9"), 8443, 1000, 77}));

    nlmsghdr end{};
    end.nlmsg_len = NLMSG_HDRLEN + sizeof(int);
    end.nlmsg_type = NLMSG_DONE;
    QByteArray finished(reinterpret_cast<const char*>(&end), sizeof(end));
    // The end message declares four bytes beyond its header, which the header structure alone does
    // not hold; without them it would be refused as cut short.
    finished.append(4, '\0');
    EXPECT_EQ(ListeningSocketsLinux::parseReply(finished, into), true);

    struct {
        nlmsghdr header;
        nlmsgerr error;
    } failure{};
    failure.header.nlmsg_len = sizeof(failure);
    failure.header.nlmsg_type = NLMSG_ERROR;
    // The kernel sends an errno negated.
    failure.error.error = -EPERM;
    EXPECT_FALSE(ListeningSocketsLinux::parseReply(
        QByteArray(reinterpret_cast<const char*>(&failure), sizeof(failure)), into));
    // A number no errno is, the lowest int among them, still fails with a sentence.
    for (int odd : {std::numeric_limits<int>::min(), 0, 70000}) {
        // Negating the lowest int would overflow, 0 names no error, and 70000 has the wrong sign,
        // yet all three must come back as an error with text.
        failure.error.error = odd;
        const auto refused = ListeningSocketsLinux::parseReply(
            QByteArray(reinterpret_cast<const char*>(&failure), sizeof(failure)), into);
        ASSERT_FALSE(refused) << odd;
        EXPECT_FALSE(refused.error().message.isEmpty());
    }
    // Leaves the whole header and three bytes of body, so the declared length runs past the end.
    EXPECT_FALSE(ListeningSocketsLinux::parseReply(bytes.left(sizeof(nlmsghdr) + 3), into)) << "cut short";
    QByteArray lying = bytes;
    reinterpret_cast<nlmsghdr*>(lying.data())->nlmsg_len = 4096;
    EXPECT_FALSE(ListeningSocketsLinux::parseReply(lying, into)) << "longer than the buffer";
    // Still the one row from the first reply: the refused ones added nothing.
    EXPECT_EQ(into.size(), 1);
    // A second message whose length is near 2^32: refused, never summed with its offset back inside.
    for (const quint32 length : {0xFFFFFFFFu, 0xFFFFFFFCu}) {
        // The second copy starts at offset 88, the size of one reply. In 32 bits 88 + 0xFFFFFFFC
        // wraps to 84, which would seem to lie inside the 176 bytes.
        QByteArray twice = bytes + bytes;
        // The length is the header's first field, so it is written at the very start of the second
        // message.
        std::memcpy(twice.data() + bytes.size(), &length, sizeof length);
        // A list of its own, since the valid first message may be added before the second is
        // refused.
        QList<ListeningSocket> scratch;
        EXPECT_FALSE(ListeningSocketsLinux::parseReply(twice, scratch)) << length;
    }
}

TEST(ListeningSocketsLinuxTest, StopsOnlyTheProcessItWasToldAbout) {
    ListeningSocketsLinux sockets;
    // The start time given is the real one, so the refusal must come from the pid itself: first
    // the init process, then the caller.
    EXPECT_EQ(sockets.stop(1, launchOf(1)), StopOutcome::refused);
    EXPECT_EQ(sockets.stop(::getpid(), launchOf(::getpid())), StopOutcome::refused);

    const pid_t polite = pausedChild();
    ASSERT_TRUE(waitForState(polite, 'S'));
    // A newcomer on the pid (the start time differs) is reported gone and left alone.
    EXPECT_EQ(sockets.stop(polite, launchOf(polite) + 1), StopOutcome::alreadyGone);
    // Still sleeping, so no signal ended it.
    EXPECT_EQ(stateOf(polite), 'S');
    EXPECT_EQ(sockets.stop(polite, launchOf(polite)), StopOutcome::stopped);
    // The stopped child stays a zombie until this process waits for it, so stop must take Z as
    // ended rather than wait for the pid to vanish.
    EXPECT_EQ(stateOf(polite), 'Z');
    reap(polite);

    const pid_t zombie = pausedChild(false, true);
    ASSERT_TRUE(waitForState(zombie, 'Z'));
    EXPECT_EQ(sockets.stop(zombie, launchOf(zombie)), StopOutcome::stopped) << "an exited process is stopped";
    reap(zombie);
    // After the wait the pid no longer exists, and 0 is also what launchOf gives for a missing
    // process.
    EXPECT_EQ(sockets.stop(zombie, 0), StopOutcome::alreadyGone);

    const pid_t stubborn = pausedChild(true);
    ASSERT_TRUE(waitForState(stubborn, 'S'));
    QThread::msleep(50); // its SIGTERM handler is set before it pauses
    // The child ignores SIGTERM, so this outcome needs a stronger signal after the polite one.
    EXPECT_EQ(sockets.stop(stubborn, launchOf(stubborn)), StopOutcome::stopped) << "ended after the wait";
    reap(stubborn);
}

TEST(ListeningSocketsLinuxTest, AnotherUserCanNeitherSeeNorStopRootsServer) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a part as uid 65534";
    const Listener server(AF_INET, "127.0.0.1");
    ASSERT_GE(server.fd, 0);
    // Inherits the server socket, so there is a second owner, run by root, that the other user
    // must not be shown.
    const pid_t target = pausedChild();
    ASSERT_TRUE(waitForState(target, 'S'));
    // Read as root before the fork, so a refusal in the child cannot be mistaken for a start time
    // that does not match.
    const quint64 launch = launchOf(target);
    // The uid is given up for good, so it happens in a child. Expectations failing there would not
    // reach this process's test result, hence the exit codes.
    const pid_t nobody = ::fork();
    if (nobody == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The copy of root's socket this child inherited would make it an owner.
        ::close(server.fd);
        // Groups go first and the uid last, because without root's uid the process may no longer
        // change its groups.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(10);
        ListeningSocketsLinux asNobody;
        const auto scanned = asNobody.scan();
        if (!scanned)
            ::_exit(11);
        // Starts false, so a scan that misses the socket altogether also ends with 12.
        bool seenWithoutOwner = false;
        for (const OwnedSocket& owned : *scanned)
            if (owned.socket.port == server.port)
                seenWithoutOwner = owned.owners.isEmpty() && owned.socket.uid == 0;
        if (!seenWithoutOwner)
            ::_exit(12);
        ::_exit(asNobody.stop(target, launch) == StopOutcome::notPermitted ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(nobody, &status, 0), nobody);
    // An exit status means something only if the child exited by itself and was not killed by a
    // signal.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no uid change, 11 no scan, 12 owner seen, 13 not refused";
    EXPECT_EQ(stateOf(target), 'S') << "root's process still runs";
    reap(target);
}

} // namespace
} // namespace talvorn::platform
