#include "TALVORN/automation/agents/ClaudeHookBridge.h"

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimeZone>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace talvorn {
namespace {

using namespace claudehook;

const QDateTime now(QDate(2026, 12, 16), QTime(11, 52, 2), QTimeZone::utc());

void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int ourGroups(const QString& home) {
    const QJsonArray groups = QJsonDocument::fromJson(read(settingsPath(home))).object()[QStringLiteral("hooks")][QStringLiteral("Notification")].toArray();
    int ours = 0;
    for (const auto& group : groups)
        ours += QJsonDocument(group.toObject()).toJson().contains(marker);
    return ours;
}

TEST(ClaudeHookBridgeTest, StatusFollowsTheSettingsFile) {
    const QByteArray ours = "{\"hooks\":{\"Notification\":[{\"matcher\":\"\",\"hooks\":[{\"type\":\"command\",\"command\":\"x # TALVORN agent signal v1\"}]}]}";
    const struct {
        std::optional<QByteArray> file;
        Status status;
    } cases[] = {
        {std::nullopt, Status::notConnected},
        {"", Status::unreadable},
        {"[1]", Status::unreadable},
        {"{\"hooks\":[]}", Status::notConnected},
        {ours + "}", Status::connected},
        {ours + ",\"disableAllHooks\":true}", Status::hooksDisabled},
        {ours + ",\"disableAllHooks\":\"true\"}", Status::connected},
        {"{\"disableAllHooks\":true}", Status::notConnected},
        {"{\"hooks\":{\"Notification\":[{\"hooks\":[{\"command\":\"notify-send hi\"}]}]}}", Status::notConnected},
    };
    for (const auto& c : cases) {
        const QString home = talvorn::testing::temporaryFolder();
        if (c.file)
            write(settingsPath(home), *c.file);
        EXPECT_EQ(hookStatus(home), c.status) << c.file.value_or("(none)").toStdString();
    }
}

TEST(ClaudeHookBridgeTest, ConnectingKeepsEverythingElseAsWritten) {
    const QString home = talvorn::testing::temporaryFolder();
    auto first = connect(home, now);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, std::nullopt) << "no file, no copy";
    EXPECT_EQ(hookStatus(home), Status::connected);
    EXPECT_TRUE(QFileInfo(signalFolder(home)).isDir());
    ASSERT_TRUE(disconnect(home));

    const QByteArray user = R"({"model": "opus", "cleanupPeriodDays": 1.0, "big": 18446744073709551615, "disableAllHooks": true,
        "hooks": {"Stop": [{"hooks": [{"type": "command", "command": "say done"}]}],
                  "Notification": [{"matcher": "", "hooks": [{"type": "command", "command": "notify-send hi"}]},
                                   {"hooks": [{"command": "old # TALVORN agent signal v1"}, {"command": "mine too"}]}]}})";
    write(settingsPath(home), user);
    ASSERT_EQ(::chmod(QFile::encodeName(settingsPath(home)).constData(), 0640), 0);
    const auto backup = connect(home, now);
    ASSERT_TRUE(backup && *backup);
    EXPECT_EQ(**backup, backupFolder(home) + QStringLiteral("/claude-settings-2026-12-16T11-52-02.json"));
    EXPECT_EQ(read(**backup), user);
    struct stat copy{};
    ASSERT_EQ(::stat(QFile::encodeName(**backup).constData(), &copy), 0);
    EXPECT_EQ(copy.st_mode & 0777, 0600u) << "the copy is the user's alone";
    ASSERT_TRUE(connect(home, now.addSecs(1)));
    EXPECT_EQ(ourGroups(home), 1) << "connecting twice leaves one entry";
    const QByteArray written = read(settingsPath(home));
    EXPECT_TRUE(written.contains("1.0")) << written.toStdString();
    EXPECT_TRUE(written.contains("18446744073709551615"));
    EXPECT_TRUE(written.contains("say done"));
    EXPECT_TRUE(written.contains("notify-send hi"));
    EXPECT_FALSE(written.contains("mine too")) << "a group holding our command goes whole";
    EXPECT_LT(written.indexOf("\"model\""), written.indexOf("\"cleanupPeriodDays\"")) << "the user's order stays";
    EXPECT_TRUE(written.endsWith("}\n"));
    EXPECT_EQ(hookStatus(home), Status::hooksDisabled);
    struct stat info{};
    ASSERT_EQ(::stat(QFile::encodeName(settingsPath(home)).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "the mode is kept";

    ASSERT_TRUE(disconnect(home));
    EXPECT_EQ(hookStatus(home), Status::notConnected);
    EXPECT_TRUE(read(settingsPath(home)).contains("notify-send hi"));
    EXPECT_FALSE(QFileInfo::exists(signalFolder(home)));
}

TEST(ClaudeHookBridgeTest, ConnectingRefusesWhatItCannotEditSafely) {
    const struct {
        QByteArray file;
        Failure::Kind failure;
    } cases[] = {
        {"[1]", Failure::Kind::notAnObject},
        {"{\"a\":", Failure::Kind::unreadable},
        {"{\"hooks\":[]}", Failure::Kind::notAnObject},
        {"{\"hooks\":{\"Notification\":{\"matcher\":\"\"}}}", Failure::Kind::notAnObject},
        {"{\"x\":\"" + QByteArray(4194305 - 8, 'a') + "\"}", Failure::Kind::unreadable},
        {QByteArray(300, '[') + QByteArray(300, ']'), Failure::Kind::unreadable},
    };
    for (const auto& c : cases) {
        const QString home = talvorn::testing::temporaryFolder();
        write(settingsPath(home), c.file);
        const auto result = connect(home, now);
        ASSERT_FALSE(result) << c.file.left(60).toStdString();
        EXPECT_EQ(result.error().kind, c.failure) << c.file.left(60).toStdString();
        EXPECT_FALSE(result.error().message().isEmpty());
        EXPECT_EQ(read(settingsPath(home)), c.file) << "untouched";
        EXPECT_FALSE(QFileInfo::exists(backupFolder(home))) << "not even a copy";
    }
    const QString big = talvorn::testing::temporaryFolder();
    write(settingsPath(big), "{\"x\":\"" + QByteArray(4194305 - 8, 'a') + "\"}");
    EXPECT_EQ(hookStatus(big), Status::notConnected) << "status still reads it";
    EXPECT_EQ(disconnect(big).error().kind, Failure::Kind::unreadable);
}

TEST(ClaudeHookBridgeTest, ASaveOfClaudeCodeBetweenReadingAndReplacingIsKept) {
    // Claude Code saves its settings while TALVORN edits them: the edit is refused, their save stays.
    const QByteArray before = "{\"model\":\"opus\"}";
    const QByteArray theirs = "{\"model\":\"sonnet\",\"theme\":\"dark\"}";
    const QString home = talvorn::testing::temporaryFolder();
    write(settingsPath(home), before);
    const auto connected = detail::connect(home, now, [&] { write(settingsPath(home), theirs); });
    ASSERT_FALSE(connected);
    EXPECT_EQ(connected.error().kind, Failure::Kind::writeFailed);
    EXPECT_EQ(connected.error().message(), QStringLiteral("TALVORN couldn't save Claude Code's settings. Nothing was changed."));
    EXPECT_EQ(read(settingsPath(home)), theirs);
    EXPECT_EQ(hookStatus(home), Status::notConnected);

    // Connected for real, then the user edits while the hook is being taken out.
    ASSERT_TRUE(connect(home, now));
    const QByteArray edited = read(settingsPath(home)).replace("sonnet", "haiku");
    EXPECT_FALSE(detail::disconnect(home, [&] { write(settingsPath(home), edited); }));
    EXPECT_EQ(read(settingsPath(home)), edited);
    EXPECT_TRUE(QFileInfo(signalFolder(home)).isDir()) << "a failed removal leaves the folder";
    // Nothing in between: the same edit goes through.
    EXPECT_TRUE(detail::disconnect(home, [] {}));
    EXPECT_EQ(hookStatus(home), Status::notConnected);
}

TEST(ClaudeHookBridgeTest, ASignalFolderThatCannotBeMadeFailsNamingItAndKeepsTheCopy) {
    const QString home = talvorn::testing::temporaryFolder();
    const QByteArray settings = "{\"model\":\"opus\"}";
    write(settingsPath(home), settings);
    // A file where the folder should be, which no rights could get past.
    write(signalFolder(home), "not a folder");
    const auto connected = connect(home, now);
    ASSERT_FALSE(connected);
    EXPECT_EQ(connected.error().kind, Failure::Kind::folderFailed);
    EXPECT_TRUE(connected.error().message().startsWith(
        QStringLiteral("TALVORN couldn't create the folder ") + signalFolder(home)))
        << connected.error().message().toStdString();
    EXPECT_EQ(read(settingsPath(home)), settings) << "the hook is not added without its folder";
    EXPECT_EQ(read(backupFolder(home) + QStringLiteral("/claude-settings-2026-12-16T11-52-02.json")), settings);
}

TEST(ClaudeHookBridgeTest, ALinkedSettingsFileStaysALinkAndTheSignalFolderIsRemovedWithoutFollowingLinks) {
    const QString home = talvorn::testing::temporaryFolder();
    const QString dotfiles = talvorn::testing::temporaryFolder();
    write(dotfiles + QStringLiteral("/claude.json"), "{\"model\":\"opus\"}");
    QDir().mkpath(home + QStringLiteral("/.claude"));
    ASSERT_TRUE(QFile::link(dotfiles + QStringLiteral("/claude.json"), settingsPath(home)));
    ASSERT_TRUE(connect(home, now));
    EXPECT_TRUE(QFileInfo(settingsPath(home)).isSymLink());
    EXPECT_TRUE(read(dotfiles + QStringLiteral("/claude.json")).contains(marker));

    // A link inside the signal folder, and the folder itself a link: only the links go.
    write(dotfiles + QStringLiteral("/keep/precious.txt"), "x");
    ASSERT_TRUE(QFile::link(dotfiles + QStringLiteral("/keep"), signalFolder(home) + QStringLiteral("/inner")));
    ASSERT_TRUE(disconnect(home));
    EXPECT_TRUE(QFileInfo::exists(dotfiles + QStringLiteral("/keep/precious.txt")));
    EXPECT_FALSE(QFileInfo::exists(signalFolder(home)));
    QDir().mkpath(QFileInfo(signalFolder(home)).absolutePath());
    ASSERT_TRUE(QFile::link(dotfiles + QStringLiteral("/keep"), signalFolder(home)));
    ASSERT_TRUE(disconnect(home));
    EXPECT_TRUE(QFileInfo::exists(dotfiles + QStringLiteral("/keep/precious.txt")));
    EXPECT_FALSE(QFileInfo(signalFolder(home)).isSymLink());
}

TEST(ClaudeHookBridgeTest, TheHookCommandRunByARealShellLeavesASignalThatIsCollected) {
    const QString home = talvorn::testing::temporaryFolder();
    ASSERT_TRUE(connect(home, QDateTime::currentDateTimeUtc()));
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), talvorn::testing::temporaryFolder());
    shell.setProcessEnvironment(environment);
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), hookCommand()});
    ASSERT_TRUE(shell.waitForStarted(10000));
    shell.write(R"({"session_id":"5f3a","transcript_path":"/x","cwd":"/home/ada/talvorn","hook_event_name":"Notification","message":"Claude needs your permission to use Bash","notification_type":"permission_prompt"})");
    shell.closeWriteChannel();
    ASSERT_TRUE(shell.waitForFinished(10000));
    EXPECT_EQ(shell.exitCode(), 0);
    const auto signalList = collectSignals(home, QDateTime::currentDateTimeUtc());
    ASSERT_EQ(signalList.size(), 1);
    EXPECT_EQ(signalList[0].sessionID, QStringLiteral("5f3a"));
    EXPECT_EQ(signalList[0].kind, Signal::Kind::needsYou);
    EXPECT_EQ(signalList[0].workingPath, QStringLiteral("/home/ada/talvorn"));
    EXPECT_EQ(signalList[0].processID, qint32(QCoreApplication::applicationPid())) << "the process that ran the hook";
    EXPECT_TRUE(QDir(signalFolder(home)).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    // Without the folder the command writes nothing and still succeeds.
    ASSERT_TRUE(disconnect(home));
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), hookCommand()});
    ASSERT_TRUE(shell.waitForStarted(10000));
    shell.closeWriteChannel();
    ASSERT_TRUE(shell.waitForFinished(10000));
    EXPECT_EQ(shell.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(signalFolder(home)));
}

