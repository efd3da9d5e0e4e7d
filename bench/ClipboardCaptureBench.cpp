// Clipboard history in the real program on a real X server, timed from outside through inotify on the
// store's folder (the library file renamed into place: one commit). Three copiers, 1,000 copies each by
// default, each started with its input ready as a shell starts a command typed in a terminal (a
// process group of its own): a forking `xclip -selection clipboard` (connects, takes the clipboard,
// forks and lets its parent exit), `xclip -quiet` (serves in the process that connected until the next
// copy), and another client's own connection. The time runs from starting the copier until the commit.
// With CopyQ installed, the same forking xclip copies are timed until `copyq read 0` gives them back,
// as a peer's figure beside ours. Then 30 copies 0.4 s apart, as a person copying quickly makes them,
// and a burst of 20 `xclip -quiet` copies 50 ms apart, each copier quitting as the next takes the
// clipboard, and how many of them history kept. Runs under scripts/bench-clipboard, which starts a
// private Xvfb with openbox and a session bus.
// Fails when a forking xclip's median is over 20 ms, xclip -quiet's over 15 ms, any copier's over 50 ms,
// or any copy was not committed.
// Usage: talvorn_clipboard_bench <TALVORN executable> [copies]
#include "BenchPercentile.h"
#include "platform/defaults/DefaultsSqlite.h"
#include "platform/pasteboard/PasteboardXcb.h"
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/store/ClipboardPreferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QStandardPaths>
#include <algorithm>
#include <optional>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace talvorn;

constexpr const char* libraryName = "library-v2.json";
constexpr double medianLimitMs = 50.0;
constexpr double forkingLimitMs = 20.0;
// The time runs from starting the copier: it holds xclip's own start (loading, connecting, reading its
// input), which on a machine loaded to twice its cores is already several milliseconds; the copy of
// another client's connection, with no process to start, takes about 10 to 14 ms there by itself.
constexpr double quietLimitMs = 15.0;
constexpr int quickCopies = 30;
constexpr int burstCopies = 20;

extern "C" char** environ;

// Starts `argv` as a shell with job control starts a command (a process group of its own) with
// `input` as its whole standard input, already written and closed; its pid, or -1.
pid_t startCopier(const std::vector<std::string>& argv, const QByteArray& input) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    // Small copies fit the pipe: the copier finds all of its input there at once.
    (void)!::write(pipeFds[1], input.constData(), size_t(input.size()));
    ::close(pipeFds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipeFds[0]);
    return pid;
}

