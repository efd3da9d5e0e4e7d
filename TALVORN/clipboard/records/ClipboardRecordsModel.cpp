/*
 * Serves a list of clipboard entries to Qt views as a read-only table. setEntries() swaps the
 * whole list inside a model reset, and data() finds the entry by row and has the static text
 * functions word its cells. The Column values double as section numbers, so cells and headers
 * share one order.
 */
#include "TALVORN/clipboard/records/ClipboardRecordsModel.h"

#include "TALVORN/clipboard/store/ClipboardDate.h"
#include "TALVORN/clipboard/store/ClipboardKind.h"

#include <QDateTime>
#include <QLocale>

namespace talvorn {

ClipboardRecordsModel::ClipboardRecordsModel(QObject* parent)
    : QAbstractTableModel(parent) {}

void ClipboardRecordsModel::setEntries(QList<ClipboardEntry> entries) {
    // A reset makes views drop their selection and current row, so an equal list must not cause
    // one.
    if (entries == m_entries)
        return;
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

QString ClipboardRecordsModel::typeText(const ClipboardEntry& entry) {
    return ClipboardKinds::text(entry.payload.kind());
}

QString ClipboardRecordsModel::observedAppText(const ClipboardEntry& entry) {
    return entry.context ? entry.context->shownName() : tr("Added manually");
}

QString ClipboardRecordsModel::addedText(const ClipboardEntry& entry) {
    // Seconds become milliseconds, so 1.5 becomes 1500. The change to local time comes before date
    // and time are split, which keeps both on the same local day.
    const QDateTime when =
        QDateTime::fromMSecsSinceEpoch(qint64(ClipboardDate::toUnix(entry.createdAt) * 1000.0)).toLocalTime();
    const QLocale locale;
    return locale.toString(when.date(), QStringLiteral("MMM d")) + QStringLiteral(", ")
           + locale.toString(when.time(), QLocale::ShortFormat);
}

int ClipboardRecordsModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

// Standing after the four real columns, columnCount_ has the value 4.
int ClipboardRecordsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

QVariant ClipboardRecordsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const ClipboardEntry& entry = m_entries.at(index.row());
    // The tooltip keeps the line breaks that the cell replaces with spaces.
    if (role == Qt::ToolTipRole && index.column() == item)
        return entry.title;
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    switch (Column(index.column())) {
    case item:
        // One line in the table: a title is shown whole in the preview.
        return QString(entry.title).replace(QLatin1Char('\n'), QLatin1Char(' '));
    case type:
        return typeText(entry);
    case observedApp:
        return observedAppText(entry);
    case added:
        return addedText(entry);
    case columnCount_:
        break;
    }
    return {};
}

QVariant ClipboardRecordsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (Column(section)) {
    case item:
        return tr("Item");
    case type:
        return tr("Type");
    case observedApp:
        return tr("Observed App");
    case added:
        return tr("Added");
    case columnCount_:
        break;
    }
    return {};
}

} // namespace talvorn
