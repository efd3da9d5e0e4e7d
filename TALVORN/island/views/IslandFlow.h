#pragma once

#include <QLayout>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace talvorn {

// Lines its children up left to right at their ideal sizes and wraps to a new row when the next one
// would not fit; a child wider than the width gets a row of its own. Each child is centred vertically
// in its row; rows are `spacing` apart, and so are the children in a row.
class IslandFlow final : public QLayout {
public:
    struct Arrangement {
        QList<QRectF> frames;
        QSizeF size;
    };
    // The frames of children of these ideal sizes in `width` (unlimited when none), from the top left.
    static Arrangement arrange(const QList<QSizeF>& sizes, std::optional<double> width, double spacing);

    explicit IslandFlow(double spacing, QWidget* parent = nullptr);
    ~IslandFlow() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QSizeF> sizes() const;

    QList<QLayoutItem*> m_items;
    double m_flowSpacing;
};

} // namespace talvorn
