/*
 * Decides which windows the switcher lists, in what order, and where a step moves the choice.
 * filterSwitcherWindows drops windows by preference, scope and screen, may then keep one per
 * process, and sorts last; searchSwitcherWindows narrows a list by typed words and keeps its
 * order. The index functions do the wrapping arithmetic for a list of a given length. Apart from
 * one collator per thread, nothing is kept between calls.
 */
#include "TALVORN/windows/switcher/SwitcherWindowFilter.h"

#include "TALVORN/kit/SearchText.h"
#include "TALVORN/windows/workspaces/DisplayPlacement.h"

#include <QCollator>
#include <QHash>
#include <algorithm>

namespace talvorn {

namespace {

// Characters of a query that are read; the rest is ignored. At one letter and one space each, that
// allows 256 terms at most.
constexpr qsizetype queryLimit = 512;

QString idText(const SwitcherWindow& window) {
    return window.id.toString(QUuid::WithoutBraces).toUpper();
}

// Larger recency first, then nearer the front, then the identifier's text.
bool recencyFirst(const SwitcherWindow& a, const SwitcherWindow& b) {
    if (a.recency != b.recency)
        return a.recency > b.recency;
    if (a.stackingOrder != b.stackingOrder)
        return a.stackingOrder < b.stackingOrder;
    // The sort is not stable, so this last tie-break keeps otherwise equal windows from changing
    // places between calls.
    return idText(a) < idText(b);
}

// Windows without a known position carry the largest possible value, so they come last, ordered
// among themselves by recency.
bool stackingFirst(const SwitcherWindow& a, const SwitcherWindow& b) {
    if (a.stackingOrder != b.stackingOrder)
        return a.stackingOrder < b.stackingOrder;
    if (a.recency != b.recency)
        return a.recency > b.recency;
    return idText(a) < idText(b);
}

bool passesScope(const SwitcherWindow& window, SwitcherAppScope scope, const SwitcherFilterContext& context) {
    switch (scope) {
    case SwitcherAppScope::current:
        // With no frontmost process known, this scope keeps nothing and the opposite one keeps
        // everything.
        return context.frontmostProcessID && window.processID == *context.frontmostProcessID;
    case SwitcherAppScope::other:
        return !context.frontmostProcessID || window.processID != *context.frontmostProcessID;
    case SwitcherAppScope::all:
        return true;
    }
    return true;
}

bool passesScreen(const SwitcherWindow& window, SwitcherScreenScope scope, const SwitcherFilterContext& context) {
    if (scope == SwitcherScreenScope::all)
        return true;
    const std::optional<qsizetype> index = DisplayPlacement::bestDisplayIndex(context.displays, window.bounds);
    // A window that fits no display, or a missing target, means the window is left out.
    if (!index || !context.targetDisplayID)
        return false;
    return context.displays[*index].displayID == *context.targetDisplayID;
}

} // namespace

int switcherCompareNames(const QString& a, const QString& b) {
    // Digit runs are compared here by value: QCollator's numeric mode does nothing under the C locale
    // that sessions without a configured language run in.
    static thread_local const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        // Each pass compares one run of digits or of other characters from both names. "Window 9"
        // and "Window 10" tie on "Window ", then 9 has fewer digits than 10 and goes first.
        const bool digitA = a[i].isDigit();
        const bool digitB = b[j].isDigit();
        qsizetype endA = i;
        while (endA < a.size() && a[endA].isDigit() == digitA)
            ++endA;
        qsizetype endB = j;
        while (endB < b.size() && b[endB].isDigit() == digitB)
            ++endB;
        const QStringView runA = QStringView(a).sliced(i, endA - i);
        const QStringView runB = QStringView(b).sliced(j, endB - j);
        if (digitA && digitB) {
            // By value: leading zeros dropped, then the longer run is the larger number.
            QStringView valueA = runA;
            // Stops at one digit, so "000" still counts as "0".
            while (valueA.size() > 1 && valueA.front() == QLatin1Char('0'))
                valueA = valueA.sliced(1);
            QStringView valueB = runB;
            while (valueB.size() > 1 && valueB.front() == QLatin1Char('0'))
                valueB = valueB.sliced(1);
            if (valueA.size() != valueB.size())
                return valueA.size() < valueB.size() ? -1 : 1;
            if (const int order = valueA.compare(valueB); order != 0)
                return order;
        } else if (const int order = collator.compare(runA, runB); order != 0) {
            return order;
        }
        i = endA;
        j = endB;
    }
    // One name is the beginning of the other, and the shorter goes first.
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // Separates names that tied so far, such as "a007" and "a7", or two that differ only in case;
    // 0 is left for identical strings.
    return QString::compare(a, b, Qt::CaseSensitive);
}

bool switcherTextContains(const QString& text, const QString& term) {
    return searchFolded(text).contains(searchFolded(term));
}

