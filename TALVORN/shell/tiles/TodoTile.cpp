/*
 * Keeps a summary line in step with the to-do controller, above a short list of items. The
 * constructor builds both and calls refresh once, and the controller's changed signal calls it
 * from then on. The list also gets a callback that climbs from the tile to its card when a page is
 * wanted.
 */
#include "TALVORN/shell/tiles/TodoTile.h"

#include "TALVORN/launcher/todo/TodoController.h"
#include "TALVORN/launcher/todo/TodoTileList.h"
#include "TALVORN/shell/tiles/ControlTileView.h"
#include "TALVORN/shell/tiles/TileHeader.h"

#include <QAbstractButton>
#include <QVBoxLayout>

namespace talvorn {

TodoTile::TodoTile(TodoController& todo, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_todo(&todo)
    , m_header(new TileHeader(QStringLiteral("checkmark.circle"), DSCategory::work, false, QStringLiteral("To-Do"), QString())) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(m_header);
    m_list = new TodoTileList(todo, compact ? 2 : 3, [this] {
        // The card that holds the tile knows the way to the page; the list only asks for it.
        for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
            // A card without an open button is passed over and the climb goes on. The return ends
            // it at the first match, so one request makes one click.
            if (auto* card = qobject_cast<ControlTileView*>(up); card && card->openButton()) {
                card->openButton()->click();
                return;
            }
        }
    });
    column->addWidget(m_list);
    column->addStretch(1);
    setAccessibleName(QStringLiteral("To-Do"));
    connect(&todo, &TodoController::changed, this, &TodoTile::refresh);
    refresh();
}

QString TodoTile::subtitle() const {
    return m_header->subtitle();
}

void TodoTile::refresh() {
    if (!m_todo)
        return;
    // Due items win over open ones: 2 due and 5 open read "2 due today", while 0 due and 5 open
    // read "Nothing due today · 5 later".
    const qsizetype due = m_todo->todayItems().size();
    const qsizetype open = m_todo->openItems().size();
    m_header->setSymbol(QStringLiteral("checkmark.circle"), due > 0);
    if (due > 0)
        m_header->setSubtitle(QStringLiteral("%1 due today").arg(due));
    else if (open > 0)
        m_header->setSubtitle(QStringLiteral("Nothing due today · %1 later").arg(open));
    else
        m_header->setSubtitle(QStringLiteral("Nothing to do"));
}

} // namespace talvorn
