/*
 * Tests song lyrics from the service's reply to the line on the card. The first tests cover the
 * pure parts: time tags, synced text, stored records, reply outcomes and track keys. The
 * controller tests then queue each request and answer it by hand under a clock they set, so that
 * late answers, caching and expiry can be played in order. One test fetches over a loopback
 * server, and one runs a track through the media controller to the lyrics line widget.
 */
#include "TALVORN/devices/media/LyricsController.h"
#include "TALVORN/devices/media/NowPlayingLyricsLine.h"
#include "TALVORN/devices/media/MediaControlsController.h"
#include "TALVORN/devices/media/SongLyrics.h"

#include "platform/testing/FakeDefaults.h"
#include "tests/devices/media/FakeNowPlaying.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Kind = LyricsFetchOutcome::Kind;

// A tag is worth minutes times 60 plus seconds, so "1:02.5" is 62.5. An empty part between colons
// is passed over, which makes "1::30" 90, while a third part with a number, a sign, a leading
// space or a non-finite number makes the tag invalid.
TEST(SyncedLyrics, TimeTagsAreMinutesAndSecondsBelowSixty) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"00:12.34", 12.34}, {"1:02.5", 62.5}, {"3:00", 180}, {"1::30", 90}, {"00:60", std::nullopt},
        {"-1:00", std::nullopt}, {"1:02:03", std::nullopt}, {"ar:Someone", std::nullopt}, {" 1:00", std::nullopt},
        {"1:nan", std::nullopt}, {"inf:00", std::nullopt},
    };
    for (const auto& [tag, seconds] : cases) {
        const auto parsed = parseTimeTag(QString::fromLatin1(tag));
        // An ASSERT, because the value is read below and must exist whenever one is expected.
        ASSERT_EQ(parsed.has_value(), seconds.has_value()) << tag;
        if (seconds) {
            EXPECT_DOUBLE_EQ(*parsed, *seconds) << tag;
        }
    }
}

TEST(SyncedLyrics, LinesComeOncePerLeadingTagSortedAndTrimmed) {
    // Each odd line has its rule. "[00:15.50][01:02.00]World" gives two entries, 15.5 and 62.
    // "[00:30.00]" has no text and gives none. In "[00:01.00] [00:02.00] x" the space ends the
    // leading tags, so the second stays in the text, as does an unclosed tag after a valid one.
    // U+2028 separates lines just as a newline does.
    const QString text = QStringLiteral(
        "[ar:Artist]\r\n[ti:Title]\n[00:20.00]Later\r\n[00:12.00]Hello\n[00:15.50][01:02.00]World\n[00:30.00]\n"
        "no tag\n[ar:x][00:07.00]After\n[00:09.00]   spaced   \n[00:01.00] [00:02.00] x\n[00:05.00 unclosed\n"
        "[00:05.00][00:06.00 oops\n[00:20.00]Same time\u2028[00:40.00]Separated");
    // The two lines at 20 seconds keep the order they have in the text, so the sort by time has to
    // be stable.
    const QList<LyricLine> expected{
        {1, QStringLiteral("[00:02.00] x")}, {5, QStringLiteral("[00:06.00 oops")}, {7, QStringLiteral("After")},
        {9, QStringLiteral("spaced")}, {12, QStringLiteral("Hello")}, {15.5, QStringLiteral("World")},
        {20, QStringLiteral("Later")}, {20, QStringLiteral("Same time")}, {40, QStringLiteral("Separated")},
        {62, QStringLiteral("World")},
    };
    EXPECT_EQ(parseSyncedLyrics(text), expected);
    // A line is cut to 300 characters and not dropped: 301 go in and 300 come out.
    const QList<LyricLine> cut = parseSyncedLyrics(QStringLiteral("[00:01.00]") + QString(301, QLatin1Char('a')));
    ASSERT_EQ(cut.size(), 1);
    EXPECT_EQ(cut.first().text.size(), 300);
}

