#pragma once

#include <QLayout>
#include <QList>

namespace talvorn {

// Lays its children out in equal cells: the column count comes from the width, the narrowest column
// width (`minimum`) and `maxColumns`, balanced so that the last row is as full as it can be (5 children
// that would fit 4 columns get 3 + 2); every cell has the column width and the tallest child's height
// at that width. Nothing is cached: both passes compute everything again.
class EqualGrid final : public QLayout {
public:
    // Columns a width allows when no width is given: (minimum + spacing) for up to 4 children.
    static constexpr int unspecifiedColumns = 4;

    EqualGrid(qreal minimum, qreal spacing, int maxColumns, QWidget* parent = nullptr);
    ~EqualGrid() override;

    qreal minimum() const { return m_minimum; }
    qreal gridSpacing() const { return m_spacing; }
    int maxColumns() const { return m_maxColumns; }

    // The balanced column rule, at least 1. Degenerate input is settled so that no division by zero
    // and no undefined conversion can happen: a NaN or negative width counts as 0 and an infinite one
    // as room for every child; a NaN or negative minimum or spacing counts as 0, an infinite one leaves
    // room for one column only, and when minimum + spacing is 0 every child fits; a maxColumns below 1
    // counts as 1.
    static int columnCount(int itemCount, int maxColumns, qreal width, qreal minimum, qreal spacing);
    // The column width for a width and a column count: finite, never negative, never NaN.
    static qreal columnWidth(qreal width, int columns, qreal spacing);
    // The width used when none is proposed.
    static qreal unspecifiedWidth(int itemCount, qreal minimum, qreal spacing);

    // QLayout
    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Cells {
        int columns = 1;
        qreal width = 0;
        int height = 0;
        int rows = 0;
    };
    Cells cellsFor(qreal width) const;
    int totalHeight(const Cells& cells) const;

    QList<QLayoutItem*> m_items;
    qreal scaledMinimum() const;

    qreal m_minimum;
    qreal m_spacing;
    int m_maxColumns;
};

} // namespace talvorn
