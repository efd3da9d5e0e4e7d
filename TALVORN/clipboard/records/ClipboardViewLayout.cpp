// The records view's widgets and how they follow the controller and the view's state.
#include "TALVORN/clipboard/records/ClipboardView.h"

#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/records/ClipboardItemPreview.h"
#include "TALVORN/clipboard/records/ClipboardOCRButton.h"
#include "TALVORN/clipboard/records/ClipboardShelfButton.h"
#include "TALVORN/clipboard/records/ClipboardPasteSequenceStatus.h"
#include "TALVORN/clipboard/records/ClipboardRecordsModel.h"
#include "TALVORN/clipboard/sheets/ClipboardCollectionEditor.h"
#include "TALVORN/clipboard/sheets/ClipboardCopyReview.h"
#include "TALVORN/clipboard/sheets/ClipboardPreferencesView.h"
#include "TALVORN/clipboard/sheets/ClipboardTextFavorite.h"
#include "TALVORN/clipboard/records/ClipboardConfirmationDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Widgets are created once in build() and its helpers, and refresh() then writes the controller's
// state and the view's own scope, query, kind and selection into them. Input runs the other way:
// the signals connected here call the view's slots or the controller, and the widgets show the
// outcome at the next refresh(). build() has to run first, because refresh() uses the widget
// pointers unchecked. The recovery rows, the hand-off button and the preview are left alone while
// the values they were made from stay the same, so repeated refreshes do not disturb them.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Scales the given font instead of naming a size, so captions keep their proportion to the
// surrounding text: a 10 pt base gives 8.5 pt.
QFont captionFont(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

// Callers need both results: the widget, to show or disable the row as a whole, and the layout, to
// fill it. The layout is already installed on the widget and must not be set again. Zero margins
// keep the row's edges in line with its neighbours.
QWidget* row(QWidget* parent, QHBoxLayout*& layout) {
    auto* widget = new QWidget(parent);
    layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignVCenter);
    return widget;
}

// InstantPopup opens the menu on a press, so the button needs no action of its own. setMenu() does
// not take ownership, hence the button as the menu's parent; callers reach the menu through
// menu().
QToolButton* menuButton(const QString& title, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(title);
    button->setAccessibleName(title);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(new QMenu(button));
    return button;
}

} // namespace

