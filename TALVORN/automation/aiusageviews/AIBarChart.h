#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

namespace talvorn {

// The bar charts of the AI usage views, painted: one bar per column, the series of a column stacked
// in their order, rounded corners, a gradient of each series' colour, grid lines at round values with
// labels written by the caller, and optionally the columns' dates below. Columns keep their places,
// so a column of zeros is an empty slot.
class AIBarChart final : public QWidget {
    Q_OBJECT
public:
    struct Column {
        QDateTime at;
        QList<double> values; // one per series, in the series' order
    };
    struct Style {
        int height = 180;
        qreal cornerRadius = 3;
        bool axisAtTrailingEdge = false;
        bool showsDates = true;
        // "MMM d" style date text under the columns, every few columns.
        QString dateFormat = QStringLiteral("MMM d");
    };

    AIBarChart(QList<AdaptiveColor> series, std::function<QString(double)> valueText, Style style,
               QWidget* parent = nullptr);

    void setColumns(QList<Column> columns);
    const QList<Column>& columns() const { return m_columns; }
    // The grid values shown for the current columns.
    QList<double> gridValues() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<AdaptiveColor> m_series;
    std::function<QString(double)> m_valueText;
    Style m_style;
    QList<Column> m_columns;
};

} // namespace talvorn
