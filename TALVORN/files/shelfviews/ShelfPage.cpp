/*
 * Shows the shelf's items in a searchable list and offers the actions on them, drags in and out,
 * and the sheets for adding and organizing. refresh() rebuilds the list from the controller, and
 * m_shown holds the entry behind each row, index for index. Actions take their items from
 * selectedEntries(), hand ids and one collection to the controller, and see the outcome when its
 * changed signal calls refresh() again. The same class serves as the list inside the manager:
 * there `managed` is set and m_only names the one collection shown. The controller is held by a
 * guarded pointer, so methods check it before use.
 */
#include "TALVORN/files/shelfviews/ShelfPage.h"

#include "TALVORN/files/favorites/FolderFavoritesController.h"
#include "TALVORN/files/favorites/FolderManagerView.h"
#include "TALVORN/vocabulary/SavedFolder.h"
#include "TALVORN/files/shelf/DropBoxSection.h"
#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/files/shelfviews/ShelfEditors.h"
#include "TALVORN/files/shelfviews/ShelfFileDrag.h"
#include "TALVORN/files/shelfviews/ShelfManagerView.h"
#include "TALVORN/vocabulary/ShelfFileAccessing.h"
#include "TALVORN/files/shelfviews/ShelfToolReviewView.h"
#include "TALVORN/files/studio/StudioLayouts.h"
#include "TALVORN/kit/DSFlow.h"
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/KitScreenFit.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V2Card.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace talvorn {
namespace {

constexpr int entryRole = Qt::UserRole + 1;

// Empty for texts, links, folders and names without a suffix, and requestIcons() skips those. It
// works on the path's text alone: "Photo.JPG" gives "jpg" and "data.tar.gz" gives "gz".
QString extensionOf(const ShelfItem& item) {
    const ShelfFileReference* file = std::get_if<ShelfFileReference>(&item.payload);
    if (!file || file->isDirectory)
        return {};
    return QFileInfo(file->lastKnownPath).suffix().toLower();
}

// The icon used until the lookup has answered, and for good where there is no extension to look
// up. Text and links are ruled out before std::get asks for the file reference, as it throws on
// another alternative.
QString fallbackIconName(const ShelfItem& item) {
    if (std::holds_alternative<QString>(item.payload))
        return QStringLiteral("text-x-generic");
    if (std::holds_alternative<QUrl>(item.payload))
        return QStringLiteral("text-html");
    return std::get<ShelfFileReference>(item.payload).isDirectory ? QStringLiteral("folder")
                                                                  : QStringLiteral("text-x-generic");
}

// The item list: dragging rows out asks the page for what they offer.
class ShelfItemList final : public QTreeWidget {
public:
    ShelfItemList(const ShelfPage& page, QWidget* parent) : QTreeWidget(parent), m_page(page) {}

protected:
    QStringList mimeTypes() const override { return {QStringLiteral("text/uri-list"), QStringLiteral("text/plain")}; }
    // The rows passed in are ignored: the page works from its own selection, which is narrowed to
    // one collection. A null result means that no drag starts.
    QMimeData* mimeData(const QList<QTreeWidgetItem*>&) const override { return m_page.dragData(); }

private:
    const ShelfPage& m_page;
};

QSet<QUuid> idsOf(const QList<ShelfPage::Entry>& entries) {
    QSet<QUuid> ids;
    for (const ShelfPage::Entry& entry : entries)
        ids.insert(entry.item.id);
    return ids;
}

} // namespace

// Builds the page from top to bottom, connects it and fills it with refresh() at the very end,
// because that call touches widgets from most of the sections. The folder cards are filled earlier
// by refreshFolders(), which needs nothing beyond its own section.
ShelfPage::ShelfPage(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), m_dependencies(std::move(dependencies)), m_shelf(&m_dependencies.shelf) {
    setObjectName(QStringLiteral("shelfPage"));
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    // The title on its own line, the picker and the adding buttons under it in a row that wraps, so
    // a narrow window cuts none of them.
    auto* header = new DSFlow(6);
    m_title = new QLabel(this);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    m_title->setFont(titleFont);
    layout->addWidget(m_title);
    // Each entry carries its collection's id as data, and the page reads the id and not the index,
    // which shifts when collections come and go. On a managed page the picker is hidden but still
    // filled, so targetCollection() can use it there too.
    m_collectionPicker = new QComboBox(this);
    m_collectionPicker->setAccessibleName(tr("Collection"));
    m_collectionPicker->setToolTip(tr("Where added items go"));
    header->addWidget(m_collectionPicker);
    // The kit's buttons, as the Drop Box and the other pages have them.
    m_addFiles = new KitBorderedButton(tr("Add Files…"), KitBorderedButton::Size::regular, this);
    m_addText = new KitBorderedButton(tr("Add Text or Link…"), KitBorderedButton::Size::regular, this);
    m_newCollection = new KitBorderedButton(tr("New Collection…"), KitBorderedButton::Size::regular, this);
    m_editCollection = new KitBorderedButton(tr("Edit Collection…"), KitBorderedButton::Size::regular, this);
    // Left out on a managed page, which already sits inside the manager this button opens.
    if (!m_dependencies.managed) {
        m_addThings = new KitBorderedButton(tr("Add Things"), KitBorderedButton::Size::regular, this);
        m_addThings->setProminent(true);
        connect(m_addThings, &QAbstractButton::clicked, this, &ShelfPage::showManager);
        header->addWidget(m_addThings);
    }
    // The manager's collection column says where things go.
    m_collectionPicker->setVisible(!m_dependencies.managed);
    header->addWidget(m_addFiles);
    header->addWidget(m_addText);
    header->addWidget(m_newCollection);
    header->addWidget(m_editCollection);
    layout->addLayout(header);
    // What a quit does to the collection items are added to, with the switch that changes it: a new
    // collection is temporary, and its items would otherwise be gone after a restart unannounced.
    auto* keeping = new QHBoxLayout;
    m_quitNote = new QLabel(this);
    m_quitNote->setObjectName(QStringLiteral("shelfQuitNote"));
    m_quitNote->setWordWrap(true);
    keeping->addWidget(m_quitNote, 1);
    m_keepAfterRestart = new QCheckBox(tr("Keep after restart"), this);
    m_keepAfterRestart->setObjectName(QStringLiteral("shelfKeepAfterRestart"));
    // clicked comes from the user's own press. setChecked() in refreshQuitNote() does not emit it,
    // so showing the stored state doesn't save it again.
    connect(m_keepAfterRestart, &QCheckBox::clicked, this, &ShelfPage::setKeptAfterRestart);
    keeping->addWidget(m_keepAfterRestart);
    layout->addLayout(keeping);
    // For picks by the user or by code. refresh() silences the picker while refilling it and calls
    // refreshQuitNote() itself.
    connect(m_collectionPicker, &QComboBox::currentIndexChanged, this, [this] { refreshQuitNote(); });

    // Saved data that could not be read: it stays untouched until the user resets it.
    m_recovery = new QWidget(this);
    m_recovery->setObjectName(QStringLiteral("shelfRecovery"));
    auto* recovery = flushRow(m_recovery);
    auto* recoveryText = new QLabel(tr("The saved Shelf could not be read. Export a copy of it before you reset it."),
                                    m_recovery);
    recoveryText->setWordWrap(true);
    recovery->addWidget(recoveryText, 1);
    addRecoveryButtons(*recovery, m_recovery);
    layout->addWidget(m_recovery);

    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(m_dependencies.managed ? tr("Search this collection") : tr("Search the shelf"));
    m_search->setAccessibleName(m_search->placeholderText());
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search);

    m_list = new ShelfItemList(*this, this);
    m_list->setAccessibleName(tr("Shelf items"));
    // Rows can be dragged out, but the list takes no drops, so a drop over it goes to the page,
    // which accepts them.
    m_list->setDragDropMode(QAbstractItemView::DragOnly);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({tr("Item"), tr("Collection")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->setMinimumHeight(200);
    // A managed page shows one collection: its name is in the title.
    m_list->setColumnHidden(1, m_dependencies.managed);
    layout->addWidget(m_list, 1);

    // The row wraps like words: at the narrowest window every button stays in sight, none is cut.
    auto* actions = new DSFlow(6);
    const auto button = [&](const QString& label, void (ShelfPage::*slot)()) {
        auto* b = new KitBorderedButton(label, KitBorderedButton::Size::regular, this);
        connect(b, &QAbstractButton::clicked, this, slot);
        actions->addWidget(b);
        return b;
    };
    // These buttons stay enabled without a selection: their slots check for themselves and do
    // nothing or show a hint.
    button(tr("Copy"), &ShelfPage::copySelected);
    button(tr("Open"), &ShelfPage::openSelected);
    button(tr("Show in File Manager"), &ShelfPage::revealSelected);
    button(tr("Pin"), &ShelfPage::togglePinSelected);
    button(tr("Remove"), &ShelfPage::removeSelected);
    button(tr("Move to Trash…"), &ShelfPage::trashSelected);
    m_move = new KitBorderedButton(tr("Move to"), KitBorderedButton::Size::regular, this);
    auto* moveMenu = new QMenu(m_move);
    connect(m_move, &QAbstractButton::clicked, this, [this, moveMenu] { dropDown(*m_move, *moveMenu); });
    // Every collection but the selection's own, in the shelf's order, as it stands when opened.
    connect(moveMenu, &QMenu::aboutToShow, this, [this, moveMenu] {
        moveMenu->clear();
        const QList<Entry> chosen = selectedEntries();
        if (!m_shelf || chosen.isEmpty())
            return;
        // The id is copied into the action, since the collection in this loop may be gone when the
        // entry is chosen. moveSelected() then reads the selection afresh.
        for (const ShelfCollection& collection : m_shelf->collections())
            if (collection.id != chosen.first().collection)
                moveMenu->addAction(collection.name, this, [this, id = collection.id] { moveSelected(id); });
    });
    actions->addWidget(m_move);
    m_openInTool = new KitBorderedButton(tr("Open in Tool…"), KitBorderedButton::Size::regular, this);
    auto* toolMenu = new QMenu(m_openInTool);
    connect(m_openInTool, &QAbstractButton::clicked, this, [this, toolMenu] { dropDown(*m_openInTool, *toolMenu); });
    // The menu below calls tools() without a check, and calling an empty function would throw.
    // Hiding the button keeps that menu out of reach.
    m_openInTool->setVisible(bool(m_dependencies.tools));
    // Built each time: which tools take files depends on the modules the application runs.
    connect(toolMenu, &QMenu::aboutToShow, this, [this, toolMenu] {
        toolMenu->clear();
        for (const ShelfToolReceiver& receiver : m_dependencies.tools())
            toolMenu->addAction(toolMenuLabel(receiver.tool), this,
                                [this, tool = receiver.tool] { reviewHandoff(tool); });
    });
    actions->addWidget(m_openInTool);
    auto* stop = new KitBorderedButton(tr("Stop Waiting"), KitBorderedButton::Size::regular, this);
    stop->setObjectName(QStringLiteral("shelfStopWaiting"));
    connect(stop, &QAbstractButton::clicked, this, [this] {
        if (m_shelf)
            m_shelf->cancelOperation();
    });
    actions->addWidget(stop);
    layout->addLayout(actions);

    // One line for errors, the controller's messages and the hint for an empty list. refresh()
    // settles which of them shows.
    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    m_message->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(m_message);

    // The section carries its own title.
    if (m_dependencies.dropBox)
        layout->addWidget(new DropBoxSection(*m_dependencies.dropBox, this));

    if (FolderFavoritesController* favorites = m_dependencies.favorites) {
        m_folders = new QWidget(this);
        m_folders->setObjectName(QStringLiteral("shelfFolders"));
        auto* folders = new QVBoxLayout(m_folders);
        folders->setContentsMargins(0, 8, 0, 0);
        auto* heading = new QHBoxLayout;
        auto* title = new QLabel(tr("Favorite folders"), m_folders);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        heading->addWidget(title, 1);
        m_editFolders = new KitBorderedButton(tr("Edit"), KitBorderedButton::Size::regular, m_folders);
        connect(m_editFolders, &QAbstractButton::clicked, this, &ShelfPage::showFolderManager);
        heading->addWidget(m_editFolders);
        folders->addLayout(heading);
        auto* cards = new QWidget(m_folders);
        m_folderGrid = new EqualGrid(200, 12, 6, cards);
        folders->addWidget(cards);
        layout->addWidget(m_folders);
        // A changed library or availability needs just the cards. A changed message goes through
        // refresh(), since the folders share the page's message line.
        connect(favorites, &FolderFavoritesController::libraryChanged, this, &ShelfPage::refreshFolders);
        connect(favorites, &FolderFavoritesController::availabilityChanged, this, &ShelfPage::refreshFolders);
        connect(favorites, &FolderFavoritesController::messageChanged, this, &ShelfPage::refresh);
        refreshFolders();
    }

    connect(m_search, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_addFiles, &QAbstractButton::clicked, this, &ShelfPage::addFiles);
    connect(m_newCollection, &QAbstractButton::clicked, this, &ShelfPage::newCollection);
    connect(m_editCollection, &QAbstractButton::clicked, this, &ShelfPage::editCollection);
    connect(m_addText, &QAbstractButton::clicked, this, &ShelfPage::addText);
    // A chosen row names its collection: the picker follows it.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        // refresh() replaces m_shown before it rebuilds the rows, so the two can differ for a
        // moment, and the row is checked against both. Moving the picker also updates the quit
        // note.
        const int row = current ? m_list->indexOfTopLevelItem(current) : -1;
        if (row >= 0 && row < m_shown.size())
            if (const int index = m_collectionPicker->findData(m_shown.at(row).collection); index >= 0)
                m_collectionPicker->setCurrentIndex(index);
    });
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QTreeWidgetItem* item = m_list->itemAt(at);
        // A click beside the rows opens nothing. The menu is made for this one request and deletes
        // itself on closing, because popup() returns at once and nothing here could do it
        // afterwards.
        if (QMenu* menu = item ? rowMenu(m_list->indexOfTopLevelItem(item)) : nullptr) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(m_list->viewport()->mapToGlobal(at));
        }
    });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        // The same condition as in refresh(), repeated because choosing a row does not rebuild the
        // page. Moving needs a second collection to move to.
        m_move->setEnabled(m_shelf && m_shelf->collections().size() >= 2 && !selectedEntries().isEmpty()
                           && !m_shelf->isBusy());
    });
    connect(m_list, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { performPrimary(m_list->indexOfTopLevelItem(item)); });
    connect(&m_dependencies.shelf, &ShelfController::changed, this, [this, stop] {
        // An error of the page's own lasts until the controller next reports a change. Methods
        // therefore call showError() after the controller has answered, or the change would wipe
        // the text out.
        m_error.reset();
        stop->setVisible(m_shelf && m_shelf->isBusy());
        refresh();
    });
    // No change has been reported yet, so the button starts hidden. From then on the handler above
    // shows it while the controller is busy.
    stop->hide();
    auto* remove = new QShortcut(QKeySequence::Delete, m_list);
    connect(remove, &QShortcut::activated, this, &ShelfPage::removeSelected);
    auto* copy = new QShortcut(QKeySequence::Copy, m_list);
    connect(copy, &QShortcut::activated, this, &ShelfPage::copySelected);
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        // The old query is selected along with the focus, so typing replaces it.
        m_search->setFocus(Qt::ShortcutFocusReason);
        m_search->selectAll();
    });
    refresh();
}

