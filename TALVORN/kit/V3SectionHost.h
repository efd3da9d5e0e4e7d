#pragma once

#include <QString>

class QWidget;

namespace talvorn {

class V3GuideSettings;
class V3ScrollSpy;

// What a section asks of the page that scrolls it: where to report its top edge, which guides the user
// hid, and whether it lies in the page's content. The page implements it and the section finds it among
// its ancestors, so the page uses sections and no section knows the page.
class V3SectionHost {
public:
    // The id of the page, which the guide settings are kept under.
    virtual QString sectionHostID() const = 0;
    virtual V3ScrollSpy& spy() const = 0;
    virtual V3GuideSettings& guideSettings() const = 0;
    // The section's top edge is measured from the top of this widget.
    virtual QWidget* scrollViewport() const = 0;
    virtual bool holdsInContent(const QWidget* widget) const = 0;

protected:
    ~V3SectionHost() = default;
};

} // namespace talvorn
