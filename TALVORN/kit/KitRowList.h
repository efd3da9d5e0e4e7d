#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QVBoxLayout;

namespace talvorn {

// A column of rows kept by key, for views whose controller republishes its whole state: setRows() with
// the rows wanted, in order, keeps the widget of every key it already shows and brings it up to date in
// place, makes the new keys' rows, and removes the rows of keys that are gone. Because the kept rows are
// never rebuilt, their focus, an open menu or popup, a recording shortcut field and the scroll position
// of the view around the list all survive a republish. Main thread only.
class KitRowList final : public QWidget {
public:
    struct Row {
        // Stable identity of the row's subject (a session id, a rule id): never its position or title.
        QString key;
        // Builds the row's widget the first time its key appears; the list takes it over.
        std::function<QWidget*()> make;
        // Shows the row's current state on the row's widget; called after make() and on every later
        // setRows() that keeps the row. May be empty when the row has nothing to update.
        std::function<void(QWidget&)> update;
    };

    explicit KitRowList(int spacing = 0, QWidget* parent = nullptr);

    void setRows(const std::vector<Row>& rows);

    // The row shown for `key`; null when there is none.
    QWidget* row(const QString& key) const;
    // The keys shown, top to bottom.
    QStringList keys() const { return m_order; }

private:
    QVBoxLayout* m_layout;
    QHash<QString, QPointer<QWidget>> m_rows;
    QStringList m_order;
};

} // namespace talvorn
