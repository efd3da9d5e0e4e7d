// A media player beside the crawled program, on the session bus it uses: its own process, so it answers
// while the crawler blocks on its own calls. talvorn_crawl_player NAME IDENTITY TITLE playing|paused puts
// up org.mpris.MediaPlayer2.NAME with a track of TITLE; Play, Pause, PlayPause and Stop change its state
// and Next and Previous its track, as a player does. It ends with the process that started it.
#include "tests/devices/media/FakeMprisPlayer.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 5)
        return 2;
    const QString title = arguments[3];
    talvorn::testing::FakeMprisPlayer player(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), arguments[1]);
    talvorn::testing::fillCapablePlayer(player, arguments[1], title, arguments[4] == QStringLiteral("playing"));
    player.root.insert(QStringLiteral("Identity"), arguments[2]);
    const QStringList titles{title, QStringLiteral("Zweites Stück"), QString(120, QLatin1Char('m'))};
    qsizetype current = 0;
    player.onCall = [&](const QString& call) {
        const QString status = player.player.value(QStringLiteral("PlaybackStatus")).toString();
        QString next = status;
        if (call == QStringLiteral("PlayPause"))
            next = status == QStringLiteral("Playing") ? QStringLiteral("Paused") : QStringLiteral("Playing");
        else if (call == QStringLiteral("Play") || call == QStringLiteral("Pause") || call == QStringLiteral("Stop"))
            next = call == QStringLiteral("Play") ? QStringLiteral("Playing") : call == QStringLiteral("Pause") ? QStringLiteral("Paused") : QStringLiteral("Stopped");
        if (next != status)
            player.changePlayer({{QStringLiteral("PlaybackStatus"), next}});
        if (call == QStringLiteral("Next") || call == QStringLiteral("Previous")) {
            current = (current + (call == QStringLiteral("Next") ? 1 : titles.size() - 1)) % titles.size();
            QVariantMap metadata = player.player.value(QStringLiteral("Metadata")).toMap();
            metadata.insert(QStringLiteral("xesam:title"), titles[current]);
            player.changePlayer({{QStringLiteral("Metadata"), metadata}});
        }
    };
    // A crawler that died without stopping it leaves no player behind on the bus.
    const pid_t parent = getppid();
    QTimer orphaned;
    QObject::connect(&orphaned, &QTimer::timeout, &application, [parent] {
        if (getppid() != parent)
            QCoreApplication::exit(0);
    });
    orphaned.start(1'000);
    // Nor one that outlives the crawl's own time limit, whatever its parent does meanwhile.
    QTimer::singleShot(std::chrono::minutes(10), &application, [] {
        std::fprintf(stderr, "talvorn_crawl_player: ended after 10 minutes, longer than any crawl runs\n");
        QCoreApplication::exit(2);
    });
    return application.exec();
}
