#pragma once

#include "TALVORN/island/controller/IslandValues.h"
#include "TALVORN/island/views/IslandButton.h"

namespace talvorn {

// One page's button in the open island's header: its symbol, its title too when selected and there is
// room for titles, and on an unselected button a count above 0 (the Shelf's items) in a blue badge.
// Selected it is white on the brighter capsule; otherwise dimmer, brightening under the pointer.
class IslandTabButton final : public IslandButton {
public:
    IslandTabButton(IslandTab tab, bool selected, int badge, bool showsTitle, QWidget* parent = nullptr);

    IslandTab tab() const { return m_tab; }
    bool isSelected() const { return m_selected; }
    // The badge shown, or none.
    std::optional<QString> badgeText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static Look lookFor(IslandTab tab, bool selected, bool showsTitle);
    double badgeWidth() const;

    IslandTab m_tab;
    bool m_selected;
    int m_badge;
};

} // namespace talvorn
