#include "TALVORN/automation/agents/AgentSignal.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Kind = AgentSignal::Kind;

AgentSignal of(Kind kind) {
    return AgentSignal::of(kind);
}

QByteArray claudeUser(const QByteArray& content, const QByteArray& extra = {}) {
    return R"({"parentUuid":null,"isSidechain":false,"userType":"external","cwd":"/home/ada/talvorn","sessionId":"5f3a",)" + extra
           + R"("type":"user","message":{"role":"user","content":)" + content + R"(},"uuid":"u1","timestamp":"2025-03-10T11:30:00.000Z"})";
}

TEST(AgentSignalTest, EachLineSaysWhatHappenedToItsSession) {
    const AgentSignal talvorn = AgentSignal::session(QStringLiteral("5f3a"), QStringLiteral("talvorn"), false);
    const struct {
        AgentSource source;
        QByteArray line;
        QList<AgentSignal> expected;
    } cases[] = {
        {AgentSource::claudeCode, claudeUser(R"("Fix the build")"), {talvorn, of(Kind::turnStarted)}},
        {AgentSource::claudeCode, claudeUser(R"("Fix the build")").replace(R"("isSidechain":false)", R"("isSidechain":true)"), {talvorn, of(Kind::activity)}},
        {AgentSource::claudeCode, claudeUser(R"("Fix")", R"("isMeta":true,)"), {talvorn, of(Kind::activity)}},
        {AgentSource::claudeCode, claudeUser(R"([{"type":"text","text":"hi"},{"type":"tool_result","content":"x"}])"), {talvorn, of(Kind::activity)}},
        {AgentSource::claudeCode, claudeUser(R"([{"type":"tool_result","content":"x"},{"type":"text","text":"hi"}])"), {talvorn, of(Kind::activity)}},
        {AgentSource::claudeCode, claudeUser(R"([{"type":"image"},{"type":"text","text":"look"}])"), {talvorn, of(Kind::turnStarted)}},
        {AgentSource::claudeCode, claudeUser(R"("[Request interrupted by user for tool use]")"), {talvorn, of(Kind::turnCancelled)}},
        {AgentSource::claudeCode, claudeUser(R"("<local-command-stdout>ok</local-command-stdout>")"), {talvorn, of(Kind::activity)}},
        {AgentSource::claudeCode, claudeUser(R"("")"), {talvorn, of(Kind::activity)}},
        {AgentSource::claudeCode, R"({"type":"assistant","isApiErrorMessage":true,"message":{"stop_reason":"end_turn"}})", {of(Kind::turnFailed)}},
        {AgentSource::claudeCode, R"({"type":"assistant","message":{"stop_reason":"stop_sequence"}})", {of(Kind::turnCompleted)}},
        {AgentSource::claudeCode, R"({"type":"assistant","message":{"stop_reason":"tool_use"}})", {of(Kind::activity)}},
        {AgentSource::claudeCode, R"({"sessionId":"s","cwd":"talvorn","type":"user","message":{"content":"go"}})", {of(Kind::turnStarted)}},
        {AgentSource::claudeCode, R"({"sessionId":"s","cwd":"/","type":"user","message":{"content":"go"}})", {of(Kind::turnStarted)}},
        {AgentSource::claudeCode, R"({"type":"summary","summary":"x"})", {of(Kind::activity)}},
        {AgentSource::codex, R"({"timestamp":"2025-03-10T11:30:00Z","type":"session_meta","payload":{"id":"0199","cwd":"/home/ada/quorvel"}})",
         {AgentSignal::session(QStringLiteral("0199"), QStringLiteral("quorvel"), false)}},
        {AgentSource::codex, R"({"type":"session_meta","payload":{"id":"0199","parent_thread_id":""}})", {AgentSignal::session(QStringLiteral("0199"), std::nullopt, true)}},
        {AgentSource::codex, R"({"type":"session_meta","payload":{"id":"0199","source":{"subagent":null}}})", {AgentSignal::session(QStringLiteral("0199"), std::nullopt, true)}},
        {AgentSource::codex, R"({"type":"session_meta","payload":{"id":""}})", {}},
        {AgentSource::codex, R"({"type":"event_msg","payload":{"type":"task_started"}})", {of(Kind::turnStarted)}},
        {AgentSource::codex, R"({"type":"event_msg","payload":{"type":"task_complete"}})", {of(Kind::turnCompleted)}},
        {AgentSource::codex, R"({"type":"event_msg","payload":{"type":"turn_aborted"}})", {of(Kind::turnCancelled)}},
        {AgentSource::codex, R"({"type":"event_msg","payload":{"type":"error"}})", {of(Kind::turnFailed)}},
        {AgentSource::codex, R"({"type":"event_msg","payload":{"type":"exec_approval_request"}})", {of(Kind::needsInput)}},
        {AgentSource::codex, R"({"type":"event_msg","payload":{"type":"elicitation_request"}})", {of(Kind::needsInput)}},
        {AgentSource::codex, R"({"type":"event_msg","payload":{"type":"Task_Complete"}})", {of(Kind::activity)}},
        {AgentSource::codex, R"({"type":"response_item","payload":{}})", {of(Kind::activity)}},
        {AgentSource::codex, R"([1,2])", {of(Kind::activity)}},
        {AgentSource::codex, R"("text")", {of(Kind::activity)}},
        {AgentSource::claudeCode, "not json", {of(Kind::activity)}},
        {AgentSource::claudeCode, "", {}},
    };
    for (const auto& c : cases) {
        const QList<AgentSignal> got = AgentSignal::signalsOf(c.line, c.source);
        EXPECT_EQ(got, c.expected) << c.line.toStdString();
    }
}

