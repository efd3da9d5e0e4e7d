// File Rules killed (SIGKILL, in a child run of this program) at three points of the second file of a run, for
// every action: after its write-ahead record was saved, inside its action, and after its outcome was
// saved. Afterwards the book loads, at most one result is left in doubt, a moved file exists once,
// copied sources are unchanged, a tag list is the old one or the new one, and watching is off.

#include "TALVORN/output/ArchiveWorkingNames.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "platform/files/TrashFreedesktop.h"
#include "TALVORN/files/rules/FileRuleController.h"
#include "tests/output/FaultyFileOps.h"
#include "tests/files/rules/FileRuleTesting.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMap>
#include <QThread>

#include <csignal>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace talvorn::files {
namespace {

using namespace talvorn::files::testing;
using Fault = talvorn::testing::FaultyFileOps;

enum class Point { afterWriteAhead, insideAction, afterOutcome };

QByteArray png(int shade) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(shade, 40, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QMap<quint64, QByteArray> inodes(const QStringList& folders) {
    QMap<quint64, QByteArray> found;
    for (const QString& folder : folders)
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot)) {
            struct stat status {};
            const QString path = folder + QLatin1Char('/') + name;
            if (::lstat(QFile::encodeName(path).constData(), &status) == 0)
                found.insert(quint64(status.st_ino), found.value(quint64(status.st_ino)) + name.toUtf8() + ";");
        }
    return found;
}

// The child: saves the rule, simulates it and runs it, dying at the chosen point of the second file.
[[noreturn]] void runAndDie(const Folders& folders, const QString& storeFolder, FileRuleAction action, Point point) {
    std::atomic_int writeAheads = 0;
    std::atomic_bool armed = false;
    const auto die = [] { ::raise(SIGKILL); };
    FileOpsLinux real;
    auto ops = std::make_shared<Fault>(real);
    ops->beforeCall = [&](Fault::Call call, int) {
        if (!armed)
            return;
        if ((action == FileRuleAction::tag && call == Fault::Call::sync)
            || (action != FileRuleAction::tag && call == Fault::Call::renameNew))
            die();
    };
    auto move = [&](int from, const QByteArray& name, int to, const QByteArray& newName) {
        const int result = ::renameat2(from, name.constData(), to, newName.constData(), RENAME_NOREPLACE) == 0 ? 0 : errno;
        if (armed)
            die();
        return result;
    };
    auto files = std::make_shared<FileRuleFiles>(
        ops, move, std::make_shared<ArchiveWorkingNames>(folders.root + QStringLiteral("/notes")));
    auto store = std::make_shared<FileRuleStore>(storeFolder);
    FileRuleEngine engine(files, store);
    engine.setStepHook([&](FileRuleEngine::Step step) {
        if (step == FileRuleEngine::Step::afterWriteAhead && ++writeAheads == 2) {
            if (point == Point::afterWriteAhead)
                die();
            if (point == Point::insideAction)
                armed = true;
        }
        if (step == FileRuleEngine::Step::afterOutcome && writeAheads == 2 && point == Point::afterOutcome)
            die();
    });
    const auto finish = [](auto future) {
        future.waitForFinished();
        return future.result();
    };
    if (!finish(engine.load()) || !finish(engine.saveRule(ruleFor(folders, action))))
        ::_exit(3);
    const FileRule rule = engine.state().book.rules.first();
    auto simulation = finish(engine.simulate(rule, {}));
    if (!simulation || simulation->matches().size() != 3)
        ::_exit(4);
    QSet<QString> allowed;
    for (const FileRuleCandidate& candidate : simulation->matches())
        allowed.insert(candidate.receipt);
    finish(engine.run(*simulation, allowed, {}, {}));
    ::_exit(5); // reached the end alive: the kill point was never met
}

class FileRuleCrashTest : public ::testing::TestWithParam<std::tuple<FileRuleAction, Point>> {};

// The child's half, in a fresh process: a fork alone would inherit a thread pool whose threads did not
// come along when earlier tests of the same run had started them, and the child's work would never run.
TEST(FileRuleCrashChild, RunsUntilItIsKilled) {
    const QString root = qEnvironmentVariable("TALVORN_FILERULE_CRASH_ROOT");
    if (root.isEmpty())
        GTEST_SKIP() << "Runs only as the child of FileRuleCrashTest.AKilledRunLeavesEverythingAccountedFor.";
    const Folders folders(root);
    runAndDie(folders, root + QStringLiteral("/FileRules"),
              FileRuleAction(qEnvironmentVariableIntValue("TALVORN_FILERULE_CRASH_ACTION")),
              Point(qEnvironmentVariableIntValue("TALVORN_FILERULE_CRASH_POINT")));
}

