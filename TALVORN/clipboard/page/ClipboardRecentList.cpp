/*
 * Draws one search result as a column of rows and passes the user's typing and clicks back as
 * signals. An edit in the search field is stored and announced, and the list changes only when the
 * owner calls show() with a result filtered for that query. show() either leaves the rows as they
 * are or replaces them all, building new ones through the owner's callback.
 */
#include "TALVORN/clipboard/page/ClipboardRecentList.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitSearchField.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/clipboard/page/ClipRow.h"

#include <QVBoxLayout>

namespace talvorn {

ClipboardRecentList::ClipboardRecentList(QWidget* parent)
    : QWidget(parent)
    , m_search(new KitSearchField(QStringLiteral("Search"), QStringLiteral("Search what you copied")))
    , m_list(new QWidget)
    , m_showMore(new KitBorderedButton(QStringLiteral("Show More"))) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(m_search);
    auto* rows = new QVBoxLayout(m_list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    column->addWidget(m_list);
    column->addWidget(m_showMore, 0, Qt::AlignHCenter);
    // The query is stored before the signal goes out, so a slot that reads query() gets the new
    // text.
    connect(m_search, &KitSearchField::textEdited, this, [this](const QString& text) {
        m_query = text;
        emit queryEdited();
    });
    connect(m_showMore, &QAbstractButton::clicked, this, &ClipboardRecentList::showMoreRequested);
}

// Emits nothing itself: the rows stay as they were until the next show().
void ClipboardRecentList::setQuery(const QString& query) {
    m_query = query;
    m_search->setText(query);
}

std::pair<QString, QString> ClipboardRecentList::emptyState(const QString& query, bool isMonitoring) {
    if (!query.isEmpty())
        return {QStringLiteral("magnifyingglass"), QStringLiteral("Nothing matches “") + query + QStringLiteral("”.")};
    if (isMonitoring)
        return {QStringLiteral("tray"), QStringLiteral("Copy something. It shows up here.")};
    return {QStringLiteral("tray"), QStringLiteral("Nothing here yet.")};
}

void ClipboardRecentList::show(const ClipboardSearch::Result& result, bool hasRecords, bool isMonitoring,
                               bool rebuild, const MakeRow& makeRow) {
    m_search->setVisible(hasRecords);
    m_showMore->setVisible(result.hasMore);
    // Typing that keeps the same records listed keeps their rows.
    if (!rebuild && !result.shown.isEmpty() && result.shown.size() == m_rows.size()
        && std::equal(result.shown.begin(), result.shown.end(), m_rows.begin(),
                      [](const ClipboardEntry& entry, const ClipRow* row) { return entry.id == row->entry().id; }))
        return;
    QLayout* rows = m_list->layout();
    // takeAt hands over the layout item but not its widget, so each is disposed of separately.
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The row whose click led here may still be running.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_rows.clear();
    // The old empty view is already due for deletion, so emptyView() must not return it.
    m_empty = nullptr;
    if (result.shown.isEmpty()) {
        const auto [symbol, text] = emptyState(m_query, isMonitoring);
        m_empty = new V2Empty(symbol, text);
        rows->addWidget(m_empty);
    } else {
        for (const ClipboardEntry& entry : result.shown) {
            ClipRow* row = makeRow(entry);
            m_rows.append(row);
            rows->addWidget(row);
        }
    }
}

} // namespace talvorn
