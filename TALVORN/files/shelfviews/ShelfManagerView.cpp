/*
 * Shows one of three pages: a notice that the Shelf is off, a recovery notice, or the collections
 * beside the items of the one shown. m_shown holds the id of that collection, and refresh()
 * derives the rest from it and the controller. Picking a row, making a collection and
 * ShelfController::changed all end in refresh(), which settles m_shown before it rebuilds the list
 * and passes the id to the ShelfPage. The page supplies its own new-collection and recovery
 * buttons, which are placed in this layout.
 */
#include "TALVORN/files/shelfviews/ShelfManagerView.h"

#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/vocabulary/ShelfError.h"
#include "TALVORN/files/shelfviews/ShelfEditors.h"
#include "TALVORN/files/studio/StudioLayouts.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace talvorn {
namespace {

// A notice in place of the whole manager: its symbol, its sentence and what can be done.
QWidget* notice(const QString& icon, const QString& text, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addStretch(1);
    auto* symbol = new QLabel(box);
    symbol->setPixmap(QIcon::fromTheme(icon).pixmap(48, 48));
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol);
    auto* body = new QLabel(text, box);
    body->setObjectName(QStringLiteral("noticeText"));
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignCenter);
    layout->addWidget(body);
    layout->addStretch(1);
    return box;
}

} // namespace

ShelfManagerView::ShelfManagerView(ShelfPage::Dependencies dependencies, QWidget* parent)
    : QWidget(parent), m_shelf(&dependencies.shelf) {
    setObjectName(QStringLiteral("shelfManager"));
    // Has to be set before the dependencies are moved into the page below; m_shelf has already
    // taken its pointer by now.
    dependencies.managed = true;
    auto* frame = flushColumn(this);
    m_states = new QStackedWidget(this);
    frame->addWidget(m_states);
    // The pages must be added in the order of the State values off, recovery and collections,
    // because refresh() and state() cast between State and the stack index.
    m_states->addWidget(notice(QStringLiteral("user-trash-full"),
                               tr("The Shelf is off. Turn it on to gather files, text and links while you work."), m_states));
    QWidget* recovery = notice(QStringLiteral("dialog-warning"), ShelfError::invalidLibrary().message, m_states);
    m_states->addWidget(recovery);
    auto* content = new QWidget(m_states);
    m_states->addWidget(content);
    auto* layout = flushRow(content);
    auto* column = new QVBoxLayout;
    auto* heading = new QLabel(tr("Collections"), content);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    m_collections = new QListWidget(content);
    m_collections->setAccessibleName(tr("Collections"));
    m_collections->setMinimumWidth(180);
    m_collections->setMaximumWidth(260);
    column->addWidget(m_collections, 1);
    // Made before the recovery row and the collection buttons, which take their widgets and slots
    // from this page. `dependencies` must not be used after the move.
    m_items = new ShelfPage(std::move(dependencies), content);
    auto* recoveryButtons = new QHBoxLayout;
    recoveryButtons->addStretch(1);
    m_items->addRecoveryButtons(*recoveryButtons, recovery);
    recoveryButtons->addStretch(1);
    // notice() lays out a stretch, the symbol, the text and a stretch as 0 to 3, so index 3 puts
    // the buttons right below the text. Another widget in notice() would shift this.
    static_cast<QVBoxLayout*>(recovery->layout())->insertLayout(3, recoveryButtons);
    // The page's own button, moved here: it keeps its limit of collections.
    QAbstractButton* add = m_items->newCollectionButton();
    // Relies on the page having opened its editor by the time this runs; slots run in the order
    // they were connected, and this one is connected after the page is built. The id is copied, so
    // the later slot does not need the editor, and `accepted` comes only after a successful save.
    connect(add, &QPushButton::clicked, this, [this] {
        // The collection just made is the one shown next.
        if (auto* editor = dynamic_cast<ShelfCollectionEditor*>(m_items->sheet()))
            connect(editor, &QDialog::accepted, this, [this, id = editor->draft().id] { showCollection(id); });
    });
    column->addWidget(add);
    m_remove = new QPushButton(tr("Remove Collection…"), content);
    connect(m_remove, &QPushButton::clicked, m_items, &ShelfPage::removeCollection);
    column->addWidget(m_remove);
    // One setting for the whole shelf, not per collection.
    m_retention = new QComboBox(content);
    m_retention->setAccessibleName(tr("Clear items"));
    m_retention->setToolTip(tr("Older items leave the Shelf by themselves; pinned items stay. Original files are never touched."));
    // Each row carries its enum value as data, so the rows can be reordered without changing what
    // is stored.
    m_retention->addItem(tr("Keep items"), int(ShelfRetention::always));
    m_retention->addItem(tr("Clear after an hour"), int(ShelfRetention::hour));
    m_retention->addItem(tr("Clear after a day"), int(ShelfRetention::day));
    m_retention->addItem(tr("Clear after a week"), int(ShelfRetention::week));
    // `activated` fires only when the user picks a row, so the index set by refresh() is not
    // written back to the controller.
    connect(m_retention, &QComboBox::activated, this, [this](int index) {
        if (m_shelf)
            m_shelf->setRetention(ShelfRetention(m_retention->itemData(index).toInt()));
    });
    column->addWidget(m_retention);
    layout->addLayout(column);
    auto* detail = new QVBoxLayout;
    detail->addWidget(m_items, 1);
    m_count = new QLabel(content);
    m_count->setObjectName(QStringLiteral("shelfManagerCount"));
    QFont semibold = m_count->font();
    semibold.setWeight(QFont::DemiBold);
    m_count->setFont(semibold);
    detail->addWidget(m_count);
    layout->addLayout(detail, 1);
    const auto count = [this] { m_count->setText(tr("%1 selected").arg(m_items->selection().size())); };
    connect(m_items->list(), &QTreeWidget::itemSelectionChanged, this, count);
    // The signal reports only changes, so the label needs this call for its starting text.
    count();

    connect(m_collections, &QListWidget::currentRowChanged, this, [this](int row) {
        // There is no item when the row is -1, as in an empty list. The id is taken out before the
        // call because refresh() clears the list and deletes this row.
        if (QListWidgetItem* item = m_collections->item(row))
            showCollection(item->data(Qt::UserRole).toUuid());
    });
    connect(m_shelf, &ShelfController::changed, this, &ShelfManagerView::refresh);
    refresh();
}

