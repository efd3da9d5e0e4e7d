#include "TALVORN/automation/aiusageviews/AIBarChart.h"

#include "TALVORN/kit/ChartTicks.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "platform/appearance/Appearance.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace talvorn {

AIBarChart::AIBarChart(QList<AdaptiveColor> series, std::function<QString(double)> valueText, Style style,
                       QWidget* parent)
    : QWidget(parent), m_series(std::move(series)), m_valueText(std::move(valueText)), m_style(style) {
    setFixedHeight(m_style.height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AIBarChart::setColumns(QList<Column> columns) {
    m_columns = std::move(columns);
    update();
}

QSize AIBarChart::sizeHint() const {
    return {320, m_style.height};
}

QList<double> AIBarChart::gridValues() const {
    double top = 0;
    for (const Column& column : m_columns) {
        double sum = 0;
        for (double value : column.values)
            sum += std::isfinite(value) ? std::max(0.0, value) : 0.0;
        top = std::max(top, sum);
    }
    if (top <= 0)
        top = 1;
    // Fewer lines where the labels would round to the same text (cents on a chart of a few cents),
    // so no two lines say the same amount.
    QList<double> values;
    for (int lines = 4; lines >= 1; --lines) {
        values = ChartTicks::values(0, top, lines);
        const double step = ChartTicks::valueStep(top, lines);
        if (!values.isEmpty() && values.last() < top && step > 0)
            values.append(values.last() + step);
        QStringList labels;
        for (double value : std::as_const(values))
            labels.append(m_valueText ? m_valueText(value) : QString::number(value));
        if (labels.removeDuplicates() == 0)
            break;
    }
    return values;
}

void AIBarChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    const QFont font = KitFont::make(10, QFont::Normal);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const QList<double> grid = gridValues();
    const double top = grid.isEmpty() ? 1 : std::max(grid.last(), 1e-9);
    qreal labelWidth = 0;
    for (double value : grid)
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(m_valueText(value)));
    labelWidth += 6;
    const qreal dateHeight = m_style.showsDates ? metrics.height() + 4 : 0;
    QRectF plot(0, metrics.height() / 2, width() - labelWidth, height() - dateHeight - metrics.height() / 2);
    if (!m_style.axisAtTrailingEdge)
        plot = QRectF(labelWidth, plot.top(), width() - labelWidth, plot.height());

    const QColor gridColor = KitSystemColors::separator().resolve(appearance);
    const QColor textColor = KitSystemColors::secondaryLabel().resolve(appearance);
    for (double value : grid) {
        const qreal y = plot.bottom() - value / top * plot.height();
        painter.setPen(QPen(gridColor, 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(textColor);
        const QString label = m_valueText(value);
        const QRectF box = m_style.axisAtTrailingEdge ? QRectF(plot.right() + 4, y - metrics.height() / 2, labelWidth, metrics.height())
                                                      : QRectF(0, y - metrics.height() / 2, labelWidth - 6, metrics.height());
        painter.drawText(box, (m_style.axisAtTrailingEdge ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, label);
    }
    if (m_columns.isEmpty())
        return;
    const qreal slot = plot.width() / m_columns.size();
    const qreal barWidth = std::max<qreal>(1, slot * 0.7);
    const int dateEvery = std::max<int>(1, int(std::ceil(m_columns.size() / std::max(1.0, plot.width() / 70))));
    for (int index = 0; index < m_columns.size(); ++index) {
        const Column& column = m_columns[index];
        const qreal x = plot.left() + index * slot + (slot - barWidth) / 2;
        qreal base = plot.bottom();
        double total = 0;
        for (double value : column.values)
            total += std::isfinite(value) ? std::max(0.0, value) : 0.0;
        const qreal stackTop = plot.bottom() - total / top * plot.height();
        for (int series = 0; series < column.values.size() && series < m_series.size(); ++series) {
            const double value = std::isfinite(column.values[series]) ? std::max(0.0, column.values[series]) : 0.0;
            if (value <= 0)
                continue;
            const qreal barHeight = value / top * plot.height();
            const QRectF bar(x, base - barHeight, barWidth, barHeight);
            const QColor colour = m_series[series].resolve(appearance);
            QLinearGradient gradient(bar.topLeft(), bar.bottomLeft());
            gradient.setColorAt(0, colour.lighter(112));
            gradient.setColorAt(1, colour);
            QPainterPath path;
            // Only the top of the whole stack is rounded; the segments below it meet square.
            if (std::abs(bar.top() - stackTop) < 0.5)
                path.addRoundedRect(bar, std::min(m_style.cornerRadius, barWidth / 2), std::min(m_style.cornerRadius, barHeight));
            else
                path.addRect(bar);
            painter.fillPath(path, gradient);
            base -= barHeight;
        }
        if (m_style.showsDates && index % dateEvery == 0 && column.at.isValid()) {
            painter.setPen(textColor);
            painter.drawText(QRectF(x - 30 + barWidth / 2, plot.bottom() + 2, 60, metrics.height()), Qt::AlignHCenter,
                             QLocale().toString(column.at.toLocalTime().date(), m_style.dateFormat));
        }
    }
}

} // namespace talvorn
