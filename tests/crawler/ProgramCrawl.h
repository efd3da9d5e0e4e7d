#pragma once

// The crawler's hold on the real program: started in a home of its own, read and pressed over AT-SPI as an
// assistive technology does, its faults written down with what replays them and the program started
// again after one. The sweep, the panel and the random walk are in ProgramCrawlX11Test.cpp.

#include "tests/crawler/CrawlProfile.h"
#include "tests/crawler/CrawlSteps.h"
#include "tests/support/AccessibilityDriver.h"
#include "tests/support/PrivateSessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QRect>
#include <QSet>
#include <QUuid>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace talvorn::crawl {

using talvorn::testing::AccessibilityLauncher;
using talvorn::testing::PrivateSessionBus;

// An event loop that leaves a call unanswered this long (less the time its thread waited for a CPU)
// is one the user sees frozen.
inline constexpr qint64 blockedMilliseconds = 2'000;
// How long one call waits for its answer before the loop counts as blocked for that long.
inline constexpr int callMilliseconds = 5'000;
// Dialogs, menus and sheets opened from a page are followed this many windows deep.
inline constexpr int deepestWindow = 3;
// A window opened again for the next of its buttons: at most this many of them, so a sheet with a long
// list of rows does not take the whole sweep.
inline constexpr int mostButtonsOfAWindow = 12;
// What a window's reading takes in at most: the first rows of each list, for so long.
inline constexpr qsizetype mostRowsOfAList = 40;
inline constexpr qint64 mostMillisecondsReadingAWindow = 8'000;
// A list (a combo box) has this many of its choices chosen, one a visit.
inline constexpr int mostChoicesOfAList = 3;
// A list's, table's or tree's rows: the first this many are chosen, each once, so a long list (a folder's
// files, the processes) does not take a page's time, while three seeded rows are each met also after
// the walk added one of its own ("New Note").
inline constexpr int mostRowsChosen = 4;
// A row's menu has this many of its items chosen at most, one a visit (its items are not in the tree,
// so their number is not known).
inline constexpr int mostItemsOfARowMenu = 6;
inline constexpr qint64 leastForARowMenu = 6'000;
// How long a replay waits for the window and the control its next step names (a dialog that opens late
// on a busy machine), and a popup for its window.
inline constexpr qint64 replayWaitMilliseconds = 8'000;
inline constexpr qint64 popupWaitMilliseconds = 1'500;
// After a fault the program is started again at most this many times, so a program that dies at
// once on every start does not take the suite's time.
inline constexpr int mostRestarts = 5;

class ProgramCrawlX11 : public ::testing::Test {
protected:
    void SetUp() override;

    void TearDown() override;

