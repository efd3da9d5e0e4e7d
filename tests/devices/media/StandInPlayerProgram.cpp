// A stand-in MPRIS player on the session bus, for trying TALVORN's media controls by hand, in the
// benchmark and in the fault run: it plays a track, toggles on PlayPause and moves to the next of three
// titles. It prints each call it gets, and "read INTERFACE" when a reader asks for all of the player's
// properties (its track among them), so a script sees TALVORN take up a player that replaced the first.
#include "tests/devices/media/FakeMprisPlayer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    talvorn::testing::FakeMprisPlayer player(address, QStringLiteral("standin"));
    talvorn::testing::fillCapablePlayer(player, QStringLiteral("standin"), QStringLiteral("Weightless"), true);
    // A cover of one's own (a large picture, an odd bit depth) for the card: TALVORN_STANDIN_ART names it.
    if (const QString art = qEnvironmentVariable("TALVORN_STANDIN_ART"); !art.isEmpty()) {
        QVariantMap metadata = player.player.value(QStringLiteral("Metadata")).toMap();
        metadata.insert(QStringLiteral("mpris:artUrl"), QStringLiteral("file://") + art);
        player.changePlayer({{QStringLiteral("Metadata"), metadata}});
    }
    const QStringList titles{QStringLiteral("Weightless"), QStringLiteral("Electra"), QStringLiteral("Mellomaniac")};
    int current = 0;
    QTextStream out(stdout);
    player.onReadAll = [&](const QString& interface) { out << "read " << interface << Qt::endl; };
    player.onCall = [&](const QString& call) {
        out << call << Qt::endl;
        if (call == QStringLiteral("PlayPause")) {
            const bool playing = player.player.value(QStringLiteral("PlaybackStatus")).toString() == QStringLiteral("Playing");
            player.changePlayer({{QStringLiteral("PlaybackStatus"), playing ? QStringLiteral("Paused") : QStringLiteral("Playing")}});
        } else if (call == QStringLiteral("Next") || call == QStringLiteral("Previous")) {
            current = (current + (call == QStringLiteral("Next") ? 1 : 2)) % 3;
            QVariantMap metadata = player.player.value(QStringLiteral("Metadata")).toMap();
            metadata.insert(QStringLiteral("xesam:title"), titles[current]);
            player.changePlayer({{QStringLiteral("Metadata"), metadata}});
        }
    };
    return application.exec();
}
