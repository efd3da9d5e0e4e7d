#pragma once

#include "platform/switcherinput/SwitcherInput.h"

#include <QRect>
#include <QWidget>

namespace talvorn {

class SwitcherPanelView;
class WindowSwitcherController;

// The switcher's floating panel: a borderless window above every other, on every desktop, outside the
// taskbar and the window manager's own switching (override-redirect on X11), that never takes the
// focus from the user's window. It hosts a SwitcherPanelView in a rounded body of radius 22; the
// controller makes one, keeps it hidden between sessions and starts each session on it afresh.
class SwitcherPanel final : public QWidget {
    Q_OBJECT
public:
    SwitcherPanel(WindowSwitcherController& controller, const QRect& frame);

    SwitcherPanelView* view() const { return m_view; }
    // A new session at `frame`: the search row and its growth from the last session are gone.
    void beginSession(const QRect& frame);
    // The search row needs room: 24 points more at the top and at the bottom.
    void growForSearch();
    bool isEditingSearch() const;
    bool forwardKey(const platform::HeldKey& key);

signals:
    // The session's first frame is painted and handed to the window system.
    void framed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SwitcherPanelView* m_view;
    bool m_framed = false;
};

} // namespace talvorn
