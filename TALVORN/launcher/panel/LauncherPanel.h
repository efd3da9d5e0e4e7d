#pragma once

#include "TALVORN/kit/KitKeyPanel.h"

#include <QPoint>
#include <QPointer>
#include <QRect>

namespace talvorn {

namespace platform {
class HotKeys;
class WindowSystem;
}
class LauncherController;
class LauncherKeyHold;
class LauncherView;

// The launcher's floating panel. Main thread.
class LauncherPanel final : public KitKeyPanel {
    Q_OBJECT

public:
    explicit LauncherPanel(QWidget* content, platform::WindowSystem* windows = nullptr);

    // The panel over a view of `launcher`, with the hold for keys typed before its field has the focus
    // (none without `keys`). The launcher hides when the panel loses the focus (as `windows` confirms
    // when given); the panel keeps the view's height, its top edge where the opening put it.
    static LauncherPanel* make(LauncherController& launcher, platform::HotKeys* keys,
                               platform::WindowSystem* windows = nullptr);

    // Centred on the usable area of the screen under the pointer, its top at a fifth of the area's
    // height; 1440 by 900 at the origin when there is no screen.
    static QPoint placement(QRect area, int width);

    // Shows it on the screen under the pointer and takes the focus, holding the keyboard until then.
    void open();
    // Hides it and lets the keyboard go.
    void close();

    LauncherView* view() const { return m_view; }

private:
    LauncherView* m_view = nullptr;
    QPointer<LauncherKeyHold> m_keyHold;
};

} // namespace talvorn
