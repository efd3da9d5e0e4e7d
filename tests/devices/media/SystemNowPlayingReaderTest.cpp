/*
 * Runs the now-playing reader against small shell scripts, so exit status, reply size, hanging and
 * request order come from real processes. FakeHelper writes the scripts, Answer counts and keeps
 * what a callback delivers, and a test waits for that count before it looks at the value. The
 * parsers commandReply and artworkReply are also called directly, with no process behind them. The
 * last test keeps one process for many requests, and its script logs each start so that restarts
 * can be counted.
 */
#include "TALVORN/devices/media/SystemNowPlayingReader.h"

#include "tests/devices/media/HelperScript.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <limits>

namespace talvorn {
namespace {

using testing::waitUntil;

// A stand-in for the helper: a shell script that prints a prepared reply, exits with a status, or hangs.
class FakeHelper {
public:
    FakeHelper() : m_folder(testing::temporaryFolder()) {}

    // Returns the path of the script that holds `body`, which can be handed to a reader as its
    // program.
    QString script(const QString& body) { return testing::writeHelperScript(body); }
    // A helper that prints `reply` as it stands and exits with `status`.
    QString printing(const QByteArray& reply, int status = 0) {
        // The reply goes through a file and cat, so quotes and line ends reach the reader without
        // the shell touching them. The counter gives each reply its own file; without it, a table
        // of cases built from one FakeHelper would all print the last reply.
        const QString data = QDir(m_folder).filePath(QStringLiteral("reply-%1").arg(++m_count));
        QFile file(data);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reply);
        file.close();
        return script(QStringLiteral("cat '%1'\nexit %2").arg(data).arg(status));
    }

private:
    QString m_folder;
    int m_count = 0;
};

// Collects what a reader's callback delivers. The callback holds a pointer to this object, so the
// Answer must stay in place until no more calls can come. `calls` tells one answer from two, and
// `value` may be read only once `calls` has left 0.
template <typename T>
struct Answer {
    int calls = 0;
    std::optional<T> value;
    auto callback() {
        return [this](T got) {
            ++calls;
            value = std::move(got);
        };
    }
};

TEST(SystemNowPlayingReader, ReadsTurnEveryFailureIntoTheUnavailableState) {
    FakeHelper helper;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct Case {
        QString program;
        bool playing;
        QString message;
    };
    // Only a reply that says "available": false gives the no-framework message. A good reply with
    // exit status 1, an empty reply, JSON that is not an object and a program that cannot be
    // started all count as no answer.
    const Case cases[] = {
        {helper.printing(""), false, NowPlayingState::noAnswerMessage},
        {helper.printing(R"({"available": true, "title": "T"})", 1), false, NowPlayingState::noAnswerMessage},
        {helper.printing(R"({"available": false})"), false, NowPlayingState::noFrameworkMessage},
        {helper.printing("[1, 2]"), false, NowPlayingState::noAnswerMessage},
        {QStringLiteral("/nonexistent/talvorn-nowplaying"), false, NowPlayingState::noAnswerMessage},
        {helper.printing(R"({"available": true, "title": "T"})"), true, {}},
    };
    for (const Case& c : cases) {
        Answer<NowPlayingState> answer;
        // The reader is a temporary, gone at the end of this line, so the answer must arrive
        // without it.
        SystemNowPlayingReader(c.program).read(answer.callback());
        ASSERT_TRUE(waitUntil([&] { return answer.calls == 1; })) << "waited for the read of " << c.program.toStdString();
        EXPECT_EQ(answer.value->record() != nullptr, c.playing);
        EXPECT_EQ(answer.value->unavailableMessage(), c.message);
        // The record's time may not lie before the time taken at the start of the test. Without a
        // record, `now` is compared with itself and the check passes.
        EXPECT_GE(answer.value->record() ? answer.value->record()->readAt : now, now);
    }
}

TEST(SystemNowPlayingReader, AReplyOverItsByteLimitIsDiscarded) {
    FakeHelper helper;
    const QByteArray head = R"({"available": true, "title": "T", "pad": ")";
    const QByteArray tail = "\"}";
    // The head is 42 bytes and the tail 2, so the padding is the limit less 44 and the whole reply
    // lands exactly on the limit.
    QByteArray exact = head + QByteArray(SystemNowPlayingReader::replyLimit - head.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(exact.size(), SystemNowPlayingReader::replyLimit);
    QByteArray over = exact;
    // One more x inside the padding keeps the JSON valid, so only the length can be the reason to
    // discard it.
    over.insert(head.size(), 'x');
    for (const auto& [reply, used] : {std::pair{exact, true}, std::pair{over, false}}) {
        Answer<NowPlayingState> answer;
        SystemNowPlayingReader(helper.printing(reply)).read(answer.callback());
        ASSERT_TRUE(waitUntil([&] { return answer.calls == 1; })) << "waited for a read of " << reply.size() << " bytes";
        EXPECT_EQ(answer.value->record() != nullptr, used) << reply.size();
    }
}

TEST(SystemNowPlayingReader, AHelperThatHangsIsKilledAtTheLimitAndAnswersOnce) {
    FakeHelper helper;
    Answer<MediaCommandResult> answer;
    QElapsedTimer clock;
    clock.start();
    // With exec the sleep takes the place of the shell, so killing the helper ends the sleep too
    // and leaves no child running for 30 seconds.
    SystemNowPlayingReader(helper.script(QStringLiteral("exec sleep 30")), 400).send(MediaCommand::next, answer.callback());
    ASSERT_TRUE(waitUntil([&] { return answer.calls == 1; })) << "waited for the time limit";
    // 10 ms less than the limit of 400, as slack for a timer that fires a little early.
    EXPECT_GE(clock.elapsed(), 390);
    EXPECT_EQ(answer.value, MediaCommandResult::noAnswer);
    // The condition never holds, so this waits out 300 ms, in which a second answer from the
    // killed process would show up.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(answer.calls, 1);
}

TEST(SystemNowPlayingReader, CommandRepliesReadBackAsTheirResults) {
    // "available" is looked at first: false means no player, and a reply without it is no answer
    // even when it says "sent": true. A missing "sent" is no answer, while "sent": false means the
    // player did not take the command. "player" may be left out when "sent" is true.
    const std::pair<const char*, MediaCommandResult> cases[] = {
        {R"({"available": true, "player": false})", MediaCommandResult::noPlayer},
        {R"({"available": false})", MediaCommandResult::noPlayer},
        {R"({"available": true, "player": true, "sent": false})", MediaCommandResult::notTaken},
        {R"({"available": true, "player": true})", MediaCommandResult::noAnswer},
        {R"({"available": true, "sent": true})", MediaCommandResult::sent},
        {R"({"player": true, "sent": true})", MediaCommandResult::noAnswer},
        {"", MediaCommandResult::noAnswer},
    };
    for (const auto& [reply, result] : cases)
        EXPECT_EQ(SystemNowPlayingReader::commandReply(QByteArray(reply)), result) << reply;
    EXPECT_EQ(SystemNowPlayingReader::commandReply(std::nullopt), MediaCommandResult::noAnswer);
}

TEST(SystemNowPlayingReader, SeeksOutsideADayStartNoHelperAndOthersSendTheShortestNumber) {
    FakeHelper helper;
    const QString log = QDir(testing::temporaryFolder()).filePath(QStringLiteral("seek-arguments"));
    // The script appends its second argument, the seconds, to the log, so the log shows both which
    // seeks started a helper and how the number was written.
    const QString program = helper.script(QStringLiteral("echo \"$2\" >> '%1'\necho '{\"sent\": true}'").arg(log));
    SystemNowPlayingReader reader(program);
    // 86400 is the first whole second outside the day and 86399.9 is still inside. Negative zero
    // compares equal to 0, so it is in range.
    const std::pair<double, bool> cases[] = {
        {-1, false}, {86400, false}, {std::numeric_limits<double>::infinity(), false}, {0, true}, {86399.9, true}, {-0.0, true},
    };
    for (const auto& [seconds, sent] : cases) {
        Answer<bool> answer;
        reader.seek(seconds, answer.callback());
        // Waiting for each answer before the next seek keeps the lines of the log in the order of
        // the table.
        ASSERT_TRUE(waitUntil([&] { return answer.calls == 1; })) << "waited for the seek to " << seconds;
        EXPECT_EQ(*answer.value, sent) << seconds;
    }
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Six seeks leave three lines, so the refused ones started nothing. 86399.9 has no trailing
    // digits, and negative zero is written without its sign.
    EXPECT_EQ(file.readAll(), QByteArray("0\n86399.9\n0\n"));
}

TEST(SystemNowPlayingReader, ArtworkArrivesWholeFromALargeReplyAndNothingFromABadOne) {
    FakeHelper helper;
    // 2 MiB of image become 2,796,204 characters of base64, so the reply has to be put together
    // from many reads. The fixed seed gives the same bytes in every run.
    QByteArray image(2 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char& byte : image)
        byte = char(generator.bounded(256));
    Answer<std::optional<QByteArray>> answer;
    SystemNowPlayingReader(helper.printing(R"({"artwork": ")" + image.toBase64() + "\"}")).artwork(answer.callback());
    ASSERT_TRUE(waitUntil([&] { return answer.calls == 1; })) << "waited for the artwork";
    EXPECT_EQ(*answer.value, image);

