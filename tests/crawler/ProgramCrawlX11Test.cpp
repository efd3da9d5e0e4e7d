// The real program walked as a user presses through it: in a home of its own on the suite's X server
// under openbox with a tray, every module on, several saved folders, saved texts, to-dos and documents
// (names short, long and outside ASCII; tests/crawler/CrawlProfile.cpp writes them), read and pressed over
// AT-SPI as an assistive technology does. First every page of the main window is opened and each of its
// controls pressed once, with the sheets, dialogs and menus they open pressed in turn (each of their
// buttons on a visit of its own, refusals first, so a confirmation is both refused and accepted), and
// the first rows of each list, table and tree chosen, the first of a page's rows with each item of its
// menu, so that the second and third of each seeded kind are met, not only the one shown first; then a
// random walk from a printed seed for a fixed time. It fails on a crash, a sanitizer's report, an event
// loop that leaves a call unanswered for more than two seconds, or Qt's warning of a shared object deleted
// under its owners. Each such fault is written down with the seed, the steps since the program's start
// and its last words; the program is then started again on the same profile and the walk goes on with
// the rest of the pages, the panel and the random walk (a few restarts at most). At the end the test
// fails with every fault it found.
//
// TALVORN_CRAWL_SEED=<n> walks the same way again; TALVORN_CRAWL_REPLAY='window|role|name;…' (printed
// with a failure) presses only those steps, each once its window and control are shown (a step that is
// not shown within a few seconds ends the replay, named, rather than letting it drift), and
// TALVORN_CRAWL_VERBOSE lists each window's controls after each of them. TALVORN_CRAWL_SWEEP_SECONDS,
// TALVORN_CRAWL_PANEL_SECONDS and TALVORN_CRAWL_WALK_SECONDS bound the parts (210, 30 and 45 s by
// default; the walk also has what the sweep left); the whole run, start and restarts included, ends its
// walk within 90 s of their sum, inside the ctest TIMEOUT (420 s), so that the sanitizer build in CI
// stays within its time. TALVORN_CRAWL_PROGRAM walks another build of the program (an older commit's,
// to show the walk finds what was mended since).

#include "tests/crawler/ProgramCrawl.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QHash>
#include <QRandomGenerator>
#include <QThread>
#include <iostream>

namespace talvorn {
namespace {

using namespace talvorn::testing;
using namespace talvorn::crawl;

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

    if (const QString replayed = qEnvironmentVariable("TALVORN_CRAWL_REPLAY"); !replayed.isEmpty()) {
        replaySteps(replayed);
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
    // Every page is visited and its own controls pressed also when the pages before took more than their
    // share, up to a fifth more than the sweep's time (what they open has none left then): a page late in
    // the sidebar (the Shelf's folder cards) is never left out on a busy machine.
    const qint64 sweepLimit = sweepBudget + sweepBudget / 5;
    runLimit = sweepBudget + panelBudget + secondsFrom("TALVORN_CRAWL_WALK_SECONDS", 45) * 1000 + 90'000;
    QElapsedTimer clock;
    clock.start();
    int pressed = 0;
    QSet<QString> pressedOnce;
    QSet<QString> rowMenusVisited;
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
        const qint64 pageBudget = clock.elapsed() + std::max<qint64>(0, sweepBudget - clock.elapsed()) / (pages.size() - index);
        if (clock.elapsed() > sweepLimit || !timeLeft()) {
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
            press(now.value_or(tab), mainTitle());
            return shows(tab.name);
        };
        const auto openPage = [&]() -> bool {
            closeWindowsBeyond(baseline);
            // A popup of the page (a list's choices, a button's menu) is not in the tree and takes the
            // pointer and keys while it is open.
            raise(name(mainWindow.path));
            pressKey(QStringLiteral("Escape"), mainTitle());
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
        // The page's own controls are each pressed also past its share, within the sweep's limit: what
        // they open (sheets, dialogs, a row's menu) has the share, so a sheet with long lists of its own
        // never keeps the page's later controls (its cards, its rows) from their press.
        while (clock.elapsed() <= sweepLimit && !fault()) {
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
            // A page's first row of each kind has its menu's items chosen (the rows after it are chosen
            // only: their menus are alike), in half the page's time left, and a few seconds at least,
            // within the sweep's.
            if (isRow(control.role) && !fault() && !rowMenusVisited.contains(page.name + control.role)) {
                rowMenusVisited.insert(page.name + control.role);
                const QSet<QString> under = windowPaths();
                const qint64 share = clock.elapsed() + std::max<qint64>(leastForARowMenu, (pageBudget - clock.elapsed()) / 2);
                visitRowMenu(control, page.name, under, 0, clock, std::min(share, sweepBudget));
            }
        }
        if (fault())
            carryOnFrom();
    }
    // The tray's panel, from the menu bar (File › Quick Controls, by its mnemonic), as a desktop
    // without a tray opens it; its controls are pressed as a dialog's are.
    if (goesOn && !fault()) {
        closeWindowsBeyond(baseline);
        const QSet<QString> before = windowPaths();
        // The keys go to the window in front: the programs the Apps page started map their windows a
        // while after their press on a busy machine and take the focus from ours. So the keys wait for
        // the main window to be the active one, and the panel is waited for; a key taken by another
        // window is sent again.
        // A sheet the last page left open is window-modal and holds the menu bar's keys: closed first.
        const auto openPanel = [&]() -> std::optional<Control> {
            for (int attempt = 1; attempt <= 3 && !fault(); ++attempt) {
                closeWindowsBeyond(baseline);
                const QString title = mainTitle();
                const bool active = raise(title, popupWaitMilliseconds * 2);
                pressKey(QStringLiteral("alt+f"), title);
                pressKey(QStringLiteral("c"), title);
                QElapsedTimer waited;
                waited.start();
                while (waited.elapsed() < popupWaitMilliseconds * 4 && programRuns()) {
                    for (const Control& window : windows())
                        if (!before.contains(window.path))
                            return window;
                    QThread::msleep(100);
                }
                std::cout << "crawl: the Quick Controls panel did not open on try " << attempt << " (the main window "
                          << (active ? "was" : "was not") << " the active one before the keys; the active one now is \""
                          << activeWindowTitle().toStdString() << "\")" << std::endl;
                key(QStringLiteral("Escape"));
            }
            return std::nullopt;
        };
        const auto reopen = [&] { return openPanel().has_value(); };
        const std::optional<Control> panel = openPanel();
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
