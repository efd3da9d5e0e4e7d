#pragma once

#include "TALVORN/vocabulary/TalvornDestination.h"

#include <QAbstractButton>

namespace talvorn {

struct AdaptiveColor;
class KitText;

// One page in the sidebar: the page's symbol in its group's tint in a fixed icon column, its title on
// one line and, at the trailing end, the page's badge when it has one. The whole row takes the click;
// the current page's row sits on a white rounded highlight. Reads as a page tab of the sidebar's page tab
// list, selected when current and focused while the sidebar has the keys.
class SidebarRow final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int minimumHeight = 26;
    static constexpr int iconColumn = 20;
    static constexpr int symbolPixels = 14;
    static constexpr int titlePixels = 13;
    static constexpr qreal highlightRadius = 8;
    static constexpr int horizontalPadding = 8;
    static constexpr int minimumBadgeSpace = 4;

    // Takes over `badge`, which may be null.
    SidebarRow(TalvornDestination destination, bool current, QWidget* badge, QWidget* parent = nullptr);

    TalvornDestination destination() const { return m_destination; }
    bool isCurrent() const { return m_current; }
    // Moves the highlight onto or off the row and tells assistive technologies of its selected state.
    void setCurrent(bool current);
    KitText* title() const { return m_title; }
    QWidget* badge() const { return m_badge; }

    // The icon colour of a page: its category's tint, the secondary label colour for home.
    static const AdaptiveColor& tint(TalvornDestination destination);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TalvornDestination m_destination;
    bool m_current;
    KitText* m_title;
    QWidget* m_badge;
};

} // namespace talvorn
