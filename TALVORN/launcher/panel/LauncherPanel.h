#pragma once

#include "TALVORN/kit/KitKeyPanel.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <chrono>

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
    // when given); within `settleTime` of an opening the panel asks for the focus again and the
    // launcher hides only if the focus is still elsewhere then. The panel keeps the view's height, its
    // top edge where the opening put it.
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

    // Right after the hot key, a busy window manager may hand the focus back to the window the user
    // was in before it settles on the panel: a loss that soon is looked at again once this has passed.
    static constexpr std::chrono::milliseconds settleTime{400};

private:
    void keyboardLost(LauncherController& launcher);

    LauncherView* m_view = nullptr;
    platform::WindowSystem* m_windows;
    QElapsedTimer m_opened;
    QPointer<LauncherController> m_settling;
    QPointer<LauncherKeyHold> m_keyHold;
};

} // namespace talvorn