    // An empty string counts as no artwork, just like null and text that is not base64.
    for (const char* reply : {R"({"artwork": null})", R"({"artwork": "not base64!"})", R"({"artwork": ""})"})
        EXPECT_FALSE(SystemNowPlayingReader::artworkReply(QByteArray(reply))) << reply;
    // Decoded, this is one byte over the limit.
    const QByteArray tooLarge = QByteArray(SystemNowPlayingReader::artworkLimit + 1, 'a').toBase64();
    EXPECT_FALSE(SystemNowPlayingReader::artworkReply(R"({"artwork": ")" + tooLarge + "\"}"));
}

// A kept run answers many requests in order from one process; one that hangs or overflows fails that
// request and the ones behind it, and the next request starts a fresh run.
TEST(SystemNowPlayingReader, AKeptHelperAnswersInOrderAndIsStartedAgainAfterAFailure) {
    FakeHelper helper;
    const QString starts = QDir(testing::temporaryFolder()).filePath(QStringLiteral("starts"));
    // A kept helper is started with the argument "serve" and gets one request a line. The pattern
    // that names the player has to stand before read*, which would match it too. "seek 12" hangs,
    // and raise writes 70,000 bytes before its line end.
    const QString program = helper.script(QStringLiteral(
        "[ \"$1\" = serve ] || exit 2\n"
        "echo started >> '%1'\n"
        "while read -r verb rest; do\n"
        "  case \"$verb $rest\" in\n"
        "    'read org.mpris.MediaPlayer2.shown') echo '{\"available\": true, \"title\": \"Shown\"}' ;;\n"
        "    read*) echo '{\"available\": true, \"title\": \"T\"}' ;;\n"
        "    'send next') echo '{\"available\": true, \"player\": true, \"sent\": true}' ;;\n"
        "    'seek 12') exec sleep 30 ;;\n"
        "    raise*) head -c 70000 /dev/zero | tr '\\0' x; echo ;;\n"
        "  esac\n"
        "done")
                                                 .arg(starts));
    // Each start appends one line to the file, so its line ends count the runs; before the first
    // start there is no file and the count is 0.
    const auto startCount = [&] {
        QFile file(starts);
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
    };
    SystemNowPlayingReader reader(program, 600, SystemNowPlayingReader::Runs::kept);
    QStringList order;
    reader.read([&](NowPlayingState state) { order << state.record()->title.value_or(QString()); });
    reader.send(MediaCommand::next, [&](MediaCommandResult result) {
        order << (result == MediaCommandResult::sent ? QStringLiteral("sent") : QStringLiteral("?"));
    });
    // Follow touches only the reads asked after it: the first read, still waiting for its answer,
    // must come back as "T" and not as "Shown".
    reader.follow(QStringLiteral("org.mpris.MediaPlayer2.shown"));
    reader.read([&](NowPlayingState state) { order << state.record()->title.value_or(QString()); });
    ASSERT_TRUE(waitUntil([&] { return order.size() == 3; })) << "three answers";
    EXPECT_EQ(order, (QStringList{QStringLiteral("T"), QStringLiteral("sent"), QStringLiteral("Shown")}))
        << "in the order asked; a followed player is named";
    EXPECT_EQ(startCount(), 1) << "one run for all of them";

    Answer<bool> hung;
    Answer<NowPlayingState> behind;
    QElapsedTimer clock;
    clock.start();
    // Follow nobody again; otherwise the last read of this test would be answered with "Shown".
    reader.follow({});
    reader.seek(12, hung.callback());
    reader.read(behind.callback());
    ASSERT_TRUE(waitUntil([&] { return hung.calls == 1 && behind.calls == 1; })) << "the time limit";
    // The limit is 600 ms here, again with 10 ms of slack.
    EXPECT_GE(clock.elapsed(), 590);
    EXPECT_FALSE(*hung.value);
    EXPECT_TRUE(behind.value->isUnavailable()) << "what waited behind it fails too";

    Answer<bool> overLimit;
    reader.raise(overLimit.callback());
    ASSERT_TRUE(waitUntil([&] { return overLimit.calls == 1; }));
    EXPECT_FALSE(*overLimit.value) << "a reply over 65,536 bytes";
    Answer<NowPlayingState> again;
    reader.read(again.callback());
    ASSERT_TRUE(waitUntil([&] { return again.calls == 1; }));
    EXPECT_EQ(again.value->record()->title, QStringLiteral("T"));
    // The first run hung on the seek, the second overflowed on the raise and the third answered
    // the last read.
    EXPECT_EQ(startCount(), 3) << "started again after each failure";
    // Time for a late second answer from one of the ended runs to show up in the counts below.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(hung.calls + behind.calls + overLimit.calls + again.calls, 4) << "each answered once";
}

} // namespace
} // namespace talvorn
