#include "TALVORN/shell/entry/CommandLine.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(CommandLineTest, AnswersHelpVersionAndBadVerbsBeforeStarting) {
    const QString program = QStringLiteral("/usr/bin/TALVORN");
    const struct {
        const char* name;
        QStringList arguments;
        std::optional<int> exitStatus;
        bool toStandardError;
        QString textStart;
    } cases[] = {
        {"nothing asked", {program}, std::nullopt, false, {}},
        {"files only", {program, QStringLiteral("/tmp/a.zip")}, std::nullopt, false, {}},
        {"help", {program, QStringLiteral("--help")}, 0, false, QStringLiteral("Usage: TALVORN")},
        {"short help among files", {program, QStringLiteral("a.zip"), QStringLiteral("-h")}, 0, false,
         QStringLiteral("Usage: TALVORN")},
        {"version", {program, QStringLiteral("--version")}, 0, false, QStringLiteral("TALVORN ") + CommandLine::version()},
        {"a file named --help after --", {program, QStringLiteral("--"), QStringLiteral("--help")}, std::nullopt,
         false, {}},
        {"a good verb starts", {program, QStringLiteral("--keep-awake-start"), QStringLiteral("Backup")},
         std::nullopt, false, {}},
        {"a verb with an option it does not take",
         {program, QStringLiteral("--keep-awake-start"), QStringLiteral("Backup"), QStringLiteral("--outcome"),
          QStringLiteral("failed")},
         2, true, {}},
        {"a verb without its subject", {program, QStringLiteral("--keep-awake-finish")}, 2, true, {}},
    };
    for (const auto& c : cases) {
        const auto answer = CommandLine::answerBeforeStart(c.arguments);
        ASSERT_EQ(answer.has_value(), c.exitStatus.has_value()) << c.name;
        if (!answer)
            continue;
        EXPECT_EQ(answer->exitStatus, *c.exitStatus) << c.name;
        EXPECT_EQ(answer->toStandardError, c.toStandardError) << c.name;
        EXPECT_FALSE(answer->text.trimmed().isEmpty()) << c.name;
        EXPECT_TRUE(answer->text.startsWith(c.textStart)) << c.name << ": " << answer->text.toStdString();
    }
    EXPECT_FALSE(CommandLine::version().isEmpty());
    EXPECT_TRUE(CommandLine::helpText().contains(QStringLiteral("--keep-awake-start")));
}

} // namespace
} // namespace talvorn