TEST(ClaudeHookBridgeTest, TheSignalFolderAndItsFilesAreTheUsersAloneEvenWhenTheFolderWasWider) {
    const QString home = talvorn::testing::temporaryFolder();
    QDir().mkpath(signalFolder(home));
    ASSERT_EQ(::chmod(QFile::encodeName(signalFolder(home)).constData(), 0755), 0);
    ASSERT_TRUE(connect(home, QDateTime::currentDateTimeUtc()));
    struct stat folder{};
    ASSERT_EQ(::stat(QFile::encodeName(signalFolder(home)).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);

    // Claude Code may run hooks under a permissive umask: the command must not inherit it.
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    shell.setProcessEnvironment(environment);
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("umask 000; ") + hookCommand()});
    ASSERT_TRUE(shell.waitForStarted(10000));
    shell.write(R"({"session_id":"5f3a","cwd":"/home/ada/talvorn","message":"Claude is waiting for your input"})");
    shell.closeWriteChannel();
    ASSERT_TRUE(shell.waitForFinished(10000));
    const QStringList files = QDir(signalFolder(home)).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(files.size(), 1);
    struct stat file{};
    ASSERT_EQ(::stat(QFile::encodeName(signalFolder(home) + QLatin1Char('/') + files.first()).constData(), &file), 0);
    EXPECT_EQ(file.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(signalFolder(home)).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0700u) << "the hook run keeps the folder private";
}

