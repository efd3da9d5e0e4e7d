// The real program walked as a user presses through it: in a home of its own on the suite's X server
// under openbox with a tray, every module on, several saved folders, saved texts, to-dos and documents
// (names short, long and outside ASCII; tests/crawler/CrawlProfile.cpp writes them), read and pressed over
// AT-SPI as an assistive technology does. First every page of the main window is opened and each of its
// controls pressed once, with the sheets, dialogs and menus they open pressed in turn (each of their
// buttons on a visit of its own, refusals first, so a confirmation is both refused and accepted); then a
// random walk from a printed seed for a fixed time. It fails on a crash, a sanitizer's report, an event
// loop that leaves a call unanswered for more than two seconds, or Qt's warning of a shared object deleted
// under its owners. Each such fault is written down with the seed, the steps since the program's start
// and its last words; the program is then started again on the same profile and the walk goes on with
// the rest of the pages, the panel and the random walk (a few restarts at most). At the end the test
// fails with every fault it found.
//
// TALVORN_CRAWL_SEED=<n> walks the same way again; TALVORN_CRAWL_REPLAY='window|role|name;…' (printed
// with a failure) presses only those steps, and TALVORN_CRAWL_VERBOSE lists each window's controls after
// each of them. TALVORN_CRAWL_SWEEP_SECONDS, TALVORN_CRAWL_PANEL_SECONDS and TALVORN_CRAWL_WALK_SECONDS
// bound the parts (210, 30 and 45 s by default; the walk also has what the sweep left); the whole run,
// start and restarts included, ends its walk within 90 s of their sum, inside the ctest TIMEOUT (420 s),
// so that the sanitizer build in CI stays within its time. TALVORN_CRAWL_PROGRAM walks
// another build of the program (an older commit's, to show the walk finds what was mended since).

#include "TALVORN/maintenance/onboarding/OnboardingController.h"
#include "TALVORN/shell/entry/LaunchGuard.h"
#include "TALVORN/vocabulary/TalvornModule.h"
#include "platform/defaults/DefaultsSqlite.h"
#include "tests/crawler/CrawlProfile.h"
#include "tests/crawler/CrawlSteps.h"
#include "tests/support/AccessibilityDriver.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>

