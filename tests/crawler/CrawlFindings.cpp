// The program started on its profile, its faults read and written down with what replays them, and
// the program started again after one.

#include "TALVORN/maintenance/onboarding/OnboardingController.h"
#include "TALVORN/shell/entry/LaunchGuard.h"
#include "TALVORN/vocabulary/TalvornModule.h"
#include "platform/defaults/DefaultsSqlite.h"
#include "tests/crawler/ProgramCrawl.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <iostream>

namespace talvorn::crawl {

using namespace talvorn::testing;

void ProgramCrawlX11::SetUp() {
    TALVORN_REQUIRE_X_SERVER();
    if (!QFileInfo(launcherPath).isExecutable())
        TALVORN_SKIP_UNLESS_REQUIRED("at-spi-bus-launcher is not installed; scripts/install-deps installs at-spi2-core.");
    const QString tint2 = QStandardPaths::findExecutable(QStringLiteral("tint2"));
    if (tint2.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("tint2 is not installed, and the walk needs a desktop's tray; scripts/install-deps installs it.");
    startProgramSession(session, launcher, environment);
    if (HasFatalFailure() || IsSkipped())
        return;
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

void ProgramCrawlX11::TearDown() {
    stop(program);
    if (standIns)
        standIns->stop();
    stop(tray);
    if (const QStringList left = endProcessesOf(environment.value(QStringLiteral("HOME"))); !left.isEmpty())
        std::cout << "crawl: ended what the program had started and left running: " << left.join(QStringLiteral(", ")).toStdString()
                  << std::endl;
    QDBusConnection::disconnectFromBus(busName);
}

void ProgramCrawlX11::prepareProfile() {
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

void ProgramCrawlX11::start() {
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

std::optional<QString> ProgramCrawlX11::fault() {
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

bool ProgramCrawlX11::attach(int milliseconds) {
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

bool ProgramCrawlX11::carryOn(const QString& where, bool startAgain) {
    const std::optional<QString> why = fault();
    // A crash later than its press is met at a later step (the next page's tab): the last press is named.
    QString last;
    for (auto step = steps.crbegin(); step != steps.crend() && last.isEmpty(); ++step)
        if (step->role != QStringLiteral("key"))
            last = QStringLiteral(", the last press %1").arg(describe(*step));
    findings.append(QStringLiteral("%1. %2 %3%4\n").arg(findings.size() + 1).arg(why.value_or(QStringLiteral("a fault")), where, last) +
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

std::string ProgramCrawlX11::replay() {
    QString text = QStringLiteral("seed %1 (TALVORN_CRAWL_SEED=%1 walks the same way again); the last steps:\n").arg(seed);
    for (qsizetype i = std::max<qsizetype>(0, steps.size() - 40); i < steps.size(); ++i)
        text += QStringLiteral("  %1. %2\n").arg(i + 1).arg(describe(steps[i]));
    // Printed as a shell reads it back: a quote of a name is closed, escaped and opened again.
    const QString line = replayLine(steps, environment.value(QStringLiteral("HOME"))).replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    text += QStringLiteral("the steps since the program started: TALVORN_CRAWL_REPLAY='%1'\n").arg(line);
    // The steps since the last page was opened replay most faults alone, and are less bound to the
    // walk's timing (a press made in the moment before an earlier one took the window elsewhere).
    qsizetype opened = steps.size();
    while (opened > 0 && steps[opened - 1].role != QStringLiteral("page tab"))
        --opened;
    if (opened > 1) {
        const QString pageLine = replayLine(steps.mid(opened - 1), environment.value(QStringLiteral("HOME"))).replace(QLatin1Char('\''), QStringLiteral("'\\''"));
        text += QStringLiteral("the steps since the page \"%1\" was opened: TALVORN_CRAWL_REPLAY='%2'\n")
                    .arg(steps[opened - 1].name, pageLine);
    }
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

std::optional<Control> ProgramCrawlX11::waitForControl(const QString& window, const QString& role, const QString& name,
                                                       qint64 milliseconds, QString& why) {
    QElapsedTimer waited;
    waited.start();
    bool pageOpenedAgain = false;
    do {
        // A page's step names the page its press was made on, and the walk may have pressed it in the
        // moment before an earlier press took the main window to another page: that page is opened again
        // by its tab, as the sweep opens a page it was taken from; a window of another name not shown
        // for a while is looked for in the main window.
        const bool orMain = role == QStringLiteral("page tab") || waited.elapsed() > milliseconds / 4;
        std::optional<Control> where;
        QList<Control> open = windows();
        for (const Control& shown : open)
            if (shown.name == window)
                where = shown;
        if (!where && !pageOpenedAgain && role != QStringLiteral("page tab")) {
            pageOpenedAgain = true;
            for (const Control& c : controls(mainWindow.path))
                if (c.role == QStringLiteral("page tab") && c.name == window) {
                    press(c, mainTitle());
                    open = windows();
                    for (const Control& shown : open)
                        if (shown.name == window)
                            where = shown;
                    break;
                }
        }
        for (const Control& shown : open)
            if (!where && orMain && shown.path == mainWindow.path)
                where = shown;
        if (!where) {
            why = QStringLiteral("no window \"%1\" was shown").arg(window);
        } else {
            // A row is known by its first line: the lines under it may tell a time ("now", "2 min ago").
            const auto same = [&](const Control& c) {
                return c.role == role && (c.name == name || (isRow(role) && c.name.section(QLatin1Char('\n'), 0, 0) ==
                                                                                  name.section(QLatin1Char('\n'), 0, 0)));
            };
            const QList<Control> shown = controls(where->path);
            for (const Control& c : shown)
                if (c.role == role && c.name == name)
                    return c;
            for (const Control& c : shown)
                if (same(c))
                    return c;
            why = QStringLiteral("the window \"%1\" showed no %2 \"%3\"").arg(where->name, role, name);
            // A tab of a group folded since the walk read it.
            if (role == QStringLiteral("page tab"))
                unfoldSidebar();
        }
        QThread::msleep(200);
    } while (waited.elapsed() < milliseconds && programRuns());
    return std::nullopt;
}

void ProgramCrawlX11::replaySteps(const QString& replayed) {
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
    const QList<Step> lines = replayedSteps(replayed, environment.value(QStringLiteral("HOME")));
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const Step& line = lines[index];
        const QStringList parts{line.window, line.role, line.name};
        if (parts[1] == QStringLiteral("key")) {
            // A key goes where the walk's went once that window is shown (one of another program's, which
            // the walk met when none of ours was in front, is not waited for).
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < replayWaitMilliseconds / 4 && programRuns() && activeWindowTitle() != parts[0]) {
                bool ours = false;
                for (const Control& window : windows())
                    ours = ours || window.name == parts[0];
                if (ours)
                    break;
                QThread::msleep(100);
            }
            pressKey(parts[2], parts[0]);
            showState();
            continue;
        }
        // A step is taken only once what it presses is shown, as the walk took it: a dialog late to open
        // on a busy machine is waited for, and a step that never shows ends the replay there, named.
        const bool typing = parts[1].startsWith(QStringLiteral("text #"));
        const QString rowMenu = rowOfMenuRole(parts[1]);
        const QString role = typing ? QStringLiteral("text") : rowMenu.isEmpty() ? parts[1] : rowMenu;
        QString why;
        const std::optional<Control> target = waitForControl(parts[0], role, parts[2], replayWaitMilliseconds, why);
        if (const auto gone = fault())
            FAIL() << "crawl: " << gone->toStdString() << " in the replay\n" << replay();
        if (!target) {
            FAIL() << "crawl: the replay's step " << index + 1 << " of " << lines.size() << ", " << describe(line).toStdString()
                   << ", could not be taken: " << why.toStdString() << " within " << replayWaitMilliseconds / 1000
                   << " s; the steps after it were not taken\n" << replay();
            return;
        }
        // Taken at the walk's pace: its steps followed one another with no pause beyond the press's own.
        if (typing)
            typeInto(*target, parts[0], parts[1].mid(6).toLongLong());
        else if (!rowMenu.isEmpty())
            (void)openRowMenu(*target, parts[0]);
        else
            press(*target, parts[0]);
        showState();
        if (const auto gone = fault())
            FAIL() << "crawl: " << gone->toStdString() << " in the replay\n" << replay();
    }
    for (int i = 0; i < 4; ++i)
        key(QStringLiteral("Escape"));
    QThread::msleep(1000);
    if (const auto why = fault())
        FAIL() << "crawl: " << why->toStdString() << " at the end of the replay\n" << replay();
}

} // namespace talvorn::crawl