TEST(ClaudeHookBridgeTest, ALinkInPlaceOfTheSignalFolderIsRefusedNotWrittenThrough) {
    const QString home = talvorn::testing::temporaryFolder();
    const QString elsewhere = talvorn::testing::temporaryFolder();
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0755), 0);
    QDir().mkpath(QFileInfo(signalFolder(home)).absolutePath());
    ASSERT_TRUE(QFile::link(elsewhere, signalFolder(home)));
    const auto connected = connect(home, now);
    ASSERT_FALSE(connected);
    EXPECT_EQ(connected.error().kind, Failure::Kind::folderFailed);
    struct stat target{};
    ASSERT_EQ(::stat(QFile::encodeName(elsewhere).constData(), &target), 0);
    EXPECT_EQ(target.st_mode & 07777, 0755u) << "the link's target is left as it was";
    EXPECT_FALSE(read(settingsPath(home)).contains(marker));
}

TEST(ClaudeHookBridgeTest, CollectingTakesFreshSignalsAndClearsTheRest) {
    const QString home = talvorn::testing::temporaryFolder();
    const QString folder = signalFolder(home);
    const QDateTime clock = QDateTime::currentDateTimeUtc();
    auto place = [&](const QString& name, const QByteArray& bytes, qint64 age) {
        write(folder + QLatin1Char('/') + name, bytes);
        const timespec times[2] = {{clock.toSecsSinceEpoch() - age, 0}, {clock.toSecsSinceEpoch() - age, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(folder + QLatin1Char('/') + name).constData(), times, 0), 0);
    };
    place(QStringLiteral("4242-17.json"), R"({"session_id":"a","message":"Needs PERMISSION"})", 119);
    place(QStringLiteral("300-1.json"), R"({"session_id":"b","notification_type":"idle_prompt","message":"permission"})", 10);
    place(QStringLiteral("1-99.json"), R"({"session_id":"c","notification_type":"permission_prompt","hook_event_name":"Stop","cwd":"rel"})", -30);
    place(QStringLiteral("stale-1.json"), R"({"session_id":"d"})", 120);
    place(QStringLiteral("bad-1.json"), R"({"session_id":7})", 1);
    place(QStringLiteral("notes.txt"), "keep", 1);
    QDir().mkpath(folder + QStringLiteral("/dir.json"));
    const auto signalList = collectSignals(home, clock);
    ASSERT_EQ(signalList.size(), 3);
    EXPECT_EQ(signalList[0], (Signal{QStringLiteral("a"), std::nullopt, Signal::Kind::needsYou, 4242})) << "oldest first";
    EXPECT_EQ(signalList[1], (Signal{QStringLiteral("b"), std::nullopt, Signal::Kind::other, 300})) << "the type decides";
    EXPECT_EQ(signalList[2], (Signal{QStringLiteral("c"), std::nullopt, Signal::Kind::other, std::nullopt})) << "dated ahead, still read";
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("notes.txt")});

    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/notes.txt")));
    for (int n = 0; n < 250; ++n)
        write(folder + QStringLiteral("/%1-1.json").arg(n + 2), "{}");
    collectSignals(home, clock);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 50) << "200 examined, 50 wait";

    EXPECT_EQ(Signal::parse(R"({"session_id":")" + QByteArray(201, 's') + "\"}", QStringLiteral("2-2")), std::nullopt);
    EXPECT_EQ(Signal::parse(R"({"session_id":"s","cwd":"/)" + QByteArray(4096, 'p') + "\"}", QStringLiteral("2-2"))->workingPath, std::nullopt);
    EXPECT_EQ(Signal::parse(R"({"session_id":"s"})", QStringLiteral("0-5"))->processID, std::nullopt);
    EXPECT_EQ(Signal::parse(R"({"session_id":"s"})", QStringLiteral("x1-5"))->processID, std::nullopt);
}

} // namespace
} // namespace talvorn