    // Several of each thing the profile can be given before the start, written where the program reads it.
    QString settingsFolder() const { return environment.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/TALVORN"); }

    void prepareProfile();

    // Each start writes its own log, so a report read after a restart is that start's; the steps are
    // those since this start, as a replay starts the program afresh on the profile it has then.
    void start();

    // The call's answer; a call left unanswered, or answered late for a reason other than a busy
    // machine, is written down as a blocked loop.
    QDBusMessage call(const QString& path, const QString& interface, const QString& method, const QVariantList& arguments = {});

    QList<QString> children(const QString& path);

    QString role(const QString& path);

    QString name(const QString& path);

    // By AT-SPI's numbers: 8 enabled, 25 showing.
    bool enabledAndShowing(const QString& path);

    // The shown, enabled controls under `path`, in the order the window lists them; hidden parts (the
    // pages behind the one in front) are not walked.
    // A long list (a folder's files, a table of processes) is read as its first rows only, and a window
    // read for longer than a few seconds as far as it was read then, so that no reading of a window
    // takes the walk's time.
    QList<Control> controls(const QString& path, bool includeTabs = true);

    // The program's windows on the accessibility bus, each with its title.
    QList<Control> windows();

    // Asks the process, as its end is not seen without a loop that reads it.
    bool programRuns() { return program.state() == QProcess::Running && !program.waitForFinished(0); }

    // Presses without waiting for the press to return: a press that opens a modal dialog or a menu
    // returns only when it closes, and the walk is what closes it.
    // A text field is given focus and its text replaced by the next of typedTexts() (or `entry`).
    void typeInto(const Control& control, const QString& window, std::optional<qsizetype> entry = std::nullopt);

    void press(const Control& control, const QString& window);

    // The program's window of that title made the active one, above what other programs opened (the
    // Apps page starts real applications, whose windows would take a click or a key meant for ours).
    // Not waited for: a window the manager will not activate (while a popup of ours holds the pointer)
    // would hold each press for the tool's whole bound.
    // With `waitMilliseconds`, waits that long at most for the manager to make it active and answers
    // whether it did.
    bool raise(const QString& title, qint64 waitMilliseconds = 0);

    // Where the object is drawn, in root-window pixels.
    QRect extents(const QString& path);

    // A click of the pointer's button at the middle of the control, in the window of that title raised
    // first; false when the control is drawn nowhere.
    bool click(const Control& control, const QString& window, int button);
    // The row's menu opened with the pointer's other button, as a step; answers whether a popup opened.
    bool openRowMenu(const Control& row, const QString& window);
    // The program's windows the X server shows, popups among them (which AT-SPI leaves out).
    int shownXWindows();
    // Each item of the row's menu chosen once, on a visit of its own, and what it opens followed.
    void visitRowMenu(const Control& row, const QString& from, const QSet<QString>& before, int depth, const QElapsedTimer& clock,
                      qint64 budget);
    // The control of that role and name in the window of that title (for a page's tab, the main window),
    // waited for until it is shown, at most `milliseconds`; `why` says what was not found.
    std::optional<Control> waitForControl(const QString& window, const QString& role, const QString& name, qint64 milliseconds,
                                          QString& why);
    // The steps of TALVORN_CRAWL_REPLAY pressed in turn, each once its window and control are shown.
    void replaySteps(const QString& replayed);
    // The main window's title now: the page it shows.
    QString mainTitle() { return name(mainWindow.path); }

    // Lets the press's work run, then asks the loop for an answer, which it gives only once it is free.
    void settle();

    void key(const QString& name);
    // A key the walk chose (not a window closed after it), written down as a step.
    void pressKey(const QString& name, const QString& window);

    // A press that opens a popup menu: Qt leaves popups out of the windows AT-SPI lists, so their items
    // are chosen as a keyboard user chooses them, the n-th on the n-th visit.
    // The menu bar's menus are opened and closed again, not chosen from: their items are not in the tree
    // either, so a keyboard walk through them could not tell the quit from the rest.
    static bool opensMenu(const Control& control);

    // Presses the control of that name and role in the window named `from`, or in any window of `within`.
    bool pressAgain(const Control& pressed, const QString& from, const QSet<QString>& within);

    void visitMenu(const Control& opener, const QString& from, const QSet<QString>& before, int depth, const QElapsedTimer& clock,
                   qint64 budget);

    // What a press opened: a menu's items are visited, a window's buttons too. What it opened has half
    // the time left, so that one sheet with many rows and menus does not keep the rest of the window it
    // came from (a page's own rows and cards) from being pressed.
    void follow(const QSet<QString>& before, const Control& pressed, const QString& from, int depth, const QElapsedTimer& clock,
                qint64 budget);

    // The windows that opened over `kept`, closed as a user does with Escape, the newest first; one that
    // Escape leaves open (a dialog that keeps its choice) is closed with its own refusal or Done button.
    void closeWindowsBeyond(const QSet<QString>& kept);

    // The title of the window the window manager made active.
    static QString activeWindowTitle();

    QSet<QString> windowPaths();

    // Why the walk must stop, or nothing.
    std::optional<QString> fault();

    // The program's own connection to the accessibility bus, found by its process, and its main window.
    // The first start is given longer (a cold start of the sanitizer build); a restart finds its caches.
    bool attach(int milliseconds);

    // A fault written down with what replays it; the program is then started again on the same profile
    // for the rest of the walk, a bounded number of times. Answers whether the walk goes on.
    // `startAgain` is false once nothing is left to walk.
    bool carryOn(const QString& where, bool startAgain = true);

    // The sidebar's folded groups unfolded (a heading pressed on an earlier page folds its group), so that
    // their pages' tabs are shown; each press is a step of the walk.
    void unfoldSidebar();

    QString description(const QString& path);

    // The walk so far, for the one who replays it.
    std::string replay();

    // Presses each control of the window that `opened` by the last press made, each on a visit of its
    // own (the window is opened again through `reopen` for the next one), following what they open.
    void visitWindow(Control window, const std::function<bool()>& reopen, int depth, const QElapsedTimer& clock, qint64 budget);

    // A window that the last press opened is visited (`reopen` does that press again from where it
    // was made), then every window beyond `before` closed.
    void followNewWindow(const QSet<QString>& before, const std::function<bool()>& reopen, int depth, const QElapsedTimer& clock,
                         qint64 budget);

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

} // namespace talvorn::crawl
