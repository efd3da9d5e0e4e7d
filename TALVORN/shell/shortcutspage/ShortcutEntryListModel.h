#pragma once

#include "TALVORN/shell/shortcutspage/ShortcutPageRow.h"

#include <QAbstractListModel>
#include <QList>

namespace talvorn {

// The rows of the shortcuts page, every action in display order (by group, then catalogue order),
// listed or not. A change that keeps the same actions in the same order updates rows in place, so
// a view keeps its row widgets (and an open recorder) alive; other changes reset the model.
class ShortcutEntryListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        groupTitleRole = Qt::UserRole + 1,
        isVisibleRole,
        statusNoteRole,
        messageRole,
    };

    explicit ShortcutEntryListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const ShortcutPageRow& row(int position) const { return m_rows.at(position); }
    const QList<ShortcutPageRow>& rows() const { return m_rows; }
    // The position of the action's row; -1 when there is none.
    int position(const ShortcutActionID& action) const;

    void setRows(const QList<ShortcutPageRow>& rows);

private:
    QList<ShortcutPageRow> m_rows;
};

} // namespace talvorn
