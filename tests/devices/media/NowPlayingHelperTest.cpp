/*
 * Runs the now-playing helper as a separate process on a private D-Bus session bus and checks the
 * JSON it prints, its exit codes and the calls that arrive at fake MPRIS players. The players live
 * in the test process, so the test's event loop must keep turning while the helper waits for them.
 * One-off runs cover read, send, seek and artwork, while serve and watch are kept running and read
 * line by line. One test puts the real controller, stream and reader on top of the helper, and the
 * last checks that the helper does not outlive its parent.
 */
#include "TALVORN/devices/media/SystemNowPlayingReader.h"

#include "TALVORN/devices/media/MediaControlsController.h"
#include "TALVORN/devices/media/MediaKeySender.h"
#include "TALVORN/devices/media/NowPlayingStream.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeMediaKeys.h"

#include "tests/devices/media/FakeMprisPlayer.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <csignal>

namespace talvorn {
namespace {

using testing::FakeMprisPlayer;
using testing::fillCapablePlayer;
using testing::waitUntil;

// The helper against a bus of the test's own, where only the test's fake players live.
class NowPlayingHelperTest : public ::testing::Test {
protected:
    // Skipping here keeps the test body from running at all, so tests may rely on a working bus.
    void SetUp() override {
        if (bus.address.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed or did not start.";
    }

    // What one finished helper run left behind. The exit code is -1 unless the helper ended by
    // itself, and object() is empty when the output is not a JSON object, so a failed run reads as
    // missing fields.
    struct Run {
        int exitCode = -1;
        QByteArray output;
        QJsonObject object() const { return QJsonDocument::fromJson(output).object(); }
    };

    // Gives a helper the program's environment with two changes: the session bus is the test's
    // own, and no proxy is set. A proxy taken from the developer's machine could catch the artwork
    // request meant for the loopback server. Both spellings go because variable names are
    // case-sensitive.
    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
        for (const char* proxy : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            environment.remove(QString::fromLatin1(proxy));
        return environment;
    }

    // Runs the helper once to its end and returns what it printed. A blocking waitForFinished
    // would not do here, as the players could not answer during it.
    Run run(const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(TALVORN_NOWPLAYING_HELPER), arguments);
        // The fake players answer from this event loop while the helper waits for them.
        EXPECT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }, 8000))
            << "waited for the helper's " << arguments.join(' ').toStdString();
        // A crash is turned into -1 so that it cannot pass for one of the helper's own exit codes,
        // such as 1 or 2.
        return Run{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput()};
    }

    // A member, so each test gets a new bus, and players left over from one test cannot show up in
    // another.
    testing::PrivateSessionBus bus;
};

