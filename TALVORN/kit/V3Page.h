#pragma once

#include "TALVORN/kit/DSCategory.h"
#include "TALVORN/kit/PageSheet.h"
#include "TALVORN/kit/V3SectionHost.h"
#include "TALVORN/kit/V3SectionItem.h"
#include "TALVORN/kit/V3SheetActions.h"

#include <QList>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

class QScrollArea;

namespace talvorn::platform {
class Defaults;
}

namespace talvorn {

class DSIconBadge;
class KitSwitch;
class KitText;
class V3GuideSettings;
class V3ScrollSpy;
class V3SectionMenu;
class V3SheetFrame;

// The page of the main window that a scaffold shows: its identifier (the page's raw value, as stored
// in the guide lists), title, symbol and category.
struct V3PageDestination {
    QString id;
    QString title;
    QString symbol;
    std::optional<DSCategory> category;
};

// The module switch in a page's header. The kit knows no application model: the page that builds the
// scaffold reads the module's state through `isOn` (a module without a state reads off) and switches it
// through `setOn`, and calls V3Page::refreshModuleSwitch when the model publishes new module states.
struct V3PageSwitch {
    QString label; // V3Page::switchLabel
    std::function<bool()> isOn;
    std::function<void(bool)> setOn;
};

// The scaffold of every page of the main window: a header (the page's badge in its category colour,
// the title and the optional module switch), a scrolling content column at most 980 points wide that
// keeps to the leading edge, the floating section menu at the trailing edge (two or more entries;
// compact below 820 points of width), and one modal sheet slot. Sections inside report to the page's
// scroll spy; guide sections remember the user's choice through the defaults. Main thread only.
//
// What the sheet needs of the application (the model, the navigation state, the window switcher) the
// page captures in its `sheetContent` and `sheetActions` functions: the kit holds no application object.
class V3Page final : public QWidget, public V3SectionHost {
    Q_OBJECT
public:
    static constexpr int wideWidth = 820;
    static constexpr int maximumColumnWidth = 980;
    static constexpr int columnSpacing = 24;

    struct Inputs {
        V3PageDestination destination;
        std::optional<V3PageSwitch> moduleSwitch;
        QList<V3SectionItem> sections;
        // Called for a menu entry that is not a section of the page; normally sets the page's sheet.
        std::function<void(const V3SectionItem&)> openSheet;
        // The page body, normally a column of V3Section; the page takes it over.
        QWidget* content = nullptr;
        // The body of a sheet; a new widget each time, taken over by the sheet.
        std::function<QWidget*(const PageSheet&)> sheetContent;
        // The footer actions of a sheet; none for a sheet with a single Done button.
        std::function<std::optional<V3SheetActions>(const PageSheet&)> sheetActions;
    };

    V3Page(Inputs inputs, platform::Defaults& defaults, QWidget* parent = nullptr);
    ~V3Page() override;

    const V3PageDestination& destination() const { return m_inputs.destination; }
    QString sectionHostID() const override { return m_inputs.destination.id; }
    V3ScrollSpy& spy() const override { return *m_spy; }
    V3GuideSettings& guideSettings() const override { return *m_guides; }

    // At least 820 points wide: the section menu shows titles.
    bool isWide() const;
    // None when the page has fewer than two menu entries.
    V3SectionMenu* sectionMenu() const { return m_menu; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QWidget* scrollViewport() const override;
    DSIconBadge* badge() const { return m_badge; }
    KitText* titleText() const { return m_title; }
    KitSwitch* moduleSwitch() const { return m_switch; }
    // Whether `widget` lies in the page's scrolling content.
    bool holdsInContent(const QWidget* widget) const override;

    // What the section menu does for an entry: an inline entry pins the spy for 0.7 s and scrolls its
    // section to the top (with the kit's spring, or at once with reduce motion); any other entry is
    // handed to `openSheet`.
    void choose(const V3SectionItem& item);
    // Brings the page back to its top, under its title, at once; a section's scroll still under way
    // stops, so it cannot carry the page back down after the user went elsewhere.
    void scrollToTop();

    // The page's open sheet; setting one presents it in a V3SheetFrame (one with the same id as the
    // open one only refreshes it), setting none dismisses it.
    const std::optional<PageSheet>& sheet() const { return m_sheet; }
    void setSheet(std::optional<PageSheet> sheet);
    V3SheetFrame* sheetFrame() const;
    // Asks `sheetActions` again, for example after the sheet's input changed.
    void refreshSheetActions();
    // Replaces the section menu's entries (a page with fewer than two entries from the start keeps none).
    void setSections(QList<V3SectionItem> sections);
    const QList<V3SectionItem>& sections() const { return m_inputs.sections; }
    // Reads the module's state again.
    void refreshModuleSwitch();

    // The header switch's label for a module, by its stored code: "Battery Monitoring" (BAT), "Window
    // Switcher" (SWITCH), "Window Controls" (WIN), "System Sampling" (STAT), else the module's title.
    static QString switchLabel(const QString& moduleCode, const QString& moduleTitle);
    // "Turn " + the label in lower case + " on or off".
    static QString switchHelp(const QString& label);

Q_SIGNALS:
    void sheetChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader();
    void layoutCanvas();
    void reportPositions();
    void presentSheet();
    void dismissSheet();
    void leave();
    // The parts of the page that the sheet's window hides whole are not redrawn while it does (the
    // figures behind a dashboard change every second, and nobody sees them); they are drawn afresh as
    // soon as any of them shows again.
    void coverBySheet();
    void collectCovered(QWidget* parent, const QRect& shownOfParent, const QRect& cover,
                        QList<QPointer<QWidget>>& covered) const;

    Inputs m_inputs;
    V3ScrollSpy* m_spy;
    V3GuideSettings* m_guides;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_canvas = nullptr;
    QWidget* m_column = nullptr;
    DSIconBadge* m_badge = nullptr;
    KitText* m_title = nullptr;
    KitSwitch* m_switch = nullptr;
    QWidget* m_rail = nullptr;
    V3SectionMenu* m_menu = nullptr;
    std::optional<PageSheet> m_sheet;
    QPointer<QWidget> m_sheetDialog;
    QPointer<V3SheetFrame> m_frame;
    QPointer<QWidget> m_sheetHost;
    QList<QPointer<QWidget>> m_covered;
    QVariantAnimation m_scrollAnimation;
    std::optional<qreal> m_lastEnd;
    bool m_appeared = false;
};

} // namespace talvorn
