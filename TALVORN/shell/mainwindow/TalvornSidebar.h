#pragma once

#include "TALVORN/shell/mainwindow/SidebarBadge.h"
#include "TALVORN/shell/mainwindow/SidebarOutline.h"

#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <optional>
#include <vector>

class QMenu;

namespace talvorn {

class AppModel;
class InterfaceSettings;
class NavigationRouter;
class SidebarGroupHeading;
class SidebarRow;

// The left column of a main window: home, the favourite pages and the six groups of pages, each
// group under a heading that folds it. A row click or an arrow key opens a page through the window's
// router; a row's context menu opens the page in a new window, adds it to or removes it from the
// favourites, or hides it. Which groups are folded is kept in the defaults under
// SidebarOutline::collapsedGroupsKey; favourites and hidden pages belong to the interface settings.
//
// Redrawn whenever the interface settings or a fold change; a page change only moves the highlight.
// Reads as a page tab list of its rows. Main thread only.
class TalvornSidebar final : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int minimumWidth = 200;
    static constexpr int idealWidth = 224;
    static constexpr int maximumWidth = 280;

    // When the rows are first built: as the sidebar is made, or at fill() (or the first change that
    // redraws them), for a window that is shown before its content is built.
    enum class Rows { now, atFill };

    // `pageExists`: pages without a view are never listed.
    TalvornSidebar(AppModel& model, NavigationRouter& router, InterfaceSettings& interface,
                   std::function<bool(TalvornDestination)> pageExists,
                   std::span<const SidebarBadge::Row> badges = SidebarBadge::rows(),
                   QWidget* parent = nullptr, Rows rows = Rows::now);
    ~TalvornSidebar() override;

    // Builds the rows unless they are there already.
    void fill();

    // The stored folded groups, or the default while none are stored.
    QString collapsedGroups() const;
    const SidebarOutline& outline() const { return m_outline; }
    // The rows shown, top to bottom.
    const std::vector<SidebarRow*>& rows() const { return m_rows; }
    const std::vector<SidebarGroupHeading*>& headings() const { return m_headings; }
    // Folds or unfolds a group, as its heading does.
    void toggleGroup(const QString& group);
    // The row's context menu, for the caller to show and then delete.
    QMenu* contextMenu(TalvornDestination destination);
    // The current row's menu, opened from the keyboard (the Menu key or Shift+F10) below the row.
    void openRowMenu();

    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void rebuild();
    // A new page moves the highlight between the rows already there; only a changed outline builds
    // them anew. Either way the new row is announced.
    void followDestination();
    // While the sidebar has the keys, the current row is what a screen reader is told has the focus.
    void announceCurrentRow();
    void hoverChanged(const QString& group, bool hovered);

    AppModel& m_model;
    NavigationRouter& m_router;
    InterfaceSettings& m_interface;
    std::function<bool(TalvornDestination)> m_pageExists;
    std::vector<SidebarBadge::Row> m_badges;
    SidebarOutline m_outline;
    std::vector<SidebarRow*> m_rows;
    std::vector<SidebarGroupHeading*> m_headings;
    std::optional<QString> m_hoveredGroup;
};

} // namespace talvorn