TEST_F(NowPlayingHelperTest, ThePlayingOneOfTwoPlayersIsShownWithEveryField) {
    // The playing player connects first and the paused one second, so the result shows that
    // playing counts for more than being the newest. The bus name also differs from the desktop
    // entry, which proves that the bundle comes from the entry.
    FakeMprisPlayer playing(bus.address, QStringLiteral("b.instance42"));
    fillCapablePlayer(playing, QStringLiteral("org.example.Bplayer"), QStringLiteral("B song"), true);
    FakeMprisPlayer paused(bus.address, QStringLiteral("a"));
    fillCapablePlayer(paused, QStringLiteral("a"), QStringLiteral("A song"), false);
    const QJsonObject object = run({QStringLiteral("read")}).object();
    EXPECT_EQ(object.value(QStringLiteral("available")), true);
    EXPECT_EQ(object.value(QStringLiteral("playing")), true);
    EXPECT_EQ(object.value(QStringLiteral("bundle")), QStringLiteral("org.example.Bplayer"));
    EXPECT_EQ(object.value(QStringLiteral("app")), QStringLiteral("ORG.EXAMPLE.BPLAYER"));
    EXPECT_EQ(object.value(QStringLiteral("title")), QStringLiteral("B song"));
    EXPECT_EQ(object.value(QStringLiteral("artist")), QStringLiteral("One, Two"));
    // The reply is in seconds, while MPRIS itself counts in microseconds.
    EXPECT_EQ(object.value(QStringLiteral("duration")), 200.0);
    EXPECT_EQ(object.value(QStringLiteral("elapsed")), 30.0);

    // Paused both: the most recently connected shows; no position and no desktop entry leave their
    // fields out or fall back to the bus name.
    playing.player.insert(QStringLiteral("PlaybackStatus"), QStringLiteral("Paused"));
    paused.position.reset();
    paused.root.remove(QStringLiteral("DesktopEntry"));
    const QJsonObject second = run({QStringLiteral("read")}).object();
    EXPECT_EQ(second.value(QStringLiteral("title")), QStringLiteral("A song"));
    EXPECT_EQ(second.value(QStringLiteral("bundle")), QStringLiteral("a"));
    EXPECT_FALSE(second.contains(QStringLiteral("elapsed")));

    // Stopped without metadata is nothing playing.
    paused.player.insert(QStringLiteral("PlaybackStatus"), QStringLiteral("Stopped"));
    // The metadata is emptied as well as the status changed. The other player is still there,
    // paused, yet the state decodes to nothing playing.
    paused.player.insert(QStringLiteral("Metadata"), QVariantMap());
    EXPECT_TRUE(NowPlayingState::decode(run({QStringLiteral("read")}).object(), QDateTime::currentDateTimeUtc())
                    .isNothingPlaying());
}

TEST_F(NowPlayingHelperTest, CommandsReachTheAblePlayerAndErrorsAndSilenceAreTold) {
    FakeMprisPlayer able(bus.address, QStringLiteral("able"));
    fillCapablePlayer(able, QStringLiteral("able"), QStringLiteral("Able"), false);
    FakeMprisPlayer shown(bus.address, QStringLiteral("shown"));
    fillCapablePlayer(shown, QStringLiteral("shown"), QStringLiteral("Shown"), true);
    // The player that would be shown cannot skip, so Next has to pass over it to the paused one
    // that can. PlayPause, which it does take, still goes to the shown player.
    shown.player.insert(QStringLiteral("CanGoNext"), false);
    Run next = run({QStringLiteral("send"), QStringLiteral("next")});
    EXPECT_EQ(SystemNowPlayingReader::commandReply(next.output), MediaCommandResult::sent);
    EXPECT_EQ(able.calls, QStringList{QStringLiteral("Next")});
    EXPECT_TRUE(shown.calls.isEmpty());
    run({QStringLiteral("send"), QStringLiteral("playPause")});
    EXPECT_EQ(shown.calls, QStringList{QStringLiteral("PlayPause")});

    // A player that answers with an error is told apart from one that never answers: the first
    // gives notTaken in the reply, the second makes the helper give up with exit code 1.
    shown.commands = FakeMprisPlayer::Commands::fail;
    EXPECT_EQ(SystemNowPlayingReader::commandReply(run({QStringLiteral("send"), QStringLiteral("playPause")}).output),
              MediaCommandResult::notTaken);
    shown.commands = FakeMprisPlayer::Commands::silent;
    const Run silent = run({QStringLiteral("send"), QStringLiteral("playPause")});
    EXPECT_EQ(silent.exitCode, 1);
    // The reader passes nullopt when a run brought no usable output, and that has to become
    // noAnswer.
    EXPECT_EQ(SystemNowPlayingReader::commandReply(std::nullopt), MediaCommandResult::noAnswer);

    // With CanControl off on both players nobody is left to take the command. The reply is
    // noPlayer, the answer that makes the controller turn to the media key.
    for (FakeMprisPlayer* player : {&able, &shown})
        player->player.insert(QStringLiteral("CanControl"), false);
    EXPECT_EQ(SystemNowPlayingReader::commandReply(run({QStringLiteral("send"), QStringLiteral("previous")}).output),
              MediaCommandResult::noPlayer);
}