QString ShelfPage::titleText() const {
    return m_title->text();
}

QString ShelfPage::messageText() const {
    return m_message->text();
}

// Goes through the field, so its textChanged signal refreshes the list just as typing does.
// Setting the same text again changes nothing.
void ShelfPage::setQuery(const QString& query) {
    m_search->setText(query);
}

// Row numbers without a row are skipped. The Select flag adds to the selection where the default
// would replace it. The last valid row ends up current, so selectedEntries() follows that row's
// collection.
void ShelfPage::selectRows(const QList<int>& rows) {
    m_list->clearSelection();
    for (const int row : rows)
        if (QTreeWidgetItem* item = m_list->topLevelItem(row)) {
            item->setSelected(true);
            m_list->setCurrentItem(item, 0, QItemSelectionModel::Select);
        }
}

// Rebuilds the title, list, message, picker and buttons from the controller's present state. The
// rows are made anew each time, so the selection is carried over by item id and not by row.
void ShelfPage::refresh() {
    if (!m_shelf)
        return;
    const QList<ShelfCollection>& collections = m_shelf->collections();
    QList<ShelfCollection> listed = collections;
    // An id never equals an unset m_only, so a managed page that was given no collection lists
    // nothing and is titled "No collection".
    if (m_dependencies.managed)
        listed.removeIf([this](const ShelfCollection& collection) { return collection.id != m_only; });
    // Counted before the search is applied, which tells an empty shelf from an unsuccessful
    // search: with three items and no match, the title still says 3 and the message speaks of the
    // search.
    const qsizetype total = ShelfArchive::itemCount(listed);
    if (m_dependencies.managed)
        m_title->setText(listed.isEmpty() ? tr("No collection") : tr("%1 · %2").arg(listed.first().name).arg(total));
    else
        m_title->setText(total == 0 ? tr("On the shelf") : tr("On the shelf · %1").arg(total));
    // The limit is for the whole shelf, so all collections are counted here, even on a managed
    // page that lists one.
    m_newCollection->setEnabled(collections.size() < ShelfArchive::collectionLimit);
    m_newCollection->setToolTip(m_newCollection->isEnabled() ? QString()
                                                             : tr("The shelf holds at most %1 collections.")
                                                                   .arg(ShelfArchive::collectionLimit));

    // Must come before m_shown is replaced, because selectedEntries() pairs the old rows with the
    // old entries. It returns one collection's entries, so selected rows of another collection do
    // not stay selected.
    QSet<QUuid> selected;
    for (const Entry& entry : selectedEntries())
        selected.insert(entry.item.id);
    const QList<Entry> all = entries(listed, m_search->text());
    // The page lists at most listedLimit entries, the manager lists them all. The message further
    // down tests the uncut list.
    m_shown = m_dependencies.managed ? all : all.mid(0, listedLimit);
    m_list->clear();
    for (const Entry& entry : std::as_const(m_shown)) {
        auto* row = new QTreeWidgetItem(m_list, {entry.item.title, entry.collectionName});
        row->setData(0, entryRole, entry.item.id);
        const QString extension = extensionOf(entry.item);
        // Until the thread pool has answered for this extension, the fallback icon stands in. The
        // answer refreshes the list and the better name is found here.
        const QString name = m_iconNames.value(extension, fallbackIconName(entry.item));
        row->setIcon(0, QIcon::fromTheme(name));
        // An unset pin counts as not pinned. The mark is added to the row's text and leaves the
        // item's title as it is.
        if (entry.item.pinned.value_or(false))
            row->setText(0, tr("%1 (pinned)").arg(entry.item.title));
        if (const auto error = m_shelf->itemErrors().constFind(entry.item.id); error != m_shelf->itemErrors().cend())
            row->setToolTip(0, *error);
        // A selection only shrinks: an item that left keeps nothing selected in its place.
        row->setSelected(selected.contains(entry.item.id));
    }
    // The Shelf's own message first, else the favorite folders'.
    std::optional<QString> message = m_error ? m_error : m_shelf->message();
    // The order is the page's own error, the controller's message, the favorite folders' message
    // and last the hint for an empty list.
    if (!message && m_dependencies.favorites)
        message = m_dependencies.favorites->message();
    if (all.isEmpty())
        m_message->setText(message.value_or(total == 0
                                                ? tr("Keep files, text and links here while you work. Drop them on this page.")
                                                : tr("Nothing on the shelf matches the search.")));
    else
        m_message->setText(message.value_or(QString()));
    m_recovery->setVisible(m_shelf->needsRecovery());
    {
        // Clearing and refilling would otherwise report an index change for steps in between, and
        // the quit note would follow each of them.
        const QSignalBlocker blocker(m_collectionPicker);
        // Read before clear(), which drops the picked id. A collection that has gone gives -1 from
        // findData(), and the larger of 0 and -1 puts the picker on the first one.
        const QUuid chosen = m_only.value_or(m_collectionPicker->currentData().toUuid());
        m_collectionPicker->clear();
        for (const ShelfCollection& collection : collections)
            m_collectionPicker->addItem(collection.name, collection.id);
        m_collectionPicker->setCurrentIndex(std::max(0, m_collectionPicker->findData(chosen)));
    }
    const bool hasCollections = !collections.isEmpty();
    // Asked again now that the rows and their selection are back.
    m_move->setEnabled(collections.size() >= 2 && !selectedEntries().isEmpty() && !m_shelf->isBusy());
    m_addText->setEnabled(hasCollections);
    m_editCollection->setEnabled(hasCollections);
    refreshQuitNote();
    // Last, since it looks through m_shown. Its answer calls refresh() again, but an extension is
    // asked for once, so this comes to rest.
    requestIcons();
}

