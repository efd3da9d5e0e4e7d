/*
 * Checks the parser for report files on bytes in memory, with no folder or session involved. Each
 * test starts from a report that the WrapperReport helper builds, changes a field or the finished
 * bytes, and passes the result to TaskCommandReport::parse together with the file name, because
 * the name has to agree with the content. A report that parses is then asked for its outcome,
 * which follows from exit code and signal together.
 */
#include "TALVORN/automation/taskbridge/TaskCommandReport.h"

#include "tests/automation/taskbridge/TaskCommandTestReports.h"

#include <gtest/gtest.h>
#include <functional>

namespace talvorn {
namespace {

using testing::WrapperReport;
using S = TrackedTaskState;

// Both ids contain letters, so changing their case really changes the text; the rows and checks on
// lower case depend on that.
const QUuid session = QUuid::fromString(QStringLiteral("{6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}"));
const QUuid invocation = QUuid::fromString(QStringLiteral("{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4E}"));

TEST(TaskCommandReportTest, EveryLineIsCheckedAndOneSpoiledLineSpoilsTheReport) {
    // Each row changes a valid start report. The limits are tried from both sides where it
    // matters: 120 and 121 characters for a title. Base64 has to be in its exact standard form, so
    // ab is YWI= and is refused as YWI. Numbers are looser, as +3 passes while a leading space
    // does not. A report that is still running may carry neither exit code nor signal, not even a
    // zero code.
    const struct {
        const char* what;
        std::function<void(WrapperReport&)> spoil;
        bool valid;
    } cases[] = {
        {"a start as the wrapper writes it", [](WrapperReport&) {}, true},
        {"a lower-case session", [](WrapperReport& r) { r.session = r.session.toLower(); }, true},
        {"version 2", [](WrapperReport& r) { r.version = "2"; }, false},
        {"a session that is no UUID", [](WrapperReport& r) { r.session = "{" + r.session + "}"; }, false},
        {"kind render, a task kind the wrapper never sends", [](WrapperReport& r) { r.kind = "render"; }, false},
        {"a title of 120 characters", [](WrapperReport& r) { r.title = QByteArray(120, 'a').toBase64(); }, true},
        {"a title of 121 characters", [](WrapperReport& r) { r.title = QByteArray(121, 'a').toBase64(); }, false},
        {"a title with a trailing space", [](WrapperReport& r) { r.title = QByteArray("Build ").toBase64(); }, false},
        {"a title with a tab", [](WrapperReport& r) { r.title = QByteArray("Bu\tild").toBase64(); }, false},
        {"an empty title", [](WrapperReport& r) { r.title.clear(); }, false},
        {"a title without its padding", [](WrapperReport& r) { r.title = QByteArray("ab").toBase64().replace("=", ""); }, false},
        {"a title in the URL alphabet", [](WrapperReport& r) { r.title = "-_-_"; }, false},
        {"a title that is no UTF-8", [](WrapperReport& r) { r.title = QByteArray("\xff\xfe").toBase64(); }, false},
        {"running with exit code 0", [](WrapperReport& r) { r.exitCode = "0"; }, false},
        {"running with signal 2", [](WrapperReport& r) { r.signal = "2"; }, false},
        {"an exit code of 256", [](WrapperReport& r) { r.ended(256); }, false},
        {"an exit code with a plus sign", [](WrapperReport& r) { r.ended(3); r.exitCode = "+3"; }, true},
        {"an exit code with a space", [](WrapperReport& r) { r.ended(3); r.exitCode = " 3"; }, false},
        {"an exit code beyond any integer", [](WrapperReport& r) { r.ended(3); r.exitCode = "99999999999999999999"; }, false},
        {"signal 9", [](WrapperReport& r) { r.ended(137, 9); }, false},
        {"an unknown state", [](WrapperReport& r) { r.state = "paused"; }, false},
        {"an abandoned run", [](WrapperReport& r) { r.state = "abandoned"; }, true},
        {"a working folder", [](WrapperReport& r) { r.folder = QByteArray("/home/ada/src").toBase64(); }, true},
        {"a relative working folder", [](WrapperReport& r) { r.folder = QByteArray("src").toBase64(); }, false},
        {"a working folder with a line break",
         [](WrapperReport& r) { r.folder = QByteArray("/home/ada\n/src").toBase64(); }, false},
        {"a working folder of 4097 bytes", [](WrapperReport& r) { r.folder = ('/' + QByteArray(4096, 'a')).toBase64(); }, false},
    };
    for (const auto& c : cases) {
        // Built afresh for each row, so one spoiled field cannot carry over into the next.
        WrapperReport report(session, invocation);
        c.spoil(report);
        EXPECT_EQ(TaskCommandReport::parse(report.bytes(), report.fileName()).has_value(), c.valid) << c.what;
    }
}

TEST(TaskCommandReportTest, TheShapeOfTheFileAndItsNameMustBeExact) {
    const WrapperReport report(session, invocation);
    const QByteArray bytes = report.bytes();
    const QString name = report.fileName();
    ASSERT_TRUE(TaskCommandReport::parse(bytes, name));
    // Split at line feeds, a whole report gives exactly ten pieces, the last of them empty because
    // the text ends with a line feed. That is how a report cut off at its very end is noticed.
    EXPECT_FALSE(TaskCommandReport::parse(bytes.chopped(1), name)) << "nine pieces: no final line feed";
    EXPECT_FALSE(TaskCommandReport::parse(bytes + '\n', name)) << "eleven pieces: an extra empty line";
    EXPECT_FALSE(TaskCommandReport::parse(QByteArray(bytes).replace("\n", "\r\n"), name)) << "CRLF line ends";
    EXPECT_FALSE(TaskCommandReport::parse("\xEF\xBB\xBF" + bytes, name)) << "a byte-order mark before the version";
    // The session inside a report may be in lower case, but the file name may not.
    EXPECT_FALSE(TaskCommandReport::parse(bytes, name.toLower())) << "the name must be the upper-case invocation";
    EXPECT_FALSE(TaskCommandReport::parse(bytes, taskIdText(QUuid::createUuid()) + QStringLiteral(".report")));
    WrapperReport large(session, invocation);
    // The limit of 4096 applies to the decoded path. Encoded it takes 5464 characters, 1366 groups
    // of four, so a limit on the size of the whole file has to leave room for that.
    large.folder = ('/' + QByteArray(4095, 'a')).toBase64();
    EXPECT_TRUE(TaskCommandReport::parse(large.bytes(), name)) << "a folder of 4096 bytes still fits";
}

TEST(TaskCommandReportTest, ExitStatusGivesTheOutcome) {
    // Exit code 0 means completed, even with a signal noted. Otherwise the run counts as cancelled
    // only if the code is 128 plus the signal: 143 is 128 + 15. With signal 2 the code would have
    // to be 130, so 129 is a failure of the command.
    const struct {
        int exitCode;
        int signal;
        S outcome;
    } cases[] = {{0, 0, S::completed}, {0, 15, S::completed}, {130, 2, S::cancelled}, {130, 0, S::failed},
                 {143, 15, S::cancelled}, {129, 1, S::cancelled}, {1, 0, S::failed},     {129, 2, S::failed}};
    for (const auto& c : cases) {
        WrapperReport file(session, invocation);
        file.ended(c.exitCode, c.signal);
        const auto report = TaskCommandReport::parse(file.bytes(), file.fileName());
        ASSERT_TRUE(report) << c.exitCode;
        EXPECT_EQ(report->exitCode, c.exitCode);
        EXPECT_EQ(report->outcome(), c.outcome) << c.exitCode << "/" << c.signal;
    }
    // A report that is still running has no outcome, which is different from a failed one. Title
    // and folder hold letters outside ASCII to show that the decoded bytes are read as UTF-8.
    WrapperReport running(session, invocation);
    running.folder = QByteArray("/home/ada/Über").toBase64();
    running.title = QStringLiteral("Übersetzen").toUtf8().toBase64();
    const auto start = TaskCommandReport::parse(running.bytes(), running.fileName());
    ASSERT_TRUE(start);
    EXPECT_EQ(start->outcome(), std::nullopt);
    EXPECT_EQ(start->title, QStringLiteral("Übersetzen"));
    EXPECT_EQ(start->workingFolder, QStringLiteral("/home/ada/Über"));
    EXPECT_EQ(start->session, session);
    EXPECT_EQ(start->kind, TrackedTaskKind::build);
    EXPECT_FALSE(start->abandoned);
}

} // namespace
} // namespace talvorn