TEST(AgentSignalTest, LongLinesAreJudgedByFragmentsAndHugeOnesNotAtAll) {
    auto assistant = [](qsizetype size) {
        QByteArray line = R"({"type":"assistant","message":{"content":[{"type":"text","text":")";
        const QByteArray end = R"("}],"stop_reason":"end_turn"}})";
        line += QByteArray(size - line.size() - end.size(), 'x');
        return line + end;
    };
    EXPECT_EQ(AgentSignal::signalsOf(assistant(AgentSignal::parsedUpTo), AgentSource::claudeCode), QList{of(Kind::turnCompleted)});
    EXPECT_EQ(AgentSignal::signalsOf(assistant(300 * 1024), AgentSource::claudeCode), QList{of(Kind::turnCompleted)});
    EXPECT_EQ(AgentSignal::signalsOf(assistant(300 * 1024), AgentSource::codex), QList{of(Kind::activity)});
    EXPECT_EQ(AgentSignal::signalsOf(assistant(AgentSignal::examinedUpTo), AgentSource::claudeCode), QList{of(Kind::turnCompleted)});
    EXPECT_EQ(AgentSignal::signalsOf(assistant(AgentSignal::examinedUpTo + 1), AgentSource::claudeCode), QList{of(Kind::activity)});
    // Exactly at the parse limit the line is read as JSON: a broken one is mere activity.
    QByteArray broken = assistant(AgentSignal::parsedUpTo);
    broken[10] = '!';
    EXPECT_EQ(AgentSignal::signalsOf(broken, AgentSource::claudeCode), QList{of(Kind::activity)});
    QByteArray sidechain = R"({"isSidechain":true,)" + assistant(300 * 1024).mid(1);
    EXPECT_EQ(AgentSignal::signalsOf(sidechain, AgentSource::claudeCode), QList{of(Kind::activity)});
}

TEST(AgentSignalTest, FolderNamesAreShortPlainLastComponents) {
    EXPECT_EQ(AgentSignal::folderName(QStringLiteral("/home/ada/talvorn/")), QStringLiteral("talvorn"));
    EXPECT_EQ(AgentSignal::folderName(QStringLiteral("/home/ada/") + QString(70, QLatin1Char('a'))), QString(60, QLatin1Char('a')));
    EXPECT_EQ(AgentSignal::folderName(QStringLiteral("/home/ada/") + QString(59, QLatin1Char('a')) + QStringLiteral(" bcd")),
              QString(59, QLatin1Char('a'))) << "cut to 60, then trimmed";
    EXPECT_EQ(AgentSignal::folderName(QStringLiteral("/home/ada/my\tproject")), std::nullopt);
    EXPECT_EQ(AgentSignal::folderName(QStringLiteral("home/ada")), std::nullopt);
    EXPECT_EQ(AgentSignal::folderName(QStringLiteral("/")), std::nullopt);
    EXPECT_EQ(AgentSignal::folderName(42), std::nullopt);
    EXPECT_EQ(agentsource::fromRaw(QStringLiteral("codex")), AgentSource::codex);
    EXPECT_EQ(agentsource::fromRaw(QStringLiteral("Codex")), std::nullopt);
}

} // namespace
} // namespace talvorn