QString ShelfPage::quitNote(const ShelfCollection& collection) {
    return collection.keepsItemsAfterRestart
               ? tr("\u201C%1\u201D keeps its items after restarting TALVORN.").arg(collection.name)
               : tr("Quitting TALVORN clears the items of \u201C%1\u201D.").arg(collection.name);
}

// Describes m_only where it is set, else the picked collection. Without a controller the list is
// empty, so the function returns before m_shelf is used below.
void ShelfPage::refreshQuitNote() {
    const QList<ShelfCollection> collections = m_shelf ? m_shelf->collections() : QList<ShelfCollection>();
    const QUuid shown = m_only.value_or(m_collectionPicker->currentData().toUuid());
    const auto collection = std::ranges::find(collections, shown, &ShelfCollection::id);
    const bool known = collection != collections.end();
    m_quitNote->setVisible(known);
    m_keepAfterRestart->setVisible(known);
    if (!known)
        return;
    m_quitNote->setText(quitNote(*collection));
    m_keepAfterRestart->setChecked(collection->keepsItemsAfterRestart);
    m_keepAfterRestart->setEnabled(!m_shelf->isBusy());
}

void ShelfPage::setKeptAfterRestart(bool keeps) {
    if (!m_shelf)
        return;
    // A copy, so `original` still points at the old state if saving changes the controller's own
    // list.
    const QList<ShelfCollection> collections = m_shelf->collections();
    const QUuid shown = m_only.value_or(m_collectionPicker->currentData().toUuid());
    const auto original = std::ranges::find(collections, shown, &ShelfCollection::id);
    if (original == collections.end())
        return refreshQuitNote();
    // The changed draft goes to the controller together with the collection it was made from.
    ShelfCollection draft = *original;
    draft.keepsItemsAfterRestart = keeps;
    if (const auto saved = m_shelf->saveCollection(draft, *original); !saved)
        showError(saved.error().message);
    // Brings the checkbox back to what is stored: after a refusal, the user's click has already
    // flipped it.
    refreshQuitNote();
}