// The controller's commands (the Sound page's buttons and the radial menu's track slices alike) reach
// the player it shows through the kept helper, over the player's bus interface, and press the media
// key only when no player is there at all.
TEST_F(NowPlayingHelperTest, TheControllersCommandsReachTheShownPlayerAndTheKeyOnlyWithoutOne) {
    // The controller's helper runs take the program's own environment: for this test, the test's bus.
    const QByteArray busBefore = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // Set before the controller exists, because the helpers it starts inherit this variable.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8());
    // The guard restores the variable also when an ASSERT leaves the test early. Being declared
    // before the controller, it runs after the controller is gone.
    const auto restoreBus = qScopeGuard([&] { qputenv("DBUS_SESSION_BUS_ADDRESS", busBefore); });
    auto shown = std::make_unique<FakeMprisPlayer>(bus.address, QStringLiteral("shown"));
    fillCapablePlayer(*shown, QStringLiteral("shown"), QStringLiteral("Shown song"), true);
    auto other = std::make_unique<FakeMprisPlayer>(bus.address, QStringLiteral("other"));
    fillCapablePlayer(*other, QStringLiteral("other"), QStringLiteral("Other song"), false);
    platform::FakeDefaults defaults;
    platform::FakeMediaKeys keys;
    const QString helper = QStringLiteral(TALVORN_NOWPLAYING_HELPER);
    // Built with the real stream and reader on the real helper; only the defaults and the media
    // keys are fakes. Runs::kept makes the reader use one lasting helper in place of a run per
    // request.
    MediaControlsController controller(MediaControlsController::Dependencies{
        defaults,
        true,
        std::make_unique<NowPlayingStream>(helper),
        std::make_unique<MediaKeySender>(keys),
        std::make_unique<SystemNowPlayingReader>(helper, 3000, SystemNowPlayingReader::Runs::kept),
        {}});
    controller.setEnabled(true);
    controller.setShowsNowPlaying(true);
    // Stands in for a card coming on screen, as no widget is built here. The matching viewerLeft
    // is at the end of the test.
    controller.viewerAppeared();
    // Gives an empty string when there is no state, no record or no title, so the same lambda can
    // wait for a title to come and, later, to go.
    const auto shownTitle = [&] {
        const NowPlaying* record = controller.state() ? controller.state()->record() : nullptr;
        return record ? record->title.value_or(QString()) : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return shownTitle() == QStringLiteral("Shown song"); }, 8000))
        << "the shown player";

    const QList<std::pair<MediaCommand, QString>> commands{
        {MediaCommand::playPause, QStringLiteral("PlayPause")},
        {MediaCommand::next, QStringLiteral("Next")},
        {MediaCommand::previous, QStringLiteral("Previous")}};
    // Grows by one call per round and is compared with the player's whole list, so a command
    // delivered twice or out of order fails as well as one that is lost.
    QStringList expected;
    for (const auto& [command, call] : commands) {
        controller.requestCommand(command);
        expected << call;
        // Also waits until the controller has no command open, so that the next request starts
        // only when this one is finished.
        EXPECT_TRUE(waitUntil([&] { return shown->calls == expected && controller.waiting() == 0; }, 8000))
            << "waited for " << call.toStdString() << " on the shown player; it had "
            << shown->calls.join(' ').toStdString();
    }
    EXPECT_TRUE(other->calls.isEmpty()) << other->calls.join(' ').toStdString();
    EXPECT_TRUE(keys.posted.isEmpty()) << "a player was there: no key";

    // Destroying the fakes takes them off the bus. The title must be seen to go before the next
    // command, or the controller might still believe in the old player and the key would not be
    // pressed.
    shown.reset();
    other.reset();
    ASSERT_TRUE(waitUntil([&] { return shownTitle().isEmpty(); }, 8000)) << "the players gone";
    controller.requestCommand(MediaCommand::playPause);
    // Compared with a list of exactly one key, so a key pressed during the earlier commands or
    // pressed twice would fail.
    EXPECT_TRUE(waitUntil([&] { return keys.posted == QList{platform::MediaKeys::Key::playPause}; }, 8000))
        << "no player: the media key";
    controller.viewerLeft();
    controller.setEnabled(false);
}

