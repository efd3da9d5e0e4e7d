#pragma once

#include <QAbstractTableModel>
#include <QList>

#include <optional>

namespace talvorn {

struct ArchiveCreatePlan;
struct OtherArchiveListing;
struct ZIPContents;

// The rows of the classic page's preview table: the entries of the source plan or of the loaded archive,
// in their order, narrowed by the search text. Columns: archive path, size, stored size.
class ArchivePreviewModel final : public QAbstractTableModel {
public:
    struct Row {
        QString path;
        bool folder = false;
        qint64 size = 0;
        std::optional<qint64> packed; // none for an archive still to be made, or one whose reader gives none
        bool toBeMade = false;        // a row of an archive still to be made: stored "After creation"
        friend bool operator==(const Row&, const Row&) = default;
    };

    using QAbstractTableModel::QAbstractTableModel;

    static QList<Row> rows(const ArchiveCreatePlan& plan);
    static QList<Row> rows(const ZIPContents& contents);
    static QList<Row> rows(const OtherArchiveListing& listing);
    // Whether `path` contains `query`, ignoring case and accents; an empty query matches everything.
    static bool matches(const QString& path, const QString& query);
    // Binary units, as the classic page counts bytes.
    static QString formattedBytes(qint64 bytes);

    void setRows(QList<Row> rows);
    void setQuery(const QString& query);
    const QList<Row>& allRows() const { return m_rows; }
    const QList<Row>& visibleRows() const { return m_visible; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void refilter();

    QList<Row> m_rows;
    QList<Row> m_visible;
    QString m_query;
};

} // namespace talvorn