namespace talvorn {
namespace {

using namespace talvorn::testing;
using namespace talvorn::crawl;

// An event loop that leaves a call unanswered this long (less the time its thread waited for a CPU)
// is one the user sees frozen.
constexpr qint64 blockedMilliseconds = 2'000;
// How long one call waits for its answer before the loop counts as blocked for that long.
constexpr int callMilliseconds = 5'000;
// Dialogs, menus and sheets opened from a page are followed this many windows deep.
constexpr int deepestWindow = 3;
// A window opened again for the next of its buttons: at most this many of them, so a sheet with a long
// list of rows does not take the whole sweep.
constexpr int mostButtonsOfAWindow = 12;
// What a window's reading takes in at most: the first rows of each list, for so long.
constexpr qsizetype mostRowsOfAList = 40;
constexpr qint64 mostMillisecondsReadingAWindow = 8'000;
// A list (a combo box) has this many of its choices chosen, one a visit.
constexpr int mostChoicesOfAList = 3;
// After a fault the program is started again at most this many times, so a program that dies at
// once on every start does not take the suite's time.
constexpr int mostRestarts = 5;

class ProgramCrawlX11 : public ::testing::Test {
protected:
    void SetUp() override {
        TALVORN_REQUIRE_X_SERVER();
        if (!QFileInfo(launcherPath).isExecutable())
            TALVORN_SKIP_UNLESS_REQUIRED("at-spi-bus-launcher is not installed; scripts/install-deps installs at-spi2-core.");
        const QString tint2 = QStandardPaths::findExecutable(QStringLiteral("tint2"));
        if (tint2.isEmpty())
            TALVORN_SKIP_UNLESS_REQUIRED("tint2 is not installed, and the walk needs a desktop's tray; scripts/install-deps installs it.");
        session = std::make_unique<PrivateSessionBus>();
        if (session->address.isEmpty())
            TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start; scripts/install-deps installs it.");
        launcher = std::make_unique<AccessibilityLauncher>(session->address);
        ASSERT_FALSE(launcher->accessibilityAddress.isEmpty()) << "at-spi-bus-launcher gave no accessibility bus";
        environment = programEnvironment(session->address);
        ASSERT_FALSE(environment.isEmpty());
        // Whatever a press hands to the desktop (a browser, a file manager) goes nowhere.
        const QString bin = environment.value(QStringLiteral("HOME")) + QStringLiteral("/bin");
        ASSERT_TRUE(QDir().mkpath(bin));
        QFile opener(bin + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly) && opener.write("#!/bin/sh\nexit 0\n") > 0);
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
        bus = QDBusConnection::connectToBus(launcher->accessibilityAddress, busName);
        ASSERT_TRUE(bus.isConnected());
        tray.setProcessEnvironment(environment);
        tray.setStandardOutputFile(QProcess::nullDevice());
        tray.setStandardErrorFile(QProcess::nullDevice());
        tray.start(tint2, {});
        ASSERT_TRUE(tray.waitForStarted(5'000));
        sinceStart.start();
    }

    void TearDown() override {
        stop(program);
        if (standIns)
            standIns->stop();
        stop(tray);
        QDBusConnection::disconnectFromBus(busName);
    }

    // Several of each thing the profile can be given before the start, written where the program reads it.
    QString settingsFolder() const { return environment.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/TALVORN"); }

    void prepareProfile() {
        const QString home = environment.value(QStringLiteral("HOME"));
        const QString settings = settingsFolder();
        ASSERT_TRUE(QDir().mkpath(settings));
        platform::DefaultsSqlite defaults(settings);
        ASSERT_TRUE(defaults.setValue(OnboardingController::progressKey, OnboardingController::Progress{2, true, true}.encoded()));
        QStringList modules;
        for (const TalvornModule module : allModules())
            modules.append(moduleCode(module));
        ASSERT_TRUE(defaults.setValue(QStringLiteral("talvorn.enabledModules"), QVariant(modules)));

        const QString failed = crawl::seedProfile(defaults, home, environment.value(QStringLiteral("XDG_DATA_HOME")));
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        QStringList missing;
        standIns = std::make_unique<crawl::StandIns>(environment);
        standIns->start(missing);
        if (!missing.isEmpty())
            std::cout << "crawl: not made: " << missing.join(QStringLiteral(", ")).toStdString() << std::endl;
    }

    // Each start writes its own log, so a report read after a restart is that start's; the steps are
    // those since this start, as a replay starts the program afresh on the profile it has then.
    void start() {
        errorLog = environment.value(QStringLiteral("HOME")) + QStringLiteral("/program-errors-%1.log").arg(++starts);
        steps.clear();
        blockedFor.reset();
        program.setProcessEnvironment(environment);
        program.setStandardOutputFile(QProcess::nullDevice());
        program.setStandardErrorFile(errorLog);
        const QString other = qEnvironmentVariable("TALVORN_CRAWL_PROGRAM");
        program.start(other.isEmpty() ? QStringLiteral(TALVORN_PROGRAM) : other, {});
        ASSERT_TRUE(program.waitForStarted(10'000));
        pid = program.processId();
        std::cout << "crawl: the program runs as process " << pid << std::endl;
    }

    // The call's answer; a call left unanswered, or answered late for a reason other than a busy
    // machine, is written down as a blocked loop.
    QDBusMessage call(const QString& path, const QString& interface, const QString& method, const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        const qint64 waitedBefore = runQueueNanoseconds(pid);
        QElapsedTimer timer;
        timer.start();
        const QDBusMessage reply = bus.call(message, QDBus::Block, callMilliseconds);
        ++calls;
        callTime += timer.elapsed();
        const qint64 blocked = timer.elapsed() - (runQueueNanoseconds(pid) - waitedBefore) / 1'000'000;
        if (blocked > blockedMilliseconds && !blockedFor && programRuns())
            blockedFor = QStringLiteral("%1 ms answering %2.%3").arg(blocked).arg(interface.section(QLatin1Char('.'), -1), method);
        return reply;
    }

    QList<QString> children(const QString& path) {
        QList<QString> result;
        for (const Node& child : AccessibilityBus::childrenIn(call(path, accessibleInterface, QStringLiteral("GetChildren"))))
            if (child.service == service)
                result.append(child.path);
        return result;
    }

    QString role(const QString& path) {
        const QDBusMessage reply = call(path, accessibleInterface, QStringLiteral("GetRoleName"));
        return reply.arguments().isEmpty() ? QString() : reply.arguments().first().toString();
    }

    QString name(const QString& path) {
        const QDBusMessage reply = call(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                        {accessibleInterface, QStringLiteral("Name")});
        return reply.arguments().isEmpty() ? QString() : reply.arguments().first().value<QDBusVariant>().variant().toString();
    }

    // By AT-SPI's numbers: 8 enabled, 25 showing.
    bool enabledAndShowing(const QString& path) {
        const QList<int> states = AccessibilityBus::statesIn(call(path, accessibleInterface, QStringLiteral("GetState")));
        return states.contains(8) && states.contains(25);
    }

    // The shown, enabled controls under `path`, in the order the window lists them; hidden parts (the
    // pages behind the one in front) are not walked.
    // A long list (a folder's files, a table of processes) is read as its first rows only, and a window
    // read for longer than a few seconds as far as it was read then, so that no reading of a window
    // takes the walk's time.
    QList<Control> controls(const QString& path, bool includeTabs = true) {
        QList<Control> found;
        QList<QString> queue = children(path);
        QElapsedTimer reading;
        reading.start();
        for (qsizetype index = 0; index < queue.size() && index < 4'000 && programRuns() && !blockedFor &&
                                  reading.elapsed() < mostMillisecondsReadingAWindow;
             ++index) {
            const QString node = queue[index];
            if (!enabledAndShowing(node))
                continue;
            const QString kind = role(node);
            if (pressable(kind) && (includeTabs || kind != QStringLiteral("page tab"))) {
                const QString label = name(node);
                if (!leavesTheWalk(label))
                    found.append({node, label, kind});
            }
            queue.append(children(node).mid(0, mostRowsOfAList));
        }
        return found;
    }

    // The program's windows on the accessibility bus, each with its title.
    QList<Control> windows() {
        QList<Control> result;
        for (const QString& window : children(rootPath))
            if (enabledAndShowing(window))
                result.append({window, name(window), role(window)});
        return result;
    }

    bool programRuns() const { return program.state() == QProcess::Running; }

    // Presses without waiting for the press to return: a press that opens a modal dialog or a menu
    // returns only when it closes, and the walk is what closes it.
    // A text field is given focus and its text replaced by the next of typedTexts() (or `entry`).
    void typeInto(const Control& control, const QString& window, std::optional<qsizetype> entry = std::nullopt) {
        const qsizetype chosen = entry.value_or(typed++ % typedTexts().size());
        steps.append({window, control.name, typingRole(chosen)});
        ++stepsTaken;
        std::cout << "crawl: " << steps.size() << ". " << describe(steps.last()).toStdString() << std::endl;
        (void)call(control.path, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GrabFocus"));
        settle();
        key(QStringLiteral("ctrl+a"));
        const QString text = typedTexts().value(chosen);
        if (text.isEmpty())
            key(QStringLiteral("BackSpace"));
        else
            runTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("2"), text});
        settle();
    }

    void press(const Control& control, const QString& window) {
        if (control.role == QStringLiteral("text")) {
            typeInto(control, window);
            return;
        }
        steps.append({window, control.name, control.role});
        ++stepsTaken;
        // Each step as it is taken, so a run stopped from outside still shows where it was.
        std::cout << "crawl: " << steps.size() << ". " << describe(steps.last()).toStdString() << " at "
                  << sinceStart.elapsed() << " ms, " << calls << " calls taking " << callTime << " ms" << std::endl;
        QDBusMessage message = QDBusMessage::createMethodCall(service, control.path, QStringLiteral("org.a11y.atspi.Action"),
                                                              QStringLiteral("DoAction"));
        message.setArguments({0});
        // A popup opens from a real press of the pointer, as Qt's own press action would open it inside
        // the accessibility call and leave the window behind it unpainted.
        if (opensMenu(control)) {
            if (const QRect box = extents(control.path); !box.isEmpty()) {
                raise(window);
                if (qEnvironmentVariableIsSet("TALVORN_CRAWL_VERBOSE"))
                    std::cout << "crawl:   clicked at " << box.center().x() << "," << box.center().y() << std::endl;
                runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(box.center().x()),
                                                              QString::number(box.center().y()), QStringLiteral("click"),
                                                              QStringLiteral("1")});
                QThread::msleep(250);
                settle();
                return;
            }
        }
        bus.send(message);
        settle();
        if (control.role == QStringLiteral("menu item"))
            key(QStringLiteral("Escape"));
    }

    // The program's window of that title made the active one, above what other programs opened (the
    // Apps page starts real applications, whose windows would take a click or a key meant for ours).
    // Not waited for: a window the manager will not activate (while a popup of ours holds the pointer)
    // would hold each press for the tool's whole bound.
    void raise(const QString& title) {
        if (activeWindowTitle() == title)
            return;
        runTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--limit"), QStringLiteral("1"),
                                            QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
                                            QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$'),
                                            QStringLiteral("windowactivate")});
        QThread::msleep(50);
    }