// Pausing the shown player leaves no player playing: a one-off run would show the newest connection,
// so TALVORN names the card's player, and the card and the next Play stay on it.
TEST_F(NowPlayingHelperTest, ThePausedShownPlayerStaysShownAndTakesTheNextPlay) {
    // The order of creation matters: "older" connects first, so once both are paused the helper's
    // own choice is "newer", and only a name can keep the run on the first player.
    FakeMprisPlayer shownPlayer(bus.address, QStringLiteral("older"));
    fillCapablePlayer(shownPlayer, QStringLiteral("older"), QStringLiteral("Shown song"), true);
    FakeMprisPlayer other(bus.address, QStringLiteral("newer"));
    fillCapablePlayer(other, QStringLiteral("newer"), QStringLiteral("Other song"), false);
    const QJsonObject playing = run({QStringLiteral("read")}).object();
    ASSERT_EQ(playing.value(QStringLiteral("title")), QStringLiteral("Shown song"));
    // This is the full bus name, which the later runs hand back as their last argument.
    const QString name = playing.value(QStringLiteral("player")).toString();
    EXPECT_EQ(name, QStringLiteral("org.mpris.MediaPlayer2.older")) << "the reply names its player";
    EXPECT_EQ(NowPlayingState::decode(playing, QDateTime::currentDateTimeUtc()).record()->player, name);

    shownPlayer.player.insert(QStringLiteral("PlaybackStatus"), QStringLiteral("Paused"));
    EXPECT_EQ(run({QStringLiteral("read")}).object().value(QStringLiteral("title")), QStringLiteral("Other song"))
        << "unnamed, the newest connection shows: the fault a named player mends";
    EXPECT_EQ(run({QStringLiteral("read"), name}).object().value(QStringLiteral("title")), QStringLiteral("Shown song"));
    EXPECT_EQ(SystemNowPlayingReader::commandReply(run({QStringLiteral("send"), QStringLiteral("playPause"), name}).output),
              MediaCommandResult::sent);
    EXPECT_EQ(shownPlayer.calls, QStringList{QStringLiteral("PlayPause")});
    EXPECT_TRUE(other.calls.isEmpty()) << "Play reached the card's player only";
    // The named seek is the second call on the shown player, after PlayPause, so the count goes to
    // 2 while the other player's list stays empty.
    EXPECT_EQ(run({QStringLiteral("seek"), QStringLiteral("12"), name}).object().value(QStringLiteral("sent")), true);
    EXPECT_EQ(shownPlayer.calls.size(), 2);
    EXPECT_TRUE(other.calls.isEmpty());

    // Another player that plays is still shown first; a name that is no player's is refused.
    other.player.insert(QStringLiteral("PlaybackStatus"), QStringLiteral("Playing"));
    // The name decides only among players that are not playing. It is a preference and does not
    // pin the run to that player.
    EXPECT_EQ(run({QStringLiteral("read"), name}).object().value(QStringLiteral("title")), QStringLiteral("Other song"));
    // A bus name cannot hold a space. Such an argument is refused with exit code 2, apart from the
    // 1 used when a run fails.
    EXPECT_EQ(run({QStringLiteral("read"), QStringLiteral("org.mpris.MediaPlayer2.a b")}).exitCode, 2);
}

