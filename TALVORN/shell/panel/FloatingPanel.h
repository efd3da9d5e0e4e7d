#pragma once

#include "TALVORN/shell/entry/scenes/RoundedPanelBody.h"

#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <optional>

class QScreen;

namespace talvorn::platform {
class WindowSystem;
}

namespace talvorn {

// The one window behind every panel that drops from the tray or floats over other applications: the
// quick-controls panel first, later the value items' panels and the command palette.
//
// Borderless and above other windows, it takes keyboard input when shown, follows its content's
// preferred size within the screen, keeps the edge it was placed against when the content grows or
// shrinks, and closes itself — telling its owner once through onClose — when another window becomes
// active and on Escape. It is never deleted on close: the owner decides its lifetime.
//
// Trays sit at the top or the bottom of the screen here, so a panel whose anchor lies in the lower half
// of the screen opens above it and keeps its bottom edge instead. Main thread only.
class FloatingPanel final : public QWidget {
    Q_OBJECT

public:
    // Takes `content` (reparented into the rounded body); the panel starts hidden at the fitted size of
    // the content's size hint.
    FloatingPanel(QWidget* content, qreal cornerRadius, RoundedPanelBody::Appearance appearance = {},
                  QWidget* parent = nullptr);
    ~FloatingPanel() override;

    // Runs after every close of a visible panel; stays set after it ran.
    std::function<void()> onClose;
    // Asked whether a deactivation Qt reports took the keyboard away; without it Qt's word stands.
    const platform::WindowSystem* windowSystem = nullptr;

    // Places the panel under the anchor (above it when the anchor is in the lower half of the screen),
    // centred on it and kept 8 points inside the screen's available area (1440 x 900 at the origin
    // without a screen).
    void position(QScreen* screen, const QRect& anchor);
    // Centres the panel on the screen with its top 18 % of the available height below the area's top.
    void centerOnScreen(QScreen* screen);
    // Closes the panel when it is visible, then runs onClose; does nothing at all when it is hidden.
    void close();

    // The panel size for a content size: at least 120 x 60, at most 24 points lower than the available
    // height of `screen` (else the primary screen's, else 900).
    static QSize fittedPanelHeight(QScreen* screen, const QSizeF& contentSize);

    // The pinned edges and area of the last placement, for the owner and tests.
    std::optional<int> topEdge() const { return m_topEdge; }
    std::optional<int> bottomEdge() const { return m_bottomEdge; }
    std::optional<qreal> anchorMidX() const { return m_anchorMidX; }
    std::optional<QRect> bounds() const { return m_bounds; }
    QWidget* content() const { return m_body->content(); }

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void scheduleFit();
    void applyFit(const QSizeF& contentSize);
    void closeVisible();
    QRect availableArea(QScreen* screen) const;

    RoundedPanelBody* m_body = nullptr;
    std::optional<int> m_topEdge;
    std::optional<int> m_bottomEdge;
    std::optional<qreal> m_anchorMidX;
    std::optional<QRect> m_bounds;
    bool m_fitScheduled = false;
    bool m_closing = false;
};

} // namespace talvorn
