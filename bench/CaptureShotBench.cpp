// A screen shot in the real program on a real X server, timed from outside: the screen shortcut pressed
// through XTest (Ctrl+Alt+Super+5 here; a fresh user has none) until the PNG is complete in the captures
// folder under its own name (inotify: the picture is written under a hidden name and moved to its
// name once whole), and until another X client (this process, on a
// connection of its own) holds the PNG from the clipboard, copying being on. One display, 1440 × 900.
// Three states a user presses the key in, in turns with `maim | xclip`: the previous shot's card still
// up, the card gone, and the capture bar (Super+Alt+Shift+5) just opened, which the shot hides. Each
// of ours must be no slower than the peer (or under 300 ms). Runs under scripts/bench-capture, which
// starts a private Xvfb with openbox and a session bus.
// Usage: talvorn_capture_bench <TALVORN executable> [rounds]
#include "BenchPercentile.h"
#include "BenchXTestKeyboard.h"
#include "TALVORN/capture/coordinator/CaptureShortcutAction.h"
#include "TALVORN/capture/library/CapturePreferences.h"
#include "platform/defaults/DefaultsSqlite.h"
#include "platform/pasteboard/PasteboardXcb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <X11/keysym.h>
#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <cstdio>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace talvorn;

// `modifiers` held while 5 is pressed and released.
void pressWith(bench::XTestKeyboard& keyboard, std::initializer_list<xcb_keysym_t> modifiers) {
    for (const xcb_keysym_t modifier : modifiers)
        keyboard.key(modifier, true);
    keyboard.key(XK_5, true);
    keyboard.sync();
    keyboard.key(XK_5, false);
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it)
        keyboard.key(*it, false);
    keyboard.sync();
}

// The screen: Ctrl+Alt+Super+5.
void pressShortcut(bench::XTestKeyboard& keyboard) { pressWith(keyboard, {XK_Control_L, XK_Alt_L, XK_Super_L}); }
// The capture bar, as a first launch binds it: Super+Alt+Shift+5.
void pressBarShortcut(bench::XTestKeyboard& keyboard) { pressWith(keyboard, {XK_Super_L, XK_Alt_L, XK_Shift_L}); }

// How long the card stays after a shot here (the shortest the options offer), so that the bench can
// wait for it to go.
constexpr int cardSeconds = 4;