// Looks up icons for extensions that have not been asked for yet. With "pdf" already asked and
// rows ending in pdf, png and png, just "png" is sent, and once.
void ShelfPage::requestIcons() {
    QStringList wanted;
    for (const Entry& entry : std::as_const(m_shown))
        if (const QString extension = extensionOf(entry.item); !extension.isEmpty() && !m_iconsAsked.contains(extension)) {
            // Marked when asked and not when answered, so another refresh() in the meantime does
            // not start a second lookup.
            m_iconsAsked.insert(extension);
            wanted.append(extension);
        }
    if (wanted.isEmpty())
        return;
    // The MIME database is read from disk on first use: looked up on the thread pool by name only.
    auto* watcher = new QFutureWatcher<QHash<QString, QString>>(this);
    // Runs on the page's thread, so m_iconNames needs no lock. The watcher is the page's child: if
    // the page goes first, this handler doesn't run.
    connect(watcher, &QFutureWatcher<QHash<QString, QString>>::finished, this, [this, watcher] {
        const QHash<QString, QString> found = watcher->result();
        watcher->deleteLater();
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            m_iconNames.insert(it.key(), it.value());
        refresh();
    });
    // The worker gets its own copy of the extensions and touches no member, so it may outlast the
    // page.
    watcher->setFuture(QtConcurrent::run([wanted] {
        QHash<QString, QString> names;
        const QMimeDatabase database;
        for (const QString& extension : wanted) {
            // The file name is made up: with MatchExtension nothing but the ending counts, and no
            // file has to exist.
            const QMimeType type =
                database.mimeTypeForFile(QStringLiteral("item.") + extension, QMimeDatabase::MatchExtension);
            // An unknown extension yields the database's default type, for which the generic icon
            // name is taken.
            names.insert(extension, type.isValid() && !type.isDefault() ? type.iconName() : type.genericIconName());
        }
        return names;
    }));
}