// Checks the kept run: requests arrive as lines on its input and replies leave as lines on its
// output, one per request. That one-to-one pairing is what lets a caller match them by order
// alone, so even a request it does not understand must get a line.
TEST_F(NowPlayingHelperTest, ServingAnswersEachRequestLineInOrderUntilItsInputEnds) {
    FakeMprisPlayer shownPlayer(bus.address, QStringLiteral("older"));
    fillCapablePlayer(shownPlayer, QStringLiteral("older"), QStringLiteral("Shown song"), false);
    FakeMprisPlayer other(bus.address, QStringLiteral("newer"));
    fillCapablePlayer(other, QStringLiteral("newer"), QStringLiteral("Other song"), false);
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(QStringLiteral(TALVORN_NOWPLAYING_HELPER), {QStringLiteral("serve")});
    ASSERT_TRUE(process.waitForStarted(5000));
    // All five requests are written before any reply is read, so the helper has to queue them and
    // keep their order.
    process.write("read\nread org.mpris.MediaPlayer2.older\nsend playPause org.mpris.MediaPlayer2.older\n"
                  "seek oops\nnonsense\n");
    QList<QJsonObject> replies;
    ASSERT_TRUE(waitUntil([&] {
        // Takes complete lines only; half a line stays in the process's buffer until the next
        // pass.
        while (process.canReadLine())
            replies.append(QJsonDocument::fromJson(process.readLine()).object());
        return replies.size() == 5;
    }, 8000)) << "five replies, got " << replies.size();
    EXPECT_EQ(replies[0].value(QStringLiteral("title")), QStringLiteral("Other song"));
    EXPECT_EQ(replies[1].value(QStringLiteral("title")), QStringLiteral("Shown song"));
    // commandReply reads bytes, so the parsed object is written out as JSON again.
    EXPECT_EQ(SystemNowPlayingReader::commandReply(QJsonDocument(replies[2]).toJson()), MediaCommandResult::sent);
    EXPECT_EQ(shownPlayer.calls, QStringList{QStringLiteral("PlayPause")});
    EXPECT_TRUE(other.calls.isEmpty());
    // "oops" is not a number, so the seek is answered with sent false and no player is called.
    EXPECT_EQ(replies[3].value(QStringLiteral("sent")), false);
    EXPECT_TRUE(replies[4].isEmpty()) << "an unknown request is answered, with nothing";

    // The kept run lists the bus once: a player that comes or goes later is known from the bus's
    // announcements.
    const auto readsTitle = [&](const QString& title) {
        // Asks again until the title fits, because the bus's news of a player may reach the helper
        // after the request does. Each pass writes one request and reads one line, which keeps
        // requests and replies in step.
        return waitUntil([&] {
            process.write("read\n");
            if (!waitUntil([&] { return process.canReadLine(); }, 3000))
                return false;
            return QJsonDocument::fromJson(process.readLine()).object().value(QStringLiteral("title")) == title;
        }, 8000);
    };
    {
        // Lives only in this block, so the end of the block is the moment the player leaves the
        // bus. It is playing while the other two are paused, which puts it ahead of them.
        FakeMprisPlayer late(bus.address, QStringLiteral("late"));
        fillCapablePlayer(late, QStringLiteral("late"), QStringLiteral("Late song"), true);
        EXPECT_TRUE(readsTitle(QStringLiteral("Late song"))) << "a player that came after the run started";
    }
    // Of the two that remain, both paused, the one that connected later is shown again.
    EXPECT_TRUE(readsTitle(QStringLiteral("Other song"))) << "the player that went is no longer shown";
    // Closing the write end gives the helper end of input, which it must take as an orderly stop
    // with exit code 0.
    process.closeWriteChannel();
    EXPECT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }, 5000)) << "ends with its input";
    EXPECT_EQ(process.exitCode(), 0);
}

