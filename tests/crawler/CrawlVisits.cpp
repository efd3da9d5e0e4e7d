// What a press opened (a menu, a sheet, a dialog) visited in turn, and closed again as a user closes it.

#include "tests/crawler/ProgramCrawl.h"

#include <iostream>

namespace talvorn::crawl {

using namespace talvorn::testing;

bool ProgramCrawlX11::pressAgain(const Control& pressed, const QString& from, const QSet<QString>& within) {
    for (const Control& window : windows())
        if (window.name == from || within.contains(window.path))
            for (const Control& c : controls(window.path))
                if (c.name == pressed.name && c.role == pressed.role) {
                    press(c, from);
                    return !fault();
                }
    return false;
}

void ProgramCrawlX11::visitMenu(const Control& opener, const QString& from, const QSet<QString>& before, int depth, const QElapsedTimer& clock,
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

void ProgramCrawlX11::follow(const QSet<QString>& before, const Control& pressed, const QString& from, int depth, const QElapsedTimer& clock,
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

void ProgramCrawlX11::closeWindowsBeyond(const QSet<QString>& kept) {
    for (int attempt = 0; attempt < 8 && programRuns(); ++attempt) {
        std::optional<Control> extra;
        for (const Control& window : windows())
            if (!kept.contains(window.path))
                extra = window;
        if (!extra)
            return;
        std::optional<Control> closer;
        std::optional<Control> discard;
        if (attempt >= 2)
            for (const Control& c : controls(extra->path, false)) {
                if (c.role != QStringLiteral("push button"))
                    continue;
                if (!closer && (refuses(c.name) || c.name == QStringLiteral("Done") || c.name == QStringLiteral("OK")))
                    closer = c;
                if (!discard && (c.name.startsWith(QStringLiteral("Discard")) || c.name.startsWith(QStringLiteral("Don't Save"))))
                    discard = c;
            }
        // A question asked as the window closes ("Discard the changes?") that a refusal keeps asking is
        // answered as a user who gives up on the window answers it.
        if (attempt >= 4 && discard)
            closer = discard;
        // Steps of the walk like any other, so that a replay closes what the walk closed.
        if (closer)
            press(*closer, extra->name);
        else
            pressKey(QStringLiteral("Escape"), extra->name);
    }
}

void ProgramCrawlX11::visitWindow(Control window, const std::function<bool()>& reopen, int depth, const QElapsedTimer& clock, qint64 budget) {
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

void ProgramCrawlX11::followNewWindow(const QSet<QString>& before, const std::function<bool()>& reopen, int depth, const QElapsedTimer& clock,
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

void ProgramCrawlX11::visitRowMenu(const Control& row, const QString& from, const QSet<QString>& before, int depth,
                                   const QElapsedTimer& clock, qint64 budget) {
    // The row as its window shows it now: a choice before may have renamed, moved or removed it (a row
    // removed ends the visit).
    const auto shownRow = [this, row, from]() -> std::optional<Control> {
        if (enabledAndShowing(row.path) && name(row.path) == row.name)
            return row;
        QString path = mainWindow.path;
        for (const Control& window : windows())
            if (window.name == from)
                path = window.path;
        for (const Control& c : controls(path, false))
            if (c.role == row.role && c.name == row.name)
                return c;
        return std::nullopt;
    };
    const auto choose = [this, shownRow, from](int item) {
        const std::optional<Control> now = shownRow();
        if (!now)
            return false;
        if (!openRowMenu(*now, from)) {
            // A popup later than its wait, or none: either way nothing of the row's is left open.
            pressKey(QStringLiteral("Escape"), from);
            return false;
        }
        for (int down = 0; down < item; ++down)
            pressKey(QStringLiteral("Down"), from);
        pressKey(QStringLiteral("Return"), from);
        return !fault();
    };
    for (int item = 1; item <= mostItemsOfARowMenu && clock.elapsed() < budget && !fault(); ++item) {
        closeWindowsBeyond(before);
        if (!choose(item))
            return;
        followNewWindow(before, [this, before, choose, item] {
            closeWindowsBeyond(before);
            return choose(item);
        }, depth, clock, budget);
    }
}

} // namespace talvorn::crawl