// The selected entries of a single collection, in row order: the current row's collection if that
// row is selected, else the first selected row's. With rows 0 and 2 from A and row 1 from B all
// selected and row 2 current, the result is rows 0 and 2. Callers rely on this when they pass
// chosen.first().collection for the whole set.
QList<ShelfPage::Entry> ShelfPage::selectedEntries() const {
    QList<Entry> chosen;
    QTreeWidgetItem* current = m_list->currentItem();
    // The current row need not be selected: taking a row out of the selection with Ctrl leaves it
    // current.
    if (!current || !current->isSelected()) {
        const QList<QTreeWidgetItem*> rows = m_list->selectedItems();
        current = rows.isEmpty() ? nullptr : rows.first();
    }
    if (!current)
        return chosen;
    const int currentRow = m_list->indexOfTopLevelItem(current);
    if (currentRow < 0 || currentRow >= m_shown.size())
        return chosen;
    const QUuid collection = m_shown.at(currentRow).collection;
    // Bounded by both the rows and the entries, as the list may be shorter than m_shown while
    // refresh() is filling it.
    for (int row = 0; row < m_list->topLevelItemCount() && row < m_shown.size(); ++row)
        if (m_list->topLevelItem(row)->isSelected() && m_shown.at(row).collection == collection)
            chosen.append(m_shown.at(row));
    return chosen;
}

// Where added things go: the selection's collection, else the picked one, else the shelf's first.
// The id is null when there is no collection at all, and callers that look it up then find
// nothing.
QUuid ShelfPage::targetCollection() const {
    if (const QList<Entry> chosen = selectedEntries(); !chosen.isEmpty())
        return chosen.first().collection;
    if (const QUuid picked = m_collectionPicker->currentData().toUuid(); !picked.isNull())
        return picked;
    if (m_shelf && !m_shelf->collections().isEmpty())
        return m_shelf->collections().first().id;
    return {};
}

// Kept in m_error as well as shown, because a refresh() caused by typing in the search would
// otherwise replace the text.
void ShelfPage::showError(const QString& message) {
    m_error = message;
    m_message->setText(message);
}

// Copies a text and opens a link or file. A row outside the list is ignored, which covers the -1
// that callers get for an item they can't find.
void ShelfPage::performPrimary(int row) {
    if (!m_shelf || row < 0 || row >= m_shown.size())
        return;
    const Entry& entry = m_shown.at(row);
    if (std::holds_alternative<QString>(entry.item.payload))
        m_shelf->copyItems({entry.item.id}, entry.collection, m_dependencies.pasteboard);
    else
        m_shelf->open(entry.item.id, entry.collection);
}

void ShelfPage::copySelected() {
    const QList<Entry> chosen = selectedEntries();
    if (m_shelf && !chosen.isEmpty())
        m_shelf->copyItems(idsOf(chosen), chosen.first().collection, m_dependencies.pasteboard);
}

// Opens the first chosen entry alone, found again by its position because performPrimary() works
// by row.
void ShelfPage::openSelected() {
    const QList<Entry> chosen = selectedEntries();
    if (!chosen.isEmpty())
        performPrimary(static_cast<int>(m_shown.indexOf(chosen.first(), 0)));
}

// Shows the first file or folder among the chosen entries and passes over texts and links. The
// message below is for a selection without one.
void ShelfPage::revealSelected() {
    for (const Entry& entry : selectedEntries())
        if (m_shelf && std::holds_alternative<ShelfFileReference>(entry.item.payload)) {
            m_shelf->revealOriginal(entry.item);
            return;
        }
    showError(tr("Choose a file to show it in the file manager."));
}

void ShelfPage::moveSelected(const QUuid& collection) {
    const QList<Entry> chosen = selectedEntries();
    if (!m_shelf || chosen.isEmpty())
        return;
    // The chosen entries share one collection, so a single source id is enough for the whole move.
    if (const auto moved = m_shelf->moveItems(idsOf(chosen), chosen.first().collection, collection); !moved)
        showError(moved.error().message);
}