TEST_F(NowPlayingHelperTest, SeeksNameTheTrackOrMoveRelativeToThePosition) {
    FakeMprisPlayer player(bus.address, QStringLiteral("seeker"));
    fillCapablePlayer(player, QStringLiteral("seeker"), QStringLiteral("Song"), true);
    // The track has an id, so the seek is absolute: 42.5 seconds become SetPosition with 42500000
    // microseconds.
    EXPECT_TRUE(SystemNowPlayingReader::seekReply(run({QStringLiteral("seek"), QStringLiteral("42.5")}).output));
    // toMap returns a copy, so the changed map has to be put back into the player's properties
    // below.
    QVariantMap metadata = player.player.value(QStringLiteral("Metadata")).toMap();
    metadata.insert(QStringLiteral("mpris:trackid"),
                    QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"))));
    player.player.insert(QStringLiteral("Metadata"), metadata);
    EXPECT_TRUE(SystemNowPlayingReader::seekReply(run({QStringLiteral("seek"), QStringLiteral("10")}).output));
    // NoTrack is the MPRIS path for "no track" and cannot be given to SetPosition. The helper then
    // moves relative to the position: from 30 seconds to 10 is -20 seconds, sent as Seek
    // -20000000.
    EXPECT_EQ(player.calls, (QStringList{QStringLiteral("SetPosition /track/1 42500000"), QStringLiteral("Seek -20000000")}));
    player.player.insert(QStringLiteral("CanSeek"), false);
    // A player that cannot seek gives a false reply, and the count below stays at 2 because no
    // call was made.
    EXPECT_FALSE(SystemNowPlayingReader::seekReply(run({QStringLiteral("seek"), QStringLiteral("10")}).output));
    EXPECT_EQ(player.calls.size(), 2);
}

TEST_F(NowPlayingHelperTest, ArtworkComesFromAFileADataAddressOrHttpAndNeverPastItsCap) {
    FakeMprisPlayer player(bus.address, QStringLiteral("art"));
    fillCapablePlayer(player, QStringLiteral("art"), QStringLiteral("Song"), true);
    // Changes only the artwork address in the player's metadata, then does a fresh artwork run.
    // The result is empty when the helper refuses or fails to load the image.
    auto artworkFrom = [&](const QString& address) {
        QVariantMap metadata = player.player.value(QStringLiteral("Metadata")).toMap();
        metadata.insert(QStringLiteral("mpris:artUrl"), address);
        player.player.insert(QStringLiteral("Metadata"), metadata);
        return SystemNowPlayingReader::artworkReply(run({QStringLiteral("artwork")}).output);
    };
    const QString folder = testing::temporaryFolder();
    // The eight byte PNG signature followed by 5000 bytes of filler. It is compared byte for byte,
    // so the helper must hand the data on unchanged.
    const QByteArray image = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(5000, 'i');
    QFile file(QDir(folder).filePath(QStringLiteral("cover.png")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(image);
    // Closed before the run, since the helper opens the file from another process and must find
    // all the bytes written.
    file.close();
    EXPECT_EQ(artworkFrom(QUrl::fromLocalFile(file.fileName()).toString()), image);
    EXPECT_EQ(artworkFrom(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(image.toBase64())), image);

    // Points at the very file that was accepted above, so the link itself is the only reason left
    // for a refusal.
    ASSERT_TRUE(QFile::link(file.fileName(), QDir(folder).filePath(QStringLiteral("link.png"))));
    EXPECT_FALSE(artworkFrom(QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("link.png"))).toString()))
        << "a link is not followed";
    QFile large(QDir(folder).filePath(QStringLiteral("large.png")));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    // 4194304 bytes, a size that must be refused. The data address below carries the same bytes as
    // base64, about a third longer in that form.
    large.write(QByteArray(4 * 1024 * 1024, 'x'));
    large.close();
    EXPECT_FALSE(artworkFrom(QUrl::fromLocalFile(large.fileName()).toString()));
    EXPECT_FALSE(artworkFrom(QStringLiteral("data:image/png;base64,")
                             + QString::fromLatin1(QByteArray(4 * 1024 * 1024, 'x').toBase64())));

    // A loopback server stands in for a player's web address: once within the cap, once past it.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // Captured by reference in the handler, so giving it a new value later changes what the same
    // server sends.
    QByteArray body = image;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        // Whatever the request says, the answer is the current body with its true length. This
        // runs in the test's event loop, which turns while run() waits for the helper.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &body] {
            socket->readAll();
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(body.size())
                          + "\r\nConnection: close\r\n\r\n" + body);
            // Closes only after the bytes still waiting have been written, so the large body is
            // not cut short by the server.
            socket->disconnectFromHost();
        });
    });
    // The system picked the port, as listen was given none, so parallel test runs do not collide.
    const QString web = QStringLiteral("http://127.0.0.1:%1/cover.png").arg(server.serverPort());
    EXPECT_EQ(artworkFrom(web), image);
    body = QByteArray(4 * 1024 * 1024, 'w');
    EXPECT_FALSE(artworkFrom(web));
}