TEST(SyncedLyrics, RecordsRoundTripAndNeedTheirLines) {
    SongLyrics lyrics{{{1.5, QStringLiteral("a")}}, std::nullopt};
    // Missing plain text leaves its key out of the JSON instead of writing an empty value, so
    // absent and empty stay distinct.
    EXPECT_FALSE(lyrics.toJson().contains(QStringLiteral("plain")));
    EXPECT_EQ(SongLyrics::fromJson(lyrics.toJson()), lyrics);
    lyrics.plain = QStringLiteral("a");
    EXPECT_EQ(SongLyrics::fromJson(lyrics.toJson()), lyrics);
    // A record without "lines" is refused even when it has plain text, and so is one whose time is
    // a string: a stored record is taken whole or not at all.
    EXPECT_FALSE(SongLyrics::fromJson(QJsonDocument::fromJson(R"({"plain": "x"})").object()));
    EXPECT_FALSE(SongLyrics::fromJson(QJsonDocument::fromJson(R"({"lines": [{"time": "1", "text": "x"}]})").object()));
}

// The outcomes differ in what they allow later: noLyrics is a definite answer that may be cached,
// lookupFailed is not.
TEST(LyricsReplies, EachAnswerOfTheServiceGivesItsOutcome) {
    struct Case {
        std::optional<MediaHttpResponse> response;
        Kind kind;
    };
    // A reply that would be accepted with status 200, reused below with another status and with
    // padding, so that only the changed part can explain the outcome.
    const QByteArray synced = R"({"duration": 200, "syncedLyrics": "[00:01.00]One", "plainLyrics": "One"})";
    // The status is judged before the body, so 500 fails even with good lyrics in it. All replies
    // are held against a track of 200 seconds: 202 still matches and 202.01 does not, and a reply
    // without a duration is not refused for that. An instrumental track has no lyrics whatever
    // text comes with it. The last body is valid JSON made too long by trailing spaces.
    const Case cases[] = {
        {std::nullopt, Kind::lookupFailed},
        {MediaHttpResponse{404, {}}, Kind::noLyrics},
        {MediaHttpResponse{500, synced}, Kind::lookupFailed},
        {MediaHttpResponse{200, "not json"}, Kind::lookupFailed},
        {MediaHttpResponse{200, synced}, Kind::lyricsFound},
        {MediaHttpResponse{200, R"({"duration": 202, "plainLyrics": "x"})"}, Kind::lyricsFound},
        {MediaHttpResponse{200, R"({"duration": 202.01, "plainLyrics": "x"})"}, Kind::noLyrics},
        {MediaHttpResponse{200, R"({"instrumental": true, "syncedLyrics": "[00:01.00]One"})"}, Kind::noLyrics},
        {MediaHttpResponse{200, R"({"plainLyrics": "  \n "})"}, Kind::noLyrics},
        {MediaHttpResponse{200, R"({"syncedLyrics": null, "plainLyrics": 3})"}, Kind::noLyrics},
        {MediaHttpResponse{200, synced + QByteArray(LyricsController::bodyLimit, ' ')}, Kind::lookupFailed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LyricsController::outcomeOf(c.response, 200).kind, c.kind)
            << (c.response ? c.response->body.left(80).toStdString() : "no answer");
    // Plain text that is only white space counts as none, but text that has words is kept with its
    // outer spaces.
    const LyricsFetchOutcome plainOnly = LyricsController::parseLyricsResponse(R"({"plainLyrics": " Words "})", 200);
    EXPECT_TRUE(plainOnly.lyrics.lines.isEmpty());
    EXPECT_EQ(plainOnly.lyrics.plain, QStringLiteral(" Words "));
}

// The key decides whether a cached answer is found, so small differences in how a player reports
// one track must not change it.
TEST(LyricsReplies, TheTrackKeyIgnoresLetterCaseAndAnAbsentAlbumIsEmpty) {
    const QString key = LyricsController::makeTrackKey(QStringLiteral("Song"), QStringLiteral("Band"), std::nullopt, 200.4);
    EXPECT_EQ(key.size(), 64);
    // Both durations round to 200, from 200.4 down and from 199.5 up, while 201 below is another
    // track. A null album string gives the same key as no album.
    EXPECT_EQ(key, LyricsController::makeTrackKey(QStringLiteral("SONG"), QStringLiteral("band"), QString(), 199.5));
    EXPECT_NE(key, LyricsController::makeTrackKey(QStringLiteral("Song"), QStringLiteral("Band"), std::nullopt, 201));
}

// The fetch function given to the controller only records the request and keeps its callback, so a
// request stays open until answer() is called.
class LyricsControllerTest : public ::testing::Test {
protected:
    LyricsControllerTest() { make(); }
    // Replaces the controller but keeps the defaults, the folder, the clock and the recorded
    // requests. This is how a test plays a restart: the new one knows only what was stored.
    void make() {
        controller = std::make_unique<LyricsController>(LyricsController::Dependencies{
            defaults, folder,
            [this](const MediaHttpRequest& request, std::function<void(std::optional<MediaHttpResponse>)> done) {
                requests.append(request);
                answers.append(std::move(done));
            },
            QUrl(QStringLiteral("https://lyrics.example")), [this] { return now; }});
        controller->setEnabled(true);
    }
    // The default of 200 seconds is a length the controller looks up. Other values are for tracks
    // it should turn away.
    static NowPlaying track(const QString& title, std::optional<double> duration = 200) {
        NowPlaying record;
        record.title = title;
        record.artist = QStringLiteral("Band");
        record.duration = duration;
        return record;
    }
    // Answers the oldest open request. `requests` is never shortened, so its size is the total
    // asked so far and not the number still open.
    void answer(int status, const QByteArray& body = {}) { answers.takeFirst()(MediaHttpResponse{status, body}); }

    platform::FakeDefaults defaults;
    QString folder = testing::temporaryFolder();
    // A fixed time that moves only when a test changes it, which makes the age of a cached answer
    // exact.
    QDateTime now = QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
    QList<MediaHttpRequest> requests;
    QList<std::function<void(std::optional<MediaHttpResponse>)>> answers;
    // Declared last so that it is destroyed first, while the lists and the clock its callbacks use
    // still exist.
    std::unique_ptr<LyricsController> controller;
};

TEST_F(LyricsControllerTest, ATrackIsAskedForOnceAndItsAnswerKeptAWeek) {
    controller->update(track(QStringLiteral("Song")));
    controller->update(track(QStringLiteral("Song")));
    ASSERT_EQ(requests.size(), 1);
    const QUrlQuery query(requests.first().url);
    EXPECT_EQ(requests.first().url.host(), QStringLiteral("lyrics.example"));
    EXPECT_EQ(requests.first().url.path(), QStringLiteral("/api/get"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("track_name")), QStringLiteral("Song"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("duration")), QStringLiteral("200"));
    // A track without an album leaves the parameter out instead of sending it empty.
    EXPECT_FALSE(query.hasQueryItem(QStringLiteral("album_name")));
    EXPECT_TRUE(controller->isLoading());
    answer(200, R"({"syncedLyrics": "[00:01.00]One\n[00:02.00]Two"})");
    EXPECT_FALSE(controller->isLoading());
    ASSERT_TRUE(controller->lyrics());
    EXPECT_EQ(controller->lyrics()->lines.size(), 2);

    // Six days on, another copy reads the cached answer without asking.
    now = now.addDays(6);
    // A new controller has no lyrics in memory, so what it shows next can only come from the cache
    // folder.
    make();
    // The title differs in case from the one first asked for and still finds the cached file,
    // through the key that ignores case.
    controller->update(track(QStringLiteral("song")));
    EXPECT_EQ(requests.size(), 1);
    EXPECT_TRUE(controller->lyrics());
    // The answer is now exactly seven days old, which already counts as expired.
    now = now.addDays(1);
    make();
    controller->update(track(QStringLiteral("Song")));
    EXPECT_EQ(requests.size(), 2) << "a week-old answer is asked again";
}

// The two titles are visited in turn, and the running total of requests tells which visits went to
// the service.
TEST_F(LyricsControllerTest, OnlyDefinitiveAnswersAreCachedAndAFailureIsNotRetriedWhileCurrent) {
    controller->update(track(QStringLiteral("Missing")));
    answer(404);
    controller->update(track(QStringLiteral("Broken")));
    answer(500);
    controller->update(track(QStringLiteral("Broken")));
    // One request for each title: the second update with the broken track must not ask again while
    // that track is still the current one, or a failing service would be asked at every delivery.
    EXPECT_EQ(requests.size(), 2);
    controller->update(track(QStringLiteral("Missing")));
    EXPECT_EQ(requests.size(), 2) << "the 404 is cached";
    EXPECT_FALSE(controller->lyrics());
    controller->update(track(QStringLiteral("Broken")));
    EXPECT_EQ(requests.size(), 3) << "a failure is asked again after another track";
}

TEST_F(LyricsControllerTest, ATrackChangeDropsTheOldAnswerAndUnfitTracksClearTheLyrics) {
    controller->update(track(QStringLiteral("Old")));
    controller->update(track(QStringLiteral("New")));
    // Reaches the request made for "Old", which is the first in the list, after "New" has become
    // current. Its words must not be shown, and the lookup for "New" must still count as open.
    answer(200, R"({"syncedLyrics": "[00:01.00]Old words"})");
    EXPECT_FALSE(controller->lyrics());
    EXPECT_TRUE(controller->isLoading());
    answer(200, R"({"syncedLyrics": "[00:01.00]New words"})");
    ASSERT_TRUE(controller->lyrics());
    EXPECT_EQ(controller->lyrics()->lines.first().text, QStringLiteral("New words"));
    // Too short, too long and of unknown length: none of these is looked up, and the lyrics and
    // the key of the track before are cleared.
    for (const std::optional<double> duration : {std::optional(29.9), std::optional(3600.5), std::optional<double>()}) {
        // Brings the lyrics back from the cache, so that each pass has something to clear. This is
        // why the total of requests stays at 2 after the loop.
        controller->update(track(QStringLiteral("New")));
        controller->update(track(QStringLiteral("New"), duration));
        EXPECT_FALSE(controller->lyrics());
        EXPECT_FALSE(controller->trackKey());
    }
    EXPECT_EQ(requests.size(), 2);
    controller->setEnabled(false);
    controller->update(track(QStringLiteral("Other")));
    EXPECT_EQ(requests.size(), 2);
    EXPECT_EQ(defaults.value(QString::fromLatin1(LyricsController::enabledKey)), QVariant(false));
}

TEST_F(LyricsControllerTest, ACacheFilePastItsCapIsIgnored) {
    const QString key = LyricsController::makeTrackKey(QStringLiteral("Big"), QStringLiteral("Band"), std::nullopt, 200);
    QFile file(QDir(folder).filePath(key + QStringLiteral(".json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A valid, fresh entry under the right name, followed by spaces that take the file past the
    // limit. Its size is then the only reason to pass it over, and the request shows that it was.
    file.write(LyricsController::Entry{now, SongLyrics{{{1, QStringLiteral("x")}}, std::nullopt}}.toJson());
    file.write(QByteArray(LyricsController::cacheFileLimit, ' '));
    file.close();
    controller->update(track(QStringLiteral("Big")));
    EXPECT_EQ(requests.size(), 1);
}

// Runs the real fetch against a server in this process, which sends the prepared reply as soon as
// bytes arrive and then closes the connection.
TEST(MediaNetworkFetch, AnswersStatusAndBodyAndRefusesABodyPastItsCap) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QByteArray reply;
    QByteArray asked;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &reply, &asked] {
            asked += socket->readAll();
            socket->write(reply);
            // Pending bytes are still written before the socket closes, so the reply is not cut
            // off.
            socket->disconnectFromHost();
        });
    });
    QObject owner;
    const MediaHttpFetch fetch = mediaNetworkFetch(&owner);
    MediaHttpRequest request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/api/get?track_name=a").arg(server.serverPort()));
    request.headers = {{QByteArrayLiteral("User-Agent"), QByteArrayLiteral("TALVORN (test)")}};
    request.timeoutMilliseconds = 3000;
    auto fetched = [&](const QByteArray& response) {
        reply = response;
        // The outer optional says whether the callback has run, the inner one is what it was
        // given. A refused fetch also calls back, with nothing inside, and must not look like one
        // still under way.
        std::optional<std::optional<MediaHttpResponse>> result;
        fetch(request, [&](std::optional<MediaHttpResponse> got) { result = std::move(got); });
        EXPECT_TRUE(testing::waitUntil([&] { return result.has_value(); })) << "waited for the loopback answer";
        return result.value_or(std::nullopt);
    };
    const auto found = fetched("HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->status, 404);
    EXPECT_TRUE(asked.contains("User-Agent: TALVORN (test)"));
    // Ten bytes over the request's own limit, with a matching Content-Length, so the reply is well
    // formed and only too big.
    const QByteArray big(request.bodyLimit + 10, 'x');
    EXPECT_FALSE(fetched("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(big.size()) + "\r\n\r\n" + big));
    // The 302 itself must come back as the answer. An empty result would mean that the fetch had
    // tried the other address.
    const auto moved = fetched("HTTP/1.1 302 Found\r\nLocation: http://example.invalid/\r\nContent-Length: 0\r\n\r\n");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->status, 302) << "a redirect is not followed";
}

TEST_F(LyricsControllerTest, TheMediaControllerHandsEveryDeliveredTrackToItsLyricsAndTheLineFollows) {
    platform::FakeDefaults mediaDefaults;
    auto readerOwned = std::make_unique<testing::FakeNowPlayingReader>();
    // Taken before the controller is moved into `media`, which owns it from then on. The fixture's
    // own pointer is null after the move, so the rest of the test goes through this one.
    auto* lyrics = controller.get();
    MediaControlsController media(MediaControlsController::Dependencies{
        mediaDefaults, true, nullptr, nullptr, std::move(readerOwned), {}, MediaSchedule::system(), std::move(controller)});
    media.setEnabled(true);
    media.setShowsNowPlaying(true);
    NowPlaying record = track(QStringLiteral("Song"));
    record.elapsed = 0;
    record.readAt = QDateTime::currentDateTimeUtc();
    media.deliver(NowPlayingState::playing(record));
    // Players are delivered over and over with the same track, and the second delivery must not
    // lead to a second request.
    media.deliver(NowPlayingState::playing(record));
    ASSERT_EQ(requests.size(), 1);
    // The first line starts at 0.10 and is expected at once although the track was delivered at 0,
    // because a line becomes current slightly before its time.
    answer(200, R"({"syncedLyrics": "[00:00.10]First line\n[00:30.00]Second line\n[00:40.00]Third"})");

    QWidget card;
    // The card is the line's parent and is declared after `media`, so both widgets are gone before
    // the controllers they refer to.
    auto* line = new NowPlayingLyricsLine(media, *lyrics, 2, QColor(0x6e, 0x6e, 0x73), &card);
    card.resize(360, 44);
    line->resize(360, 44);
    card.show();
    EXPECT_EQ(line->currentText(), QStringLiteral("First line"));
    EXPECT_EQ(line->nextText(), QStringLiteral("Second line"));
    testing::writeShot(card, QStringLiteral("lyrics-line"));
    // Past the start of the last line at 40 seconds, so there is a current line but nothing to
    // follow it.
    record.elapsed = 45;
    media.deliver(NowPlayingState::playing(record));
    EXPECT_EQ(line->currentText(), QStringLiteral("Third"));
    EXPECT_TRUE(line->nextText().isEmpty()) << "the last line has no next";
    media.deliver(NowPlayingState::nothingPlaying());
    EXPECT_FALSE(lyrics->lyrics());
    EXPECT_TRUE(line->isHidden());
}

// A line becomes current 0.15 seconds early. With lines at 1, 5 and 9, position 4.84 counts as
// 4.99 and stays on index 0, while 4.85 reaches 5 and moves to index 1. Before the first line the
// index is -1, and after the last it stays on the last.
TEST(NowPlayingLyricsLine, TheCurrentLineLeadsByAFractionAndTheNextFollows) {
    const QList<double> times{1, 5, 9};
    const std::pair<double, qsizetype> cases[] = {{0, -1}, {0.85, 0}, {4.84, 0}, {4.85, 1}, {100, 2}};
    for (const auto& [position, index] : cases)
        EXPECT_EQ(NowPlayingLyricsLine::currentLine(times, position), index) << position;
}

} // namespace
} // namespace talvorn