QString ShelfManagerView::countText() const {
    return m_count->text();
}

ShelfManagerView::State ShelfManagerView::state() const {
    return State(m_states->currentIndex());
}

// The id need not exist: refresh() replaces an unknown one with the first collection.
void ShelfManagerView::showCollection(const QUuid& collection) {
    m_shown = collection;
    refresh();
}

void ShelfManagerView::refresh() {
    if (!m_shelf)
        return;
    // Nothing of the collections while off or unreadable: only the recovery export and the reset.
    m_states->setCurrentIndex(int(!m_shelf->isEnabled()      ? State::off
                                  : m_shelf->needsRecovery() ? State::recovery
                                                             : State::collections));
    const QList<ShelfCollection>& collections = m_shelf->collections();
    // A collection made elsewhere is shown once asked for; one that left gives way to the first.
    if (const auto& requested = m_shelf->requestedCollectionID();
        requested && std::ranges::find(collections, *requested, &ShelfCollection::id) != collections.end()
        && m_requestGeneration != m_shelf->requestGeneration()) {
        // Each request is followed once. If generation 5 arrives while 4 is noted, the view
        // switches and notes 5; when the user then picks another row, 5 equals 5 and the pick
        // stands. A request for a collection not yet in the list is not noted, so a later refresh
        // can still follow it.
        m_requestGeneration = m_shelf->requestGeneration();
        m_shown = *requested;
    }
    // With no collections at all m_shown becomes a null id, which also disables the remove button
    // below.
    if (std::ranges::find(collections, m_shown, &ShelfCollection::id) == collections.end())
        m_shown = collections.isEmpty() ? QUuid() : collections.first().id;
    {
        // Clearing the list and setting the current row would emit currentRowChanged, which leads
        // back into refresh() through showCollection() while the list is half filled.
        const QSignalBlocker blocker(m_collections);
        m_collections->clear();
        for (const ShelfCollection& collection : collections) {
            // The row shows the name and the number of items, as in "Work · 3"; the id kept as
            // data is what identifies it, so equal names do no harm.
            auto* row = new QListWidgetItem(tr("%1 · %2").arg(collection.name).arg(collection.items.size()), m_collections);
            row->setData(Qt::UserRole, collection.id);
            row->setToolTip(collection.keepsItemsAfterRestart ? tr("Kept after restart") : tr("Temporary"));
            if (collection.id == m_shown)
                m_collections->setCurrentItem(row);
        }
    }
    m_remove->setEnabled(!m_shown.isNull());
    {
        const QSignalBlocker blocker(m_retention);
        // findData() returns -1 for a value without a row; the combo box then shows "Keep items"
        // rather than nothing.
        m_retention->setCurrentIndex(std::max(0, m_retention->findData(int(m_shelf->retention()))));
    }
    // Comes last because m_shown may have been replaced above, and the page must show the same
    // collection as the list.
    m_items->showCollection(m_shown);
}

} // namespace talvorn