QList<SwitcherWindow> filterSwitcherWindows(const QList<SwitcherWindow>& windows,
                                            const SwitcherPreferences& preferences,
                                            const SwitcherFilterContext& context, bool currentAppOnly) {
    const SwitcherOptions options = preferences.options();
    // currentAppOnly overrides the stored scope; the other preferences still apply.
    const SwitcherAppScope scope = currentAppOnly ? SwitcherAppScope::current : options.appScope;
    QList<SwitcherWindow> kept;
    for (const SwitcherWindow& window : windows) {
        if ((!preferences.includeMinimized && window.isMinimized) || (!preferences.includeHidden && window.isHidden))
            continue;
        if (preferences.excludedBundleIDs.contains(window.bundleID))
            continue;
        if ((!options.includeFullScreen && window.isFullScreen) || (!options.includeDialogs && window.isDialog))
            continue;
        if (options.onScreenOnly && !window.isOnScreen)
            continue;
        if (!passesScope(window, scope, context) || !passesScreen(window, options.screenScope, context))
            continue;
        kept.append(window);
    }

    if (options.oneWindowPerApplication) {
        // Maps each process to the index in kept of its most recent window. This runs after the
        // filters, so a window they dropped cannot stand for its application. With A at recency 5,
        // B, then A at 9, the indexes are 2 for A and 1 for B, and the list becomes B, A.
        QHash<qint32, qsizetype> best;
        for (qsizetype i = 0; i < kept.size(); ++i) {
            const auto found = best.constFind(kept[i].processID);
            if (found == best.cend() || recencyFirst(kept[i], kept[*found]))
                best.insert(kept[i].processID, i);
        }
        QList<SwitcherWindow> one;
        for (qsizetype i = 0; i < kept.size(); ++i) {
            if (best.value(kept[i].processID) == i)
                one.append(kept[i]);
        }
        kept = std::move(one);
    }

    const auto before = [&](const SwitcherWindow& a, const SwitcherWindow& b) {
        // Decided before the chosen order, so minimised windows form a group at the end and are
        // sorted within it.
        if (options.minimizedAtEnd && a.isMinimized != b.isMinimized)
            return !a.isMinimized;
        switch (options.order) {
        case SwitcherOrder::recent:
            return recencyFirst(a, b);
        case SwitcherOrder::stacking:
            return stackingFirst(a, b);
        case SwitcherOrder::alphabetical:
            if (const int byName = switcherCompareNames(a.appName, b.appName); byName != 0)
                return byName < 0;
            if (const int byTitle = switcherCompareNames(a.displayTitle(), b.displayTitle()); byTitle != 0)
                return byTitle < 0;
            return recencyFirst(a, b);
        }
        return recencyFirst(a, b);
    };
    std::ranges::sort(kept, before);
    return kept;
}

QList<SwitcherWindow> searchSwitcherWindows(const QString& query, const QList<SwitcherWindow>& windows) {
    QStringList terms;
    QString current;
    for (const QChar c : query.left(queryLimit)) {
        if (c.isSpace()) {
            if (!current.isEmpty())
                terms.append(searchFolded(current));
            current.clear();
        } else {
            current.append(c);
        }
    }
    // The last word has no space after it to end it.
    if (!current.isEmpty())
        terms.append(searchFolded(current));
    if (terms.isEmpty())
        return windows;
    QList<SwitcherWindow> matching;
    for (const SwitcherWindow& window : windows) {
        // The spaces between the fields stop a term from matching across the end of one and the
        // start of the next. Each term may match in a different field.
        const QString text = searchFolded(window.appName + QLatin1Char(' ') + window.displayTitle() + QLatin1Char(' ') +
                                    window.bundleID);
        if (std::ranges::all_of(terms, [&](const QString& term) { return text.contains(term); }))
            matching.append(window);
    }
    return matching;
}

std::optional<qsizetype> switcherWrappedIndex(qsizetype index, qsizetype step, qsizetype count) {
    if (count <= 0)
        return std::nullopt;
    // The remainder takes the sign of the left operand in C++, so count is added and the remainder
    // taken again: from index 0, step -1 in a list of 5 gives -1, then 4.
    return ((index + step) % count + count) % count;
}

std::optional<qsizetype> switcherSteppedIndex(std::optional<qsizetype> index, qsizetype step, qsizetype count) {
    if (count <= 0)
        return std::nullopt;
    if (index)
        return switcherWrappedIndex(*index, step, count);
    // With no choice yet, a step forward of 1 lands on the first window and a step back of 1 on
    // the last: in a list of 5, step 1 gives 0 and step -1 gives 4.
    const qsizetype start = step > 0 ? step - 1 : step;
    return ((start % count) + count) % count;
}

} // namespace talvorn
