#pragma once

#include <QGraphicsEffect>
#include <QVariantAnimation>

class QAbstractButton;

namespace talvorn {

// The kit's button style. It draws the button as it is and adds only the feel of a press (the whole
// button, children included, shrinks to 97 % about its centre while held, easing out over 0.12 s) and
// the look of a disabled control (drawn at 45 % opacity). With reduce motion on a press keeps the full
// size. It adds no background, padding or hit area of its own.
class V2PressStyle final : public QGraphicsEffect {
    Q_OBJECT
public:
    static constexpr qreal pressedScale = 0.97;
    static constexpr qreal disabledOpacity = 0.45;
    static constexpr int pressDurationMs = 120;

    // Styles `button`; the style belongs to it.
    static V2PressStyle* apply(QAbstractButton* button);

    // The scale being drawn now, and the one the press is heading to.
    qreal scale() const { return m_scale; }
    qreal targetScale() const;
    qreal opacity() const;

protected:
    void draw(QPainter* painter) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit V2PressStyle(QAbstractButton* button);
    void follow();

    QAbstractButton* m_button;
    QVariantAnimation m_animation;
    qreal m_scale = 1.0;
};

} // namespace talvorn
