#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

namespace talvorn {

// An on/off switch: a capsule track (the accent colour when on) with a round white knob that slides
// across. Its title is for assistive technologies only (accessibleName); the kit shows titles beside it.
class KitSwitch final : public QAbstractButton {
public:
    enum class Size {
        regular, // 38 × 22
        small,   // 30 × 18
    };

    explicit KitSwitch(Size size = Size::regular, QWidget* parent = nullptr);

    Size controlSize() const { return m_size; }
    // 0 off … 1 on; follows the checked state, sliding unless reduce motion is on.
    qreal knobPosition() const { return m_position; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void checkStateSet() override;

private:
    void slide(bool on);

    Size m_size;
    qreal m_position = 0;
    QVariantAnimation m_animation;
};

} // namespace talvorn
