#pragma once

#include "TALVORN/kit/ScreenCoordinates.h"

#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QWidget>
#include <functional>
#include <optional>

class QScreen;

namespace talvorn {

namespace platform {
class WindowSystem;
}

// The floating panel of every small capture surface (bar, card, notice, countdown): frameless, above
// other windows, on every desktop, in no taskbar or pager, never taking focus unless shown as key, rounded,
// sized to its content and kept at one of three anchors of a screen's available area. It knows nothing of
// captures; its owner gives it the content, the radius, the placement and what to do when it closes.
class CapturePanel final : public QWidget {
    Q_OBJECT

public:
    enum class Placement { bottomCenter, bottomTrailing, topCenter };

    // `content` becomes the panel's child. `windowSystem`: where the panel asks for its window states;
    // must outlive the panel. Null: only Qt's own (above). When a panel shown as key hides, the window
    // manager gives the focus back to the window that had it before.
    CapturePanel(QWidget* content, int cornerRadius, platform::WindowSystem* windowSystem = nullptr,
                 QWidget* parent = nullptr);

    // Run after the panel closed through closePanel or Escape.
    std::function<void()> onClose;
    bool closesOnEscape = true;
    Placement placement = Placement::bottomCenter;
    // The available area of the screen the panel was last shown on (Qt's global coordinates).
    std::optional<QRect> area;

    // Places the panel in `screen`'s available area (the primary screen's when null) and shows it,
    // taking the keyboard only when `makeKey`.
    void showOn(QScreen* screen, Placement placement, bool makeKey);
    // A shown panel that arrived without the keyboard takes it when the user asks, the focus on
    // `first` (a control of the panel's; the first in its Tab order when null). False when the panel
    // is hidden or was given the keyboard already.
    bool takeKeys(QWidget* first = nullptr);
    // Given the keyboard by takeKeys, and not gone back to another window since.
    bool hasTakenKeys() const { return m_keysTaken; }
    // Run when a panel given the keyboard by takeKeys loses it (the user went back to another window).
    std::function<void()> onKeysLeft;
    // Moves the panel to its anchor for `size`; nothing without an area.
    void position(const QSize& size);
    // When visible: hides the panel, then runs onClose. Otherwise nothing.
    void closePanel();
    // The X window of the panel, to leave it out of captures; 0 before it has one.
    quint32 windowNumber() const;

    // The panel's top-left in Qt's coordinates (y down) for an available area and a panel size:
    // bottomCenter 28 above the area's bottom, bottomTrailing 20 in from the bottom right corner,
    // topCenter 12 below its top.
    static QPoint origin(Placement placement, const QRect& area, const QSize& size);

    // Makes `window` a recording aid of ours (the marker, the keystrokes): above every window, never
    // focused, passing every click through, placed where it is put and drawn only where it paints.
    static void makeSeeThrough(QWidget& window, const QString& name, const QString& title);

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_cornerRadius;
    platform::WindowSystem* m_windowSystem;
    bool m_keysTaken = false;
};

} // namespace talvorn