TEST_F(NowPlayingHelperTest, TheWatcherPrintsOneLinePerChange) {
    FakeMprisPlayer player(bus.address, QStringLiteral("watched"));
    fillCapablePlayer(player, QStringLiteral("watched"), QStringLiteral("First"), true);
    // Without a position the lines carry no elapsed time, which could otherwise make two lines
    // differ although nothing else changed.
    player.position.reset();
    QProcess watcher;
    watcher.setProcessEnvironment(environment());
    watcher.start(QStringLiteral(TALVORN_NOWPLAYING_HELPER), {QStringLiteral("watch")});
    QList<QJsonObject> lines;
    QByteArray pending;
    // Moves output into pending and cuts off each complete line. With "a\nb" pending, "a" is
    // parsed and "b" waits for the rest, so a line that arrives in two parts is not lost or
    // misread.
    auto collect = [&] {
        pending += watcher.readAllStandardOutput();
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            lines.append(QJsonDocument::fromJson(pending.left(end)).object());
            pending.remove(0, end + 1);
        }
    };
    ASSERT_TRUE(waitUntil([&] { collect(); return lines.size() == 1; })) << "waited for the first line";
    EXPECT_EQ(lines[0].value(QStringLiteral("title")), QStringLiteral("First"));

    QVariantMap metadata = player.player.value(QStringLiteral("Metadata")).toMap();
    metadata.insert(QStringLiteral("xesam:title"), QStringLiteral("Second"));
    player.changePlayer({{QStringLiteral("Metadata"), metadata}});
    ASSERT_TRUE(waitUntil([&] { collect(); return lines.size() == 2; })) << "waited for the change's line";
    EXPECT_EQ(lines[1].value(QStringLiteral("title")), QStringLiteral("Second"));
    // The same values again are no change; a pause is.
    player.changePlayer({{QStringLiteral("Metadata"), metadata}});
    player.changePlayer({{QStringLiteral("PlaybackStatus"), QStringLiteral("Paused")}});
    // Accepts three or more, so that a needless line for the repeated metadata does not end in a
    // timeout but fails the exact count below, where it would make four.
    ASSERT_TRUE(waitUntil([&] { collect(); return lines.size() >= 3; })) << "waited for the pause's line";
    // Waits the full 200 ms so that a late surplus line still has time to arrive before the count
    // is taken.
    waitUntil([] { return false; }, 200);
    collect();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[2].value(QStringLiteral("playing")), false);
    // The watcher has no end of its own while its parent lives, so the test has to stop it.
    watcher.kill();
    watcher.waitForFinished(2000);
}

