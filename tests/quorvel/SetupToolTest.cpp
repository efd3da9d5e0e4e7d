/*
 * Runs the built quorvel-setup program as a child process against a temporary prefix and judges it
 * by its exit code, its standard error and what it leaves on disk. The fixture fills the prefix
 * with small files at the packaged paths and a shell script in place of systemctl, so a test can
 * read back which service commands were asked for and in what order. State carries from one verb
 * to the next within a test through the prefix alone. The release test also uses the helper's own
 * store and writer in this process to make a genuine record of a changed threshold, which the
 * program must then undo.
 */
#include "Quorvel/StateFolder.h"
#include "Quorvel/SystemChargeLimitPreferencesStore.h"
#include "Quorvel/SystemChargeLimitWriter.h"
#include "shared/ChargeThresholdSysfs.h"
#include "tests/quorvel/support/ThresholdFixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The tool is looked up in the directory of the program that QUORVEL_PROGRAM names, so the build
// has to put both in the same place.
QString setupTool() { return QFileInfo(QStringLiteral(QUORVEL_PROGRAM)).dir().filePath(QStringLiteral("quorvel-setup")); }

// A file that cannot be opened reads as empty. calls() relies on this when systemctl was never run
// and its log does not exist.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates missing parent folders and truncates an existing file. Empty permissions mean the mode
// is left as the system gave it. A failed ASSERT here ends this helper but not the test that
// called it.
void writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions = {}) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    if (permissions)
        file.setPermissions(permissions);
}

// A temporary prefix holding what the package installs, with a systemctl that records its arguments,
// one call a line, and fails when the file "fail" lies beside it.
class SetupToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::chmod(QFile::encodeName(prefix).constData(), 0755);
        // The script logs its arguments before it looks for "fail", so a call that fails is still
        // recorded. Its last command decides the exit status: 0 without the file, 1 with it.
        writeFile(prefix + "/usr/bin/systemctl",
                  "#!/bin/sh\necho \"$*\" >> \"$(dirname \"$0\")/calls\"\n[ ! -e \"$(dirname \"$0\")/fail\" ]\n",
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Each file holds its own path, so contents swapped between two files would show up in
        // packagedState().
        for (const QString& file : packaged)
            writeFile(prefix + file, "packaged " + file.toUtf8());
    }
    // Returns the exit code, or -1 after a crash, which no test expects. With pkexec set, the
    // child sees the PKEXEC_UID variable that pkexec gives its programs.
    int run(const QStringList& arguments, bool pkexec = false) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Dropped first, so that a test run which was itself started through pkexec behaves like
        // any other.
        environment.remove("PKEXEC_UID");
        if (pkexec)
            environment.insert("PKEXEC_UID", "1000");
        process.setProcessEnvironment(environment);
        process.start(setupTool(), arguments);
        EXPECT_TRUE(process.waitForFinished(20000));
        errors = QString::fromUtf8(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    int verb(const QString& name) { return run({"--prefix", prefix, name}); }
    QString errors; // what the last run wrote to its standard error
    // Skipping empty parts drops the piece after the last newline and makes a missing log an empty
    // list.
    QStringList calls() const { return QString::fromUtf8(readAll(prefix + "/usr/bin/calls")).split('\n', Qt::SkipEmptyParts); }
    // Content, inode and change time of every packaged file: what the tool must never touch.
    QStringList packagedState() const {
        QStringList state;
        for (const QString& file : packaged) {
            struct stat status {};
            ::stat(QFile::encodeName(prefix + file).constData(), &status);
            // The inode gives away a file replaced by another with the same bytes, and the change
            // time a rewrite or a change of mode in place. If a file is gone, its zeroed status
            // still makes the entry differ.
            state << QString::fromUtf8(readAll(prefix + file)) + QString::number(status.st_ino) + " " +
                         QString::number(status.st_ctim.tv_sec) + "." + QString::number(status.st_ctim.tv_nsec);
        }
        return state;
    }

    const QStringList packaged{"/usr/libexec/talvorn/Quorvel", "/usr/libexec/talvorn/quorvel-setup",
                               "/usr/lib/systemd/system/quorvel.service", "/usr/lib/systemd/system/quorvel.socket"};
    // Must stay above configuration, which is built from it: members are initialised in the order
    // of their declaration.
    QString prefix = talvorn::testing::temporaryFolder();
    QString configuration = prefix + "/etc/talvorn/quorvel.conf";
    // The arguments joined by spaces, exactly as the script's "$*" logs them.
    const QString start = "enable --now quorvel.socket quorvel.service";
};

} // namespace

