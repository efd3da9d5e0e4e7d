#pragma once

#include <QWidget>
#include <utility>

namespace talvorn {

// A small dial: three coloured zones (green, orange, red) on the upper half of a circle and a needle that
// points to a fraction from 0 (left) to 1 (right), with a caption under it. Only a band across the top of
// the dial shows, so the needle is visible for middle values only. One element for assistive
// technologies, labelled with the caption.
class V3Gauge final : public QWidget {
public:
    static constexpr qreal dialSide = 84;
    static constexpr qreal bandHeight = 50;
    static constexpr qreal dialDrop = 20;
    static constexpr qreal zoneWidth = 8;
    static constexpr qreal needleWidth = 2.5;
    static constexpr qreal needleLength = 30;
    static constexpr int captionSpacing = 2;

    V3Gauge(double value, const QString& caption, QWidget* parent = nullptr);

    double value() const { return m_value; }
    QString caption() const { return m_caption; }

    // The needle's rotation from upright in degrees, clockwise: −90 for 0 and below, +90 for 1 and above,
    // min(value, 1) × 180 − 90 between. A value that is not a number points left like 0.
    static double needleAngle(double value);
    // Where zone i (0, 1, 2) starts and ends, as fractions of the circle's outline measured clockwise
    // from its rightmost point.
    static std::pair<double, double> zoneFractions(int zone);
    // The caption's font: the caption font, semibold.
    static QFont captionFont();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_value;
    QString m_caption;
};

} // namespace talvorn
