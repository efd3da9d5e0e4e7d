#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QAbstractButton>

namespace talvorn {

// A symbol centred in a filled circle that is also the whole clickable area: the Sound page's mute
// button and its media transport. Styled with the kit's press style.
class RoundSymbolButton final : public QAbstractButton {
    Q_OBJECT
public:
    RoundSymbolButton(const QString& symbol, qreal symbolSide, qreal diameter, AdaptiveColor symbolColor,
                      AdaptiveColor circleColor, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setLook(const QString& symbol, AdaptiveColor symbolColor, AdaptiveColor circleColor);
    const AdaptiveColor& circleColor() const { return m_circle; }
    const AdaptiveColor& symbolColor() const { return m_symbolColor; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    QString m_symbol;
    qreal m_side;
    qreal m_diameter;
    AdaptiveColor m_symbolColor;
    AdaptiveColor m_circle;
};

} // namespace talvorn