TEST_P(FileRuleCrashTest, AKilledRunLeavesEverythingAccountedFor) {
    const auto [action, point] = GetParam();
    Folders folders;
    const QString storeFolder = folders.root + QStringLiteral("/FileRules");
    const QStringList names = action == FileRuleAction::optimize ? QStringList{"a.png", "b.png", "c.png"}
                                                                  : QStringList{"a.txt", "b.txt", "c.txt"};
    QMap<QString, QByteArray> before;
    for (int index = 0; index < names.size(); ++index) {
        writeFile(folders.in(names[index]), action == FileRuleAction::optimize ? png(40 * index) : names[index].toUtf8());
        before.insert(names[index], digest(folders.in(names[index])));
    }
    if (action == FileRuleAction::tag && !setTags(folders.in(names[0]), "Red"))
        GTEST_SKIP() << "the temporary folder's volume takes no extended attributes";
    const QMap<quint64, QByteArray> inodesBefore = inodes({folders.source});

    // Everything the child needs is made before the fork: between fork and exec only the exec runs.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    environment.push_back("TALVORN_FILERULE_CRASH_ROOT=" + folders.root.toStdString());
    environment.push_back("TALVORN_FILERULE_CRASH_ACTION=" + std::to_string(int(action)));
    environment.push_back("TALVORN_FILERULE_CRASH_POINT=" + std::to_string(int(point)));
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = QCoreApplication::applicationFilePath().toStdString();
    std::string filter = "--gtest_filter=FileRuleCrashChild.RunsUntilItIsKilled";
    char* argv[] = {program.data(), filter.data(), nullptr};
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execve(program.c_str(), argv, envp.data());
        ::_exit(127);
    }
    int status = 0;
    QElapsedTimer timer;
    timer.start();
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (timer.elapsed() > 60000) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            FAIL() << "the child did not end";
        }
        QThread::msleep(5);
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);

    // The book loads with at most one file in doubt.
    auto store = std::make_shared<FileRuleStore>(storeFolder);
    const auto book = store->load();
    ASSERT_TRUE(book);
    ASSERT_TRUE(book->report);
    EXPECT_LE(std::ranges::count_if(book->report->items,
                                    [](const FileRuleResult& item) { return item.state == FileRuleResultState::pending; }),
              1);
    EXPECT_EQ(book->report->items.first().state, FileRuleResultState::done);

    switch (action) {
    case FileRuleAction::move:
    case FileRuleAction::rename: {
        // Every file stands once, under its old or its new name.
        const QMap<quint64, QByteArray> after = inodes({folders.source, folders.output});
        EXPECT_EQ(after.keys(), inodesBefore.keys());
        for (const QByteArray& namesOfInode : after)
            EXPECT_EQ(namesOfInode.count(';'), 1) << namesOfInode.toStdString();
        break;
    }
    case FileRuleAction::copy:
    case FileRuleAction::archive:
    case FileRuleAction::optimize:
        for (const QString& name : names)
            EXPECT_EQ(digest(folders.in(name)), before.value(name)) << name.toStdString();
        break;
    case FileRuleAction::tag:
        for (const QString& name : names) {
            const QString tags = tagsOf(folders.in(name));
            const QString old = name == names[0] ? QStringLiteral("Red") : QString();
            EXPECT_TRUE(tags == old || tags == (old.isEmpty() ? QStringLiteral("Invoice") : old + QStringLiteral(",Invoice")))
                << name.toStdString() << ": " << tags.toStdString();
        }
        break;
    }

    // The next start's sweep takes what a killed Copy, ZIP or Optimize left under its working name.
    if (action == FileRuleAction::copy || action == FileRuleAction::archive || action == FileRuleAction::optimize) {
        platform::TrashFreedesktop trash(folders.root + QStringLiteral("/data"));
        ArchiveWorkingNames(folders.root + QStringLiteral("/notes")).sweep(trash);
        for (const QString& name : QDir(folders.output).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            EXPECT_FALSE(ArchiveWorkingNames::isWorkingName(name)) << name.toStdString() << " is left in the output folder";
    }

    // Watching never survives a restart, and the result in doubt blocks new runs until reviewed.
    auto engine = std::make_shared<FileRuleEngine>(std::make_shared<FileRuleFiles>(), store);
    FileRuleController controller(engine, nullptr);
    controller.setEnabled(true);
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return controller.isLoaded() && !controller.isBusy(); }, 30000));
    EXPECT_FALSE(controller.watching());
    EXPECT_EQ(controller.runtimeState(), ModuleRuntimeState::ready);
}

INSTANTIATE_TEST_SUITE_P(EveryActionAndPoint, FileRuleCrashTest,
                         ::testing::Combine(::testing::Values(FileRuleAction::copy, FileRuleAction::move,
                                                              FileRuleAction::rename, FileRuleAction::archive,
                                                              FileRuleAction::optimize, FileRuleAction::tag),
                                            ::testing::Values(Point::afterWriteAhead, Point::insideAction,
                                                              Point::afterOutcome)));

} // namespace
} // namespace talvorn::files
