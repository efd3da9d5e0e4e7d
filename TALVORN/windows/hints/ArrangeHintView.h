#pragma once

#include "TALVORN/windows/hints/ArrangeHintService.h"

#include <QList>
#include <QWidget>

namespace talvorn {

// The hint panel's content, always drawn dark: a header and the window shortcuts in up to four even
// columns of at least 196 points (wider where the widest title and its keys need it), as many as the
// width it is given holds, each row the arrangement's symbol, its title and its keys. Its fill is opaque
// where the screen cannot show a translucent window (no compositing manager): the see-through parts
// would come out black there.
class ArrangeHintView final : public QWidget {
public:
    static constexpr int columnWidth = 196;
    static constexpr int columnSpacing = 8;
    static constexpr int rowSpacing = 6;
    static constexpr int rowHeight = 28;
    static constexpr int margin = 14;
    static constexpr qreal cornerRadius = 16;

    // `availableWidth`: the width of the work area the panel stands in (at scale 2 a 1920-pixel screen
    // offers 960 points, less than four columns of long titles and keys).
    explicit ArrangeHintView(const QList<ArrangeHintService::Entry>& entries,
                             int availableWidth = QWIDGETSIZE_MAX, QWidget* parent = nullptr);

    // 1 with no entries, else the number of entries but at most 4.
    static int columnCount(qsizetype entries);
    // The columns of `cellWidth` that stand within `availableWidth` with the panel's margins and
    // spacing, at most columnCount(entries) and at least 1.
    static int columnCount(qsizetype entries, int cellWidth, int availableWidth);
    int columns() const { return m_columns; }
    QList<QWidget*> cells() const { return m_cells; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_columns;
    QList<QWidget*> m_cells;
};

} // namespace talvorn
