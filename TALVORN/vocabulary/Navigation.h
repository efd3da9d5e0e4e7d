#pragma once

#include "TALVORN/vocabulary/PageSection.h"
#include "TALVORN/vocabulary/TalvornDestination.h"
#include "TALVORN/vocabulary/TalvornModule.h"

#include <QObject>
#include <QString>
#include <optional>

namespace talvorn {

// Where the main window is and where menus, shortcuts, the status menu and pages ask it to go: a
// destination, the module it shows, a section of its page and a sheet that page should open. Tools'
// pages follow and ask through this; the shell's router is the one implementation and the ordinary main
// window follows it for the whole run. Main thread only.
class Navigation : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual TalvornDestination destination() const = 0;
    virtual std::optional<TalvornModule> module() const = 0;
    virtual std::optional<PageSection> section() const = 0;
    // A sheet the destination's page should open, by the page's own id; the page clears it once it has
    // answered.
    virtual const std::optional<QString>& requestedSheet() const = 0;

    virtual void setDestination(TalvornDestination destination) = 0;
    virtual void setModule(std::optional<TalvornModule> module) = 0;
    virtual void setSection(std::optional<PageSection> section) = 0;
    virtual void setRequestedSheet(std::optional<QString> sheet) = 0;
    // The destination with the module asked for (else its first), on the section of that module (else
    // the page's first).
    virtual void showDestination(TalvornDestination destination, std::optional<TalvornModule> module = std::nullopt) = 0;
    // The section's page, with the section's module.
    virtual void showSection(PageSection section) = 0;

signals:
    void destinationChanged();
    void moduleChanged();
    void sectionChanged();
    void requestedSheetChanged();
};

} // namespace talvorn
