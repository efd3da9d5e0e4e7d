/*
 * Builds small fake /proc trees and systemd unit folders on disk and asks CompetingTools whether
 * another program is managing charging or the fans. The first test puts a table of process shapes
 * through both questions, then tries process tables that tell nothing. The second keeps the
 * processes plain and varies the unit folder alone. Both folders are passed in as arguments, so
 * the fixtures stand in for the test machine's own.
 */
#include "Quorvel/CompetingTools.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// One process in a fixture /proc: its executable link, its arguments and its real uid.
void addProcess(const QString& proc, int pid, const QString& exe, const QList<QByteArray>& arguments, unsigned uid) {
    const QString folder = proc + "/" + QString::number(pid);
    // A failed ASSERT here returns from this helper alone; the calling test is marked failed but
    // goes on with a half-built process.
    ASSERT_TRUE(QDir().mkpath(folder));
    if (!exe.isEmpty()) {
        // The link may dangle: a target such as /home/eve/asusd need not exist, since a symbolic
        // link just stores the path.
        ASSERT_TRUE(QFile::link(exe, folder + "/exe"));
    }
    QFile cmdline(folder + "/cmdline");
    ASSERT_TRUE(cmdline.open(QIODevice::WriteOnly));
    // As in a real cmdline, a NUL ends each argument, the last one included.
    for (const QByteArray& argument : arguments)
        cmdline.write(argument + '\0');
    QFile status(folder + "/status");
    ASSERT_TRUE(status.open(QIODevice::WriteOnly));
    // The four columns are the real, effective, saved and file-system uid. All get the same
    // number, so these cases cannot tell which column is read.
    status.write(QStringLiteral("Name:\tx\nUid:\t%1\t%1\t%1\t%1\n").arg(uid).toUtf8());
}

} // namespace

TEST(CompetingTools, OnlyDaemonsOfRootOrASystemUserCountByTheirOwnOrTheirScriptsName) {
    struct Case {
        const char* name;
        QString exe;
        QList<QByteArray> arguments;
        unsigned uid;
        bool charge;
        bool fans;
    };
    // Charge and fans are separate answers: thinkfan sets the second alone. Behind an interpreter
    // the script's name counts, even after an option such as bash's -e, while vim opening
    // /etc/default/tlp is no match although that path ends in tlp. Uids 0 and 115 count, 1000 and
    // 1001 do not.
    const QList<Case> cases{
        {"asusd as root", "/usr/bin/asusd", {"/usr/bin/asusd"}, 0, true, false},
        {"system76-power as root", "/usr/bin/system76-power", {"system76-power", "daemon"}, 0, true, false},
        {"tlp, a script run by sh as root", "/usr/bin/dash", {"/bin/sh", "/usr/sbin/tlp", "start"}, 0, true, false},
        {"fancontrol, a script, as a system user", "/usr/bin/bash", {"/bin/bash", "-e", "/usr/sbin/fancontrol"}, 115, false, true},
        {"thinkfan as root", "/usr/sbin/thinkfan", {"thinkfan", "-n"}, 0, false, true},
        {"a user's program named like a daemon", "/home/eve/asusd", {"/home/eve/asusd"}, 1000, false, false},
        {"a user's script named like a daemon", "/usr/bin/dash", {"sh", "/home/eve/thinkfan"}, 1001, false, false},
        {"a name that only contains a daemon's", "/usr/bin/tlpui", {"tlpui"}, 0, false, false},
        {"a root program that is on no list", "/usr/local/bin/batt", {"batt"}, 0, false, false},
        {"root editing tlp's settings", "/usr/bin/vim.basic", {"vim", "/etc/default/tlp"}, 0, false, false},
        {"root paging thinkfan's manual", "/usr/bin/less", {"less", "-R", "/usr/share/man/man1/thinkfan"}, 0, false, false},
        {"auto-cpufreq, a python script, as root", "/usr/bin/python3.11", {"/usr/bin/python3", "/usr/bin/auto-cpufreq", "--daemon"}, 0, true, false},
    };
    // Empty, so a true charge answer in the table has to come from the processes.
    const QString noUnits = talvorn::testing::temporaryFolder();
    for (const Case& c : cases) {
        const QString proc = talvorn::testing::temporaryFolder();
        addProcess(proc, 1, "/usr/lib/systemd/systemd", {"/sbin/init"}, 0);
        addProcess(proc, 42, c.exe, c.arguments, c.uid);
        EXPECT_EQ(CompetingTools::chargeToolRunning(proc, noUnits), c.charge) << c.name;
        EXPECT_EQ(CompetingTools::fanToolRunning(proc), c.fans) << c.name;
    }
    const QString unlisted = talvorn::testing::temporaryFolder() + "/missing";
    EXPECT_TRUE(CompetingTools::chargeToolRunning(unlisted, noUnits)) << "a table that cannot be listed counts as a competitor";
    // An existing but empty table is treated like a missing one: with no process visible, the
    // answer leans towards a competitor.
    EXPECT_TRUE(CompetingTools::chargeToolRunning(talvorn::testing::temporaryFolder(), noUnits));
}

// TLP sets the thresholds at boot from a oneshot unit and ends: no process, but an enabled unit.
TEST(CompetingTools, AnEnabledUnitOfAChargingToolCountsWithoutAProcess) {
    const QString proc = talvorn::testing::temporaryFolder();
    // An empty table would answer true by itself, as the test above shows, so one ordinary process
    // is needed for the unit folder to decide.
    addProcess(proc, 1, "/usr/lib/systemd/systemd", {"/sbin/init"}, 0);
    const QString units = talvorn::testing::temporaryFolder();
    ASSERT_TRUE(QDir().mkpath(units + "/multi-user.target.wants"));
    QFile unit(units + "/tlp.service");
    ASSERT_TRUE(unit.open(QIODevice::WriteOnly));
    unit.close();
    EXPECT_FALSE(CompetingTools::chargeToolRunning(proc, units)) << "installed but not enabled";
    // Being enabled is a link in a wants folder. An existence check that follows links would miss
    // this one, so the link itself has to count.
    ASSERT_TRUE(QFile::link("/lib/systemd/system/tlp.service", units + "/multi-user.target.wants/tlp.service"));
    EXPECT_TRUE(CompetingTools::chargeToolRunning(proc, units)) << "enabled, its target a file this machine lacks";
    EXPECT_FALSE(CompetingTools::fanToolRunning(proc));
}
