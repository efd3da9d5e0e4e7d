// talvorn-nowplaying: what plays now on the session bus's MPRIS players, for TALVORN.
//
//   talvorn-nowplaying read | send previous|playPause|next | seek <seconds> | artwork | raise | watch | serve
//
// serve keeps one bus connection for many requests: each line on standard input is one of the verbs
// above (watch and serve aside) with its arguments, and each is answered by one line of JSON, in order
// ("{}" for a command its player did not answer). It keeps the players' names from the bus's
// announcements, and reads their properties afresh for every request. It ends with its input or its
// parent.
//
// read, send, seek, artwork and raise may end with the well-known name of the player the card shows
// (org.mpris.MediaPlayer2.…), which then counts as the most recently active one. Each verb prints one JSON object (watch: one line per change) and exits 0; a command whose player
// gave no answer in time prints nothing and exits 1. The arguments are fixed words and one number, never
// text that reaches a shell.
#include "nowplaying/MprisSession.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTimer>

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
               " [player] | watch | serve\n",
               stderr);
    return 2;
}

// One request line of `serve`, answered on standard output.
void answer(talvorn::nowplaying::MprisSession& session, const QByteArray& line) {
    QStringList words = QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    session.prefer({});
    if (words.size() >= 2 && talvorn::nowplaying::MprisSession::isPlayerName(words.last()))
        session.prefer(words.takeLast());
    const QString verb = words.value(0);
    QJsonObject reply;
    if (verb == QStringLiteral("read") && words.size() == 1) {
        reply = session.readObject();
    } else if (verb == QStringLiteral("send") && words.size() == 2 &&
               (words[1] == QStringLiteral("previous") || words[1] == QStringLiteral("playPause") ||
                words[1] == QStringLiteral("next"))) {
        reply = session.sendCommand(words[1]).value_or(QJsonObject());
    } else if (verb == QStringLiteral("seek") && words.size() == 2) {
        bool ok = false;
        const double seconds = words[1].toDouble(&ok);
        reply = ok ? session.seek(seconds) : QJsonObject{{QStringLiteral("sent"), false}};
    } else if (verb == QStringLiteral("artwork") && words.size() == 1) {
        reply = session.artwork();
    } else if (verb == QStringLiteral("raise") && words.size() == 1) {
        reply = session.raise();
    }
    print(reply);
}

// Longer request lines are no request of ours: the input is read no further.
constexpr qsizetype maxRequestLine = 4096;

int serve(talvorn::nowplaying::MprisSession& session, pid_t parent) {
    // A request then costs one round trip to the players, not a listing of the bus and its owners first.
    session.followNames();
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &input, [&] {
        char chunk[4096];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            input.setEnabled(false);
            QCoreApplication::exit(0);
            return;
        }
        pending.append(chunk, got);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            answer(session, line);
        }
        if (pending.size() > maxRequestLine) {
            input.setEnabled(false);
            QCoreApplication::exit(2);
        }
    });
    QTimer check;
    // A session bus that went away never comes back on this connection: TALVORN starts the helper
    // again with the next request, on the bus as it is then.
    QObject::connect(&check, &QTimer::timeout, &check, [parent] {
        if (::getppid() != parent || !QDBusConnection::sessionBus().isConnected())
            QCoreApplication::exit(0);
    });
    check.start(1000);
    return QCoreApplication::exec();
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
    if (verb != QStringLiteral("watch") && verb != QStringLiteral("serve") && arguments.size() >= 2 &&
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
    if (verb == QStringLiteral("serve") && arguments.size() == 1)
        return serve(session, expectedParent);
    return usage();
}