// The name of the next PNG that appears whole in the watched folder (moved to its name, or closed after
// writing under it); hidden working names are not the picture yet. Empty after `limitMs`.
QString waitForPicture(int notify, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    alignas(inotify_event) char buffer[4096];
    while (timer.elapsed() < limitMs) {
        pollfd descriptor{notify, POLLIN, 0};
        if (poll(&descriptor, 1, int(std::max<qint64>(0, limitMs - timer.elapsed()))) <= 0)
            continue;
        const ssize_t length = ::read(notify, buffer, sizeof buffer);
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            const QByteArray name = event->len > 0 ? QByteArray(event->name) : QByteArray();
            if ((event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) && name.endsWith(".png") && !name.startsWith('.'))
                return QFile::decodeName(event->name);
            offset += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return {};
}

// Until the clipboard changed from `before` and its PNG decodes in this client; false after `limitMs`.
bool waitForClipboardPicture(platform::PasteboardXcb& board, qint64 before, const QElapsedTimer& timer, int limitMs) {
    while (timer.elapsed() < limitMs) {
        if (board.changeCount() != before)
            if (const std::optional<QByteArray> png = board.data(QStringLiteral("image/png")))
                if (!QImage::fromData(*png, "PNG").isNull())
                    return true;
        QThread::usleep(500);
    }
    return false;
}

int fail(const char* message) {
    std::fprintf(stderr, "talvorn_capture_bench: %s\n", message);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 2)
        return fail("usage: talvorn_capture_bench <TALVORN executable> [rounds]");
    const QString program = QString::fromLocal8Bit(argv[1]);
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;

    QTemporaryDir home;
    const QString config = home.path() + QStringLiteral("/config"),
                  data = home.path() + QStringLiteral("/data");
    const QString runtime = home.path() + QStringLiteral("/runtime"),
                  captures = home.path() + QStringLiteral("/Captures");
    for (const QString& folder : {config + QStringLiteral("/TALVORN"), data, runtime, captures,
                                  home.path() + QStringLiteral("/cache")})
        QDir().mkpath(folder);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    {
        // The Screenshots module on, copying on, the screen on Ctrl+Alt+Super+5.
        platform::DefaultsSqlite defaults(config + QStringLiteral("/TALVORN"));
        defaults.setValue(QStringLiteral("talvorn.enabledModules"),
                          QVariant(QStringList{QStringLiteral("SHOTS")}));
        CapturePreferences preferences;
        preferences.folderPath = captures;
        preferences.copiesScreenshots = true;
        preferences.cardSeconds = cardSeconds;
        defaults.setValue(CapturePreferences::key, preferences.toJson());
        QMap<CaptureShortcutAction, KeyboardShortcut> keys = CaptureShortcutMap::defaults();
        keys.insert(
            CaptureShortcutAction::screen,
            KeyboardShortcut{23, QStringLiteral("5"),
                             ShortcutModifiers(ShortcutModifiers::command | ShortcutModifiers::option |
                                               ShortcutModifiers::control)});
        defaults.setValue(CaptureShortcutMap::key, CaptureShortcutMap::encode(keys));
    }

    const int notify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (notify < 0 || inotify_add_watch(notify, QFile::encodeName(captures).constData(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0)
        return fail("inotify could not watch the captures folder.");
    auto board = platform::PasteboardXcb::open();
    if (!board)
        return fail("no X server answers.");
    bench::XTestKeyboard keyboard;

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

    // The first shot also waits for the start and the key's registration.
    bool started = false;
    for (int attempt = 0; attempt < 30 && !started; ++attempt) {
        pressShortcut(keyboard);
        started = !waitForPicture(notify, 1000).isEmpty();
    }
    if (!started) {
        talvorn.kill();
        return fail("TALVORN took no shot within 30 s of its start.");
    }
    QThread::msleep(1500);
    while (!waitForPicture(notify, 0).isEmpty()) {
    }

    // The peer is timed the same way and in turns with ours, so a busy moment of the machine falls on
    // both: from starting `maim | xclip` until this client holds its PNG.
    std::vector<double> peer;
    const bool hasPeer = !QStandardPaths::findExecutable(QStringLiteral("maim")).isEmpty() &&
                         !QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty();
    const auto peerShot = [&] {
        const qint64 before = board->changeCount();
        QElapsedTimer timer;
        timer.start();
        // xclip stays to serve the picture until the next owner takes the clipboard.
        if (!QProcess::startDetached(QStringLiteral("sh"),
                                     {QStringLiteral("-c"),
                                      QStringLiteral("maim | xclip -selection clipboard -t image/png")}))
            return;
        if (waitForClipboardPicture(*board, before, timer, 5000))
            peer.push_back(double(timer.nsecsElapsed()) / 1e6);
        QThread::msleep(700);
    };

    struct State {
        explicit State(const char* shown)
            : name(shown) {}
        const char* name;
        std::vector<double> toFile, toClipboard, total;
        int missed = 0;
    };
    State cardUp{"the previous card still up"}, cardGone{"no panel of ours up"}, barUp{"the capture bar just opened"};
    const auto shot = [&](State& state) {
        const qint64 before = board->changeCount();
        QElapsedTimer timer;
        timer.start();
        pressShortcut(keyboard);
        const QString name = waitForPicture(notify, 5000);
        const double fileAt = double(timer.nsecsElapsed()) / 1e6;
        if (name.isEmpty()) {
            ++state.missed;
            return;
        }
        // Until the clipboard is ours no longer and its PNG decodes here.
        const bool held = waitForClipboardPicture(*board, before, timer, 5000);
        const double heldAt = double(timer.nsecsElapsed()) / 1e6;
        if (!held) {
            ++state.missed;
            return;
        }
        state.toFile.push_back(fileAt);
        state.toClipboard.push_back(heldAt - fileAt);
        state.total.push_back(heldAt);
    };
    const int cardGoneMs = cardSeconds * 1000 + 700;
    for (int i = 0; i < rounds; ++i) {
        if (hasPeer)
            peerShot();
        // The card of the round before is up: the peer's shot took 700 ms after it.
        shot(cardUp);
        QThread::msleep(cardGoneMs);
        shot(cardGone);
        QThread::msleep(cardGoneMs);
        // The bar opens as a person opens it, and the screen is taken a moment later.
        pressBarShortcut(keyboard);
        QThread::msleep(600);
        shot(barUp);
        QThread::msleep(700);
    }
    talvorn.terminate();
    if (!talvorn.waitForFinished(5000))
        talvorn.kill();

    double worst = 0;
    for (const State* state : {&cardUp, &cardGone, &barUp}) {
        if (state->total.empty())
            return fail("a state had no shot reach the clipboard.");
        std::printf("[%s] screen shortcut -> PNG complete in the folder: median %.1f ms, p95 %.1f ms\n", state->name,
                    bench::percentile(state->toFile, 0.5), bench::percentile(state->toFile, 0.95));
        std::printf("[%s] PNG complete -> another X client holds it: median %.1f ms, p95 %.1f ms\n", state->name,
                    bench::percentile(state->toClipboard, 0.5), bench::percentile(state->toClipboard, 0.95));
        std::printf("[%s] screen shortcut -> another X client holds the PNG (%d shots, %d missed): median %.1f ms, "
                    "p95 %.1f ms, min %.1f ms, max %.1f ms\n",
                    state->name, int(state->total.size()), state->missed, bench::percentile(state->total, 0.5),
                    bench::percentile(state->total, 0.95), bench::percentile(state->total, 0.0),
                    bench::percentile(state->total, 1.0));
        worst = std::max(worst, bench::percentile(state->total, 0.5));
    }
    double ceiling = 300;
    if (!peer.empty()) {
        std::printf("maim | xclip -> another X client holds the PNG (%d shots): median %.1f ms, p95 %.1f ms, "
                    "min %.1f ms, max %.1f ms\n",
                    int(peer.size()), bench::percentile(peer, 0.5), bench::percentile(peer, 0.95),
                    bench::percentile(peer, 0.0), bench::percentile(peer, 1.0));
        ceiling = std::max(ceiling, bench::percentile(peer, 0.5));
    } else {
        std::printf("maim | xclip: not installed, no peer figure\n");
    }
    if (worst > ceiling) {
        std::fprintf(stderr, "talvorn_capture_bench: a median is over %.0f ms (300 ms, or the peer's).\n", ceiling);
        return 2;
    }
    return 0;
}
