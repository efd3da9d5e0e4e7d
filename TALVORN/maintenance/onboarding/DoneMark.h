#pragma once

#include <QVariantAnimation>
#include <QWidget>
#include <functional>

namespace talvorn {

// The done slide's check: a green disc that grows in while its check draws itself, under a halo
// that grows and fades a few times (never while hidden). With reduce motion on it shows the finished check on the full disc
// with a steady halo. Hidden from assistive technologies.
class DoneMark final : public QWidget {
public:
    static constexpr QSize side{120, 120};
    static constexpr int pulses = 3;

    // `reduceMotion` is asked once, when the mark first comes on screen.
    explicit DoneMark(std::function<bool()> reduceMotion, QWidget* parent = nullptr);

    // 0 (nothing drawn, the disc at 60 %) to 1 (the whole check on the full disc).
    qreal drawn() const { return m_drawn; }
    // 0 (the halo at rest) to 1 (grown to 125 % and faded out).
    qreal pulse() const { return m_pulse; }
    bool isPulsing() const { return m_pulsing.state() == QAbstractAnimation::Running; }

    QSize sizeHint() const override { return side; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::function<bool()> m_reduceMotion;
    bool m_started = false;
    qreal m_drawn = 0;
    qreal m_pulse = 0;
    QVariantAnimation m_drawing;
    QVariantAnimation m_pulsing;
};

} // namespace talvorn
