#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <optional>

namespace talvorn {

// A button drawn on the island's dark surface: a symbol and an optional title in white (or black on a
// bright fill) on a capsule, or a circle when it has no title and is as wide as high. Its fill and
// its content's opacity follow the pointer: each of the island's buttons gives its own values. The
// capsule is its hit area. Tab and the arrows reach it; Space, Return or Enter press it.
class IslandButton : public QAbstractButton {
public:
    struct Look {
        QString symbol;
        std::optional<QString> title;
        double symbolPixels = 11;
        double titlePixels = 11.5;
        double height = 24;
        double padding = 9;
        double spacing = 5;
        // Fill opacity of white: idle, hovered, pressed.
        double fill = 0;
        double hoverFill = 0.08;
        double pressedFill = 0.12;
        // Content opacity: idle and hovered.
        double content = 0.55;
        double hoverContent = 0.85;
        bool blackContent = false;
        // A dashed edge, for a choice that is off.
        bool dashedEdge = false;
        // A prominent button filled with its colour (brighter while pressed), its content in white.
        std::optional<QColor> tint;
        // At least this wide.
        double minimumWidth = 0;
        friend bool operator==(const Look&, const Look&) = default;
    };

    explicit IslandButton(Look look, QWidget* parent = nullptr);

    const Look& look() const { return m_look; }
    void setLook(Look look);
    bool isHovering() const { return m_hovering; }
    // What is drawn now, for tests.
    double fillOpacity() const;
    double contentOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    Look m_look;
    bool m_hovering = false;
};

} // namespace talvorn
