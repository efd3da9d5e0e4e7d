#pragma once

#include <QLayout>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QWidget>
#include <optional>

namespace talvorn {

// Places its items left to right at their ideal sizes in rows, wrapping when the next item would not
// fit, every row centred in the width given: the tour's chip rows. The same spacing separates items of
// a row and the rows. Nothing is cached between measuring and placing.
class FlowLayout final : public QLayout {
public:
    struct Row {
        QList<int> indices;
        // The items' widths plus one spacing between each two.
        qreal width = 0;
        // The tallest item's height.
        qreal height = 0;
        friend bool operator==(const Row&, const Row&) = default;
    };

    explicit FlowLayout(qreal spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    // The rows of items of these ideal sizes within `maxWidth`. An item wider than the width still
    // gets a row: the empty one it finds, else a new one.
    static QList<Row> rows(const QList<QSizeF>& sizes, qreal maxWidth, qreal spacing);
    // The size for a proposed width (none: open): the proposed width, else the widest row's; the rows'
    // heights with a spacing between each two.
    static QSizeF sizeThatFits(const QList<QSizeF>& sizes, std::optional<qreal> width, qreal spacing);
    // Where each item stands within `bounds`: rows centred, items of a row sharing its top edge.
    static QList<QRectF> place(const QList<QSizeF>& sizes, const QRectF& bounds, qreal spacing);

    qreal flowSpacing() const { return m_spacing; }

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
    QList<QSizeF> idealSizes(QList<QLayoutItem*>* visible = nullptr) const;

    QList<QLayoutItem*> m_items;
    qreal m_spacing;
};

// A row of key caps, one per key in order (a key named twice has two caps), read aloud as the keys
// joined by spaces.
class TourKeys final : public QWidget {
public:
    explicit TourKeys(const QStringList& keys, QWidget* parent = nullptr);
    const QStringList& keys() const { return m_keys; }

private:
    QStringList m_keys;
};

} // namespace talvorn