    // Where the object is drawn, in root-window pixels.
    QRect extents(const QString& path) {
        const QDBusMessage reply = call(path, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"), {0u});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        const QDBusArgument box = reply.arguments().first().value<QDBusArgument>();
        int x = 0, y = 0, width = 0, height = 0;
        box.beginStructure();
        box >> x >> y >> width >> height;
        box.endStructure();
        return {x, y, width, height};
    }

    // Lets the press's work run, then asks the loop for an answer, which it gives only once it is free.
    void settle() {
        QThread::msleep(50);
        (void)role(rootPath);
    }

    void key(const QString& name) {
        runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), name});
        settle();
    }
    // A key the walk chose (not a window closed after it), written down as a step.
    void pressKey(const QString& name, const QString& window) {
        steps.append({window, name, QStringLiteral("key")});
        ++stepsTaken;
        std::cout << "crawl: " << steps.size() << ". " << describe(steps.last()).toStdString() << std::endl;
        key(name);
    }

    // A press that opens a popup menu: Qt leaves popups out of the windows AT-SPI lists, so their items
    // are chosen as a keyboard user chooses them, the n-th on the n-th visit.
    // The menu bar's menus are opened and closed again, not chosen from: their items are not in the tree
    // either, so a keyboard walk through them could not tell the quit from the rest.
    static bool opensMenu(const Control& control) {
        return control.role == QStringLiteral("button menu") || control.role == QStringLiteral("combo box");
    }

    // Presses the control of that name and role in the window named `from`, or in any window of `within`.
    bool pressAgain(const Control& pressed, const QString& from, const QSet<QString>& within) {
        for (const Control& window : windows())
            if (window.name == from || within.contains(window.path))
                for (const Control& c : controls(window.path))
                    if (c.name == pressed.name && c.role == pressed.role) {
                        press(c, from);
                        return !fault();
                    }
        return false;
    }

    void visitMenu(const Control& opener, const QString& from, const QSet<QString>& before, int depth, const QElapsedTimer& clock,
                   qint64 budget) {
        // A list's choices are mostly alike, a menu's each do something else: a few of the first, every
        // item of the second.
        const int items = opener.role == QStringLiteral("combo box") ? mostChoicesOfAList : mostButtonsOfAWindow;
        for (int item = 1; item <= items && clock.elapsed() < budget && !fault(); ++item) {
            if (item > 1 && !pressAgain(opener, from, before))
                return;
            for (int down = 0; down < item; ++down)
                pressKey(QStringLiteral("Down"), from);
            pressKey(QStringLiteral("Return"), from);
            if (fault())
                return;
            const auto reopen = [this, opener, from, before, item]() -> bool {
                closeWindowsBeyond(before);
                if (!pressAgain(opener, from, before))
                    return false;
                for (int down = 0; down < item; ++down)
                    pressKey(QStringLiteral("Down"), from);
                pressKey(QStringLiteral("Return"), from);
                return !fault();
            };
            followNewWindow(before, reopen, depth, clock, budget);
            // A menu's choice may have left the window or its page: the walk goes back to where it was.
            if (!fault())
                closeWindowsBeyond(before);
        }
        key(QStringLiteral("Escape"));
    }

    // What a press opened: a menu's items are visited, a window's buttons too. What it opened has half
    // the time left, so that one sheet with many rows and menus does not keep the rest of the window it
    // came from (a page's own rows and cards) from being pressed.
    void follow(const QSet<QString>& before, const Control& pressed, const QString& from, int depth, const QElapsedTimer& clock,
                qint64 budget) {
        const qint64 share = clock.elapsed() + std::max<qint64>(0, budget - clock.elapsed()) / 2;
        if (opensMenu(pressed)) {
            visitMenu(pressed, from, before, depth, clock, share);
            return;
        }
        followNewWindow(before, [this, before, pressed, from] {
            closeWindowsBeyond(before);
            return pressAgain(pressed, from, before);
        }, depth, clock, share);
    }

    // The windows that opened over `kept`, closed as a user does with Escape, the newest first; one that
    // Escape leaves open (a dialog that keeps its choice) is closed with its own refusal or Done button.
    void closeWindowsBeyond(const QSet<QString>& kept) {
        for (int attempt = 0; attempt < 8 && programRuns(); ++attempt) {
            std::optional<Control> extra;
            for (const Control& window : windows())
                if (!kept.contains(window.path))
                    extra = window;
            if (!extra)
                return;
            std::optional<Control> closer;
            if (attempt >= 2)
                for (const Control& c : controls(extra->path, false))
                    if (!closer && c.role == QStringLiteral("push button") &&
                        (refuses(c.name) || c.name == QStringLiteral("Done") || c.name == QStringLiteral("OK")))
                        closer = c;
            // Steps of the walk like any other, so that a replay closes what the walk closed.
            if (closer)
                press(*closer, extra->name);
            else
                pressKey(QStringLiteral("Escape"), extra->name);
        }
    }

    // The title of the window the window manager made active.
    static QString activeWindowTitle() {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")});
        if (!xdotool.waitForFinished(5'000)) {
            xdotool.kill();
            xdotool.waitForFinished(1'000);
            return {};
        }
        return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
    }

    QSet<QString> windowPaths() {
        QSet<QString> paths;
        for (const Control& window : windows())
            paths.insert(window.path);
        return paths;
    }

    // Why the walk must stop, or nothing.
    std::optional<QString> fault() {
        if (program.state() == QProcess::NotRunning || program.waitForFinished(0)) {
            if (program.exitStatus() == QProcess::CrashExit)
                return QStringLiteral("the program crashed (%1)").arg(program.error() == QProcess::Crashed ? QStringLiteral("a signal")
                                                                                                         : program.errorString());
            return QStringLiteral("the program ended with status %1").arg(program.exitCode());
        }
        if (blockedFor)
            return QStringLiteral("the event loop was blocked: ") + *blockedFor;
        QFile log(errorLog);
        if (log.open(QIODevice::ReadOnly)) {
            const QByteArray text = log.readAll();
            for (const char* report : {"ERROR: AddressSanitizer", "runtime error:", "shared QObject was deleted directly",
                                       "ERROR: LeakSanitizer"})
                if (text.contains(report))
                    return QStringLiteral("the program reported \"%1\"").arg(QString::fromLatin1(report));
        }
        return std::nullopt;
    }

    // The program's own connection to the accessibility bus, found by its process, and its main window.
    // The first start is given longer (a cold start of the sanitizer build); a restart finds its caches.
    bool attach(int milliseconds) {
        const std::optional<QString> own = waitFor<std::optional<QString>>([&]() -> std::optional<QString> {
            for (const QString& name : bus.interface()->registeredServiceNames().value()) {
                if (!name.startsWith(QLatin1Char(':')) || bus.interface()->servicePid(name).value() != uint(pid))
                    continue;
                service = name;
                for (const Control& window : windows())
                    if (window.role == QStringLiteral("frame") || window.role == QStringLiteral("window"))
                        return name;
            }
            return std::nullopt;
        }, milliseconds);
        if (!own)
            return false;
        service = *own;
        // The start's deferred work (the second half of the start, each tool's first load) is over before
        // the first press, so a slow start is not taken for a blocked loop.
        QThread::sleep(3);
        settle();
        blockedFor.reset();
        const QList<Control> shown = windows();
        if (shown.isEmpty())
            return false;
        mainWindow = shown.first();
        baseline = windowPaths();
        return true;
    }

    // A fault written down with what replays it; the program is then started again on the same profile
    // for the rest of the walk, a bounded number of times. Answers whether the walk goes on.
    // `startAgain` is false once nothing is left to walk.
    bool carryOn(const QString& where, bool startAgain = true) {
        const std::optional<QString> why = fault();
        findings.append(QStringLiteral("%1. %2 %3\n").arg(findings.size() + 1).arg(why.value_or(QStringLiteral("a fault")), where) +
                        QString::fromStdString(replay()));
        std::cout << "crawl: FOUND " << findings.last().toStdString() << std::endl;
        stop(program);
        // A restart (80 s at most) is begun only if it ends in the half minute kept past the run's limit.
        if (!startAgain || starts > mostRestarts || sinceStart.elapsed() + 80'000 > runLimit + 30'000) {
            std::cout << "crawl: no more restarts; the rest of the walk is left out" << std::endl;
            return false;
        }
        // Starts that ended within their first minute count towards safe mode, which would turn the
        // tools off: the walk goes on with the program as the user had it.
        {
            platform::DefaultsSqlite defaults(settingsFolder());
            if (const auto removed = defaults.remove(LaunchGuard::counterKey); !removed)
                std::cout << "crawl: the count of unfinished starts stays: " << removed.error().message.toStdString() << std::endl;
        }
        std::cout << "crawl: the program is started again on the same profile" << std::endl;
        start();
        return programRuns() && attach(60'000);
    }

    // The sidebar's folded groups unfolded (a heading pressed on an earlier page folds its group), so that
    // their pages' tabs are shown; each press is a step of the walk.
    void unfoldSidebar() {
        for (const Control& c : controls(mainWindow.path, false))
            if (c.role == QStringLiteral("push button") && description(c.path).startsWith(QStringLiteral("Folded")))
                press(c, mainWindow.name);
    }

    QString description(const QString& path) {
        const QDBusMessage reply = call(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                        {accessibleInterface, QStringLiteral("Description")});
        return reply.arguments().isEmpty() ? QString() : reply.arguments().first().value<QDBusVariant>().variant().toString();
    }

    // The walk so far, for the one who replays it.
    std::string replay() {
        QString text = QStringLiteral("seed %1 (TALVORN_CRAWL_SEED=%1 walks the same way again); the last steps:\n").arg(seed);
        for (qsizetype i = std::max<qsizetype>(0, steps.size() - 40); i < steps.size(); ++i)
            text += QStringLiteral("  %1. %2\n").arg(i + 1).arg(describe(steps[i]));
        text += QStringLiteral("the steps since the program started: TALVORN_CRAWL_REPLAY='%1'\n").arg(replayLine(steps));
        QFile log(errorLog);
        if (log.open(QIODevice::ReadOnly)) {
            // Qt's notes of objects a reading asked for after they went tell nothing of the fault.
            QByteArrayList words;
            for (const QByteArray& line : log.readAll().split('\n'))
                if (!line.contains("Accessible invalid") && !line.trimmed().isEmpty())
                    words.append(line);
            text += QStringLiteral("the program's last words:\n") +
                    QString::fromLocal8Bit(words.mid(std::max<qsizetype>(0, words.size() - 30)).join('\n')) + QLatin1Char('\n');
        }
        return text.toStdString();
    }

    // Presses each control of the window that `opened` by the last press made, each on a visit of its
    // own (the window is opened again through `reopen` for the next one), following what they open.
    void visitWindow(Control window, const std::function<bool()>& reopen, int depth, const QElapsedTimer& clock, qint64 budget) {
        QList<Control> buttons = controls(window.path);
        // Refusals first: a confirmation is refused on its first visit, accepted on a later one.
        std::stable_partition(buttons.begin(), buttons.end(), [](const Control& c) { return refuses(c.name); });
        // A sheet's Done (or a dialog's OK) closes it: pressed after what it holds.
        std::stable_partition(buttons.begin(), buttons.end(), [](const Control& c) {
            return c.name != QStringLiteral("Done") && c.name != QStringLiteral("OK");
        });
        QSet<QString> done;
        // The windows under this one, and itself: one that opens over it later than its press looked (a
        // file dialog slow to show on a busy machine) is closed before the next press, as AT-SPI would
        // press behind a modal dialog where no user can.
        QSet<QString> under = windowPaths();
        under.insert(window.path);
        for (int visit = 0; visit < mostButtonsOfAWindow && clock.elapsed() < budget && !fault(); ++visit) {
            closeWindowsBeyond(under);
            // The first button not pressed yet, as the window shows it now.
            const QList<Control> now = controls(window.path);
            std::optional<Control> next;
            for (qsizetype i = 0; i < buttons.size() && !next; ++i)
                if (!done.contains(buttons[i].role + buttons[i].name))
                    for (const Control& c : now)
                        if (c.name == buttons[i].name && c.role == buttons[i].role) {
                            next = c;
                            break;
                        }
            if (!next)
                return;
            done.insert(next->role + next->name);
            const QSet<QString> before = windowPaths();
            press(*next, window.name);
            if (fault())
                return;
            follow(before, *next, window.name, depth, clock, budget);
            if (fault() || windowPaths().contains(window.path))
                continue;
            // Gone with the press (a confirmation answered, a menu's item chosen): opened again.
            if (!reopen())
                return;
            std::optional<QString> again;
            for (const Control& w : windows())
                if (w.name == window.name && !before.contains(w.path))
                    again = w.path;
            if (!again)
                return;
            window.path = *again;
            under.insert(window.path);
        }
    }

    // A window that the last press opened is visited (`reopen` does that press again from where it
    // was made), then every window beyond `before` closed.
    void followNewWindow(const QSet<QString>& before, const std::function<bool()>& reopen, int depth, const QElapsedTimer& clock,
                         qint64 budget) {
        std::optional<Control> opened;
        for (const Control& window : windows())
            if (!before.contains(window.path))
                opened = window;
        if (opened && depth < deepestWindow)
            visitWindow(*opened, reopen, depth + 1, clock, budget);
        if (!fault())
            closeWindowsBeyond(before);
    }

    std::unique_ptr<PrivateSessionBus> session;
    std::unique_ptr<AccessibilityLauncher> launcher;
    QString busName = QStringLiteral("crawl-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDBusConnection bus{QString()};
    QProcessEnvironment environment;
    QProcess program;
    QProcess tray;
    QString errorLog;
    qint64 pid = 0;
    QString service;
    std::optional<QString> blockedFor;
    QList<Step> steps;
    quint32 seed = 0;
    QElapsedTimer sinceStart;
    qint64 calls = 0;
    qint64 callTime = 0;
    qsizetype typed = 0;
    int starts = 0;
    qsizetype stepsTaken = 0;
    // When the run's walk ends whatever is left (ms since the set-up): restarts and a slow start are
    // taken from the parts, never added to the run.
    qint64 runLimit = std::numeric_limits<qint64>::max();
    bool timeLeft() const { return sinceStart.elapsed() < runLimit; }
    std::unique_ptr<crawl::StandIns> standIns;
    QStringList findings;
    Control mainWindow;
    QSet<QString> baseline;
};

TEST_F(ProgramCrawlX11, EveryPageAndWhatItOpensIsPressedThenARandomWalkLeavesTheProgramRunningAndAnswering) {
    prepareProfile();
    if (HasFatalFailure())
        return;
    bool seeded = false;
    seed = qEnvironmentVariable("TALVORN_CRAWL_SEED").toUInt(&seeded);
    if (!seeded)
        seed = QRandomGenerator::global()->generate();
    std::cout << "crawl: seed " << seed << std::endl;
    start();
    if (HasFatalFailure())
        return;

    ASSERT_TRUE(attach(120'000)) << "the program's window never appeared on the accessibility bus; " << replay();
    // The clipboard history's items, copied while the program runs, as a user copies.
    const QString copied = standIns->copyToClipboard(environment.value(QStringLiteral("HOME")));
    ASSERT_TRUE(copied.isEmpty()) << copied.toStdString();

    // A replay presses the steps it is given, each in the window of that name (else the newest), and
    // nothing else.
    if (const QString replayed = qEnvironmentVariable("TALVORN_CRAWL_REPLAY"); !replayed.isEmpty()) {
        // With TALVORN_CRAWL_VERBOSE, what a replay's step left: the screen and each window's controls.
        const auto showState = [&] {
            if (!qEnvironmentVariableIsSet("TALVORN_CRAWL_VERBOSE"))
                return;
            // The screen after the step, as the user would see it.
            const QString shots = qEnvironmentVariable("TALVORN_SHOTS_DIR", QDir::tempPath());
            const QString shot = QStringLiteral("%1/crawl-step-%2.png").arg(shots).arg(steps.size());
            if (QDir().mkpath(shots) && runTool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), shot}) == 0)
                std::cout << "crawl:   the screen: " << shot.toStdString() << std::endl;
            for (const Control& window : windows()) {
                std::cout << "crawl:   window \"" << window.name.toStdString() << "\" (" << window.role.toStdString() << "):";
                for (const Control& c : controls(window.path, false))
                    std::cout << " " << c.role.toStdString() << " \"" << c.name.toStdString() << "\";";
                std::cout << std::endl;
            }
        };
        for (const QString& line : replayed.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList parts = line.split(QLatin1Char('|'));
            if (parts.size() != 3)
                continue;
            if (parts[1] == QStringLiteral("key")) {
                pressKey(parts[2], parts[0]);
                showState();
                continue;
            }
            const QList<Control> shown = windows();
            std::optional<Control> where;
            for (const Control& window : shown)
                if (window.name == parts[0])
                    where = window;
            // A tab is the main window's, whose title was the page it showed then.
            if (!where && !shown.isEmpty())
                where = parts[1] == QStringLiteral("page tab") ? mainWindow : shown.last();
            const bool typing = parts[1].startsWith(QStringLiteral("text #"));
            const QString role = typing ? QStringLiteral("text") : parts[1];
            std::optional<Control> target;
            if (where)
                for (const Control& c : controls(where->path))
                    if (!target && c.role == role && c.name == parts[2])
                        target = c;
            if (!target) {
                std::cout << "crawl: the step " << line.toStdString() << " found nothing to press" << std::endl;
                continue;
            }
            if (typing)
                typeInto(*target, parts[0], parts[1].mid(6).toLongLong());
            else
                press(*target, parts[0]);
            QThread::msleep(500);
            showState();
            if (const auto why = fault())
                FAIL() << "crawl: " << why->toStdString() << " in the replay\n" << replay();
        }
        for (int i = 0; i < 4; ++i)
            key(QStringLiteral("Escape"));
        QThread::msleep(1000);
        if (const auto why = fault())
            FAIL() << "crawl: " << why->toStdString() << " at the end of the replay\n" << replay();
        return;
    }


    // The sidebar's pages, by the names its tabs carry.
    // TALVORN_CRAWL_PAGES='Shelf,Storage' sweeps those pages alone (the walk is as ever).
    const QStringList only = qEnvironmentVariable("TALVORN_CRAWL_PAGES").split(QLatin1Char(','), Qt::SkipEmptyParts);
    QList<Control> pages;
    unfoldSidebar();
    for (const Control& c : controls(mainWindow.path))
        if (c.role == QStringLiteral("page tab") && (only.isEmpty() || only.contains(c.name) || pages.isEmpty()))
            pages.append(c);
    // After a restart the tabs are the new program's: found again by their names.
    const auto findPagesAgain = [&] {
        unfoldSidebar();
        const QList<Control> now = controls(mainWindow.path);
        for (Control& page : pages)
            for (const Control& c : now)
                if (c.role == page.role && c.name == page.name)
                    page.path = c.path;
    };
    bool goesOn = true;
    // A page whose sweep ended in a fault is swept again after the restart, for the controls it had
    // not pressed yet, once.
    QSet<QString> sweptAgain;
    std::cout << "crawl: " << pages.size() << " pages" << std::endl;
    ASSERT_GE(pages.size(), only.isEmpty() ? 5 : 2) << "the sidebar lists the pages; " << replay();

    const qint64 sweepBudget = secondsFrom("TALVORN_CRAWL_SWEEP_SECONDS", 210) * 1000;
    const qint64 panelBudget = secondsFrom("TALVORN_CRAWL_PANEL_SECONDS", 30) * 1000;
    // A minute and a half beyond the parts for the start and the seeds' copies, then half a minute for
    // the last restart or step.
    runLimit = sweepBudget + panelBudget + secondsFrom("TALVORN_CRAWL_WALK_SECONDS", 45) * 1000 + 90'000;
    QElapsedTimer clock;
    clock.start();
    int pressed = 0;
    QSet<QString> pressedOnce;
    QStringList unvisited;
    // Whether the main window shows the page of that name (its title says so), waited for a while: the
    // page a tab opens is made on a later turn of the loop.
    const auto shows = [&](const QString& title) {
        for (int attempt = 0; attempt < 40 && programRuns(); ++attempt) {
            if (name(mainWindow.path) == title)
                return true;
            QThread::msleep(100);
        }
        return false;
    };
    for (qsizetype index = 0; index < pages.size() && goesOn; ++index) {
        const Control page = pages[index];
        // Each page has an equal share of the time left, so the last pages are pressed too.
        const qint64 pageBudget = clock.elapsed() + (sweepBudget - clock.elapsed()) / (pages.size() - index);
        if (clock.elapsed() > sweepBudget || !timeLeft()) {
            unvisited.append(page.name);
            continue;
        }
        // The sidebar's tab of a page left by one of its own buttons is still the selected one, and
        // pressing it again leads nowhere: another page's tab is pressed first then.
        // The tab first read is pressed while it is shown (also scrolled out of the sidebar); one hidden
        // (its group folded by a heading pressed before) or gone (a page that rebuilt the sidebar, a module
        // turned on or off) is looked up by its name once the groups are unfolded.
        const auto pressTab = [&](const Control& tab) {
            std::optional<Control> now;
            if (!enabledAndShowing(tab.path)) {
                unfoldSidebar();
                for (const Control& c : controls(mainWindow.path))
                    if (!now && c.role == tab.role && c.name == tab.name)
                        now = c;
            }
            press(now.value_or(tab), mainWindow.name);
            return shows(tab.name);
        };
        const auto openPage = [&]() -> bool {
            closeWindowsBeyond(baseline);
            // A popup of the page (a list's choices, a button's menu) is not in the tree and takes the
            // pointer and keys while it is open.
            raise(name(mainWindow.path));
            pressKey(QStringLiteral("Escape"), mainWindow.name);
            if (pressTab(page) || fault())
                return !fault();
            (void)pressTab(pages[index == 0 ? 1 : 0]);
            return pressTab(page) && !fault();
        };
        // A fault: written down, and the program started again for the rest of this page and the next.
        const auto carryOnFrom = [&] {
            goesOn = carryOn(QStringLiteral("on the page ") + page.name);
            if (!goesOn)
                return;
            findPagesAgain();
            if (!sweptAgain.contains(page.name)) {
                sweptAgain.insert(page.name);
                --index;
            }
        };
        if (!openPage()) {
            if (fault()) {
                carryOnFrom();
                continue;
            }
            std::cout << "crawl: the page " << page.name.toStdString() << " did not open; the window says \""
                      << name(mainWindow.path).toStdString() << "\"" << std::endl;
            unvisited.append(page.name);
            continue;
        }
        const QString title = page.name;
        const auto key = [](const Control& c) { return c.role + QLatin1Char('|') + c.name; };
        QList<Control> queue = controls(mainWindow.path, false);
        // A press may rename controls (a check of the saved folders turns each card's "Open in File Manager"
        // into "Available") or add rows: what the page shows once the queue is done is taken too, twice.
        int readsAgain = 2;
        while (clock.elapsed() <= pageBudget && !fault()) {
            if (queue.isEmpty()) {
                if (readsAgain-- == 0 || name(mainWindow.path) != title)
                    break;
                for (const Control& c : controls(mainWindow.path, false))
                    if (!pressedOnce.contains(key(c)))
                        queue.append(c);
                if (queue.isEmpty())
                    break;
            }
            Control control = queue.takeFirst();
            // The sidebar, the menu bar and what every page shares are pressed on the first page only.
            if (pressedOnce.contains(key(control)))
                continue;
            if (!enabledAndShowing(control.path)) {
                // A press rebuilt the page's rows or left the page: the rest is taken as it is now.
                if (name(mainWindow.path) != title && !openPage())
                    break;
                QHash<QString, Control> now;
                for (const Control& c : controls(mainWindow.path, false))
                    if (!now.contains(key(c)))
                        now.insert(key(c), c);
                if (!now.contains(key(control)))
                    continue;
                control = now.value(key(control));
                for (Control& waiting : queue)
                    if (now.contains(key(waiting)))
                        waiting = now.value(key(waiting));
            }
            pressedOnce.insert(key(control));
            const QSet<QString> before = windowPaths();
            press(control, page.name);
            ++pressed;
            if (fault())
                break;
            follow(before, control, page.name, 0, clock, pageBudget);
        }
        if (fault())
            carryOnFrom();
    }
    // The tray's panel, from the menu bar (File › Quick Controls, by its mnemonic), as a desktop
    // without a tray opens it; its controls are pressed as a dialog's are.
    if (goesOn && !fault()) {
        const QSet<QString> before = windowPaths();
        closeWindowsBeyond(baseline);
        raise(name(mainWindow.path));
        pressKey(QStringLiteral("alt+f"), mainWindow.name);
        pressKey(QStringLiteral("c"), mainWindow.name);
        QThread::msleep(300);
        const auto reopen = [&] {
            closeWindowsBeyond(before);
            raise(name(mainWindow.path));
            pressKey(QStringLiteral("alt+f"), mainWindow.name);
            pressKey(QStringLiteral("c"), mainWindow.name);
            return !fault();
        };
        std::optional<Control> panel;
        for (const Control& window : windows())
            if (!before.contains(window.path))
                panel = window;
        std::cout << "crawl: the Quick Controls panel " << (panel ? "opened" : "did not open") << std::endl;
        QElapsedTimer panelClock;
        panelClock.start();
        if (panel)
            visitWindow(*panel, reopen, 0, panelClock, panelBudget);
        if (fault())
            goesOn = carryOn(QStringLiteral("in the Quick Controls panel"));
        else
            closeWindowsBeyond(before);
    }
    std::cout << "crawl: the sweep pressed " << pressed << " controls of " << pages.size() - unvisited.size() << " pages and "
              << stepsTaken << " steps in all, in " << clock.elapsed() / 1000 << " s" << std::endl;
    if (!unvisited.isEmpty())
        std::cout << "crawl: the sweep's time was up before the pages " << unvisited.join(QStringLiteral(", ")).toStdString()
                  << std::endl;

    // The random walk: any shown control of any of the program's windows, from the seed. It also has
    // what the sweep left of its time, so the run's length stays that of the two parts.
    QRandomGenerator random(seed);
    const qint64 walkBudget = secondsFrom("TALVORN_CRAWL_WALK_SECONDS", 45) * 1000 + std::max<qint64>(0, sweepBudget - clock.elapsed());
    clock.restart();
    const qsizetype walkStart = stepsTaken;
    QSet<QString> seenWindows = windowPaths();
    while (goesOn && clock.elapsed() < walkBudget && timeLeft()) {
        // Read before each step: a crash later than its press (a page freed once a dialog's loop returns)
        // leaves no window to press, and the walk would idle till its end.
        if (fault()) {
            goesOn = carryOn(QStringLiteral("in the random walk"));
            seenWindows = windowPaths();
            continue;
        }
        // Only the window the window manager made active takes presses, as the user's pointer and keys
        // go there: a modal dialog (the desktop's own file panel among them) leaves nothing else to press.
        // AT-SPI itself would press behind a modal dialog, where no user can.
        QList<Control> shown;
        const QString active = activeWindowTitle();
        const QList<Control> open = windows();
        for (const Control& window : open)
            if (window.name == active)
                shown = {window};
        // A window that opened since the last press is in front of the others, also before the window
        // manager has made it the active one (a modal dialog blocks those behind it from its start).
        for (const Control& window : open)
            if (!seenWindows.contains(window.path))
                shown = {window};
        for (const Control& window : open)
            seenWindows.insert(window.path);
        // No window of the program is active (a popup of its own has the keyboard, or the window manager
        // gave focus to nothing): its newest window is the one in front.
        if (shown.isEmpty() && !open.isEmpty()) {
            pressKey(QStringLiteral("Escape"), active);
            shown = {open.last()};
        }
        if (shown.isEmpty()) {
            QThread::msleep(100);
            continue;
        }
        QList<Control> all;
        QList<QString> owners;
        for (const Control& window : std::as_const(shown))
            for (const Control& c : controls(window.path)) {
                all.append(c);
                owners.append(window.name);
            }
        if (all.isEmpty()) {
            closeWindowsBeyond(baseline);
            continue;
        }
        const qsizetype chosen = qsizetype(random.bounded(quint32(all.size())));
        press(all[chosen], owners[chosen]);
        if (opensMenu(all[chosen])) {
            for (quint32 down = random.bounded(1u, 8u); down > 0; --down)
                pressKey(QStringLiteral("Down"), owners[chosen]);
            pressKey(QStringLiteral("Return"), owners[chosen]);
        }
        if (fault())
            continue;
        // Now and then a window left open is closed, as a user gives up on it.
        if (random.bounded(4u) == 0)
            closeWindowsBeyond(baseline);
    }
    std::cout << "crawl: the walk took " << stepsTaken - walkStart << " steps in " << clock.elapsed() / 1000 << " s"
              << std::endl;
    if (goesOn) {
        closeWindowsBeyond(baseline);
        if (fault())
            (void)carryOn(QStringLiteral("at the end of the walk"), false);
    }
    EXPECT_TRUE(findings.isEmpty()) << "crawl: " << findings.size() << " faults, the program started " << starts
                                    << " times:\n" << findings.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace talvorn