// Reaps copiers that have exited, without waiting.
void reap() {
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

struct Figures {
    double median = 0, p95 = 0, max = 0;
    int missed = 0;
};

Figures figures(const std::vector<double>& times, int missed) {
    if (times.empty())
        return {0, 0, 0, missed};
    return {bench::percentile(times, 0.5), bench::percentile(times, 0.95), bench::percentile(times, 1.0), missed};
}

// Waits until the library file is renamed into place (one commit); false after `limitMs`.
bool waitForCommit(int notify, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    alignas(inotify_event) char buffer[4096];
    while (timer.elapsed() < limitMs) {
        pollfd descriptor{notify, POLLIN, 0};
        if (poll(&descriptor, 1, int(limitMs - timer.elapsed())) <= 0)
            continue;
        const ssize_t length = ::read(notify, buffer, sizeof buffer);
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            if ((event->mask & IN_MOVED_TO) && event->len > 0 && qstrcmp(event->name, libraryName) == 0)
                return true;
            offset += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return false;
}

// Commits that came meanwhile, without waiting.
int drainCommits(int notify) {
    int commits = 0;
    while (waitForCommit(notify, 0))
        ++commits;
    return commits;
}

void copy(platform::PasteboardXcb& board, const QByteArray& text) {
    board.write({{{QStringLiteral("UTF8_STRING"), text}, {QStringLiteral("text/plain;charset=utf-8"), text}}});
}

int fail(const char* message) {
    std::fprintf(stderr, "talvorn_clipboard_bench: %s\n", message);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 2)
        return fail("usage: talvorn_clipboard_bench <TALVORN executable> [copies]");
    const QString program = QString::fromLocal8Bit(argv[1]);
    const int copies = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;

    // A fresh user: the clipboard module on and history on, as the user left them.
    QTemporaryDir home;
    if (qEnvironmentVariableIsSet("TALVORN_BENCH_KEEP")) {
        home.setAutoRemove(false);
        std::fprintf(stderr, "talvorn_clipboard_bench: the user's folders are kept in %s\n", qPrintable(home.path()));
    }
    const QString config = home.path() + QStringLiteral("/config"), data = home.path() + QStringLiteral("/data");
    const QString runtime = home.path() + QStringLiteral("/runtime"), store = data + QStringLiteral("/TALVORN/Clipboard");
    for (const QString& folder : {config + QStringLiteral("/TALVORN"), store, runtime, home.path() + QStringLiteral("/cache")})
        QDir().mkpath(folder);
    for (const QString& folder : {home.path(), data, data + QStringLiteral("/TALVORN"), store, runtime})
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    {
        platform::DefaultsSqlite defaults(config + QStringLiteral("/TALVORN"));
        defaults.setValue(QStringLiteral("talvorn.enabledModules"), QVariant(QStringList{QStringLiteral("CLIP")}));
        defaults.setValue(ClipboardController::historyOnKey, true);
        ClipboardPreferences preferences;
        preferences.maximumItems = 1'000;
        // History kept across restarts is what the store commits to disk (below a week's retention,
        // unsealed: the private session has no keyring).
        preferences.keepsHistoryAfterRestart = true;
        preferences.retentionHours = 24;
        defaults.setValue(ClipboardPreferences::defaultsKey, preferences.toJson());
    }

    const int notify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (notify < 0 || inotify_add_watch(notify, QFile::encodeName(store).constData(), IN_MOVED_TO) < 0)
        return fail("inotify could not watch the store's folder.");
    auto board = platform::PasteboardXcb::open();
    if (!board)
        return fail("no X server answers.");

    QProcess talvorn;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    talvorn.setProcessEnvironment(environment);
    talvorn.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    talvorn.setStandardOutputFile(QProcess::nullDevice());
    talvorn.start(program, {});
    if (!talvorn.waitForStarted(5000))
        return fail("TALVORN did not start.");

    // The first copy also waits for the start and the loading of history.
    bool started = false;
    for (int attempt = 0; attempt < 30 && !started; ++attempt) {
        copy(*board, "warming up " + QByteArray::number(attempt));
        started = waitForCommit(notify, 1000);
    }
    if (!started) {
        talvorn.kill();
        return fail("TALVORN recorded no copy within 30 s.");
    }
    QThread::msleep(300);
    drainCommits(notify);

    const QString xclipPath = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    if (xclipPath.isEmpty()) {
        talvorn.kill();
        return fail("xclip is not installed (scripts/install-deps installs it).");
    }
    const std::string xclip = xclipPath.toStdString();
    enum class Copier { forking, quiet, ownConnection };
    const auto timeCopies = [&](Copier copier, const char* name) {
        std::vector<double> times;
        int missed = 0;
        for (int i = 0; i < copies; ++i) {
            const QByteArray text = QByteArray(name) + " copy number " + QByteArray::number(i);
            QElapsedTimer timer;
            timer.start();
            if (copier == Copier::ownConnection) {
                copy(*board, text);
            } else {
                std::vector<std::string> argv{xclip, "-selection", "clipboard"};
                if (copier == Copier::quiet)
                    argv.push_back("-quiet");
                if (startCopier(argv, text) < 0) {
                    ++missed;
                    continue;
                }
            }
            if (waitForCommit(notify, 3000))
                times.push_back(double(timer.nsecsElapsed()) / 1e6);
            else
                ++missed;
            reap();
        }
        const Figures result = figures(times, missed);
        std::printf("clipboard copy -> committed, %s (real program, %d copies): median %.1f ms, p95 %.1f ms, "
                    "max %.1f ms, not committed within 3 s: %d\n",
                    name, copies, result.median, result.p95, result.max, result.missed);
        std::fflush(stdout);
        return result;
    };
    const Figures forking = timeCopies(Copier::forking, "forking xclip");
    const Figures quiet = timeCopies(Copier::quiet, "xclip -quiet");
    const Figures own = timeCopies(Copier::ownConnection, "another client's connection");
    // The last -quiet copier left goes once another copy takes the clipboard.
    copy(*board, "between copiers");
    waitForCommit(notify, 3000);
    reap();
    const double median = own.median;
    const int missed = forking.missed + quiet.missed + own.missed;

    // The peer: CopyQ's server in the same session, told the same forking xclip copies; its command
    // line tells when it has one (the poll's own cost is in its figure, and printed beside it).
    const QString copyq = QStandardPaths::findExecutable(QStringLiteral("copyq"));
    if (copyq.isEmpty()) {
        std::printf("clipboard peer: CopyQ is not installed (scripts/install-deps installs it); no peer figure\n");
    } else {
        QProcess server;
        server.setProcessEnvironment(environment);
        server.setStandardOutputFile(QProcess::nullDevice());
        server.setStandardErrorFile(QProcess::nullDevice());
        server.start(copyq, {});
        // The first item of its history; nothing while its server does not answer.
        const auto readFirst = [&]() -> std::optional<QByteArray> {
            QProcess read;
            read.setProcessEnvironment(environment);
            read.setStandardErrorFile(QProcess::nullDevice());
            read.start(copyq, {QStringLiteral("read"), QStringLiteral("0")});
            if (!read.waitForFinished(3000)) {
                read.kill();
                read.waitForFinished(1000);
                return std::nullopt;
            }
            if (read.exitStatus() != QProcess::NormalExit || read.exitCode() != 0)
                return std::nullopt;
            return read.readAllStandardOutput();
        };
        QElapsedTimer ready;
        ready.start();
        while (!readFirst() && ready.elapsed() < 20'000)
            QThread::msleep(100);
        std::vector<double> times, polls;
        int peerMissed = 0;
        const int peerCopies = std::min(copies, 300);
        for (int i = 0; i < peerCopies; ++i) {
            const QByteArray text = "peer copy number " + QByteArray::number(i);
            QElapsedTimer timer;
            timer.start();
            startCopier({xclip, "-selection", "clipboard"}, text);
            bool seen = false;
            while (!seen && timer.elapsed() < 3000) {
                QElapsedTimer poll;
                poll.start();
                seen = readFirst() == text;
                polls.push_back(double(poll.nsecsElapsed()) / 1e6);
            }
            if (seen)
                times.push_back(double(timer.nsecsElapsed()) / 1e6);
            else
                ++peerMissed;
            reap();
        }
        const Figures peer = figures(times, peerMissed);
        std::printf("clipboard peer CopyQ, forking xclip copy -> in its history (%d copies): median %.1f ms, p95 %.1f ms, "
                    "not seen within 3 s: %d; one `copyq read 0` takes %.1f ms (median)\n",
                    peerCopies, peer.median, peer.p95, peer.missed, polls.empty() ? 0.0 : bench::percentile(polls, 0.5));
        QProcess exit;
        exit.setProcessEnvironment(environment);
        exit.setStandardOutputFile(QProcess::nullDevice());
        exit.setStandardErrorFile(QProcess::nullDevice());
        exit.start(copyq, {QStringLiteral("exit")});
        exit.waitForFinished(5000);
        if (!server.waitForFinished(5000)) {
            server.kill();
            server.waitForFinished(2000);
        }
    }

    // 30 copies 0.4 s apart, then a moment for the last one.
    QList<QByteArray> quick;
    for (int i = 0; i < quickCopies; ++i) {
        quick.append("quick copy " + QByteArray::number(i) + " of 30");
        copy(*board, quick.last());
        QThread::msleep(400);
    }
    QThread::msleep(1000);
    // How many of `texts` the library on disk holds, naming the others.
    const auto recordedOf = [&](const QList<QByteArray>& texts) {
        QFile library(store + QLatin1Char('/') + QLatin1String(libraryName));
        if (!library.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray stored = library.readAll();
        int kept = 0;
        for (const QByteArray& text : texts) {
            if (stored.contains("\"" + text + "\""))
                ++kept;
            else
                std::fprintf(stderr, "talvorn_clipboard_bench: not recorded: %s\n", text.constData());
        }
        return kept;
    };
    const int recorded = recordedOf(quick);
    std::printf("clipboard 30 copies 0.4 s apart (real program): %d of 30 recorded\n", recorded);

    // A burst of xclip -quiet copies 50 ms apart after a pause: each copier quits as the next takes the
    // clipboard, often while history still records the one before.
    QThread::msleep(1000);
    QList<QByteArray> burst;
    for (int i = 0; i < burstCopies; ++i) {
        burst.append("burst copy " + QByteArray::number(i) + " of 20");
        startCopier({xclip, "-selection", "clipboard", "-quiet"}, burst.last());
        QThread::msleep(50);
        reap();
    }
    copy(*board, "after the burst");
    QThread::msleep(1500);
    reap();
    const int burstRecorded = recordedOf(burst);
    std::printf("clipboard burst of 20 xclip -quiet copies 50 ms apart (real program): %d of 20 recorded\n", burstRecorded);

    talvorn.terminate();
    if (!talvorn.waitForFinished(5000))
        talvorn.kill();
    if (median >= medianLimitMs)
        return fail("the median from a copy to its commit is 50 ms or more.");
    if (forking.median > forkingLimitMs)
        return fail("the median from a forking xclip's copy to its commit is over 20 ms.");
    if (quiet.median > quietLimitMs)
        return fail("the median from an xclip -quiet copy to its commit is over 15 ms.");
    if (recorded < quickCopies || burstRecorded < burstCopies || missed > 0)
        return fail("a copy was not recorded.");
    return 0;
}