TEST_F(SetupToolTest, NoVerbTakesAPathAndUnknownVerbsAreRefused) {
    const QString path = talvorn::testing::temporaryFolder() + "/Quorvel";
    // The path names a file that exists, so a refusal cannot come from a missing source.
    writeFile(path, "another program");
    struct Case {
        const char* name;
        QStringList arguments;
        bool pkexec;
    };
    // The case under pkexec passes the same arguments that succeed for verb("enable") in the next
    // test, so the environment alone makes the difference.
    const QList<Case> cases{
        {"the old install with a source", {"--prefix", prefix, "install", path}, false},
        {"enable with a path", {"--prefix", prefix, "enable", path}, false},
        {"repair with a path", {"--prefix", prefix, "repair", path}, false},
        {"disable with a path", {"--prefix", prefix, "disable", path}, false},
        {"the old remove", {"--prefix", prefix, "remove"}, false},
        {"no verb", {"--prefix", prefix}, false},
        {"two verbs", {"--prefix", prefix, "enable", "disable"}, false},
        {"a prefix under pkexec", {"--prefix", prefix, "enable"}, true},
        {"a relative prefix", {"--prefix", "tmp", "enable"}, false},
        {"release through an administrator prompt", {"release"}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.arguments, c.pkexec), 2) << c.name;
    // Checked after the whole table: a refusal with code 2 comes before any service command and
    // before the configuration is written.
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_FALSE(QFile::exists(configuration));
}

TEST_F(SetupToolTest, EnableRepairAndDisableDriveOnlyThePackagedUnits) {
    const QStringList before = packagedState();
    ASSERT_EQ(verb("enable"), 0);
    EXPECT_TRUE(readAll(configuration).contains("AllowedClient=/usr/bin/TALVORN\n"));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(configuration).constData(), &status), 0);
    // The mask takes in the set-user, set-group and sticky bits, so a stray one fails the test
    // too.
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    EXPECT_EQ(calls(), QStringList({start}));

    // The administrator's client list is kept; disable then enable round-trips to the same state.
    writeFile(configuration, "AllowedClient=/opt/talvorn/TALVORN\n");
    ASSERT_EQ(verb("disable"), 0);
    ASSERT_EQ(verb("enable"), 0);
    ASSERT_EQ(verb("repair"), 0);
    // Five calls from four verbs: the first enable, the disable, the second enable, and then
    // repair, which enables the units again and restarts them.
    EXPECT_EQ(calls(), QStringList({start, "disable --now quorvel.socket quorvel.service", start, start,
                                    "restart quorvel.socket quorvel.service"}));
    EXPECT_EQ(readAll(configuration), "AllowedClient=/opt/talvorn/TALVORN\n");
    EXPECT_EQ(packagedState(), before) << "no program or unit of the package is written, replaced or removed";
    // Hidden files are listed as well, so a temporary file left beside the programs would be
    // noticed.
    EXPECT_EQ(QDir(prefix + "/usr/libexec/talvorn").entryList(QDir::Files | QDir::Hidden),
              QStringList({"Quorvel", "quorvel-setup"}));
}

TEST_F(SetupToolTest, WithoutThePackageNothingStartsAndAFailingServiceManagerIsReported) {
    // One missing unit is enough for enable and repair to stop with 3, while disable succeeds
    // without calling systemctl.
    ASSERT_TRUE(QFile::remove(prefix + "/usr/lib/systemd/system/quorvel.service"));
    EXPECT_EQ(verb("enable"), 3);
    EXPECT_EQ(verb("repair"), 3);
    EXPECT_EQ(verb("disable"), 0) << "nothing installed is nothing to stop";
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_FALSE(QFile::exists(configuration));

    writeFile(prefix + "/usr/lib/systemd/system/quorvel.service", "packaged");
    writeFile(prefix + "/usr/bin/fail", "");
    // The unit is back, so the tool gets as far as systemctl, whose failure becomes exit code 5
    // for both verbs.
    EXPECT_EQ(verb("enable"), 5);
    EXPECT_EQ(verb("disable"), 5);
}

