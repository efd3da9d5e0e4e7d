/*
 * Turns a source plan, a loaded ZIP or another archive's listing into uniform rows and serves them
 * as a searchable three-column table. The static `rows` overloads do the conversion; `setRows`
 * keeps the full list and `setQuery` the search text. Either one rebuilds the visible subset
 * through `refilter`, and the table answers from that subset alone, so a row number counts
 * matching rows, not entries of the archive.
 */
#include "TALVORN/files/archives/ArchivePreviewModel.h"

#include "TALVORN/files/archives/OtherArchiveListing.h"
#include "TALVORN/files/archives/ZIPContents.h"
#include "TALVORN/output/ArchiveCreatePlan.h"

#include <QLocale>

namespace talvorn {

namespace {

// Decomposed, without combining marks, case-folded: "É" and "e" compare equal.
QString searchKey(const QString& text)
{
    // The compatibility form also splits a ligature such as "ﬁ" into "f" and "i", so plain typing
    // finds it. The split has to come first, since the loop below can only drop marks that stand
    // alone.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString key;
    key.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            key.append(c);
    }
    return key.toCaseFolded();
}

} // namespace

QList<ArchivePreviewModel::Row> ArchivePreviewModel::rows(const ArchiveCreatePlan& plan)
{
    QList<Row> rows;
    for (const ArchiveSourceEntry& entry : plan.entries)
        rows.append({entry.archivePath, entry.stamp.directory, entry.stamp.directory ? 0 : entry.stamp.size, std::nullopt, true});
    return rows;
}

QList<ArchivePreviewModel::Row> ArchivePreviewModel::rows(const ZIPContents& contents)
{
    QList<Row> rows;
    for (const ZIPEntry& entry : contents.entries)
        rows.append({entry.path, entry.directory, entry.size, entry.compressedSize, false});
    return rows;
}

// What the other formats' reader lists carries no stored size of its own.
QList<ArchivePreviewModel::Row> ArchivePreviewModel::rows(const OtherArchiveListing& listing)
{
    QList<Row> rows;
    for (const OtherArchiveEntry& entry : listing.entries)
        rows.append({entry.path, entry.directory, entry.size, std::nullopt, false});
    return rows;
}

bool ArchivePreviewModel::matches(const QString& path, const QString& query)
{
    return query.isEmpty() || searchKey(path).contains(searchKey(query));
}

QString ArchivePreviewModel::formattedBytes(qint64 bytes)
{
    // Qt writes "1 bytes"; a single byte is said as one.
    if (bytes == 1)
        return QStringLiteral("1 byte");
    // Decimal units, as file sizes are shown on the desktop.
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

void ArchivePreviewModel::setRows(QList<Row> rows)
{
    // An unchanged list must not reset the model: a reset makes attached views drop their
    // selection and current item.
    if (rows == m_rows)
        return;
    m_rows = std::move(rows);
    refilter();
}

void ArchivePreviewModel::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    refilter();
}

void ArchivePreviewModel::refilter()
{
    // Views may hold indexes into the old subset, so it changes only between the begin and the end
    // of a reset.
    beginResetModel();
    m_visible.clear();
    for (const Row& row : m_rows) {
        if (matches(row.path, m_query))
            m_visible.append(row);
    }
    endResetModel();
}

int ArchivePreviewModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and in a flat table cells have nothing beneath them.
    return parent.isValid() ? 0 : int(m_visible.size());
}

int ArchivePreviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant ArchivePreviewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_visible.size())
        return {};
    const Row& row = m_visible.at(index.row());
    if (role == Qt::ToolTipRole && index.column() == 0)
        return row.path;
    // The path comes back from whichever column is asked, so a caller need not move to column 0
    // first.
    if (role == Qt::UserRole)
        return row.path;
    if (role == Qt::TextAlignmentRole && index.column() > 0)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0:
        return row.path;
    case 1:
        return row.folder ? QStringLiteral("—") : formattedBytes(row.size);
    default:
        // A known stored size wins; without one, `toBeMade` decides between the promise and the
        // dash.
        if (row.packed)
            return formattedBytes(*row.packed);
        return row.toBeMade ? QStringLiteral("After creation") : QStringLiteral("—");
    }
}

QVariant ArchivePreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0:
        return QStringLiteral("Archive Path");
    case 1:
        return QStringLiteral("Size");
    default:
        return QStringLiteral("Stored Size");
    }
}

} // namespace talvorn
