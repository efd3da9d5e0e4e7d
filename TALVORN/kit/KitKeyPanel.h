#pragma once

#include <QWidget>

namespace talvorn::platform {
class WindowSystem;
}

namespace talvorn {

// A floating panel that takes the keyboard: a frameless tool window above the others, on every
// desktop and off the task bar, that says when it loses the keyboard so its owner can close it. The
// clipboard picker and the launcher are shown in one. Main thread.
class KitKeyPanel : public QWidget {
    Q_OBJECT

public:
    // The panel takes `content` as its only child, edge to edge. `windows`, when given, keeps the panel
    // off the task bar and the pager at every showing, and is asked whether a deactivation the toolkit
    // reports really took the keyboard away.
    explicit KitKeyPanel(QWidget* content, platform::WindowSystem* windows = nullptr);

    void setVisible(bool visible) override;

signals:
    // The panel lost the keyboard.
    void deactivated();

protected:
    bool event(QEvent* event) override;

private:
    platform::WindowSystem* m_windows;
};

// Whether a deactivation the toolkit reported to the top-level `window` took the keyboard away. When
// one of our windows loses the focus, Qt ends its activation a moment later unless a focus event has
// come by then; on a busy machine that moment can fall after the window manager gave `window` the
// keyboard but before Qt read that. The server's answer decides; without `windows`, or where the
// session cannot say, the toolkit's report stands.
bool kitLostKeyboard(const QWidget& window, const platform::WindowSystem* windows);

} // namespace talvorn