// Changes the first chosen entry alone, even when several are selected.
void ShelfPage::togglePinSelected() {
    const QList<Entry> chosen = selectedEntries();
    if (!m_shelf || chosen.isEmpty())
        return;
    if (const auto pinned = m_shelf->togglePinned(chosen.first().item.id, chosen.first().collection); !pinned)
        showError(pinned.error().message);
}

void ShelfPage::removeSelected() {
    const QList<Entry> chosen = selectedEntries();
    if (!m_shelf || chosen.isEmpty())
        return;
    if (const auto removed = m_shelf->remove(idsOf(chosen), chosen.first().collection); !removed)
        showError(removed.error().message);
}

// Texts and links in the selection are left out, so the number in the question is that of the
// files and folders: two files and a text make 2.
void ShelfPage::trashSelected() {
    QSet<QUuid> ids;
    const QList<Entry> chosen = selectedEntries();
    for (const Entry& entry : chosen)
        if (std::holds_alternative<ShelfFileReference>(entry.item.payload))
            ids.insert(entry.item.id);
    if (!m_shelf || ids.isEmpty()) {
        showError(tr("Choose files or folders to move them to the Trash."));
        return;
    }
    const QString title = tr("Move to Trash?");
    // Spelled out: without a translation loaded, Qt shows a "%n" text's "(s)" as it stands.
    const QString text = ids.size() == 1 ? tr("The original files of the chosen item go to the Trash.")
                                         : tr("The original files of %1 chosen items go to the Trash.").arg(ids.size());
    const QString confirmLabel = tr("Move to Trash");
    // The ids were gathered before the question, so what the user agreed to is what goes, even if
    // the selection has changed since. The controller is checked again, as it may have gone in the
    // meantime.
    if (ask(title, text, confirmLabel) && m_shelf)
        m_shelf->moveToTrash(ids, chosen.first().collection);
}

bool ShelfPage::ask(const QString& title, const QString& text, const QString& confirmLabel) {
    return FolderFavoritesView::confirmed(this, m_dependencies.confirm, title, text, confirmLabel);
}

void ShelfPage::addRecoveryButtons(QBoxLayout& layout, QWidget* parent) {
    auto* exportButton = new QPushButton(tr("Export Recovery Copy…"), parent);
    connect(exportButton, &QPushButton::clicked, this, &ShelfPage::exportRecovery);
    layout.addWidget(exportButton);
    auto* resetButton = new QPushButton(tr("Reset Shelf…"), parent);
    connect(resetButton, &QPushButton::clicked, this, &ShelfPage::resetShelf);
    layout.addWidget(resetButton);
}

void ShelfPage::exportRecovery() {
    if (!m_shelf)
        return;
    const std::optional<QByteArray> bytes = m_shelf->savedDataForRecovery();
    if (!bytes) {
        showError(tr("No recovery data is available."));
        return;
    }
    // Stays unset when the user cancels, and the export then ends without a message.
    std::optional<QString> path;
    if (m_dependencies.chooseRecoveryFile) {
        path = m_dependencies.chooseRecoveryFile();
    } else {
        QFileDialog dialog(this, tr("Export Recovery Copy"), QDir::home().filePath(QStringLiteral("TALVORN-Shelf-Recovery.data")));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().first();
    }
    if (!path)
        return;
    // Written beside the target, synced and renamed over it: a failure leaves no half copy.
    QSaveFile file(*path);
    // Each step runs when the one before it succeeded, and a short write counts as a failure.
    // Without commit() the target keeps its old content.
    if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit()) {
        showError(tr("The recovery copy could not be written: %1").arg(file.errorString()));
        return;
    }
    // Success uses the same line as errors, so it too stays until the shelf next changes.
    showError(tr("Recovery copy saved to %1.").arg(QDir::toNativeSeparators(*path)));
}

void ShelfPage::resetShelf() {
    if (!m_shelf)
        return;
    if (!ask(tr("Reset the Shelf?"),
             tr("The unreadable saved Shelf is kept aside and the Shelf starts over with an empty Inbox. Original files "
                "are unchanged."),
             tr("Reset Shelf")))
        return;
    if (const auto reset = m_shelf->resetAfterRecovery(); !reset)
        showError(reset.error().message);
}

void ShelfPage::addFiles() {
    if (!m_shelf)
        return;
    QStringList paths;
    if (m_dependencies.chooseFiles) {
        paths = m_dependencies.chooseFiles();
    } else {
        QFileDialog dialog(this, tr("Add Files to the Shelf"));
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setLabelText(QFileDialog::Accept, tr("Add to Shelf"));
        if (dialog.exec() == QDialog::Accepted)
            paths = dialog.selectedFiles();
    }
    // The controller is checked a second time because the dialog runs its own event loop, in which
    // it may have been destroyed.
    if (paths.isEmpty() || !m_shelf)
        return;
    QList<ShelfIncoming> incoming;
    for (const QString& path : std::as_const(paths))
        incoming.append(QUrl::fromLocalFile(path));
    // The target is read after the dialog, so the files go where the page points at that time.
    m_shelf->add(incoming, targetCollection());
}

void ShelfPage::newCollection() {
    // The button is disabled at the limit too, but this function also guards itself against other
    // callers.
    if (!m_shelf || m_shelf->collections().size() >= ShelfArchive::collectionLimit)
        return;
    auto* editor = new ShelfCollectionEditor(*m_shelf, std::nullopt, this);
    // What is added next goes to the collection just made.
    connect(editor, &QDialog::accepted, this, [this, id = editor->draft().id] {
        // The selection has to go first, since targetCollection() prefers it to the picker. If the
        // picker doesn't list the new id, it stays where it was.
        m_list->clearSelection();
        if (const int index = m_collectionPicker->findData(id); index >= 0)
            m_collectionPicker->setCurrentIndex(index);
    });
    present(editor);
}

