#pragma once

#include <QLayout>
#include <QList>
#include <utility>
#include <vector>

namespace talvorn {

// How many columns and rows a tile of a DSTileGrid covers; a tile states nothing for one cell.
struct DSTileSpan {
    int columns = 1;
    int rows = 1;
    friend bool operator==(const DSTileSpan&, const DSTileSpan&) = default;
};

// Tiles of different spans on a fixed number of columns and a fixed row height, each packed into the
// first free place from the top-left (a later, smaller tile fills a gap an earlier one left). A tile
// wider than the grid is narrowed to it; no tile is ever dropped. Nothing is cached.
class DSTileGrid final : public QLayout {
public:
    // The width of a column when no width is given.
    static constexpr qreal unspecifiedColumnWidth = 90;
    // Row spans are capped here, so that a mistaken huge span cannot exhaust memory while packing.
    static constexpr int maximumRowSpan = 1024;

    struct Slot {
        int column = 0;
        int row = 0;
        friend bool operator==(const Slot&, const Slot&) = default;
    };
    struct Packing {
        std::vector<Slot> placements; // in the order of the spans
        int rowCount = 0;
    };

    // A grid of fewer than 1 column is laid out, sized and placed as a grid of 1 column.
    DSTileGrid(int columns, qreal rowHeight, qreal spacing, QWidget* parent = nullptr);
    ~DSTileGrid() override;

    int columns() const { return m_columns; }
    // The design row height; laid out grown with the kit's text scale.
    qreal rowHeight() const { return m_rowHeight; }
    qreal gridSpacing() const { return m_spacing; }

    void addWidget(QWidget* widget, DSTileSpan span);
    using QLayout::addWidget;
    DSTileSpan span(int index) const;
    void setSpan(QWidget* widget, DSTileSpan span);

    // A span made to fit `columns` columns: at least 1 × 1, at most the grid's width.
    static DSTileSpan normalized(DSTileSpan span, int columns);
    static Packing pack(const std::vector<DSTileSpan>& spans, int columns);

    // QLayout
    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<DSTileSpan> spans() const;
    qreal scaledRowHeight() const;
    int usableColumns() const;
    int contentHeight(int rowCount) const;

    QList<std::pair<QLayoutItem*, DSTileSpan>> m_items;
    int m_columns;
    qreal m_rowHeight;
    qreal m_spacing;
};

} // namespace talvorn
