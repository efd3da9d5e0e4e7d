#include "TALVORN/kit/KitRowList.h"

#include <QSet>
#include <QVBoxLayout>

namespace talvorn {

KitRowList::KitRowList(int spacing, QWidget* parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(spacing);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

void KitRowList::setRows(const std::vector<Row>& rows) {
    QSet<QString> wanted;
    QStringList order;
    for (const Row& row : rows) {
        // A key given twice keeps its first row: two widgets for one subject would fight over it.
        if (row.key.isNull() || wanted.contains(row.key))
            continue;
        wanted.insert(row.key);
        order.append(row.key);
    }

    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (wanted.contains(it.key()) && it.value()) {
            ++it;
            continue;
        }
        if (QWidget* gone = it.value()) {
            m_layout->removeWidget(gone);
            gone->hide();
            // The row may be the one whose signal led here: let it return before it goes.
            gone->deleteLater();
        }
        it = m_rows.erase(it);
    }

    int index = 0;
    for (const Row& row : rows) {
        if (!wanted.remove(row.key))
            continue;
        QPointer<QWidget>& widget = m_rows[row.key];
        if (!widget) {
            widget = row.make ? row.make() : nullptr;
            if (!widget) {
                m_rows.remove(row.key);
                order.removeOne(row.key);
                continue;
            }
            m_layout->insertWidget(index, widget);
            // Shown now, not on the layout's queued show: in between, the list would be laid out without
            // it, shorter, and a scrolled view around it would lose its position.
            if (!widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
                widget->show();
        } else if (m_layout->indexOf(widget) != index) {
            // Moving a widget within the layout keeps it alive, focused and shown.
            m_layout->removeWidget(widget);
            m_layout->insertWidget(index, widget);
        }
        if (row.update)
            row.update(*widget);
        ++index;
    }
    m_order = order;
}

QWidget* KitRowList::row(const QString& key) const {
    return m_rows.value(key).data();
}

} // namespace talvorn