// The package's removal: the helper is stopped first, then the thresholds recorded before its first change
// are written back and read back, and only then does their record go.
TEST_F(SetupToolTest, ReleaseStopsTheHelperAndPutsTheOriginalThresholdsBack) {
    quorvel::testing::ThresholdFixture tree;
    // Start 60 and end 90 are the original values that the release must bring back.
    tree.set(60, 90);
    const QString sys = prefix + "/sys";
    // The tree moves below the prefix, where the tool and the classes used here look for it.
    ASSERT_TRUE(QDir().rename(tree.root + "/sys", sys));
    // This folder exists on a system booted with systemd, which is how sd_booted recognises one.
    QDir().mkpath(prefix + "/run/systemd/system");
    const QString state = prefix + "/var/lib/talvorn";
    QDir().mkpath(state);
    ::chmod(QFile::encodeName(state).constData(), 0755);
    {
        // The inner block destroys the store and the writer before the tool runs on the same
        // folder.
        quorvel::SystemChargeLimitPreferencesStore store({prefix, quorvel::StateFolder(state, ::geteuid()), [] { return true; }});
        quorvel::SystemChargeLimitWriter writer({store, [] { return true; }, [] { return QStringLiteral("boot"); }});
        const auto current = talvorn::ChargeThresholdSysfs(prefix).status();
        ASSERT_TRUE(current);
        ASSERT_TRUE(writer.apply(80, *current));
    }
    const auto end = [&] { return readAll(sys + "/class/power_supply/BAT0/charge_control_end_threshold").trimmed(); };
    // Without these two checks the release could pass without doing anything, since the end
    // threshold began at 90.
    ASSERT_EQ(end(), "80");
    ASSERT_TRUE(QFile::exists(state + "/system-limit"));

    ASSERT_EQ(verb("release"), 0);
    EXPECT_EQ(end(), "90");
    EXPECT_EQ(readAll(sys + "/class/power_supply/BAT0/charge_control_start_threshold").trimmed(), "60");
    EXPECT_FALSE(QFile::exists(state + "/system-limit"));
    // The units are stopped but not disabled.
    EXPECT_EQ(calls(), QStringList({"stop quorvel.socket quorvel.service"}));
    EXPECT_EQ(verb("release"), 0) << "nothing left to give back";

    // A record that cannot be trusted is kept, and the removal hears so.
    writeFile(state + "/system-limit", "not a record", QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(verb("release"), 6);
    EXPECT_TRUE(QFile::exists(state + "/system-limit"));
    // The message gives the path as it is below the prefix, without the prefix itself.
    EXPECT_TRUE(errors.startsWith("The battery's charge thresholds were not put back: their record in "
                                  "/var/lib/talvorn/system-limit could not be read"))
        << errors.toStdString();

    // A record the tool trusts but cannot write back: the administrator gets the commands.
    ::unlink(QFile::encodeName(state + "/system-limit").constData());
    {
        quorvel::SystemChargeLimitPreferencesStore store({prefix, quorvel::StateFolder(state, ::geteuid()), [] { return true; }});
        quorvel::SystemChargeLimitWriter writer({store, [] { return true; }, [] { return QStringLiteral("boot"); }});
        // The first release left 60 and 90 in force, so the new record holds those values again,
        // and the commands expected below name them and not 70.
        ASSERT_TRUE(writer.apply(70, *talvorn::ChargeThresholdSysfs(prefix).status()));
    }
    // A threshold that is no file is one nobody, root included, can write.
    const QString endFile = sys + "/class/power_supply/BAT0/charge_control_end_threshold";
    ASSERT_TRUE(QFile::remove(endFile));
    ASSERT_TRUE(QDir().mkpath(endFile));
    EXPECT_EQ(verb("release"), 6);
    // The exit code is 6 for an unreadable record too, so the text has to tell the two cases
    // apart. Both commands are expected although only the end threshold was made unwritable.
    EXPECT_TRUE(errors.contains("echo 90 | sudo tee /sys/class/power_supply/BAT0/charge_control_end_threshold"))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains("echo 60 | sudo tee /sys/class/power_supply/BAT0/charge_control_start_threshold"));
}
