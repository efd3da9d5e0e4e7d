#pragma once

#include <QStyledItemDelegate>

namespace talvorn {

// How the snippets page draws one saved text in its list: the title on one line in a semibold face,
// under it the text on one line with its line breaks as spaces, cut at the end; the selected row on
// the accent colour at 14 % opacity, the row under the pointer on the hover fill.
class SnippetListRow final : public QStyledItemDelegate {
public:
    // The item's roles: Qt::DisplayRole holds the title, previewRole the text.
    static constexpr int previewRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace talvorn
