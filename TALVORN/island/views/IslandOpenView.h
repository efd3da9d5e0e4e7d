#pragma once

#include "TALVORN/island/controller/IslandBehavior.h"
#include "TALVORN/island/views/IslandViewServices.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QVBoxLayout;

namespace talvorn {

class IslandBatteryPill;
class IslandEditView;
class IslandHeaderButton;
class IslandTabButton;

// The open island: a header level with the notch (the page buttons left of it; the battery, edit,
// settings and open buttons right of it), and under it the selected page, or the layout editor while
// editing. It measures the page with its padding and reports the height, which the island is sized
// from. Everything it shows comes from the controller's published state.
class IslandOpenView final : public QWidget {
public:
    struct State {
        IslandTab tab = IslandTab::now;
        bool editing = false;
        IslandBehavior behavior;
        double notchWidth = 190;
        double notchHeight = 24;
        int shelfItems = 0;
        friend bool operator==(const State&, const State&) = default;
    };
    struct Actions {
        std::function<void(IslandTab)> setTab = {};
        std::function<void(bool)> setEditing = {};
        std::function<void()> close = {};
        std::function<void(double)> reportHeight = {};
        // The island's calendar feed, handed to the Today page.
        IslandCalendar* calendar = nullptr;
    };
    static constexpr double layoutWidth = 600;
    static constexpr double outerPadding = 28;
    static constexpr double contentTop = 8;
    static constexpr double contentBottom = 20;
    static constexpr double contentSides = 26;

    IslandOpenView(IslandViewServices services, Actions actions, QWidget* parent = nullptr);

    // Each header column's width beside a notch this wide, before its outer padding.
    static double headerColumnWidth(double notchWidth);
    void setState(const State& state);
    const State& state() const { return m_state; }
    void refreshBattery();

    const QList<IslandTabButton*>& tabButtons() const { return m_tabs; }
    IslandBatteryPill* batteryPill() const { return m_battery; }
    // Null while editing.
    IslandHeaderButton* editButton() const { return m_edit; }
    IslandHeaderButton* settingsButton() const { return m_settings; }
    IslandHeaderButton* openButton() const { return m_open; }
    QWidget* editLabel() const { return m_editLabel; }
    // The layout editor while editing, else null.
    IslandEditView* editor() const;
    QWidget* content() const { return m_content; }
    // The height last reported: the content with its padding.
    double reportedHeight() const { return m_reported; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildHeader();
    void rebuildContent();
    void appear(QWidget* content);
    void report();
    void openMainWindow(TalvornDestination destination);

    IslandViewServices m_services;
    Actions m_actions;
    State m_state;
    bool m_built = false;
    QWidget* m_left;
    QWidget* m_right;
    QHBoxLayout* m_tabRow;
    QWidget* m_editLabel;
    QList<IslandTabButton*> m_tabs;
    IslandBatteryPill* m_battery;
    IslandHeaderButton* m_edit = nullptr;
    IslandHeaderButton* m_settings;
    IslandHeaderButton* m_open;
    QWidget* m_header;
    QWidget* m_contentArea;
    QVBoxLayout* m_contentLayout;
    QPointer<QWidget> m_content;
    double m_reported = -1;
};

} // namespace talvorn
