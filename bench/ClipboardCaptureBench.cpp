// Clipboard history in the real program on a real X server: another X client (this process, on a
// connection of its own) copies, and the time runs until TALVORN's store has committed the record,
// seen from outside through inotify on the store's folder (the library file renamed into place).
// Then 30 copies 0.4 s apart, as a person copying quickly makes them, and how many of them history
// kept. Runs under scripts/bench-clipboard, which starts a private Xvfb with openbox and a session bus.
// Fails when the median is 50 ms or more, or any of the 30 copies was not recorded.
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
#include <algorithm>
#include <cstdio>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

using namespace talvorn;

constexpr const char* libraryName = "library-v2.json";
constexpr double medianLimitMs = 50.0;
constexpr int quickCopies = 30;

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

    std::vector<double> times;
    int missed = 0;
    for (int i = 0; i < copies; ++i) {
        QElapsedTimer timer;
        timer.start();
        copy(*board, "copy number " + QByteArray::number(i));
        if (waitForCommit(notify, 3000))
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        else
            ++missed;
    }
    if (times.empty()) {
        talvorn.kill();
        return fail("no copy was committed.");
    }
    const double median = bench::percentile(times, 0.5);
    std::printf("clipboard copy -> committed (real program, %d copies): median %.1f ms, p95 %.1f ms, max %.1f ms, "
                "not committed within 3 s: %d\n",
                copies, median, bench::percentile(times, 0.95), bench::percentile(times, 1.0), missed);

    // 30 copies 0.4 s apart, then a moment for the last one.
    QList<QByteArray> quick;
    for (int i = 0; i < quickCopies; ++i) {
        quick.append("quick copy " + QByteArray::number(i) + " of 30");
        copy(*board, quick.last());
        QThread::msleep(400);
    }
    QThread::msleep(1000);
    QFile library(store + QLatin1Char('/') + QLatin1String(libraryName));
    int recorded = 0;
    if (library.open(QIODevice::ReadOnly)) {
        const QByteArray stored = library.readAll();
        for (const QByteArray& text : quick) {
            const bool kept = stored.contains("\"" + text + "\"");
            recorded += kept ? 1 : 0;
            if (!kept)
                std::fprintf(stderr, "talvorn_clipboard_bench: not recorded: %s\n", text.constData());
        }
    }
    std::printf("clipboard 30 copies 0.4 s apart (real program): %d of 30 recorded\n", recorded);

    talvorn.terminate();
    if (!talvorn.waitForFinished(5000))
        talvorn.kill();
    if (median >= medianLimitMs)
        return fail("the median from a copy to its commit is 50 ms or more.");
    if (recorded < quickCopies || missed > 0)
        return fail("a copy was not recorded.");
    return 0;
}
