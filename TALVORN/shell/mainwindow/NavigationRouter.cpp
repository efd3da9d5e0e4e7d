/*
 * Holds a window's navigation state and announces each write by signal. The setters change one
 * field each, while the two show operations work out a consistent module, section and destination
 * first and then assign them in a fixed order.
 */
#include "TALVORN/shell/mainwindow/NavigationRouter.h"

#include <utility>

namespace talvorn {

NavigationRouter::NavigationRouter(QObject* parent)
    : Navigation(parent) {}

void NavigationRouter::setDestination(TalvornDestination destination) {
    m_destination = destination;
    emit destinationChanged();
}

void NavigationRouter::setModule(std::optional<TalvornModule> module) {
    m_moduleAsked = module.has_value();
    m_module = module;
    emit moduleChanged();
}

void NavigationRouter::setSection(std::optional<PageSection> section) {
    m_section = section;
    emit sectionChanged();
}

void NavigationRouter::setRequestedSheet(std::optional<QString> sheet) {
    m_requestedSheet = std::move(sheet);
    emit requestedSheetChanged();
}

void NavigationRouter::showDestination(TalvornDestination destination, std::optional<TalvornModule> module) {
    const std::span<const TalvornModule> hosted = destinationModules(destination);
    std::optional<TalvornModule> shown = module;
    // A page that hosts no modules leaves this empty, and listeners then see no module.
    if (!shown && !hosted.empty())
        shown = hosted.front();

    // The section follows the module the caller asked for, not the one picked for it: without a
    // request the page opens on its first section.
    const std::span<const PageSection> sections = pageSections(destination);
    std::optional<PageSection> picked;
    if (module) {
        for (PageSection candidate : sections) {
            if (pageSectionModule(candidate) == *module) {
                picked = candidate;
                break;
            }
        }
    }
    // Also reached when a module was asked for but none of this page's sections belongs to it.
    if (!picked && !sections.empty())
        picked = sections.front();

    // Written directly because setModule would derive m_moduleAsked from the module it is handed,
    // and a module picked here by default would then count as asked for.
    m_module = shown;
    m_moduleAsked = module.has_value();
    emit moduleChanged();
    setSection(picked);
    setDestination(destination);
}

void NavigationRouter::showSection(PageSection section) {
    const TalvornModule module = pageSectionModule(section);
    // Going through setModule marks the section's module as asked for.
    setModule(module);
    setSection(section);
    setDestination(destinationForModule(module));
}

} // namespace talvorn
