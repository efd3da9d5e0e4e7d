#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <optional>

namespace talvorn {

// One time series as a filled area under a line, over a vertical scale that the caller may pin. While
// the pointer is over the chart it marks the sample nearest in time to the pointer with a dashed rule, a
// dot and a bubble holding the sample's value and time. The chart has the given height and the width of
// its container; it reads as "<label> over time" to assistive technologies.
class V3AreaChart final : public QWidget {
public:
    struct Sample {
        QDateTime date;
        double value = 0;

        friend bool operator==(const Sample&, const Sample&) = default;
    };
    // Turns a value into text; when given, the unit is not appended.
    using Format = std::function<QString(double)>;
    struct Domain {
        double lower = 0;
        double upper = 0;
    };

    static constexpr int timeTickCount = 4;
    static constexpr int valueTickCount = 3;

    // `unit` is appended to every number shown exactly as given (callers include any blank themselves).
    V3AreaChart(QList<Sample> values, const AdaptiveColor& tint, std::optional<double> maximum, qreal height,
                const QString& label, const QString& unit, Format format, bool axes,
                std::optional<double> minimum, QWidget* parent = nullptr);

    const QList<Sample>& values() const { return m_values; }
    // Keeps the hovered time; the marked sample is looked up again in the new values.
    void setValues(QList<Sample> values);
    bool showsAxes() const { return m_axes; }

    // The vertical scale: from `minimum` (0 when absent) to `maximum`, or 1.1 × the largest value (1.1
    // without values), but never less than lower + 0.0001. Bounds and samples that are not finite are left
    // out, and a scale that would not be finite is kept within the double range.
    Domain yDomain() const { return yDomain(m_values, m_maximum, m_minimum); }
    static Domain yDomain(const QList<Sample>& values, std::optional<double> maximum,
                          std::optional<double> minimum);

    // The text of a value for the bubble (`axis` false) and the value axis (`axis` true): the format's
    // output when one is given; otherwise a decimal number in `locale` with its grouping and one fraction
    // digit when |value| < 10 and the value is shown in the bubble or is not whole, else none; then the unit.
    QString display(double value, bool axis) const;
    static QString display(double value, bool axis, const QString& unit, const Format& format,
                           const QLocale& locale = QLocale());

    // The time under the pointer; empty while the pointer is elsewhere.
    std::optional<QDateTime> hovered() const { return m_hovered; }
    // The sample nearest in time to the hovered time; of equally near samples the earliest in the list.
    std::optional<Sample> hoveredPoint() const;
    static std::optional<qsizetype> nearestSample(const QList<Sample>& values, const QDateTime& at);
    // The continuous-hover handler: the pointer's position in the chart, or none when it left.
    void updateHover(std::optional<QPointF> pointer);

    // Where the marks go: the chart less the room of the axis labels.
    QRectF plotRect() const;
    // The time and value that a point of the plot stands for, and back; none without samples.
    std::optional<QDateTime> timeAt(qreal x) const;
    std::optional<QPointF> position(const Sample& sample) const;
    // The read-out bubble's rectangle for the hovered sample, shifted horizontally to stay within the
    // chart; none without a hovered sample.
    std::optional<QRectF> bubbleRect() const;
    QStringList bubbleTexts() const;
    QString accessibilityLabel() const;

    // A time mark's label under the plot.
    struct TimeLabel {
        QString text;
        QRectF rect;
    };
    // The time labels drawn at the current size, left to right. A mark whose label would touch the label
    // before it, or read the same, is drawn without one (its grid line stays): a short history puts its
    // marks seconds apart, and minutes would print over each other there.
    QList<TimeLabel> timeLabels() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct TimeRange {
        QDateTime first;
        QDateTime last;
    };
    // What placing a sample needs, worked out once for a whole paint: the samples' time range, the plot
    // (whose axis labels are measured in the font) and the value scale, each a walk or a shaping.
    struct Frame {
        std::optional<TimeRange> range;
        QRectF plot;
        Domain domain;
    };
    Frame frame() const;
    std::optional<QPointF> position(const Sample& sample, const Frame& frame) const;
    QList<TimeLabel> timeLabels(const Frame& frame) const;
    std::optional<TimeRange> timeRange() const;
    qreal yFor(double value, const Domain& domain, const QRectF& plot) const;
    qreal valueLabelWidth() const;
    void paintMarks(QPainter& painter, const Frame& frame);
    void paintAxes(QPainter& painter, const Frame& frame);
    void paintHover(QPainter& painter, const QRectF& plot);

    QList<Sample> m_values;
    AdaptiveColor m_tint;
    std::optional<double> m_maximum;
    qreal m_height;
    QString m_label;
    QString m_unit;
    Format m_format;
    bool m_axes;
    std::optional<double> m_minimum;
    std::optional<QDateTime> m_hovered;
};

} // namespace talvorn
