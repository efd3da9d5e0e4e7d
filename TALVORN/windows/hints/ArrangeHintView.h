#pragma once

#include "TALVORN/windows/hints/ArrangeHintService.h"

#include <QList>
#include <QWidget>

namespace talvorn {

// The hint panel's content, always drawn dark: a header and the window shortcuts in up to four even
// columns of at least 196 points (wider where the widest title and its keys need it), each row the
// arrangement's symbol, its title and its keys.
class ArrangeHintView final : public QWidget {
public:
    static constexpr int columnWidth = 196;
    static constexpr int columnSpacing = 8;
    static constexpr int rowSpacing = 6;
    static constexpr int rowHeight = 28;
    static constexpr int margin = 14;
    static constexpr qreal cornerRadius = 16;

    explicit ArrangeHintView(const QList<ArrangeHintService::Entry>& entries, QWidget* parent = nullptr);

    // 1 with no entries, else the number of entries but at most 4.
    static int columnCount(qsizetype entries);
    int columns() const { return m_columns; }
    QList<QWidget*> cells() const { return m_cells; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_columns;
    QList<QWidget*> m_cells;
};

} // namespace talvorn
