#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QAbstractButton>
#include <optional>

class QVBoxLayout;

namespace talvorn {

class KitText;

// A button whose label is a whole raised surface: a fill in a rectangle with continuous corners, which
// is also the hit area, an optional outline drawn within its edge, V2PressStyle's press and disabled
// looks, and V2Shadow with the surface's corner radius. Subclasses lay their content out inside; that
// content takes no clicks of its own unless it is a control.
class PressableSurface : public QAbstractButton {
public:
    PressableSurface(qreal radius, QWidget* parent = nullptr);

    qreal radius() const { return m_radius; }
    const AdaptiveColor& fill() const { return m_fill; }
    void setFill(const AdaptiveColor& fill);
    const std::optional<AdaptiveColor>& outline() const { return m_outline; }
    qreal outlineWidth() const { return m_outlineWidth; }
    void setOutline(std::optional<AdaptiveColor> color, qreal width);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

    // Keeps `child` (and everything inside it) from taking the surface's clicks.
    static void letClicksThrough(QWidget* child);

    // The vertically centred title and optional subtitle of the kit's pressable cards, each cut after
    // `maxLines`, with the text they read out together.
    struct TextColumn {
        KitText* title = nullptr;
        KitText* subtitle = nullptr;
        QVBoxLayout* layout = nullptr;
        QString spokenText;
    };
    TextColumn makeTextColumn(const QString& title, const std::optional<QString>& subtitle, int maxLines);

private:
    qreal m_radius;
    AdaptiveColor m_fill;
    std::optional<AdaptiveColor> m_outline;
    qreal m_outlineWidth = 0;
};

} // namespace talvorn