void ShelfPage::editCollection() {
    if (!m_shelf)
        return;
    // The same rule as for adding: with a row selected, its collection is edited and not the
    // picked one.
    const QUuid target = targetCollection();
    for (const ShelfCollection& collection : m_shelf->collections())
        if (collection.id == target) {
            present(new ShelfCollectionEditor(*m_shelf, collection, this));
            return;
        }
}

void ShelfPage::addText() {
    if (!m_shelf || m_shelf->collections().isEmpty())
        return;
    present(new ShelfTextEditor(*m_shelf, targetCollection(), {}, this));
}

// A closed sheet lives on until its deferred deletion, so it is reported as null once it is no
// longer visible.
QDialog* ShelfPage::sheet() const {
    return m_sheet && m_sheet->isVisible() ? m_sheet.data() : nullptr;
}

// Shows one sheet at a time: the one before is rejected, which counts as Cancel and leads to its
// deletion through its own finished signal.
void ShelfPage::present(QDialog* sheet) {
    if (m_sheet)
        m_sheet->reject();
    m_sheet = sheet;
    // Done with once answered, however it was closed.
    connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
    // Window-modal and not waited for: the page keeps following the shelf underneath.
    sheet->open();
}

void ShelfPage::showFolderManager() {
    if (!m_dependencies.favorites)
        return;
    auto* sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("favoriteFoldersSheet"));
    sheet->setWindowTitle(tr("Favorite Folders"));
    auto* layout = new QVBoxLayout(sheet);
    // The folder manager gets the page's own question and folder chooser, so both places ask in
    // the same way.
    FolderManagerView::Dependencies managed{*m_dependencies.favorites};
    managed.confirm = m_dependencies.confirm;
    managed.chooseFolder = m_dependencies.chooseFolder;
    layout->addWidget(new FolderManagerView(std::move(managed), sheet), 1);
    auto* done = new QPushButton(tr("Done"), sheet);
    done->setDefault(true);
    connect(done, &QPushButton::clicked, sheet, &QDialog::accept);
    layout->addWidget(done, 0, Qt::AlignRight);
    KitScreenFit::resize(*sheet, QSize(760, 560));
    present(sheet);
}

void ShelfPage::showManager() {
    if (!m_shelf)
        return;
    auto* sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("shelfManagerSheet"));
    sheet->setWindowTitle(tr("Shelf: Add & Organize"));
    auto* layout = new QVBoxLayout(sheet);
    // A copy of this page's dependencies without the Drop Box and the favorite folders, so the
    // inner page is left with its list and actions. `managed` also drops the button that would
    // open another manager inside this one.
    Dependencies managed = m_dependencies;
    managed.dropBox = nullptr;
    managed.favorites = nullptr;
    managed.managed = true;
    auto* manager = new ShelfManagerView(std::move(managed), sheet);
    // The collection of the chosen row, else the picked one, is the one the manager opens on.
    manager->showCollection(targetCollection());
    // Being resizable, the area stretches the manager to the sheet, and it scrolls once the sheet
    // is smaller than the manager's minimum. It also becomes the manager's owner.
    auto* scroller = new QScrollArea(sheet);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidget(manager);
    layout->addWidget(scroller, 1);
    auto* done = new QPushButton(tr("Done"), sheet);
    done->setDefault(true);
    connect(done, &QPushButton::clicked, sheet, &QDialog::accept);
    layout->addWidget(done, 0, Qt::AlignRight);
    // The manager's whole width where the screen has it; at scale two a small screen offers less, and
    // the sheet fits and scrolls.
    KitScreenFit::resize(*sheet, QSize(std::max(900, manager->minimumSizeHint().width() + 48), 600));
    present(sheet);
}

void ShelfPage::showCollection(const QUuid& collection) {
    // Another collection starts with nothing chosen; the same one keeps its selection.
    if (m_only != collection)
        m_list->clearSelection();
    // From here on m_only takes the place of the picked collection in the quit note, and refresh()
    // sets the picker to it. On a managed page it also decides which items are listed.
    m_only = collection;
    refresh();
}

void ShelfPage::removeCollection() {
    if (!m_shelf)
        return;
    // The id is kept for the removal below. The collection found here is used for the wording of
    // the question alone, since the list may change while the user decides.
    const QUuid target = targetCollection();
    const auto found = std::ranges::find(m_shelf->collections(), target, &ShelfCollection::id);
    if (found == m_shelf->collections().end())
        return;
    // Three wordings, for no item, one item and more, so the count is put in from two upward.
    const QString text = found->items.isEmpty()
        ? tr("Remove the collection “%1”?").arg(found->name)
        : found->items.size() == 1
            ? tr("Remove the collection “%1” and its item from the shelf? Original files are not touched.").arg(found->name)
            : tr("Remove the collection “%1” and its %2 items from the shelf? Original files are not touched.")
                  .arg(found->name)
                  .arg(found->items.size());
    if (!ask(tr("Remove Collection"), text, tr("Remove Collection")))
        return;
    if (const auto removed = m_shelf->removeCollection(target); !removed)
        showError(removed.error().message);
}

