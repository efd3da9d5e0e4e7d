#pragma once

#include <QLayout>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace talvorn {

// A layout that places its items left to right at their ideal sizes (their size hints) and starts a new
// row when the next item would end beyond the available width, like words in a paragraph. Items in a row
// share their top edge, or stand in its middle when the flow centres its rows; a row is as tall as its
// tallest item. The first item of a row stays on it even when it is wider than the row. The flow takes
// the whole width it is given.
class DSFlow final : public QLayout {
public:
    struct Arrangement {
        QList<QRectF> frames; // one per item, in order, in the layout's own coordinates
        qreal height = 0;
    };

    // A spacing that is negative or not finite counts as 0; without a row spacing, rows are `spacing` apart.
    explicit DSFlow(qreal spacing, std::optional<qreal> rowSpacing = std::nullopt, QWidget* parent = nullptr);
    ~DSFlow() override;

    qreal itemSpacing() const { return m_spacing; }
    // Whether an item lower than its row stands in the row's middle rather than at its top: buttons of
    // two heights beside a title. Off unless set.
    void setCentresRows(bool centres);
    bool centresRows() const { return m_centresRows; }
    qreal rowGap() const { return m_rowSpacing.value_or(m_spacing); }

    // The frames of items of the given ideal sizes in rows of at most `maxWidth` (an item fits when its
    // trailing edge lands at or before it). A width that is not finite (or NaN) keeps every item on one
    // row; sizes that are negative or not finite count as 0.
    static Arrangement arrange(const QList<QSizeF>& sizes, qreal maxWidth, qreal spacing,
                               std::optional<qreal> rowSpacing = std::nullopt);
    // The size for a proposed width: the whole proposed width, and the height of the arrangement in it.
    // Without a finite proposal the width is the sum of every ideal width plus one spacing each, which
    // keeps every item on one row.
    static QSizeF sizeFor(const QList<QSizeF>& sizes, std::optional<qreal> proposedWidth, qreal spacing,
                          std::optional<qreal> rowSpacing = std::nullopt);

    // QLayout
    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // The ideal sizes of the visible items, and those items.
    QList<QSizeF> idealSizes(QList<QLayoutItem*>* visible = nullptr) const;

    QList<QLayoutItem*> m_items;
    qreal m_spacing;
    std::optional<qreal> m_rowSpacing;
    bool m_centresRows = false;
};

} // namespace talvorn
