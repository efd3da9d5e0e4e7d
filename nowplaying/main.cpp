// talvorn-nowplaying: what plays now on the session bus's MPRIS players, for TALVORN.
//
//   talvorn-nowplaying read | send previous|playPause|next | seek <seconds> | artwork | raise | watch
//
// read, send, seek, artwork and raise may end with the well-known name of the player the card shows
// (org.mpris.MediaPlayer2.…), which then counts as the most recently active one. Each verb prints one JSON object (watch: one line per change) and exits 0; a command whose player
// gave no answer in time prints nothing and exits 1. The arguments are fixed words and one number, never
// text that reaches a shell.
#include "nowplaying/MprisSession.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QJsonDocument>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

int print(const QJsonObject& object) {
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    return std::fwrite(line.constData(), 1, size_t(line.size()), stdout) == size_t(line.size()) && std::fflush(stdout) == 0
               ? 0
               : 1;
}

int usage() {
    std::fputs("usage: talvorn-nowplaying read | send previous|playPause|next | seek <seconds> | artwork | raise"
               " [player] | watch\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // No helper outlives TALVORN, even one killed outright: the kernel ends us with our parent. The
    // parent TALVORN names is checked too, since it may have gone before we asked.
    const pid_t expectedParent = [] {
        const QByteArray named = qgetenv("TALVORN_NOWPLAYING_PARENT");
        bool ok = false;
        const qint64 pid = named.toLongLong(&ok);
        return ok && pid > 1 ? pid_t(pid) : ::getppid();
    }();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != expectedParent)
        return 1;

    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty())
        return usage();
    const QString verb = arguments.first();
    talvorn::nowplaying::MprisSession session(QDBusConnection::sessionBus());
    if (verb != QStringLiteral("watch") && arguments.size() >= 2 &&
        arguments.last().startsWith(QStringLiteral("org.mpris."))) {
        if (!talvorn::nowplaying::MprisSession::isPlayerName(arguments.last()))
            return usage();
        session.prefer(arguments.takeLast());
    }
    if (verb == QStringLiteral("read") && arguments.size() == 1)
        return print(session.readObject());
    if (verb == QStringLiteral("send") && arguments.size() == 2) {
        const QString command = arguments[1];
        if (command != QStringLiteral("previous") && command != QStringLiteral("playPause") && command != QStringLiteral("next"))
            return usage();
        const auto reply = session.sendCommand(command);
        return reply ? print(*reply) : 1;
    }
    if (verb == QStringLiteral("seek") && arguments.size() == 2) {
        bool ok = false;
        const double seconds = arguments[1].toDouble(&ok);
        return ok ? print(session.seek(seconds)) : usage();
    }
    if (verb == QStringLiteral("artwork") && arguments.size() == 1)
        return print(session.artwork());
    if (verb == QStringLiteral("raise") && arguments.size() == 1)
        return print(session.raise());
    if (verb == QStringLiteral("watch") && arguments.size() == 1)
        return session.watch(expectedParent);
    return usage();
}
