#include "TALVORN/automation/aiscanner/AIUsageScanner.h"

#include "tests/support/TestSupport.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {
namespace {

using namespace aiscan;

const QTimeZone utc = QTimeZone::utc();

QString stamp(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// A Claude Code reply line in the agent's own key order.
QByteArray claudeLine(const QString& id, const QString& request, const QDateTime& time, qint64 input,
                      qint64 output, const QString& cwd = QStringLiteral("/home/ada/talvorn"),
                      const QString& model = QStringLiteral("claude-sonnet-4-5"), qint64 cacheRead = 0,
                      qint64 cacheWrite = 0) {
    return QStringLiteral(
               R"({"parentUuid":"4b1f","isSidechain":false,"userType":"external","cwd":"%1","sessionId":"9a8e","version":"2.0.14","gitBranch":"main",)"
               R"("message":{"id":"%2","type":"message","role":"assistant","model":"%3","content":[{"type":"text","text":"Done."}],"stop_reason":null,)"
               R"("usage":{"input_tokens":%4,"cache_creation_input_tokens":%7,"cache_read_input_tokens":%6,"cache_creation":{"ephemeral_5m_input_tokens":0,"ephemeral_1h_input_tokens":0},"output_tokens":%5,"service_tier":"standard"}},)"
               R"("requestId":"%8","type":"assistant","uuid":"c0de","timestamp":"%9"})")
               .arg(cwd, id, model)
               .arg(input)
               .arg(output)
               .arg(cacheRead)
               .arg(cacheWrite)
               .arg(request, stamp(time))
               .toUtf8()
           + '\n';
}

QByteArray codexMeta(const QDateTime& time, const QString& cwd) {
    return QStringLiteral(R"({"timestamp":"%1","type":"session_meta","payload":{"id":"0199","timestamp":"%1","cwd":"%2","originator":"codex_cli_rs","cli_version":"0.46.0"}})")
               .arg(stamp(time), cwd)
               .toUtf8()
           + '\n';
}

QByteArray codexContext(const QDateTime& time, const QString& model) {
    return QStringLiteral(R"({"timestamp":"%1","type":"turn_context","payload":{"cwd":"/home/ada/quorvel","approval_policy":"on-request","sandbox_policy":{"mode":"workspace-write"},"model":"%2","effort":"medium","summary":"auto"}})")
               .arg(stamp(time), model)
               .toUtf8()
           + '\n';
}

QByteArray codexTokensLine(const QDateTime& time, const QString& info, const QString& limits = QStringLiteral("null")) {
    return QStringLiteral(R"({"timestamp":"%1","type":"event_msg","payload":{"type":"token_count","info":%2,"rate_limits":%3}})")
               .arg(stamp(time), info, limits)
               .toUtf8()
           + '\n';
}

QString totalOnly(qint64 input, qint64 output) {
    return QStringLiteral(R"({"total_token_usage":{"input_tokens":%1,"cached_input_tokens":0,"output_tokens":%2,"reasoning_output_tokens":0,"total_tokens":%3},"model_context_window":272000})")
        .arg(input)
        .arg(output)
        .arg(input + output);
}

void write(const QString& path, const QByteArray& bytes, bool append = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void setModified(const QString& path, const QDateTime& time) {
    const timespec times[2] = {{time.toSecsSinceEpoch(), 0}, {time.toSecsSinceEpoch(), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

qint64 counted(const AIProviderUsage& usage) {
    qint64 total = 0;
    for (const auto& hour : usage.hours) {
        for (const auto& model : hour) {
            const AITokens sum = model.sum();
            total += sum.input + sum.cachedInput + sum.cacheWrite + sum.output;
        }
    }
    return total;
}

// A change source that reports what the test tells it.
class ScriptedChanges final : public AIUsageLogChangeSource {
public:
    bool watch(const QStringList& folders) override {
        ++watches;
        watched = folders;
        pending = {};
        return true;
    }
    void stop() override { ++stops; }
    AIUsageLogChanges takeChanges() override { return std::exchange(pending, {}); }

    AIUsageLogChanges pending;
    QStringList watched;
    int watches = 0;
    int stops = 0;
};

struct Home {
    QString path = talvorn::testing::temporaryFolder();
    QString claude(const QString& relative) const { return path + QStringLiteral("/.claude/projects/") + relative; }
    QString codex(const QString& relative) const { return path + QStringLiteral("/.codex/sessions/") + relative; }
};

TEST(AIUsageScannerTest, SharedReadersHoldTheirEdges) {
    EXPECT_EQ(fnv1aHash(QString()), -3750763034362895579LL);
    EXPECT_EQ(fnv1aHash(QStringLiteral("a")), qint64(0xaf63dc4c8601ec8cULL));

    const struct {
        QJsonValue value;
        qint64 count;
    } counts[] = {{12, 12}, {12.9, 12}, {-4, 0}, {QStringLiteral("12"), 0}, {QJsonValue(), 0}, {true, 0}, {1e300, 1000000000000000}};
    for (const auto& c : counts)
        EXPECT_EQ(tokenCount(c.value), c.count) << QJsonDocument(QJsonArray{c.value}).toJson().toStdString();

    const QDateTime noon(QDate(2025, 3, 10), QTime(12, 0), utc);
    EXPECT_EQ(logDate(QStringLiteral("2025-03-10T12:00:00Z")), noon);
    EXPECT_EQ(logDate(QStringLiteral("2025-03-10T12:00:00.250Z")), noon.addMSecs(250));
    EXPECT_EQ(logDate(QStringLiteral("2025-03-10T12:00:00.123456789Z")), noon.addMSecs(123)) << "nanoseconds are read to the millisecond";
    EXPECT_EQ(logDate(QStringLiteral("2025-03-10T14:00:00+02:00")), noon);
    EXPECT_EQ(logDate(QStringLiteral("2025-03-10 12:00:00")), std::nullopt);
    EXPECT_EQ(logDate(1741608000), std::nullopt) << "a number is no log date";

    EXPECT_EQ(laneDisplayName(QStringLiteral("codex")), QStringLiteral("Codex"));
    EXPECT_EQ(laneDisplayName(QStringLiteral("gpt_5__codex_mini")), QStringLiteral("Gpt 5 Codex Mini"));
    EXPECT_EQ(creditsText(1234.5, QStringLiteral("en_US")), QStringLiteral("Credits: 1,234.5"));
    EXPECT_EQ(creditsText(1234.5, QStringLiteral("de_DE")), QStringLiteral("Credits: 1.234,5"));
    EXPECT_EQ(creditsText(12, QStringLiteral("en_US")), QStringLiteral("Credits: 12"));
    EXPECT_EQ(creditsText(0.125, QStringLiteral("en_US")), QStringLiteral("Credits: 0.12")) << "halves to the even cent";

    EXPECT_EQ(windowStart(QDateTime(QDate(2025, 6, 10), QTime(15, 30), utc), utc),
              QDateTime(QDate(2025, 3, 11), QTime(0, 0), utc));
    const QTimeZone berlin("Europe/Berlin");
    EXPECT_EQ(hourStart(QDateTime(QDate(2025, 3, 30), QTime(1, 45), utc), berlin),
              QDateTime(QDate(2025, 3, 30), QTime(1, 0), utc)) << "the local hour after the clocks went forward";
}

TEST(AIUsageScannerTest, ClaudeRepliesCountOnceInTheBucketOfTheirContext) {
    const QDateTime time(QDate(2025, 3, 10), QTime(11, 30), utc);
    const QDateTime since(QDate(2025, 1, 1), QTime(0, 0), utc);
    const QDateTime hour(QDate(2025, 3, 10), QTime(11, 0), utc);
    const struct {
        qint64 context;
        int bucket; // 0 short, 1 medium, 2 long
    } buckets[] = {{200000, 0}, {200001, 1}, {272000, 1}, {272001, 2}};
    for (const auto& b : buckets) {
        AIScanFileState state = AIScanFileState::fresh(QStringLiteral("/x.jsonl"), AIProvider::claude);
        // The context is input + cache reads + cache writes.
        const QByteArray line = claudeLine(QStringLiteral("msg_%1").arg(b.context), QStringLiteral("req"), time, b.context - 300, 7,
                                           QStringLiteral("/home/ada/talvorn"), QStringLiteral("claude-opus-4-1"), 200, 100);
        readClaudeRecord(QJsonDocument::fromJson(line).object(), state, since, utc);
        const AIHourTokens tokens = state.hours.value(hour).value(QStringLiteral("claude-opus-4-1"));
        const AITokens* chosen[] = {&tokens.shortContext, &tokens.mediumContext, &tokens.longContext};
        EXPECT_EQ(chosen[b.bucket]->input, b.context - 300) << b.context;
        EXPECT_EQ(chosen[b.bucket]->cachedInput, 200);
        EXPECT_EQ(chosen[b.bucket]->cacheWrite, 100);
        EXPECT_EQ(tokens.sum().output, 7) << "the other buckets stay empty";
    }

    AIScanFileState state = AIScanFileState::fresh(QStringLiteral("/x.jsonl"), AIProvider::claude);
    auto read = [&](const QByteArray& line) { readClaudeRecord(QJsonDocument::fromJson(line).object(), state, since, utc); };
    read(claudeLine(QStringLiteral("msg_1"), QStringLiteral("req_1"), time, 10, 5));
    read(claudeLine(QStringLiteral("msg_1"), QStringLiteral("req_1"), time, 999, 999)); // the same reply, streamed on
    read(claudeLine(QStringLiteral("msg_2"), QStringLiteral("req_2"), time, 1, 1, {}, QStringLiteral("<synthetic>")));
    read(R"({"type":"user","message":{"role":"user","content":"hi"},"timestamp":"2025-03-10T11:30:00Z"})");
    read(R"({"type":"assistant","message":{"id":"msg_3","usage":{"input_tokens":3,"output_tokens":-2}},"timestamp":"2025-03-10T11:31:00Z"})");
    read(claudeLine(QStringLiteral("msg_4"), QStringLiteral("req_4"), since.addDays(-1), 50, 50));
    read(claudeLine(QStringLiteral("msg_4"), QStringLiteral("req_4"), time, 50, 50)); // seen while too old
    EXPECT_EQ(state.seen.size(), 3) << "the synthetic reply and the user line leave no hash";
    const auto models = state.hours.value(hour);
    EXPECT_EQ(models.value(QStringLiteral("claude-sonnet-4-5")).sum().input, 10) << "the first line of a reply counts";
    EXPECT_EQ(models.value(QStringLiteral("claude")).sum().input, 3) << "no model: \"claude\"";
    EXPECT_EQ(models.value(QStringLiteral("claude")).sum().output, 0);
    EXPECT_EQ(state.projects.value(QStringLiteral("talvorn")).input, 10);
    EXPECT_EQ(state.projects.size(), 1) << "a reply without a folder adds to no project";
    EXPECT_EQ(state.lastActivity, time.addSecs(60));
}

TEST(AIUsageScannerTest, CodexCountsTurnsFromItsTotalsAndKeepsTheNewestLane) {
    const QDateTime time(QDate(2025, 3, 10), QTime(11, 0), utc);
    const QDateTime since(QDate(2025, 1, 1), QTime(0, 0), utc);
    AIScanFileState state = AIScanFileState::fresh(QStringLiteral("/r.jsonl"), AIProvider::codex);
    auto read = [&](const QByteArray& line) {
        readCodexRecord(QJsonDocument::fromJson(line).object(), state, since, utc, QStringLiteral("en_US"));
    };
    auto outputOf = [&](const QString& model) { return state.hours.value(time).value(model).sum().output; };

    read(codexMeta(time, QStringLiteral("/home/ada/quorvel")));
    read(codexTokensLine(time, totalOnly(0, 100)));
    read(codexContext(time, QStringLiteral("gpt-5-codex")));
    read(codexTokensLine(time, totalOnly(0, 150)));
    read(codexTokensLine(time, totalOnly(0, 40))); // the counter started again
    EXPECT_EQ(outputOf(QStringLiteral("codex")), 100) << "before any turn context";
    EXPECT_EQ(outputOf(QStringLiteral("gpt-5-codex")), 90) << "150 − 100, then 40";
    EXPECT_EQ(state.projects.value(QStringLiteral("quorvel")).output, 190);

    const QString withLast = QStringLiteral(R"({"total_token_usage":{"input_tokens":1000,"cached_input_tokens":800,"output_tokens":60,"total_tokens":1060},)"
                                            R"("last_token_usage":{"input_tokens":1000,"cached_input_tokens":800,"output_tokens":60,"total_tokens":1060}})");
    read(codexTokensLine(time, withLast));
    read(codexTokensLine(time, withLast)); // the same total again
    const AITokens turn = state.hours.value(time).value(QStringLiteral("gpt-5-codex")).sum();
    EXPECT_EQ(turn.input, 200) << "input less its cached part";
    EXPECT_EQ(turn.cachedInput, 800);
    EXPECT_EQ(turn.output, 150);
    read(codexTokensLine(time, QStringLiteral(R"({"last_token_usage":{"input_tokens":5,"cached_input_tokens":9,"output_tokens":1}})")));
    EXPECT_EQ(state.hours.value(time).value(QStringLiteral("gpt-5-codex")).sum().input, 200) << "cached above input: no input";
    EXPECT_EQ(state.hours.value(time).value(QStringLiteral("gpt-5-codex")).sum().cachedInput, 809);

    const QString limits = QStringLiteral(R"({"limit_id":"gpt_5_codex_mini","primary":{"used_percent":42.5,"window_minutes":10080,"resets_in_seconds":600},)"
                                          R"("secondary":{"used_percent":42,"window_minutes":300,"resets_at":1741609800},"plan_type":"pro plan","credits":{"has_credits":true,"unlimited":false,"balance":"17.256"}})");
    read(codexTokensLine(time, QStringLiteral("null"), limits));
    read(codexTokensLine(time.addSecs(-60), QStringLiteral("null"),
                         QStringLiteral(R"({"limit_id":"gpt_5_codex_mini","primary":{"used_percent":1}})")));
    read(codexTokensLine(time, QStringLiteral("null"), QStringLiteral(R"({"credits":{"has_credits":true,"unlimited":true}})")));
    ASSERT_EQ(state.lanes.size(), 1) << "no window: no lane; an older report keeps the newer lane";
    const AIUsageLane lane = state.lanes.value(QStringLiteral("gpt_5_codex_mini"));
    EXPECT_EQ(lane.name, QStringLiteral("Gpt 5 Codex Mini"));
    ASSERT_EQ(lane.windows.size(), 2);
    EXPECT_EQ(lane.windows[0].windowMinutes, 300) << "shortest window first";
    EXPECT_EQ(lane.windows[0].resetsAt, QDateTime::fromSecsSinceEpoch(1741609800, utc));
    EXPECT_EQ(lane.windows[1].usedPercent, 42.5);
    EXPECT_EQ(lane.windows[1].resetsAt, time.addSecs(600));
    EXPECT_EQ(lane.plan, QStringLiteral("Pro Plan"));
    EXPECT_EQ(lane.credits, QStringLiteral("Credits: 17.26"));
    EXPECT_EQ(lane.source, QStringLiteral("Logs"));

    // Too old to count, yet its total is remembered and its lane is the newest.
    AIScanFileState old = AIScanFileState::fresh(QStringLiteral("/o.jsonl"), AIProvider::codex);
    readCodexRecord(QJsonDocument::fromJson(codexTokensLine(since.addDays(-2), totalOnly(10, 10),
                                                            QStringLiteral(R"({"primary":{"used_percent":3}})")))
                        .object(),
                    old, since, utc);
    EXPECT_TRUE(old.hours.isEmpty());
    EXPECT_EQ(old.codexTotal.input, 10);
    EXPECT_EQ(old.lanes.value(QStringLiteral("codex")).name, QStringLiteral("Codex"));
}

TEST(AIUsageScannerTest, ReadsOnlyNewCompleteLinesAndStartsAgainWhenTheFileIsReplaced) {
    const Home home;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString log = home.claude(QStringLiteral("-home-ada-talvorn/a1.jsonl"));
    const QByteArray first = claudeLine(QStringLiteral("m1"), QStringLiteral("r1"), now, 10, 1);
    const QByteArray second = claudeLine(QStringLiteral("m2"), QStringLiteral("r2"), now, 20, 2);
    write(log, first + second.left(40));
    AIUsageScanner scanner(home.path, {}, {}, utc);
    EXPECT_EQ(counted(scanner.scan(now)[AIProvider::claude]), 11);
    const QString key = QFileInfo(log).canonicalFilePath();
    EXPECT_EQ(scanner.files().value(key).offset, quint64(first.size())) << "the unfinished line waits";

    write(log, second.mid(40), true);
    EXPECT_EQ(counted(scanner.scan(now)[AIProvider::claude]), 33) << "the finished line is read once";
    EXPECT_EQ(scanner.lastWork().bytesRead, second.size()) << "from the end of the last complete line";

    EXPECT_EQ(counted(scanner.scan(now)[AIProvider::claude]), 33);
    EXPECT_EQ(scanner.lastWork().filesOpened, 0) << "same size and time: not opened";
    setModified(log, now.addSecs(-30));
    EXPECT_EQ(counted(scanner.scan(now)[AIProvider::claude]), 33);
    EXPECT_EQ(scanner.lastWork().filesOpened, 1) << "a new time alone: opened, nothing new";
    EXPECT_EQ(scanner.files().value(key).modified, QDateTime::fromSecsSinceEpoch(now.addSecs(-30).toSecsSinceEpoch(), utc));

    write(log, claudeLine(QStringLiteral("m3"), QStringLiteral("r3"), now, 4, 0));
    EXPECT_EQ(counted(scanner.scan(now)[AIProvider::claude]), 4) << "truncated: read from the start";

    // Another file renamed over the log, longer than what was read of the old one.
    const QString replacement = log + QStringLiteral(".new");
    write(replacement, claudeLine(QStringLiteral("m5"), QStringLiteral("r5"), now, 100, 0)
                           + claudeLine(QStringLiteral("m6"), QStringLiteral("r6"), now, 100, 0));
    ASSERT_EQ(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(log).constData()), 0);
    EXPECT_EQ(counted(scanner.scan(now)[AIProvider::claude]), 200) << "renamed over: read from the start";

    write(log, "[1,2]\n\n{not json \"usage\": }\n" + claudeLine(QStringLiteral("m7"), QStringLiteral("r7"), now, 1, 0), true);
    EXPECT_EQ(counted(scanner.scan(now)[AIProvider::claude]), 201) << "bad lines are consumed and skipped";
}

TEST(AIUsageScannerTest, OneReplyInTwoFilesCountsOnceAndMovesWhenItsOwnerGoes) {
    const Home home;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QByteArray reply = claudeLine(QStringLiteral("m1"), QStringLiteral("r1"), now, 10, 5);
    write(home.claude(QStringLiteral("p/a.jsonl")), reply);
    write(home.claude(QStringLiteral("p/b.jsonl")), claudeLine(QStringLiteral("m2"), QStringLiteral("r2"), now, 1, 0) + reply);
    AIUsageScanner scanner(home.path, {}, {}, utc);
    EXPECT_EQ(counted(scanner.scan(now)[AIProvider::claude]), 16);
    const QString a = QFileInfo(home.claude(QStringLiteral("p/a.jsonl"))).canonicalFilePath();
    const QString b = QFileInfo(home.claude(QStringLiteral("p/b.jsonl"))).canonicalFilePath();
    EXPECT_EQ(scanner.files().value(b).deferredTo, QSet<QString>{a});

    ASSERT_TRUE(QFile::remove(home.claude(QStringLiteral("p/a.jsonl"))));
    const auto usage = scanner.scan(now);
    EXPECT_EQ(counted(usage[AIProvider::claude]), 16) << "the other file counts it now";
    EXPECT_EQ(usage[AIProvider::claude].files, 1);
    EXPECT_TRUE(scanner.files().value(b).deferredTo.isEmpty());
}

TEST(AIUsageScannerTest, WalksOnlyTheLogFoldersNeverThroughALinkOrAHiddenFolder) {
    const Home home;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString elsewhere = talvorn::testing::temporaryFolder();
    // Claude Code's projects folder is itself a link: followed once, as the root.
    write(elsewhere + QStringLiteral("/projects/p/a.jsonl"), claudeLine(QStringLiteral("m1"), QStringLiteral("r1"), now, 1, 0));
    QDir().mkpath(home.path + QStringLiteral("/.claude"));
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/projects"), home.claude(QString()).chopped(1)));
    // Below a root nothing is followed: a linked folder, a linked log, a hidden folder.
    write(elsewhere + QStringLiteral("/outside/o.jsonl"), claudeLine(QStringLiteral("m2"), QStringLiteral("r2"), now, 100, 0));
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/outside"), elsewhere + QStringLiteral("/projects/linked")));
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/outside/o.jsonl"), elsewhere + QStringLiteral("/projects/p/l.jsonl")));
    write(elsewhere + QStringLiteral("/projects/.cache/h.jsonl"), claudeLine(QStringLiteral("m3"), QStringLiteral("r3"), now, 1000, 0));
    // The XDG place of Claude Code's projects is read too.
    write(home.path + QStringLiteral("/.config/claude/projects/q/c.jsonl"), claudeLine(QStringLiteral("m4"), QStringLiteral("r4"), now, 10000, 0));
    // The 91-day cut: an old file is not read, an old line of a new file does not count.
    write(home.codex(QStringLiteral("2025/01/01/old.jsonl")), codexTokensLine(now, totalOnly(0, 7)));
    setModified(home.codex(QStringLiteral("2025/01/01/old.jsonl")), now.addDays(-95));
    write(home.codex(QStringLiteral("2025/06/01/new.jsonl")),
          codexTokensLine(now.addDays(-93), totalOnly(0, 70)) + codexTokensLine(now, totalOnly(0, 77)));

    AIUsageScanner scanner(home.path, {}, {}, utc);
    const auto usage = scanner.scan(now);
    EXPECT_EQ(counted(usage[AIProvider::claude]), 10001);
    EXPECT_EQ(counted(usage[AIProvider::codex]), 7) << "77 − 70: the old line still moves the total";
    EXPECT_EQ(usage[AIProvider::codex].files, 1);
    const auto keys = scanner.files().keys();
    const QString real = QFileInfo(elsewhere + QStringLiteral("/projects")).canonicalFilePath();
    EXPECT_TRUE(keys.contains(real + QStringLiteral("/p/a.jsonl"))) << "keyed under the resolved folder";
    EXPECT_EQ(canonicalLogPath(home.claude(QStringLiteral("p/a.jsonl")), scanner.logRoots()[0]), real + QStringLiteral("/p/a.jsonl"));
    EXPECT_EQ(canonicalLogPath(home.claude(QStringLiteral(".cache/h.jsonl")), scanner.logRoots()[0]), std::nullopt);

    const auto none = AIUsageScanner(talvorn::testing::temporaryFolder(), {}, {}, utc).scan(now);
    ASSERT_EQ(none.size(), 2) << "both agents, even with no logs";
    EXPECT_EQ(none[AIProvider::codex].files, 0);
}

TEST(AIUsageScannerTest, AChangeSourceNarrowsScansUntilTheWalkIsDue) {
    const Home home;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    write(home.codex(QStringLiteral("2025/06/01/a.jsonl")), codexTokensLine(now, totalOnly(0, 1)));
    auto changes = std::make_shared<ScriptedChanges>();
    AIUsageScanner scanner(home.path, {}, changes, utc);
    scanner.scan(now);
    EXPECT_TRUE(scanner.lastWork().walked);
    EXPECT_EQ(changes->watches, 1);
    const QString root = scanner.logRoots()[0].real;
    EXPECT_EQ(changes->watched, QStringList{root});

    const QString b = home.codex(QStringLiteral("2025/06/02/b.jsonl"));
    write(b, codexTokensLine(now, totalOnly(0, 10)));
    EXPECT_EQ(counted(scanner.scan(now.addSecs(60))[AIProvider::codex]), 1) << "not reported, not walked";
    EXPECT_FALSE(scanner.lastWork().walked);
    changes->pending.files = {b, home.codex(QStringLiteral(".hidden/x.jsonl"))};
    EXPECT_EQ(counted(scanner.scan(now.addSecs(120))[AIProvider::codex]), 11) << "reported: read";
    EXPECT_FALSE(scanner.lastWork().walked);

    ASSERT_TRUE(QFile::remove(b));
    changes->pending.folders = {home.codex(QStringLiteral("2025/06/02"))};
    EXPECT_EQ(counted(scanner.scan(now.addSecs(180))[AIProvider::codex]), 1) << "a reported folder is walked again";

    scanner.scan(now.addSecs(900));
    EXPECT_TRUE(scanner.lastWork().walked) << "900 s after the walk";
    scanner.scan(now.addSecs(800));
    EXPECT_TRUE(scanner.lastWork().walked) << "the clock went back";
    changes->pending.needsWalk = true;
    scanner.scan(now.addSecs(810));
    EXPECT_TRUE(scanner.lastWork().walked) << "lost events";
    EXPECT_EQ(changes->watches, 2) << "and the source started again";

    const int stops = changes->stops;
    scanner.stopWatching();
    EXPECT_EQ(changes->stops, stops + 1);
    scanner.scan(now.addSecs(820));
    EXPECT_TRUE(scanner.lastWork().walked);
    EXPECT_EQ(changes->watches, 3);
}

TEST(AIUsageScannerTest, TheSummaryAvoidsReadingLogsAgainAfterARestart) {
    const Home home;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString summary = home.path + QStringLiteral("/data/AIUsage/LogSummary.cbor");
    const QString log = home.claude(QStringLiteral("p/a.jsonl"));
    write(log, claudeLine(QStringLiteral("m1"), QStringLiteral("r1"), now, 10, 5));
    write(home.codex(QStringLiteral("2025/06/01/r.jsonl")), codexMeta(now, QStringLiteral("/home/ada/q"))
                                                               + codexTokensLine(now, totalOnly(3, 4), QStringLiteral(R"({"primary":{"used_percent":9}})")));
    AIScannedUsage before;
    {
        AIUsageScanner scanner(home.path, summary, {}, utc);
        before = scanner.scan(now);
        EXPECT_TRUE(scanner.lastWork().saved);
        struct stat made {};
        ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(summary).path()).constData(), &made), 0);
        EXPECT_EQ(made.st_mode & 07777, 0700u) << "the summary's folder is private from the start";
        write(log, claudeLine(QStringLiteral("m2"), QStringLiteral("r2"), now, 1, 1), true);
        scanner.scan(now.addSecs(30));
        EXPECT_FALSE(scanner.lastWork().saved) << "at most once in 600 s";
    }
    AIUsageScanner again(home.path, summary, {}, utc);
    const auto after = again.scan(now.addSecs(60));
    EXPECT_EQ(again.lastWork().filesOpened, 1) << "only the file that grew after the save";
    EXPECT_EQ(counted(after[AIProvider::claude]), 17);
    EXPECT_EQ(after[AIProvider::codex], before[AIProvider::codex]);
    EXPECT_FALSE(again.lastWork().saved) << "a load counts as a save";
    again.scan(now.addSecs(-60));
    EXPECT_TRUE(again.lastWork().saved) << "the clock went back: saved at once";

    // Hours that fell out of the window leave the file at the next save; projects stay.
    const QString aging = home.claude(QStringLiteral("p/aging.jsonl"));
    write(aging, claudeLine(QStringLiteral("m9"), QStringLiteral("r9"), now.addDays(-80), 1000, 0));
    again.scan(now.addSecs(60));
    const QString agingKey = QFileInfo(aging).canonicalFilePath();
    EXPECT_EQ(again.files().value(agingKey).hours.size(), 1);
    again.scan(now.addDays(15));
    ASSERT_TRUE(again.lastWork().saved);
    QFile stored(summary);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const auto kept = decodeSummary(stored.readAll(), home.path);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->value(agingKey).hours.isEmpty());
    EXPECT_EQ(kept->value(agingKey).projects.value(QStringLiteral("talvorn")).input, 1000);

    // A summary is the scanner's own: strict, and only for its home.
    AIScanFileState state = AIScanFileState::fresh(QStringLiteral("/h/a.jsonl"), AIProvider::claude);
    state.seen = {fnv1aHash(QString()), std::numeric_limits<qint64>::max()};
    state.codexSeen = {-1};
    state.hours[now][QStringLiteral("m")].add({1, 2, 3, 4, 1}, 10);
    state.identity = std::pair{qint64(-2), qint64(7)};
    const QHash<QString, AIScanFileState> files{{state.path, state}};
    const QByteArray bytes = encodeSummary(QStringLiteral("/h"), files);
    const auto back = decodeSummary(bytes, QStringLiteral("/h"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->value(state.path), state) << "negative hashes round-trip";
    EXPECT_EQ(decodeSummary(bytes, QStringLiteral("/other")), std::nullopt);
    QCborMap map = QCborValue::fromCbor(bytes).toMap();
    map[QStringLiteral("version")] = 2;
    EXPECT_EQ(decodeSummary(QCborValue(map).toCbor(), QStringLiteral("/h")), std::nullopt);
    map[QStringLiteral("version")] = 1;
    QCborArray list = map[QStringLiteral("files")].toArray();
    QCborMap entry = list.at(0).toMap();
    entry.remove(QStringLiteral("lastActivity"));
    list[0] = entry;
    map[QStringLiteral("files")] = list;
    EXPECT_TRUE(decodeSummary(QCborValue(map).toCbor(), QStringLiteral("/h")));
    entry.remove(QStringLiteral("codexSeen"));
    list[0] = entry;
    map[QStringLiteral("files")] = list;
    EXPECT_EQ(decodeSummary(QCborValue(map).toCbor(), QStringLiteral("/h")), std::nullopt);
    EXPECT_EQ(decodeSummary("bplist00", QStringLiteral("/h")), std::nullopt);
}

TEST(AIUsageScannerTest, ARealWatcherSeesANewDatedFolderWhoseLogAppearsAtOnce) {
    const Home home;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    write(home.codex(QStringLiteral("2025/06/01/a.jsonl")), codexTokensLine(now, totalOnly(0, 1)));
    auto watcher = std::make_shared<AIUsageLogWatcher>();
    AIUsageScanner scanner(home.path, {}, watcher, utc);
    scanner.scan(now);
    ASSERT_TRUE(scanner.lastWork().walked);
    EXPECT_GE(watcher->watchedFolders(), 4);

    // A new day: its folders and its log made in one go, before any watch can be on them.
    const QString day = home.codex(QStringLiteral("2025/06/02"));
    ASSERT_TRUE(QDir().mkpath(day));
    write(day + QStringLiteral("/rollout.jsonl"), codexTokensLine(now, totalOnly(0, 10)));
    qint64 total = 0;
    for (int attempt = 0; attempt < 50 && total != 11; ++attempt) {
        total = counted(scanner.scan(now.addSecs(10))[AIProvider::codex]);
        EXPECT_FALSE(scanner.lastWork().walked);
        if (total != 11)
            QThread::msleep(100);
    }
    EXPECT_EQ(total, 11);
    // Its folder is watched now: a line appended later is reported as a file.
    write(day + QStringLiteral("/rollout.jsonl"), codexTokensLine(now, totalOnly(0, 15)), true);
    total = 0;
    for (int attempt = 0; attempt < 50 && total != 16; ++attempt) {
        total = counted(scanner.scan(now.addSecs(20))[AIProvider::codex]);
        if (total != 16)
            QThread::msleep(100);
    }
    EXPECT_EQ(total, 16);
}

TEST(AIUsageScannerTest, TheWatcherClassifiesWhatChanged) {
    const QString root = talvorn::testing::temporaryFolder();
    AIUsageLogWatcher watcher;
    EXPECT_FALSE(watcher.watch({}));
    EXPECT_FALSE(watcher.watch({root + QStringLiteral("/missing")}));
    ASSERT_TRUE(watcher.watch({root}));
    write(root + QStringLiteral("/a.jsonl"), "x\n");
    write(root + QStringLiteral("/a.jsonl"), "y\n", true);
    write(root + QStringLiteral("/notes.txt"), "x");
    write(root + QStringLiteral("/B.JSONL"), "x");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/dir.jsonl")));
    AIUsageLogChanges changes = watcher.takeChanges();
    EXPECT_EQ(changes.files, QSet<QString>{root + QStringLiteral("/a.jsonl")});
    EXPECT_EQ(changes.folders, QSet<QString>{root + QStringLiteral("/dir.jsonl")});
    EXPECT_FALSE(changes.needsWalk);
    EXPECT_EQ(watcher.takeChanges(), AIUsageLogChanges{});

    write(root + QStringLiteral("/dir.jsonl/c.jsonl"), "x\n");
    watcher.stop();
    ASSERT_TRUE(watcher.watch({root}));
    EXPECT_EQ(watcher.takeChanges(), AIUsageLogChanges{}) << "a new watch starts with nothing gathered";
    ASSERT_TRUE(QDir(root).removeRecursively());
    changes = watcher.takeChanges();
    EXPECT_TRUE(changes.needsWalk) << "the root went away";
}

} // namespace
} // namespace talvorn
