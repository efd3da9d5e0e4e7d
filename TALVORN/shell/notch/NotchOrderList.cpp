/*
 * Keeps one card around a vertical stack: the constructor builds both, setRows empties and refills
 * the stack, and setFooter adds to the card itself, so a footer stays through later setRows calls.
 */
#include "TALVORN/shell/notch/NotchOrderList.h"

#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/shell/notch/NotchOrderRow.h"
#include "TALVORN/shell/notch/NotchSettingsLook.h"

#include <QVBoxLayout>

namespace talvorn {

NotchOrderList::NotchOrderList(QWidget* parent)
    : QWidget(parent)
    , m_card(new V3Card(16)) {
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(m_card);
    auto* list = new QWidget;
    m_stack = new QVBoxLayout(list);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(4);
    m_card->addContent(list);
}

void NotchOrderList::setRows(const QList<NotchOrderRow*>& rows) {
    notchsettings::clear(m_stack);
    m_rows = rows;
    // The test on the next index avoids a trailing divider: three rows give row, divider, row,
    // divider, row.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        m_stack->addWidget(rows[i]);
        if (i + 1 < rows.size())
            m_stack->addWidget(new KitDivider);
    }
}

void NotchOrderList::setFooter(QWidget* footer) { m_card->addContent(footer); }

} // namespace talvorn
