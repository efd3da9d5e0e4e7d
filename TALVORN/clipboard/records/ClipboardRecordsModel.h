#pragma once

#include "TALVORN/clipboard/store/ClipboardEntry.h"

#include <QAbstractTableModel>
#include <QList>

namespace talvorn {

// The records table of the records view: one row a record, columns "Item", "Type", "Observed App"
// and "Added". Every cell is plain text; nothing of a record is ever read as markup.
class ClipboardRecordsModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { item, type, observedApp, added, columnCount_ };

    explicit ClipboardRecordsModel(QObject* parent = nullptr);

    // Replaces the rows; does nothing when they are the same records in the same order.
    void setEntries(QList<ClipboardEntry> entries);
    const QList<ClipboardEntry>& entries() const { return m_entries; }

    // "Text", "Web Link", "Image" or "File References".
    static QString typeText(const ClipboardEntry& entry);
    // The application in front when the copy was seen, or "Added manually".
    static QString observedAppText(const ClipboardEntry& entry);
    // Abbreviated month, day, hour and minute in the user's locale.
    static QString addedText(const ClipboardEntry& entry);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<ClipboardEntry> m_entries;
};

} // namespace talvorn