// The player quits and starts again (an update, a crash): the watch goes on and shows the new
// instance's track without being started again.
TEST_F(NowPlayingHelperTest, TheWatcherShowsAPlayerThatQuitAndStartedAgain) {
    auto player = std::make_unique<FakeMprisPlayer>(bus.address, QStringLiteral("restarted"));
    fillCapablePlayer(*player, QStringLiteral("restarted"), QStringLiteral("Before"), true);
    QProcess watcher;
    watcher.setProcessEnvironment(environment());
    watcher.start(QStringLiteral(TALVORN_NOWPLAYING_HELPER), {QStringLiteral("watch")});
    QByteArray seen;
    // Looks at the newest complete line. Splitting "a\nb\n" gives "a", "b" and an empty tail, so
    // the last but one entry is "b"; an unfinished line would sit in the tail and is skipped in
    // the same way.
    const auto shows = [&](const char* title) {
        seen += watcher.readAllStandardOutput();
        const QList<QByteArray> lines = seen.split('\n');
        return lines.size() > 1 &&
               QJsonDocument::fromJson(lines[lines.size() - 2]).object().value(QStringLiteral("title")) ==
                   QLatin1String(title);
    };
    ASSERT_TRUE(waitUntil([&] { return shows("Before"); })) << "the first instance's track";
    // The old instance must be gone before the new one is built. Assigning make_unique straight
    // away would construct the second while the first still held the same bus name.
    player.reset();
    player = std::make_unique<FakeMprisPlayer>(bus.address, QStringLiteral("restarted"));
    fillCapablePlayer(*player, QStringLiteral("restarted"), QStringLiteral("After"), true);
    EXPECT_TRUE(waitUntil([&] { return shows("After"); })) << "the new instance's track: " << seen.toStdString();
    watcher.kill();
    watcher.waitForFinished(2000);
}

// Tells from Linux's /proc whether a process has ended. A process without a readable stat file
// counts as gone, and so does a zombie, which has ended but has not yet been reaped by its parent.
bool processGone(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The state letter follows the command name, which stands in parentheses and may itself
    // contain some. Searching from the end finds the true closing one: in "7 (a) b) Z 1" the text
    // two characters after the last ")" is "Z".
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) == "Z";
}

TEST_F(NowPlayingHelperTest, NoWatcherOutlivesItsParentEvenAfterKillNine) {
    // A shell stands in for TALVORN: it starts the watcher, says its pid, and is then killed outright.
    QProcess parent;
    parent.setProcessEnvironment(environment());
    // The helper's path arrives as $0, and $! is the pid of the watcher just put in the
    // background. exec turns the shell into sleep under the same pid, so the process killed below
    // is still the watcher's parent.
    parent.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral("\"$0\" watch & echo $!; exec sleep 30"), QStringLiteral(TALVORN_NOWPLAYING_HELPER)});
    ASSERT_TRUE(waitUntil([&] { return parent.canReadLine(); })) << "waited for the watcher's pid";
    const qint64 watcher = parent.readLine().trimmed().toLongLong();
    ASSERT_GT(watcher, 0);
    // Gives a watcher that would end by itself 300 ms to do so, so that the later check cannot
    // pass for the wrong reason.
    waitUntil([] { return false; }, 300);
    ASSERT_FALSE(processGone(watcher)) << "the watcher runs while its parent does";
    ::kill(pid_t(parent.processId()), SIGKILL);
    // SIGKILL cannot be caught, so the parent had no chance to stop its child and the watcher must
    // notice the loss on its own.
    EXPECT_TRUE(waitUntil([&] { return processGone(watcher); }, 3000)) << "waited for the orphaned watcher to end";
    parent.waitForFinished(2000);

    // A helper whose named parent is not its parent has lost it already: it prints nothing.
    QProcess orphan;
    QProcessEnvironment environment = this->environment();
    // The variable names the parent the helper expects. The test process is the real parent and
    // has another pid, so the helper must stop with exit code 1 before it prints a reply.
    environment.insert(QStringLiteral("TALVORN_NOWPLAYING_PARENT"), QStringLiteral("999999"));
    orphan.setProcessEnvironment(environment);
    orphan.start(QStringLiteral(TALVORN_NOWPLAYING_HELPER), {QStringLiteral("read")});
    ASSERT_TRUE(waitUntil([&] { return orphan.state() == QProcess::NotRunning; })) << "waited for the orphan to end";
    EXPECT_EQ(orphan.exitCode(), 1);
    EXPECT_TRUE(orphan.readAllStandardOutput().isEmpty());
}

} // namespace
} // namespace talvorn