// Brings the cards in line with the saved folders in three steps: cards of removed folders go,
// remaining ones are updated or new ones made, and the grid is filled again in the library's
// order.
void ShelfPage::refreshFolders() {
    FolderFavoritesController* favorites = m_dependencies.favorites;
    if (!favorites || !m_folderGrid)
        return;
    QWidget* host = m_folderGrid->parentWidget();
    const QList<SavedFolder>& folders = favorites->library().folders;
    m_editFolders->setVisible(!folders.isEmpty());
    // Made once and kept: later calls just show or hide this line and put it into the grid or take
    // it out.
    if (!m_noFolders) {
        m_noFolders = new QWidget(host);
        auto* line = flushRow(m_noFolders);
        auto* text = new QLabel(tr("Keep the folders you use every day one click away."), m_noFolders);
        text->setForegroundRole(QPalette::PlaceholderText);
        line->addWidget(text, 1);
        auto* add = new KitBorderedButton(tr("Add Folder"), KitBorderedButton::Size::regular, m_noFolders);
        connect(add, &QAbstractButton::clicked, this, &ShelfPage::showFolderManager);
        line->addWidget(add);
    }
    // Cards of folders no longer saved go once this event is over; the others keep their widget.
    for (auto it = m_folderCards.begin(); it != m_folderCards.end();) {
        if (std::ranges::find(folders, it->first, &SavedFolder::id) != folders.end()) {
            ++it;
            continue;
        }
        // Taken out of the grid at once, so it holds no place there until the card is really
        // deleted.
        m_folderGrid->removeWidget(it->second);
        discardLater(it->second);
        it = m_folderCards.erase(it);
    }
    // The cards' click handlers hold the controller through this guarded pointer, as a click may
    // come after it is gone.
    QPointer<FolderFavoritesController> owner(favorites);
    QList<std::pair<QUuid, V2Card*>> ordered;
    for (const SavedFolder& folder : folders) {
        // A note on the folder's availability takes the place of the usual subtitle.
        const QString note = favorites->availability().value(folder.id);
        const QString subtitle = note.isEmpty() ? tr("Open in File Manager") : note;
        // Matched by id, so a renamed folder keeps its card and gets the new name below.
        const auto kept = std::ranges::find(m_folderCards, folder.id, &std::pair<QUuid, V2Card*>::first);
        V2Card* card = kept != m_folderCards.end() ? kept->second : nullptr;
        if (!card) {
            card = new V2Card(folder.name, QStringLiteral("folder.fill"), subtitle, KitSystemColors::accent(),
                              std::nullopt, host);
            card->setObjectName(QStringLiteral("shelfFolderCard"));
            // The folder as saved when clicked, not when the card was made: it may have been edited since.
            connect(card, &QAbstractButton::clicked, this, [owner, id = folder.id] {
                if (!owner)
                    return;
                const QList<SavedFolder>& saved = owner->library().folders;
                if (const auto found = std::ranges::find(saved, id, &SavedFolder::id); found != saved.end())
                    owner->openFolder(*found, FolderOpenAction::open);
            });
        } else {
            card->titleView()->setText(folder.name);
            if (card->subtitleView())
                card->subtitleView()->setText(subtitle);
        }
        card->setProperty("folderID", folder.id);
        ordered.append({folder.id, card});
    }
    // The grid follows the library's order; a card taken out and put back keeps its widget.
    m_folderGrid->removeWidget(m_noFolders);
    // Cards are taken out first and then added in order. If A, B, C becomes C, A, then B was
    // discarded above, and C and A go back in that order.
    for (const auto& [id, card] : ordered)
        m_folderGrid->removeWidget(card);
    if (ordered.isEmpty())
        m_folderGrid->addWidget(m_noFolders);
    for (const auto& [id, card] : ordered)
        m_folderGrid->addWidget(card);
    m_noFolders->setVisible(ordered.isEmpty());
    // Last, because moving empties `ordered`, which the lines above still read.
    m_folderCards = std::move(ordered);
}

// Builds what a drag carries. Files take precedence: with two files and a text chosen, the two
// files travel and the text stays behind. Null means there is nothing to drag.
QMimeData* ShelfPage::dragData() const {
    const QList<Entry> chosen = selectedEntries();
    QList<ShelfFileReference> files;
    QStringList texts;
    QList<QUrl> links;
    for (const Entry& entry : chosen) {
        if (const auto* file = std::get_if<ShelfFileReference>(&entry.item.payload))
            files.append(*file);
        else if (const auto* link = std::get_if<QUrl>(&entry.item.payload))
            links.append(*link);
        else
            texts.append(std::get<QString>(entry.item.payload));
    }
    // Files are looked up only when the receiving program asks; texts and links travel as they are.
    if (!files.isEmpty())
        return new ShelfFileDrag(files, m_shelf ? m_shelf->fileAccess() : nullptr);
    if (links.isEmpty() && texts.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    if (!links.isEmpty())
        data->setUrls(links);
    // Links are given as text as well, for programs that take no URLs. Texts come first whatever
    // the row order, so a link above a text gives the text, a line break and the link.
    QStringList plain = texts;
    for (const QUrl& link : links)
        plain.append(link.toString());
    data->setText(plain.join(QLatin1Char('\n')));
    return data;
}

// Returns whether the drop was taken, which dropEvent() passes on. The target is the selected
// row's or the picked collection, not the row under the pointer. A drop of exactly addLimit items
// still goes through.
bool ShelfPage::acceptDrop(const QMimeData& data) {
    const QList<ShelfIncoming> incoming = incomingFrom(data);
    // Off or busy: refused before anything is read into the shelf.
    if (!m_shelf || incoming.isEmpty() || !m_shelf->isEnabled() || m_shelf->isBusy())
        return false;
    // Said here: the controller's refusal does not tell the count from the other reasons.
    if (incoming.size() > ShelfController::addLimit) {
        showError(tr("Drop up to %1 items at a time.").arg(ShelfController::addLimit));
        return false;
    }
    // The controller refuses more than it can take at once, and while off or busy, and says so.
    return m_shelf->add(incoming, targetCollection()).has_value();
}

// Judged by the kind of data alone. Whether the shelf can take it is decided at the drop, where a
// refusal can be explained.
void ShelfPage::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls() || event->mimeData()->hasText())
        event->acceptProposedAction();
}

void ShelfPage::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls() || event->mimeData()->hasText())
        event->acceptProposedAction();
}

void ShelfPage::dropEvent(QDropEvent* event) {
    // A refused drop is ignored, so the program it came from learns that nothing was taken.
    if (acceptDrop(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace talvorn
