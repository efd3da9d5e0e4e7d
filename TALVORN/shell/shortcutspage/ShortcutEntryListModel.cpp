/*
 * Serves the shortcut rows to Qt views as a flat list. Rows enter only through setRows(), which
 * compares new and old rows by action id and either updates the changed ones in place or resets
 * the model. The roles cover texts and visibility, while row() gives the whole row.
 */
#include "TALVORN/shell/shortcutspage/ShortcutEntryListModel.h"

namespace talvorn {

ShortcutEntryListModel::ShortcutEntryListModel(QObject* parent)
    : QAbstractListModel(parent) {}

int ShortcutEntryListModel::rowCount(const QModelIndex& parent) const {
    // Rows have no children, so a valid parent gives 0, as Qt expects of a list model.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ShortcutEntryListModel::data(const QModelIndex& index, int role) const {
    // Turns away an index that is invalid, nested, out of range or from another model, so at()
    // below stays within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ShortcutPageRow& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.entry.title;
    case groupTitleRole:
        return row.groupTitle;
    case isVisibleRole:
        return row.isVisible;
    case statusNoteRole:
        return row.statusNote ? QVariant(*row.statusNote) : QVariant();
    case messageRole:
        // The kind decides, not the text: a message whose kind is none isn't handed out.
        return row.messageKind == ShortcutPageRow::MessageKind::none ? QVariant() : QVariant(row.message);
    default:
        return {};
    }
}

QHash<int, QByteArray> ShortcutEntryListModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(groupTitleRole, "groupTitle");
    names.insert(isVisibleRole, "isVisible");
    names.insert(statusNoteRole, "statusNote");
    names.insert(messageRole, "message");
    return names;
}

int ShortcutEntryListModel::position(const ShortcutActionID& action) const {
    for (int position = 0; position < m_rows.size(); ++position) {
        if (m_rows.at(position).entry.id == action)
            return position;
    }
    return -1;
}

void ShortcutEntryListModel::setRows(const QList<ShortcutPageRow>& rows) {
    // Comparing the sizes first keeps std::equal from running past the end of m_rows.
    const bool sameActions =
        rows.size() == m_rows.size() && std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(),
                                                   [](const ShortcutPageRow& a, const ShortcutPageRow& b) {
                                                       return a.entry.id == b.entry.id;
                                                   });
    if (!sameActions) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    for (int position = 0; position < rows.size(); ++position) {
        if (rows.at(position) == m_rows.at(position))
            continue;
        // The row is stored before the signal, since views read it back through data(). With three
        // rows and only the second changed, one signal goes out, for position 1.
        m_rows[position] = rows.at(position);
        const QModelIndex changed = index(position);
        emit dataChanged(changed, changed);
    }
}

} // namespace talvorn
