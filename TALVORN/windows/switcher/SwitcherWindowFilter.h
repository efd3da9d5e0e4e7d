#pragma once

#include "TALVORN/windows/switcher/SwitcherFilterContext.h"
#include "TALVORN/windows/switcher/SwitcherPreferences.h"
#include "TALVORN/windows/switcher/SwitcherWindow.h"

#include <QList>
#include <QString>
#include <optional>

// The rules that turn collected windows into the list a switcher session shows. Pure: they change
// nothing and keep no state. Any thread; the controller calls them on the main thread.
namespace talvorn {

// Keeps the windows the preferences and the session's context admit (minimised, hidden, excluded,
// full-screen, dialogs, on screen, application scope, screen scope), one per application when asked,
// and sorts them by the options' order. `currentAppOnly` narrows to the frontmost application
// whatever the application scope. The input is not changed.
QList<SwitcherWindow> filterSwitcherWindows(const QList<SwitcherWindow>& windows,
                                            const SwitcherPreferences& preferences,
                                            const SwitcherFilterContext& context, bool currentAppOnly);

// The windows whose "application title bundle-id" text contains every whitespace-separated term of the
// query's first 512 characters, ignoring case and accents, in their given order. A query without terms
// returns the list unchanged.
QList<SwitcherWindow> searchSwitcherWindows(const QString& query, const QList<SwitcherWindow>& windows);

// ((index + step) mod count + count) mod count; none for an empty list.
std::optional<qsizetype> switcherWrappedIndex(qsizetype index, qsizetype step, qsizetype count);
// As switcherWrappedIndex from a found index; without one, a positive step k starts at k - 1 and any
// other step s at s: one step forward selects the first item, one step back the last.
std::optional<qsizetype> switcherSteppedIndex(std::optional<qsizetype> index, qsizetype step, qsizetype count);

// The file browser's order of names: by the current locale, digit runs by their value, letter case
// only as a last resort. Negative, zero or positive.
int switcherCompareNames(const QString& a, const QString& b);
// Whether `text` contains `term`, ignoring letter case and accents.
bool switcherTextContains(const QString& text, const QString& term);

} // namespace talvorn
