/*
 * Checks the functions that turn raw information about listening sockets into rows of
 * ListeningPort. Rows come from two sources: the field output of lsof, read as text, and a list of
 * sockets with their owners. Both give one row per process and port, ordered by port. Two further
 * functions judge a row: whether its address can be reached from other computers, and whether it
 * belongs to the system.
 */
#include "TALVORN/extras/ports/ListeningPort.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(ListeningPortTest, ParsesLsofFieldOutputAsItsRows) {
    // A "p" line starts a process, "c" names it and "n" gives an address; the "f" line adds
    // nothing. Process 300 listens on 8080 twice and keeps the first address, 127.0.0.1. Process
    // 77 has no "c" line, so its name stays empty instead of carrying over python3, and its
    // addresses without a numeric port are dropped. "pnope" is no process id, so *:9999 is dropped
    // too rather than counted for 77.
    const QString text = QStringLiteral("p300\ncnode\nf12\nn127.0.0.1:8080\nn[::1]:8080\nn*:5000\n"
                                        "p12\ncpython3\nn[::1]:631\nn*:8080\n"
                                        "p77\nnlocalhost\nnhost:\nnhost:http\nn[]:22\nn[:23\n"
                                        "pnope\nn*:9999\n");
    const QList<ListeningPort> rows = parseListeningPorts(text);
    struct Expected {
        qint64 port;
        qint32 pid;
        const char* process;
        const char* address;
    };
    // Sorted by port, then by process id: on 8080, 12 comes before 300 although 300 was read first
    // and "node" sorts before "python3".
    const Expected expected[] = {{22, 77, "", ""}, {23, 77, "", "["}, {631, 12, "python3", "::1"},
                                 {5000, 300, "node", "*"}, {8080, 12, "python3", "*"}, {8080, 300, "node", "127.0.0.1"}};
    ASSERT_EQ(rows.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].port, expected[i].port);
        EXPECT_EQ(rows[i].processID, expected[i].pid);
        EXPECT_EQ(rows[i].process, QString::fromLatin1(expected[i].process));
        EXPECT_EQ(rows[i].address, QString::fromLatin1(expected[i].address));
        EXPECT_FALSE(rows[i].isPartOfSystem);
    }
    EXPECT_TRUE(parseListeningPorts(QString()).isEmpty());
    EXPECT_TRUE(parseListeningPorts(QStringLiteral("n*:80\n")).isEmpty()) << "no process yet";
    // The id is process, port and address joined by colons, so "::1" brings two more of its own.
    EXPECT_EQ(rows[2].id(), QStringLiteral("12:631:::1"));
    EXPECT_EQ(rows[2].localURL()->toString(), QStringLiteral("http://localhost:631"));
}

TEST(ListeningPortTest, TellsWhatOnlyThisComputerCanReach) {
    for (const char* local : {"127.0.0.1", "127.0.0.53", "127.0.1.1", "127.255.255.254", "::1", "::ffff:127.0.0.2",
                              "localhost"})
        EXPECT_TRUE(isThisComputerOnly(QString::fromLatin1(local))) << local;
    for (const char* reachable : {"*", "", "0.0.0.0", "192.168.1.4", "128.0.0.1", "::ffff:10.0.0.1", "fe80::1", "::2"})
        EXPECT_FALSE(isThisComputerOnly(QString::fromLatin1(reachable))) << reachable;
}

TEST(ListeningPortTest, CountsTheSystemsOwnServersAsPartOfTheSystem) {
    // The process id is the same throughout; the cases differ in the executable's path, the cgroup
    // and the socket's user.
    const auto owner = [](const char* executable, const char* cgroup) {
        platform::SocketOwner result;
        result.pid = 50;
        result.executable = QString::fromLatin1(executable);
        result.cgroup = QString::fromLatin1(cgroup);
        return result;
    };
    const char* app = "/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.gnome.Terminal.slice/vte-spawn-1.scope";
    // Interpreters and tools under /usr/bin are the user's own servers, stoppable.
    EXPECT_FALSE(isPartOfSystem(1000, 1000, owner("/usr/bin/python3.11", app)));
    EXPECT_FALSE(isPartOfSystem(1000, 1000, owner("/home/me/bin/server", "")));
    EXPECT_TRUE(isPartOfSystem(0, 1000, owner("/usr/bin/python3.11", app))) << "another user's socket";
    EXPECT_TRUE(isPartOfSystem(1000, 1000, owner("/usr/sbin/cupsd", app)));
    EXPECT_TRUE(isPartOfSystem(1000, 1000, owner("/usr/lib/systemd/systemd-resolved", app)));
    EXPECT_TRUE(isPartOfSystem(1000, 1000, owner("/usr/bin/x", "/system.slice/ssh.service")));
    // The path and user alone would pass as the user's own here; it is the service unit under
    // app.slice that decides.
    EXPECT_TRUE(isPartOfSystem(
        1000, 1000, owner("/usr/bin/kdeconnectd", "/user.slice/user-1000.slice/user@1000.service/app.slice/kdeconnect.service")));
}

TEST(ListeningPortTest, MakesOneRowPerProcessAndPortWithTheFirstAddress) {
    platform::SocketOwner server{300, 9000, QStringLiteral("node"), QStringLiteral("/usr/bin/node"), QString()};
    platform::SocketOwner worker{301, 9001, QStringLiteral("node"), QStringLiteral("/usr/bin/node"), QString()};
    // Five sockets become four rows: process 300 has two addresses on 3000 and gives one row, 301
    // shares the first socket and gets its own, and the two unowned "*" sockets on 22 fall
    // together while "::" stays apart.
    const QList<platform::OwnedSocket> sockets = {
        {{QStringLiteral("127.0.0.1"), 3000, 1000, 1}, {server, worker}},
        {{QStringLiteral("*"), 22, 0, 2}, {}},
        {{QStringLiteral("::1"), 3000, 1000, 3}, {server}},
        {{QStringLiteral("*"), 22, 0, 4}, {}},
        {{QStringLiteral("::"), 22, 0, 5}, {}},
    };
    const QList<ListeningPort> rows = listeningPortsFrom(sockets, 1000);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].port, 22);
    EXPECT_FALSE(rows[0].hasOwner());
    EXPECT_TRUE(rows[0].isPartOfSystem) << "an owner we can't see can't be stopped";
    EXPECT_EQ(rows[1].address, QStringLiteral("::")) << "unowned sockets keep each address";
    EXPECT_EQ(rows[2].processID, 300);
    // The launch value travels with the process id, so a later stop can tell this process from
    // another that got the same id.
    EXPECT_EQ(rows[2].launch, 9000u);
    EXPECT_EQ(rows[2].address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(rows[3].processID, 301);
    EXPECT_FALSE(rows[3].isPartOfSystem);
}

} // namespace
} // namespace talvorn
