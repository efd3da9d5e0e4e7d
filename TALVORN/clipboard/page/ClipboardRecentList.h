#pragma once

#include "TALVORN/clipboard/page/ClipboardSearch.h"

#include <QWidget>
#include <functional>

namespace talvorn {

class ClipRow;
class KitBorderedButton;
class KitSearchField;
class V2Empty;

// The content of the page's "Recent" section: the search bar (while the library holds any record),
// the rows of the records that match, "Show More" while more match than are shown, or the empty state
// that says why nothing is listed. It keeps the query as typed; the page owns every other value.
class ClipboardRecentList final : public QWidget {
    Q_OBJECT

public:
    using MakeRow = std::function<ClipRow*(const ClipboardEntry& entry)>;

    explicit ClipboardRecentList(QWidget* parent = nullptr);

    const QString& query() const { return m_query; }
    void setQuery(const QString& query);

    // Shows `result` for the current query; `hasRecords`: the library holds any record. Rows of the
    // same records are kept unless `rebuild` (the library changed).
    void show(const ClipboardSearch::Result& result, bool hasRecords, bool isMonitoring, bool rebuild,
              const MakeRow& makeRow);

    // The empty state's symbol and text for a query (as typed) and the history state.
    static std::pair<QString, QString> emptyState(const QString& query, bool isMonitoring);

    KitSearchField& searchField() const { return *m_search; }
    KitBorderedButton& showMoreButton() const { return *m_showMore; }
    QList<ClipRow*> rows() const { return m_rows; }
    V2Empty* emptyView() const { return m_empty; }

signals:
    void queryEdited();
    void showMoreRequested();

private:
    QString m_query;
    KitSearchField* m_search;
    QWidget* m_list;
    KitBorderedButton* m_showMore;
    V2Empty* m_empty = nullptr;
    QList<ClipRow*> m_rows;
};

} // namespace talvorn
