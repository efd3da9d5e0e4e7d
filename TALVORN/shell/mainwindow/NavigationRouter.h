#pragma once

#include "TALVORN/vocabulary/Navigation.h"

namespace talvorn {

// The navigation state of one main window: the page shown, the module it concentrates on, the
// selected section of a page with sections and a sheet the page is asked to open. Every road into
// the main window ends in one of the two navigation operations; it never opens or raises windows.
// Every assignment announces itself, also when the value stays the same; the operations assign
// module, section and destination in that order, so a listener to the page finds the other two
// already in place. Main thread only.
class NavigationRouter final : public Navigation {
    Q_OBJECT

public:
    explicit NavigationRouter(QObject* parent = nullptr);

    TalvornDestination destination() const override { return m_destination; }
    std::optional<TalvornModule> module() const override { return m_module; }
    // Whether someone asked for module() by name, rather than the page opening on its first module:
    // a page that shows a module's own screen over its overview shows it only when asked.
    bool isModuleAsked() const { return m_moduleAsked; }
    std::optional<PageSection> section() const override { return m_section; }
    const std::optional<QString>& requestedSheet() const override { return m_requestedSheet; }

    // Direct writes, as a bound control makes them: each assigns and announces only its own field.
    void setDestination(TalvornDestination destination) override;
    void setModule(std::optional<TalvornModule> module) override;
    void setSection(std::optional<PageSection> section) override;
    void setRequestedSheet(std::optional<QString> sheet) override;

    // Shows a page, concentrated on `module` when given, else on the page's first module. The
    // section is the first one of the given module, else the page's first.
    void showDestination(TalvornDestination destination, std::optional<TalvornModule> module = std::nullopt) override;
    // Shows one section on the page that hosts its module.
    void showSection(PageSection section) override;

private:
    TalvornDestination m_destination = TalvornDestination::home;
    std::optional<TalvornModule> m_module;
    bool m_moduleAsked = false;
    std::optional<PageSection> m_section;
    std::optional<QString> m_requestedSheet;
};

} // namespace talvorn