// Meant to run once per view: Qt refuses a second layout on the same widget, and the members would
// then point at duplicates. The message, the phase, the history texts and the collection lists
// stay empty here until refresh() fills them.
void ClipboardView::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    layout->setAlignment(Qt::AlignTop);

    m_message = plainLabel(QString(), this);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_message);

    m_sequenceStatus = new ClipboardPasteSequenceStatus(m_controller.pasteSequence(), this);
    layout->addWidget(m_sequenceStatus);

    QHBoxLayout* busy = nullptr;
    m_busyRow = row(this, busy);
    auto* progress = new QProgressBar(m_busyRow);
    // Minimum and maximum both 0 make Qt draw a moving busy bar instead of a percentage, so the
    // phase text beside it is what tells the user how far the job is.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(60, 8);
    m_phase = plainLabel(QString(), m_busyRow);
    // Undoes the wrapping that plainLabel() turns on, so the phase keeps to one line.
    m_phase->setWordWrap(false);
    m_cancelJob = new QPushButton(tr("Cancel"), m_busyRow);
    // A button's shortcut works only while the button is visible, so hiding the busy row in
    // refresh() also switches this key off.
    m_cancelJob->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period));
    busy->addWidget(progress);
    busy->addWidget(m_phase);
    busy->addStretch(1);
    busy->addWidget(m_cancelJob);
    layout->addWidget(m_busyRow);
    connect(m_cancelJob, &QPushButton::clicked, &m_controller, &ClipboardController::cancelJob);

    // Holds three pages, all created here, of which refresh() shows one. The stretch factor gives
    // the stack the height left over by the rows above.
    m_main = new QStackedWidget(this);
    layout->addWidget(m_main, 1);

    // Off.
    m_offPanel = new QWidget(m_main);
    auto* off = new QVBoxLayout(m_offPanel);
    off->setAlignment(Qt::AlignCenter);
    off->setSpacing(8);
    auto* symbol = new QLabel(m_offPanel);
    symbol->setPixmap(KitSymbols::pixmap(u"clipboard", 40, palette().color(QPalette::PlaceholderText), devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    auto* offTitle = plainLabel(tr("Clipboard Is Off"), m_offPanel);
    QFont bold = offTitle->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    offTitle->setFont(bold);
    offTitle->setAlignment(Qt::AlignCenter);
    auto* offText = plainLabel(tr("Enable this module to manage favorites. History only starts when you choose Start "
                                  "History."), m_offPanel);
    offText->setAlignment(Qt::AlignCenter);
    offText->setForegroundRole(QPalette::PlaceholderText);
    off->addWidget(symbol);
    off->addWidget(offTitle);
    off->addWidget(offText);
    m_main->addWidget(m_offPanel);

    // Recovery: its rows follow the controller's flags (rebuildRecoveryPanel).
    m_recoveryPanel = new QWidget(m_main);
    auto* recovery = new QVBoxLayout(m_recoveryPanel);
    recovery->setSpacing(10);
    recovery->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_main->addWidget(m_recoveryPanel);

    // Records.
    m_recordsArea = new QWidget(m_main);
    auto* records = new QVBoxLayout(m_recordsArea);
    records->setContentsMargins(0, 0, 0, 0);
    records->setSpacing(16);
    records->addWidget(buildHistoryRow());
    records->addWidget(buildFilterRows());

    // The model is set before the header is configured, because the per-column calls below need
    // the header's sections to exist.
    m_model = new ClipboardRecordsModel(this);
    m_table = new QTableView(m_recordsArea);
    m_table->setModel(m_model);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAccessibleName(tr("Clipboard records"));
    m_table->setMinimumHeight(240);
    m_table->verticalHeader()->hide();
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    QHeaderView* header = m_table->horizontalHeader();
    header->setSectionResizeMode(ClipboardRecordsModel::item, QHeaderView::Stretch);
    header->setSectionResizeMode(ClipboardRecordsModel::type, QHeaderView::Fixed);
    header->resizeSection(ClipboardRecordsModel::type, 120);
    header->setSectionResizeMode(ClipboardRecordsModel::observedApp, QHeaderView::Interactive);
    header->resizeSection(ClipboardRecordsModel::observedApp, 150);
    header->setSectionResizeMode(ClipboardRecordsModel::added, QHeaderView::Fixed);
    header->resizeSection(ClipboardRecordsModel::added, 120);
    // Lower than the widths set above, so they stand. It matters for the one column the user can
    // drag: observedApp starts at 150 and can shrink to 110.
    header->setMinimumSectionSize(110);
    records->addWidget(m_table, 1);
    // setModel() creates the selection model, so this has to come after it. Giving the table
    // another model later would replace the selection model and leave this connection behind on
    // the old one.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ClipboardView::tableSelectionChanged);

    // A child of the viewport rather than a row in the layout, so the text lies over the empty
    // table and showing it moves nothing.
    m_empty = new QLabel(tr("No matching clipboard records"), m_table->viewport());
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setForegroundRole(QPalette::PlaceholderText);
    // Lets clicks pass through the label to the table beneath.
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* overlay = new QVBoxLayout(m_table->viewport());
    overlay->addWidget(m_empty);

    records->addWidget(buildActionBar());

    // Keeps the preview's place between the action bar and the privacy note. refreshPreview() puts
    // a widget in it only while a single visible record is selected.
    m_previewSlot = new QVBoxLayout;
    m_previewSlot->setContentsMargins(0, 0, 0, 0);
    records->addLayout(m_previewSlot);

    auto* privacy = plainLabel(tr("Observed App is the application in front, or the one that held the clipboard, when the copy was "
                                  "made, as the desktop tells it: not verified authorship. Private "
                                  "markers and excluded apps are skipped, but unmarked secrets cannot always be "
                                  "identified. Pause history before copying sensitive information."), m_recordsArea);
    privacy->setFont(captionFont(privacy->font()));
    privacy->setForegroundRole(QPalette::PlaceholderText);
    records->addWidget(privacy);
    m_main->addWidget(m_recordsArea);
}

// Parents the row to m_recordsArea, so build() must have created that first. The pause button gets
// no text here because it serves both ways: refresh() labels it to start or to pause.
QWidget* ClipboardView::buildHistoryRow() {
    QHBoxLayout* layout = nullptr;
    QWidget* history = row(m_recordsArea, layout);
    m_historySymbol = new QLabel(history);
    m_historyLabel = new QLabel(history);
    m_historyLabel->setTextFormat(Qt::PlainText);
    m_pause = new QPushButton(history);
    m_preferences = new QPushButton(tr("Preferences…"), history);
    m_clearHistory = new QPushButton(tr("Clear History…"), history);
    layout->addWidget(m_historySymbol);
    layout->addWidget(m_historyLabel);
    layout->addWidget(m_pause);
    layout->addStretch(1);
    layout->addWidget(m_preferences);
    layout->addWidget(m_clearHistory);
    connect(m_pause, &QPushButton::clicked, this, &ClipboardView::togglePause);
    connect(m_preferences, &QPushButton::clicked, this, &ClipboardView::openPreferences);
    connect(m_clearHistory, &QPushButton::clicked, this, &ClipboardView::askClearHistory);
    return history;
}

QWidget* ClipboardView::buildFilterRows() {
    auto* rows = new QWidget(m_recordsArea);
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    QHBoxLayout* filters = nullptr;
    QWidget* filterRow = row(rows, filters);
    m_scopePicker = new QComboBox(filterRow);
    m_scopePicker->setAccessibleName(tr("Show"));
    m_scopePicker->setMaximumWidth(270);
    m_search = new QLineEdit(filterRow);
    m_search->setPlaceholderText(tr("Search records"));
    m_search->setClearButtonEnabled(true);
    m_kindPicker = new QComboBox(filterRow);
    m_kindPicker->setAccessibleName(tr("Type"));
    m_kindPicker->setFixedWidth(200);
    // -1 marks the entry without a filter; the handler below turns any negative value into an
    // empty optional before calling setKind().
    m_kindPicker->addItem(tr("All Types"), -1);
    for (ClipboardKind kind : ClipboardKinds::all())
        m_kindPicker->addItem(ClipboardKinds::text(kind), int(kind));
    filters->addWidget(m_scopePicker, 1);
    filters->addWidget(m_search, 2);
    filters->addWidget(m_kindPicker);
    column->addWidget(filterRow);
    // activated is emitted when the user picks an entry, not when code sets the index. Rows 0 and
    // 1 are fixed and carry no id; from row 2 on the item data is the collection's id, so this
    // must match the order in which refresh() fills the list.
    connect(m_scopePicker, &QComboBox::activated, this, [this](int index) {
        const QVariant value = m_scopePicker->itemData(index);
        if (index == 0)
            setScope(ClipboardScope::history());
        else if (index == 1)
            setScope(ClipboardScope::favorites());
        else
            setScope(ClipboardScope::of(value.toUuid()));
    });
    // Unlike activated, textChanged also fires on setText(), which is why refresh() blocks the
    // field's signals when it writes the query back.
    connect(m_search, &QLineEdit::textChanged, this, &ClipboardView::setQuery);
    connect(m_kindPicker, &QComboBox::activated, this, [this](int index) {
        const int value = m_kindPicker->itemData(index).toInt();
        setKind(value < 0 ? std::nullopt : std::optional(ClipboardKind(value)));
    });

    QHBoxLayout* collections = nullptr;
    m_collectionRow = row(rows, collections);
    m_collectionPicker = new QComboBox(m_collectionRow);
    m_collectionPicker->setAccessibleName(tr("Favorite Collection"));
    m_collectionPicker->setMaximumWidth(300);
    m_collectionActions = menuButton(tr("Collection Actions"), m_collectionRow);
    m_addFavorite = menuButton(tr("Add Favorite"), m_collectionRow);
    // These entries never depend on state, so they are added once; the Collection Actions menu is
    // refilled by refresh() because its entries depend on the target.
    QMenu* add = m_addFavorite->menu();
    connect(add->addAction(tr("Text or Web Link…")), &QAction::triggered, this, &ClipboardView::addTextFavorite);
    connect(add->addAction(tr("Image…")), &QAction::triggered, this, [this] { addFileFavorite(true); });
    connect(add->addAction(tr("File References…")), &QAction::triggered, this, [this] { addFileFavorite(false); });
    collections->addWidget(m_collectionPicker, 1);
    collections->addWidget(m_collectionActions);
    collections->addStretch(1);
    collections->addWidget(m_addFavorite);
    column->addWidget(m_collectionRow);
    connect(m_collectionPicker, &QComboBox::activated, this, [this](int index) {
        setTargetCollection(m_collectionPicker->itemData(index).toUuid());
    });
    return rows;
}

QWidget* ClipboardView::buildActionBar() {
    QHBoxLayout* layout = nullptr;
    m_actionBar = row(m_recordsArea, layout);
    m_count = new QLabel(m_actionBar);
    m_count->setTextFormat(Qt::PlainText);
    m_count->setFont(captionFont(m_count->font()));
    m_count->setForegroundRole(QPalette::PlaceholderText);
    m_reviewCopy = new QPushButton(tr("Review Copy…"), m_actionBar);
    // Works only while the button is enabled, which takes a ready controller and at least one
    // selected record.
    m_reviewCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    // A slot of its own lets refreshHandOff() swap the button while its place, between Review Copy
    // and Save to Favorites, stays the same.
    m_handOffSlot = new QVBoxLayout;
    m_handOffSlot->setContentsMargins(0, 0, 0, 0);
    m_saveFavorites = new QPushButton(tr("Save to Favorites"), m_actionBar);
    m_remove = new QPushButton(tr("Remove…"), m_actionBar);
    layout->addWidget(m_count);
    layout->addStretch(1);
    layout->addWidget(m_reviewCopy);
    layout->addLayout(m_handOffSlot);
    layout->addWidget(m_saveFavorites);
    layout->addWidget(m_remove);
    connect(m_reviewCopy, &QPushButton::clicked, this, &ClipboardView::reviewCopy);
    connect(m_saveFavorites, &QPushButton::clicked, this, &ClipboardView::saveToFavorites);
    connect(m_remove, &QPushButton::clicked, this, &ClipboardView::askRemove);
    return m_actionBar;
}

// Works from the current state, not from what has changed, so any change can simply call it.
// react() goes first, so whatever it alters is in place before the values below are read.
void ClipboardView::refresh() {
    react();
    const ClipboardController& c = m_controller;
    const bool ready = c.isReady();
    const ClipboardLibrary& library = c.library();

    m_message->setText(c.message().value_or(QString()));
    m_message->setVisible(c.message().has_value());
    m_busyRow->setVisible(c.isBusy());
    m_phase->setText(c.phase());

    const bool repairing = c.needsRecovery() || c.settingsIssue() || c.waitsForKeychain();
    // The order of the tests is the priority: a disabled module shows the off page even if
    // recovery is also needed, and the records appear only when neither applies.
    m_main->setCurrentWidget(!c.isEnabled() ? m_offPanel : repairing ? m_recoveryPanel : m_recordsArea);
    rebuildRecoveryPanel();

    // History row.
    const bool watching = c.isMonitoring();
    m_historyLabel->setText(watching ? tr("History Recording") : tr("History Paused"));
    m_historySymbol->setPixmap(KitSymbols::pixmap(watching ? u"record.circle" : u"pause.circle", 14,
                                                  palette().color(QPalette::WindowText), devicePixelRatioF()));
    m_pause->setText(watching ? tr("Pause History") : tr("Start History"));
    // Starting needs a ready controller, but a running history can be paused even when the
    // controller is not ready.
    m_pause->setEnabled(ready || watching);
    m_preferences->setEnabled(ready);
    // Favorites do not count: a library that is empty or holds nothing but favorites leaves this
    // button disabled.
    m_clearHistory->setEnabled(ready && std::any_of(library.entries.begin(), library.entries.end(),
                                                    [](const ClipboardEntry& e) { return !e.isFavorite(); }));

    // Filter row.
    {
        // Clearing and refilling moves the current index several times; the blocker keeps those
        // steps silent until the block ends.
        const QSignalBlocker blocker(m_scopePicker);
        m_scopePicker->clear();
        m_scopePicker->addItem(tr("History"));
        m_scopePicker->addItem(tr("All Favorites"));
        for (const ClipboardCollection& collection : library.collections)
            m_scopePicker->addItem(collection.name, collection.id);
        // History is row 0 and every other scope starts from row 1. A collection is looked up by
        // id: the second one is found at row 3. If its id is gone, findData() returns -1 and
        // std::max() turns that into 1, so the picker shows All Favorites.
        int current = m_scope.scope == ClipboardScope::Case::history ? 0 : 1;
        if (m_scope.scope == ClipboardScope::Case::collection)
            current = std::max(1, m_scopePicker->findData(*m_scope.collection));
        m_scopePicker->setCurrentIndex(current);
    }
    // Written only when different, because setText() moves the cursor to the end and drops the
    // undo history, which would disturb someone typing in the middle of the query.
    if (m_search->text() != m_query) {
        const QSignalBlocker blocker(m_search);
        m_search->setText(m_query);
    }
    {
        const QSignalBlocker blocker(m_kindPicker);
        // All Types takes row 0, so a kind sits one row below its value: value 2 is row 3. This
        // holds only as long as ClipboardKinds::all() lists the kinds by value, from 0 and without
        // gaps.
        m_kindPicker->setCurrentIndex(m_kind ? int(*m_kind) + 1 : 0);
    }

    // Collection row.
    m_collectionRow->setEnabled(ready);
    // There may be no target. Then targetCollection stays null, the picker shows no choice at
    // index -1, and the menu below offers only New Collection.
    const auto target = effectiveTarget();
    const ClipboardCollection* targetCollection = nullptr;
    for (const ClipboardCollection& collection : library.collections)
        if (target && collection.id == *target)
            targetCollection = &collection;
    {
        const QSignalBlocker blocker(m_collectionPicker);
        m_collectionPicker->clear();
        for (const ClipboardCollection& collection : library.collections)
            m_collectionPicker->addItem(collection.name, collection.id);
        m_collectionPicker->setCurrentIndex(target ? m_collectionPicker->findData(*target) : -1);
    }
    QMenu* actions = m_collectionActions->menu();
    // Deletes the old actions together with their connections, so refilling the menu does not
    // stack up duplicate entries or calls.
    actions->clear();
    connect(actions->addAction(tr("New Collection…")), &QAction::triggered, this, &ClipboardView::newCollection);
    if (targetCollection) {
        connect(actions->addAction(tr("Rename…")), &QAction::triggered, this, &ClipboardView::renameCollection);
        QAction* remove = actions->addAction(tr("Delete Collection…"));
        // Keeps the last collection from being deleted: with one the entry is disabled, with two
        // it is enabled.
        remove->setEnabled(library.collections.size() >= 2);
        connect(remove, &QAction::triggered, this, &ClipboardView::askDeleteCollection);
    }

    // Table.
    const QList<ClipboardEntry> visible = visibleEntries();
    m_model->setEntries(visible);
    showTableSelection();
    m_empty->setVisible(visible.isEmpty());

    // Action bar.
    m_actionBar->setEnabled(ready);
    m_count->setText(tr("%1 records · %2 selected").arg(visible.size()).arg(m_selection.size()));
    const bool chosen = !m_selection.isEmpty();
    m_reviewCopy->setEnabled(chosen);
    m_saveFavorites->setEnabled(chosen);
    m_remove->setEnabled(chosen);
    refreshHandOff();
    refreshPreview(visible);
}

// Called on each refresh, even while another page is showing. The three flags are joined into a
// key, and the rows are rebuilt only when it differs from the last one: settingsIssue() and
// needsRecovery() without waitsForKeychain() give "101".
void ClipboardView::rebuildRecoveryPanel() {
    const ClipboardController& c = m_controller;
    const QString shape = QStringLiteral("%1%2%3").arg(int(c.settingsIssue())).arg(int(c.waitsForKeychain())).arg(int(c.needsRecovery()));
    if (shape != m_recoveryShape) {
        m_recoveryShape = shape;
        QLayout* layout = m_recoveryPanel->layout();
        emptyLayout(layout);
        // Taking the action as auto lets the calls below pass either a lambda or a member function
        // of the view.
        const auto addButton = [this, layout](const QString& title, auto action) {
            auto* button = new QPushButton(title, m_recoveryPanel);
            connect(button, &QPushButton::clicked, this, action);
            layout->addWidget(button);
        };
        // The three tests are independent, so several groups of rows can appear together, in this
        // order.
        if (c.settingsIssue())
            addButton(tr("Reset Clipboard Preferences"), [this] { m_controller.resetPreferences(); });
        if (c.waitsForKeychain()) {
            layout->addWidget(plainLabel(tr("Saved data is untouched. It opens once the keyring hands over its key."),
                                         m_recoveryPanel));
            addButton(tr("Try Again"), [this] { m_controller.loadSavedClipboard(); });
        }
        if (c.needsRecovery()) {
            layout->addWidget(plainLabel(
                tr("Saved data has been kept. History cannot start until the library is readable."), m_recoveryPanel));
            addButton(tr("Reload Saved Data"), [this] { m_controller.loadSavedClipboard(); });
            addButton(tr("Preserve Recovery Copy and Reset…"), &ClipboardView::askResetSavedData);
            addButton(tr("Show Clipboard Folder"), &ClipboardView::showClipboardFolder);
        }
    }
    // Kept outside the key check, because being busy or having recovery data can change while the
    // key stays the same.
    m_recoveryPanel->setEnabled(!c.isBusy());
    // The button is looked up by its title, so this text must stay identical to the one given to
    // addButton(). Without the recovery rows there is no such button, and the test skips it.
    if (QPushButton* reset = recoveryButton(tr("Preserve Recovery Copy and Reset…")))
        reset->setEnabled(c.hasRecoveryData());
}

// A single selected image that still passes the scope and the filters gets the OCR button.
// Everything else, including several images or an empty selection, goes to the shelf button.
void ClipboardView::refreshHandOff() {
    bool image = false;
    if (m_orderedSelection.size() == 1)
        for (const ClipboardEntry& entry : m_controller.library().entries)
            if (entry.id == m_orderedSelection.first() && m_scope.admits(entry) && entry.matches(m_query, m_kind))
                image = entry.payload.kind() == ClipboardKind::image;
    // The ids are compared in order, so the same records selected in another sequence get a new
    // button.
    if (m_handOff && m_handOffIds == m_orderedSelection && m_handOffIsOCR == image)
        return;
    // Later: the old button may be the one whose click led here.
    if (m_handOff) {
        // deleteLater() leaves the old button alive until the event loop runs again, so it is
        // hidden and taken out of the slot now; otherwise it could show beside its replacement.
        m_handOff->hide();
        m_handOffSlot->removeWidget(m_handOff);
        m_handOff->deleteLater();
    }
    m_handOff = nullptr;
    m_handOffIds = m_orderedSelection;
    m_handOffIsOCR = image;
    // An image without an OCR service does not fall back to the shelf: m_handOff stays null and
    // the slot stays empty.
    if (image && m_services.ocr.ocr)
        m_handOff = new ClipboardOCRButton(m_controller, m_services.ocr, m_orderedSelection, m_actionBar);
    else if (!image && m_services.shelf.shelf)
        m_handOff = new ClipboardShelfButton(m_controller, m_services.shelf, m_orderedSelection, m_actionBar);
    if (m_handOff) {
        m_handOffSlot->addWidget(m_handOff);
        // A child created after its parent is already on screen starts hidden.
        m_handOff->show();
    }
}

// A selected record that the filters hide counts as not shown, because only `visible` is searched.
// `shown` points into that list, so it is good only for the length of this call.
void ClipboardView::refreshPreview(const QList<ClipboardEntry>& visible) {
    const ClipboardEntry* shown = nullptr;
    if (m_selection.size() == 1)
        for (const ClipboardEntry& entry : visible)
            if (m_selection.contains(entry.id))
                shown = &entry;
    if (!shown) {
        // Deleting the widget also takes it out of the slot's layout, and a null pointer is
        // harmless here.
        delete m_preview;
        m_preview = nullptr;
        return;
    }
    // An unchanged entry leaves the preview untouched; a different one is handed to the existing
    // widget below, so a new widget is made only when there is none.
    if (m_preview && m_preview->entry() == *shown)
        return;
    if (m_preview) {
        m_preview->setEntry(*shown);
        return;
    }
    m_preview = new ClipboardItemPreview(*shown, m_recordsArea);
    m_previewSlot->addWidget(m_preview);
    m_preview->show();
}

} // namespace talvorn
