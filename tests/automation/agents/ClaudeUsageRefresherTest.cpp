#include "TALVORN/automation/agents/ClaudeUsageRefresher.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace claudeusage;

// A stand-in `claude`: answers the trust prompt and the usage command the way the real one is driven.
const QByteArray standIn = R"sh(#!/bin/sh
printf '%s\n' "$@" > "$HOME/arguments"
printf '%s\n' "$PATH" > "$HOME/path"
echo run >> "$HOME/runs"
case $MODE in quit) exit 0 ;; esac
echo "Do you TRUST THIS FOLDER?"
while IFS= read -r line; do
  case $line in
    */usage*) if [ "$MODE" = save ]; then printf '{"cachedUsageUtilization":{"fetchedAtMs":%s000}}' "$(date +%s)" > "$HOME/.claude.json"; fi
              [ "$MODE" = login ] && echo "Please run /LOGIN to log in" ;;
    */exit*) exit 0 ;;
  esac
done
)sh";

const Timings quick{std::chrono::milliseconds(1500), std::chrono::milliseconds(50), std::chrono::milliseconds(300),
                    std::chrono::milliseconds(50), std::chrono::milliseconds(1500), std::chrono::milliseconds(100),
                    std::chrono::milliseconds(50), std::chrono::milliseconds(300)};

struct ClaudeUsageRefresherTest : ::testing::Test {
    QString home = talvorn::testing::temporaryFolder();
    QString probeFolder = home + QStringLiteral("/.local/share/TALVORN/ClaudeProbe");
    QString command = home + QStringLiteral("/.local/bin/claude");

    void install(const QByteArray& mode) {
        QDir().mkpath(QFileInfo(command).path());
        QFile file(command);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The stand-in learns its mode from its own text: the command gets no variables of the caller's.
        file.write(QByteArray(standIn).replace("#!/bin/sh\n", "#!/bin/sh\nMODE=" + mode + "\n"));
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QByteArray read(const QString& name) const {
        QFile file(home + u'/' + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(ClaudeUsageRefresherTest, TheCommandIsFoundOnlyWhereItIsExecutable) {
    EXPECT_EQ(locateCommand(home, {}), std::nullopt);
    install("save");
    QFile(command).setPermissions(QFileDevice::ReadOwner);
    const QString system = talvorn::testing::temporaryFolder() + QStringLiteral("/claude");
    QFile(system).open(QIODevice::WriteOnly);
    QFile(system).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(locateCommand(home, {system}), system) << "a command that is not executable is passed over";

    std::optional<Outcome> outcome;
    QObject context;
    refresh(talvorn::testing::temporaryFolder(), probeFolder, &context, [&](Outcome o) { outcome = o; }, {});
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->kind, Outcome::Kind::notInstalled);
    EXPECT_FALSE(QFileInfo::exists(probeFolder)) << "nothing started, no folder made";
}

TEST_F(ClaudeUsageRefresherTest, UsageIsTypedAndTheNewerSavedFetchEndsTheRun) {
    install("save");
    std::optional<Outcome> outcome;
    QObject context;
    refresh(home, probeFolder, &context, [&](Outcome o) { outcome = o; }, {}, quick);
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return outcome.has_value(); }, 15000));
    EXPECT_EQ(outcome->kind, Outcome::Kind::refreshed) << outcome->message.toStdString();
    EXPECT_EQ(read(QStringLiteral("arguments")), QByteArray("--allowed-tools\n\n--strict-mcp-config\n--settings\n{\"remoteControlAtStartup\":false}\n"));
    EXPECT_TRUE(read(QStringLiteral("path")).trimmed().endsWith(QFile::encodeName(QFileInfo(command).path())));
    EXPECT_TRUE(QFileInfo(probeFolder).isDir());

    // Two asks at once: one run, both told its outcome.
    install("save");
    std::optional<Outcome> first, second;
    refresh(home, probeFolder, &context, [&](Outcome o) { first = o; }, {}, quick);
    refresh(home, probeFolder, &context, [&](Outcome o) { second = o; }, {}, quick);
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return first && second; }, 15000));
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(read(QStringLiteral("runs")).count('\n'), 2) << "the second ask started no run of its own";
}

TEST_F(ClaudeUsageRefresherTest, ACommandThatQuitsOrAsksToLogInFails) {
    const QString logs = home + QStringLiteral("/.claude/projects/") + probeLogFolderNames(probeFolder).first();
    const QString other = home + QStringLiteral("/.claude/projects/-home-ada-src");
    const QString alike = home + QStringLiteral("/.claude/projects/-home-ada-work-TALVORN-ClaudeProbe");
    QDir().mkpath(logs);
    QDir().mkpath(other);
    QDir().mkpath(alike);
    const QDateTime before = QDateTime::currentDateTimeUtc();
    for (const auto& [path, age] : {std::pair{logs + QStringLiteral("/recent.jsonl"), 4}, std::pair{logs + QStringLiteral("/old.jsonl"), 6},
                                    std::pair{other + QStringLiteral("/mine.jsonl"), 0}, std::pair{alike + QStringLiteral("/mine.jsonl"), 0}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}\n");
        file.flush();
        ASSERT_TRUE(file.setFileTime(before.addSecs(-age), QFileDevice::FileModificationTime));
    }
    install("quit");
    const Outcome closed = probe(command, home, probeFolder, quick);
    EXPECT_EQ(closed, (Outcome{Outcome::Kind::failed, closedAtOnce}));
    EXPECT_FALSE(QFile::exists(logs + QStringLiteral("/recent.jsonl"))) << "the probe's own log is removed";
    EXPECT_TRUE(QFile::exists(logs + QStringLiteral("/old.jsonl")));
    EXPECT_TRUE(QFile::exists(other + QStringLiteral("/mine.jsonl"))) << "other projects' logs are never touched";
    EXPECT_TRUE(QFile::exists(alike + QStringLiteral("/mine.jsonl"))) << "not even one whose name ends alike";
    EXPECT_EQ(probeLogFolderNames(QStringLiteral("/home/ada_b/.local/share/TALVORN/ClaudeProbe")),
              (QStringList{QStringLiteral("-home-ada-b--local-share-TALVORN-ClaudeProbe"),
                           QStringLiteral("-home-ada_b--local-share-TALVORN-ClaudeProbe")}));

    install("login");
    EXPECT_EQ(probe(command, home, probeFolder, quick), (Outcome{Outcome::Kind::failed, notSignedIn}));
    install("silent");
    EXPECT_EQ(probe(command, home, probeFolder, quick).kind, Outcome::Kind::timedOut);
    EXPECT_EQ(cleanedOutput(QStringLiteral("\x1b[2J\x1b[?25lLog\n\n  in")), QStringLiteral(" Log in"));
}

} // namespace
} // namespace talvorn
