#pragma once

#include "TALVORN/vocabulary/TalvornModule.h"

#include <QHashFunctions>
#include <QString>
#include <optional>
#include <span>

namespace talvorn {

class DSCategory;

// The pages of the main window, in their fixed declaration order. This is the identity of a page
// (stored by its name in the interface choices, carried by the router); whether a page view exists
// for it is the page table's business, not this enumeration's.
enum class TalvornDestination {
    home,
    keepAwake,
    battery,
    system,
    windows,
    radial,
    launcher,
    todo,
    notes,
    timer,
    teleprompter,
    clipboard,
    cleanPaste,
    text,
    dictation,
    capture,
    screenshots,
    sound,
    camera,
    displays,
    notch,
    menuBar,
    mouse,
    wallpapers,
    shelf,
    fileTools,
    storage,
    apps,
    profiles,
    rules,
    tasks,
    aiUsage,
};

// The stored name: the case name.
QString destinationName(TalvornDestination destination);
// Exact, case-sensitive match of one of the names; any other text names no page.
std::optional<TalvornDestination> destinationFromName(const QString& name);

// The page's title as the sidebar, the window title and the page header show it.
QString destinationTitle(TalvornDestination destination);
// The symbol-library name of the page's symbol.
QString destinationSymbol(TalvornDestination destination);
// The category whose colours the page's components take; none for home.
std::optional<DSCategory> destinationCategory(TalvornDestination destination);

// The modules a page hosts, in order; empty for pages without modules.
std::span<const TalvornModule> destinationModules(TalvornDestination destination);
// The first page, in declaration order, that hosts the module; home when none does.
TalvornDestination destinationForModule(TalvornModule module);

// Every page in declaration order.
std::span<const TalvornDestination> allDestinations();

// The module's label inside its page ("Arrange" for window management); the module's own title where
// the page has no label of its own for it.
QString moduleShortTitle(TalvornModule module);
// The module named with its page: the page's title, and " › " with the short title when the page
// hosts more than one module ("File Tools › Archive", but "Clipboard").
QString moduleNavigationTitle(TalvornModule module);

inline size_t qHash(TalvornDestination destination, size_t seed = 0) noexcept {
    return ::qHash(static_cast<int>(destination), seed);
}

} // namespace talvorn
