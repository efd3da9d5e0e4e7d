#pragma once

#include "platform/hotkeys/HotKeys.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>

namespace talvorn {

// Keeps the keys typed between the launcher's hot key and its search field getting the focus. On X11
// the panel has the keyboard only once the window manager has focused it; until then keys would
// reach the window that had the focus, and a name typed at once would lose its first letters. The
// whole keyboard is held from the opening until the field has the focus in the active window (at
// most `bound`), and every key pressed meanwhile is given to the field in order, as if typed there.
// Main thread.
class LauncherKeyHold final : public QObject {
public:
    static constexpr std::chrono::milliseconds bound{1500};

    LauncherKeyHold(platform::HotKeys& keys, QWidget& field);
    ~LauncherKeyHold() override;

    // The panel is opening: holds the keyboard unless the field has the focus already.
    void begin();
    // The panel closed: the keyboard is let go, and keys still arriving from the hold are dropped.
    void end();
    bool isHolding() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void give(const platform::HoldKeyPress& key);
    void releaseOnceFocused();

    platform::HotKeys& m_keys;
    QPointer<QWidget> m_field;
    std::unique_ptr<platform::KeyboardHold> m_hold;
};

} // namespace talvorn
