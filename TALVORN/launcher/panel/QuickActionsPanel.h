#pragma once

#include "TALVORN/launcher/panel/QuickActionPalette.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>

class QScreen;

namespace talvorn::platform {
class WindowSystem;
}

namespace talvorn {

// Puts the command palette on screen: at most one floating panel, made afresh on every opening, on
// the screen under the pointer, centred, its top 18 % of the visible height below the visible top.
// The panel takes the keyboard (X11 has no key window that leaves the application the user works in
// active) and gives the focus back to the window that had it when it closes, by Escape, by losing
// focus or by its own actions. Main thread.
class QuickActionsPanel final : public QObject {
    Q_OBJECT

public:
    struct Dependencies {
        // The palette's source, asked at every opening.
        std::function<QuickActionPalette::Source()> source;
        // The pointer in global coordinates; the cursor's when empty.
        std::function<QPoint()> pointer = {};
        // Called at opening; answers what gives the focus back to the window that had it, or nothing.
        std::function<std::function<void()>()> rememberFocus = {};
        // Asked whether a deactivation Qt reports took the keyboard away; without it Qt's word stands.
        const platform::WindowSystem* windows = nullptr;
    };

    static constexpr qreal cornerRadius = 22;
    static constexpr qreal topFraction = 0.18;

    explicit QuickActionsPanel(Dependencies dependencies, QObject* parent = nullptr);
    ~QuickActionsPanel() override;

    // Closes an open palette and opens a new one.
    void show();
    // Closes the palette; `giveFocusBack` returns the focus to the window that had it before (after a
    // dismissal), not after an action that brought a window forward or a click elsewhere.
    void close(bool giveFocusBack = false);
    bool isOpen() const { return m_panel != nullptr; }
    // The panel on screen; null while closed.
    QWidget* panel() const { return m_panel; }
    QuickActionPalette* palette() const { return m_palette; }

    // Where a panel of `size` goes on `visible`, the visible area of the screen under the pointer.
    static QPoint placement(const QRect& visible, const QSize& size);
    // The screen whose frame holds `point`, else the primary screen.
    static QScreen* screenAt(const QPoint& point);

Q_SIGNALS:
    void closed();

private:
    Dependencies m_dependencies;
    QPointer<QWidget> m_panel;
    QPointer<QuickActionPalette> m_palette;
    std::function<void()> m_restoreFocus;
};

} // namespace talvorn
