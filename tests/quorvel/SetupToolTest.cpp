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

QString setupTool() { return QFileInfo(QStringLiteral(QUORVEL_PROGRAM)).dir().filePath(QStringLiteral("quorvel-setup")); }

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions = {}) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    if (permissions)
        file.setPermissions(permissions);
}

// A temporary prefix with a systemctl that records its arguments, one call a line.
class SetupToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::chmod(QFile::encodeName(prefix).constData(), 0755);
        writeFile(prefix + "/usr/bin/systemctl", "#!/bin/sh\necho \"$*\" >> \"$(dirname \"$0\")/calls\"\n",
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeFile(source, "helper version 1");
    }
    int run(const QStringList& arguments, bool pkexec = false) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("PKEXEC_UID");
        if (pkexec)
            environment.insert("PKEXEC_UID", "1000");
        process.setProcessEnvironment(environment);
        process.start(setupTool(), arguments);
        EXPECT_TRUE(process.waitForFinished(20000));
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    QStringList calls() const { return QString::fromUtf8(readAll(prefix + "/usr/bin/calls")).split('\n', Qt::SkipEmptyParts); }

    QString prefix = talvorn::testing::temporaryFolder();
    QString source = talvorn::testing::temporaryFolder() + "/Quorvel";
    QString helper = prefix + "/usr/libexec/talvorn/Quorvel";
};

} // namespace

TEST_F(SetupToolTest, RefusesUnknownVerbsAndUnsafeSources) {
    const QString link = talvorn::testing::temporaryFolder() + "/link";
    ASSERT_TRUE(QFile::link(source, link));
    const QString big = talvorn::testing::temporaryFolder() + "/big";
    writeFile(big, "x");
    ASSERT_EQ(::truncate(QFile::encodeName(big).constData(), 64 * 1024 * 1024 + 1), 0);
    struct Case {
        const char* name;
        QStringList arguments;
        bool pkexec;
        int status;
    };
    const QList<Case> cases{
        {"unknown verb", {"--prefix", prefix, "uninstall"}, false, 2},
        {"no verb", {"--prefix", prefix}, false, 2},
        {"install without a source", {"--prefix", prefix, "install"}, false, 2},
        {"remove with an argument", {"--prefix", prefix, "remove", source}, false, 2},
        {"a prefix under pkexec", {"--prefix", prefix, "install", source}, true, 2},
        {"a relative prefix", {"--prefix", "tmp", "install", source}, false, 2},
        {"a symbolic link", {"--prefix", prefix, "install", link}, false, 3},
        {"over 64 MiB", {"--prefix", prefix, "install", big}, false, 3},
        {"a folder", {"--prefix", prefix, "install", QFileInfo(source).path()}, false, 3},
        {"missing", {"--prefix", prefix, "install", source + ".missing"}, false, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.arguments, c.pkexec), c.status) << c.name;
    EXPECT_FALSE(QFile::exists(helper));
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(SetupToolTest, InstallCopiesTheHelperByRenameWritesTheUnitsAndStartsThem) {
    ASSERT_EQ(run({"--prefix", prefix, "install", source}), 0);
    EXPECT_EQ(readAll(helper), "helper version 1");
    struct stat installed {};
    ASSERT_EQ(::stat(QFile::encodeName(helper).constData(), &installed), 0);
    EXPECT_EQ(installed.st_mode & 07777, 0755u);
    const QByteArray service = readAll(prefix + "/etc/systemd/system/quorvel.service");
    EXPECT_TRUE(service.contains("\nExecStart=/usr/libexec/talvorn/Quorvel\n")) << "only the root-owned copy runs";
    EXPECT_FALSE(readAll(prefix + "/etc/systemd/system/quorvel.socket").isEmpty());
    EXPECT_TRUE(readAll(prefix + "/etc/talvorn/quorvel.conf").contains("AllowedClient="));
    EXPECT_EQ(calls(), QStringList({"daemon-reload", "enable --now quorvel.socket quorvel.service"}));

    // The update: a new inode replaces the old one, which a running helper keeps reading until it restarts.
    QFile running(helper);
    ASSERT_TRUE(running.open(QIODevice::ReadOnly));
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(helper).constData(), &before), 0);
    writeFile(prefix + "/etc/talvorn/quorvel.conf", "AllowedClient=/opt/talvorn/TALVORN\n");
    writeFile(source, "helper version 2");
    ASSERT_EQ(run({"--prefix", prefix, "repair", source}), 0);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(helper).constData(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(running.readAll(), "helper version 1");
    EXPECT_EQ(readAll(helper), "helper version 2");
    EXPECT_EQ(readAll(prefix + "/etc/talvorn/quorvel.conf"), "AllowedClient=/opt/talvorn/TALVORN\n")
        << "the administrator's client list is kept";
    const QStringList names = QDir(prefix + "/usr/libexec/talvorn").entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(names, QStringList({"Quorvel"})) << "no temporary file is left";

    ASSERT_EQ(run({"--prefix", prefix, "remove"}), 0);
    EXPECT_FALSE(QFile::exists(helper));
    EXPECT_FALSE(QFile::exists(prefix + "/etc/systemd/system/quorvel.service"));
    EXPECT_EQ(calls().mid(2), QStringList({"disable --now quorvel.socket quorvel.service", "daemon-reload", "daemon-reload",
                                           "enable --now quorvel.socket quorvel.service",
                                           "disable --now quorvel.socket quorvel.service", "daemon-reload"}));
    EXPECT_EQ(run({"--prefix", prefix, "remove"}), 0) << "removing what is not installed is no failure";
}

TEST_F(SetupToolTest, TheInstalledUnitsPassSystemdAnalyzeVerify) {
    if (QStandardPaths::findExecutable("systemd-analyze").isEmpty() || !QFileInfo::exists("/usr/lib/systemd/system"))
        TALVORN_SKIP_UNLESS_REQUIRED("systemd-analyze or the system's units are not installed.");
    ASSERT_EQ(run({"--prefix", prefix, "install", source}), 0);
    // The units they depend on (sockets.target, multi-user.target, ...) come from the system's own set.
    QDir().mkpath(prefix + "/usr/lib/systemd");
    ASSERT_EQ(QProcess::execute("cp", {"-r", "/usr/lib/systemd/system", prefix + "/usr/lib/systemd/"}), 0);
    QProcess verify;
    verify.start("systemd-analyze", {"verify", "--man=no", "--root=" + prefix, "/etc/systemd/system/quorvel.service",
                                     "/etc/systemd/system/quorvel.socket"});
    ASSERT_TRUE(verify.waitForFinished(30000));
    EXPECT_EQ(verify.exitCode(), 0) << verify.readAllStandardError().toStdString();
}
