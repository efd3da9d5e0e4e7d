/*
 * Shows the saved folder library as a widget and turns clicks, shortcuts and searches into calls
 * on the controller. The widget keeps no copy of the library: the section, the query and the
 * selected id are its own state, and the visible rows are computed afresh from the controller's
 * library whenever they are needed. Controller signals lead back to a full refresh, a list rebuild
 * or a status change, so an edit is displayed by the same path wherever it began. A failure
 * reported to the view is held as its own error and hides the controller's message until it is
 * cleared. A delegate paints the multi-line rows that the list rebuild composes, so the two must
 * agree on line order and on the warning prefix.
 */
#include "TALVORN/files/favorites/FolderFavoritesView.h"

#include "TALVORN/files/favorites/FolderFavoriteEditor.h"
#include "TALVORN/files/favorites/FolderFavoritesController.h"
#include "TALVORN/files/studio/StudioLayouts.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitSwitch.h"

#include <QCollator>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSaveFile>
#include <QShortcut>
#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

// Each row stores its folder's id under this role. The selection and context menu handlers read it
// back and look the folder up by id, since row numbers change with sorting and searching.
constexpr int idRole = Qt::UserRole + 1;

// A row as tall as its lines wrapped to the list's width now. The standard delegate measures wrapped
// text against the width the row was first laid out at, so a warning that wraps onto more lines in a
// narrower list ran into the next row.
class WrappedRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Measures the text against the viewport's present width, less the icon and margins. With a
    // 300 px viewport, a margin of 3 and a 20 px icon, the icon takes 26 and the text gets 300 -
    // 26 - 6 = 268. Text that wraps to 54 px then asks for a row of 60, unless the standard hint
    // is taller.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QSize standard = QStyledItemDelegate::sizeHint(option, index);
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        // Without a view there is no viewport to measure, so the standard hint has to do.
        if (!view)
            return standard;
        // The option passed in carries no text or icon yet; initStyleOption fills them into a copy
        // from the index.
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        const QStyle* style = view->style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const int decoration = item.features.testFlag(QStyleOptionViewItem::HasDecoration)
                                   ? item.decorationSize.width() + 2 * margin
                                   : 0;
        const int width = view->viewport()->width();
        // The floor of 40 keeps the wrapping width positive when the viewport is narrower than the
        // icon and margins. The 1 << 20 height below is merely a bound too large to clip the
        // measured text.
        const int textWidth = std::max(40, width - decoration - 2 * margin);
        const QRect text = item.fontMetrics.boundingRect(QRect(0, 0, textWidth, 1 << 20),
                                                          Qt::AlignLeft | Qt::TextWordWrap, item.text);
        return QSize(width, std::max(standard.height(), text.height() + 2 * margin));
    }

    // The name in the text colour, the lines under it (the path, when it was opened) in the secondary
    // one, a warning in orange; all of them in the highlighted text colour on a selected row.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        const QWidget* widget = option.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        // Take the text area before the text is cleared below, because the style lays out the row
        // from the text it finds in the item.
        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget).adjusted(margin, 0, -margin, 0);
        // The display text has its line breaks as line separators.
        const QStringList lines = QString(item.text).replace(QChar::LineSeparator, QLatin1Char('\n')).split(QLatin1Char('\n'));
        // With its text emptied, the item still gets its background, selection and icon from the
        // style, and the lines can then be painted here in separate colours.
        item.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        const bool selected = item.state.testFlag(QStyle::State_Selected);
        const QPalette::ColorGroup group = item.state.testFlag(QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        int height = 0;
        // The lines are measured in a first pass because the total height must be known before the
        // first one can be placed.
        QList<QRect> bounds;
        for (const QString& line : lines) {
            bounds.append(item.fontMetrics.boundingRect(QRect(0, 0, area.width(), 1 << 20), Qt::AlignLeft | Qt::TextWordWrap, line));
            height += bounds.back().height();
        }
        painter->save();
        painter->setFont(item.font);
        // Centres the block vertically: three 16 px lines in a 60 px area start (60 - 48) / 2 = 6
        // px down. A block taller than its area starts at the top instead of above it.
        int top = area.top() + std::max(0, (area.height() - height) / 2);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QColor colour = item.palette.color(group, selected ? QPalette::HighlightedText
                                                      : i == 0 ? QPalette::Text
                                                               : QPalette::PlaceholderText);
            // The prefix is the one refreshList puts before an availability warning; change both
            // together or warnings lose their colour. A selected row keeps the highlighted text
            // colour so that it stays readable on the selection.
            if (!selected && lines[i].startsWith(QStringLiteral("⚠ ")))
                colour = QColor(0xC9, 0x6A, 0x00);
            painter->setPen(colour);
            const QRect line(area.left(), top, area.width(), bounds[i].height());
            painter->drawText(line, Qt::AlignLeft | Qt::TextWordWrap, lines[i]);
            top += bounds[i].height();
        }
        painter->restore();
    }
};

// The label has no parent yet; it is owned once the caller adds it to a layout.
QLabel* note(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(KitFont::make(11, QFont::Normal));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Two centred texts between equal stretches. The optional out pointers hand back the labels for a
// caller that changes the wording later, as the empty list does; the fixed pages leave them out.
QWidget* placeholder(const QString& title, const QString& description, QLabel** titleLabel = nullptr,
                     QLabel** descriptionLabel = nullptr) {
    auto* box = new QWidget;
    box->setMinimumHeight(220);
    auto* stack = new QVBoxLayout(box);
    stack->addStretch(1);
    auto* heading = new QLabel(title);
    heading->setFont(KitFont::make(17, QFont::Bold));
    heading->setAlignment(Qt::AlignCenter);
    auto* body = new QLabel(description);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignCenter);
    body->setForegroundRole(QPalette::PlaceholderText);
    stack->addWidget(heading);
    stack->addWidget(body);
    stack->addStretch(1);
    if (titleLabel)
        *titleLabel = heading;
    if (descriptionLabel)
        *descriptionLabel = body;
    return box;
}

// Reduces text to a form for comparing: compatibility decomposition splits a letter from its
// accent, the accents are dropped and case is folded. "É" becomes "E" plus a combining acute, then
// "E", then "e". The result is for matching and is not meant for display.
QString folded(const QString& text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    return out.toCaseFolded();
}

} // namespace

// Both sides are folded alike, so "resume" finds "Résumé" and "RÉSUMÉ" finds "resume". An empty
// needle is contained in any text.
bool FolderFavoritesView::looselyContains(const QString& haystack, const QString& needle) {
    return folded(haystack).contains(folded(needle));
}

FolderFavoritesView::FolderFavoritesView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), m_deps(std::move(dependencies)), m_home(QDir::homePath()) {
    auto* stack = flushColumn(this, 16);
    // The page order is a contract: 0 is off, 1 is recovery, 2 is normal. refresh picks a page by
    // these numbers and the New shortcut tests for 2.
    m_bodies = new QStackedWidget;
    m_bodies->addWidget(buildOff());
    m_bodies->addWidget(buildRecovery());
    m_bodies->addWidget(buildNormal());
    stack->addWidget(m_bodies);
    m_status = new QLabel;
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stack->addWidget(m_status);

    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] { m_search->setFocus(); });
    auto* add = new QShortcut(QKeySequence::New, this);
    // The shortcut does not pass through the Add button, so it has to check for itself that the
    // normal page is showing and that no operation is running.
    connect(add, &QShortcut::activated, this, [this] {
        if (m_bodies->currentIndex() == 2 && !m_deps.controller.isBusy())
            addFolder();
    });

    FolderFavoritesController& controller = m_deps.controller;
    connect(&controller, &FolderFavoritesController::libraryChanged, this, &FolderFavoritesView::refresh);
    connect(&controller, &FolderFavoritesController::stateChanged, this, &FolderFavoritesView::refresh);
    connect(&controller, &FolderFavoritesController::availabilityChanged, this, &FolderFavoritesView::refreshList);
    // A new controller message takes the place of an older error of the view: clearing the error
    // lets setError fall back to the controller's message.
    connect(&controller, &FolderFavoritesController::messageChanged, this, [this] { setError(std::nullopt); });
    connect(&controller, &FolderFavoritesController::folderRequested, this, &FolderFavoritesView::revealRequestedFolder);
    // Run these last, since refresh touches widgets from the pages and the status label. The
    // second call picks up a folder requested before this view existed, whose signal it could not
    // have received.
    refresh();
    revealRequestedFolder();
}

QWidget* FolderFavoritesView::buildOff() {
    return placeholder(QStringLiteral("Folder Favorites Is Off"),
                       QStringLiteral("Enable the module to save your working folders and open them in the file manager."));
}

// Stands in for the normal page while the stored library cannot be read, so the list and its edit
// controls are out of reach. Exporting leaves the library as it is; resetting asks for
// confirmation first.
QWidget* FolderFavoritesView::buildRecovery() {
    auto* body = new QWidget;
    auto* stack = flushColumn(body);
    stack->addWidget(placeholder(QStringLiteral("Saved Locations Need Attention"), errorDescription(FolderFavoritesError::invalidLibrary)));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* exportButton = new QPushButton(QStringLiteral("Export Recovery Copy…"));
    auto* reset = new QPushButton(QStringLiteral("Reset Saved Locations…"));
    row->addWidget(exportButton);
    row->addWidget(reset);
    row->addStretch(1);
    stack->addLayout(row);
    connect(exportButton, &QPushButton::clicked, this, &FolderFavoritesView::exportRecoveryCopy);
    connect(reset, &QPushButton::clicked, this, &FolderFavoritesView::resetLibrary);
    return body;
}

// Builds the page from top to bottom: search and toolbar, section picker, list or empty text,
// actions for the selected folder, then the recents settings. Widgets whose state changes are kept
// in members and are filled in by refresh, refreshList and refreshActions, not here.
QWidget* FolderFavoritesView::buildNormal() {
    FolderFavoritesController& controller = m_deps.controller;
    auto* body = new QWidget;
    auto* stack = flushColumn(body, 12);

    auto* toolbar = new QHBoxLayout;
    m_search = new QLineEdit;
    m_search->setPlaceholderText(QStringLiteral("Search saved folders"));
    m_search->setClearButtonEnabled(true);
    m_add = new QPushButton(QIcon::fromTheme(QStringLiteral("list-add")), QStringLiteral("Add Folder…"));
    m_spinner = new QProgressBar;
    // An equal minimum and maximum make the bar a moving busy indicator, as an operation reports
    // no progress.
    m_spinner->setRange(0, 0);
    m_spinner->setMaximumWidth(60);
    m_spinner->setTextVisible(false);
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_check = new QPushButton(QStringLiteral("Check Locations"));
    toolbar->addWidget(m_search, 1);
    toolbar->addWidget(m_add);
    toolbar->addWidget(m_spinner);
    toolbar->addWidget(m_cancel);
    toolbar->addWidget(m_check);
    stack->addLayout(toolbar);
    connect(m_search, &QLineEdit::textChanged, this, &FolderFavoritesView::setQuery);
    connect(m_add, &QPushButton::clicked, this, &FolderFavoritesView::addFolder);
    connect(m_cancel, &QPushButton::clicked, &controller, &FolderFavoritesController::cancelOperation);
    connect(m_check, &QPushButton::clicked, this, [this] { m_deps.controller.checkAvailability(); });

    m_picker = new KitSegmentedControl({QStringLiteral("Favorites"), QStringLiteral("Projects"), QStringLiteral("Recent")});
    m_picker->setAccessibleName(QStringLiteral("Locations"));
    m_picker->setMaximumWidth(430);
    stack->addWidget(m_picker);
    // The segment index is cast straight to FolderListSection, so the labels must stay in the
    // order of that enum.
    connect(m_picker, &KitSegmentedControl::currentIndexChanged, this,
            [this](int index) { setSection(FolderListSection(index)); });

    m_list = new QListWidget;
    m_list->setFixedHeight(280);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setWordWrap(true);
    // Adjust lays the rows out again when the list is resized, which makes the view ask the
    // delegate for heights at the new width.
    m_list->setResizeMode(QListView::Adjust);
    // A view does not take ownership of its delegate; the list is passed as parent so that both
    // are destroyed together.
    m_list->setItemDelegate(new WrappedRowDelegate(m_list));
    stack->addWidget(m_list);
    // When no row is current, the selected id stays as it was and just the actions are updated.
    // Dropping an id that is no longer visible is left to setSection and setQuery.
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item)
            m_selectedID = item->data(idRole).toUuid();
        refreshActions();
    });
    connect(m_list, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QListWidgetItem* item = m_list->itemAt(at);
        if (!item)
            return;
        const QUuid id = item->data(idRole).toUuid();
        // The menu actions capture the folder by value. The menu runs its own event loop, and a
        // library change meanwhile must not leave them with a dangling reference.
        for (const SavedFolder& folder : visibleFolders()) {
            if (folder.id != id)
                continue;
            QMenu menu;
            menu.addAction(QStringLiteral("Show in File Manager"), this,
                           [this, folder] { m_deps.controller.openFolder(folder, FolderOpenAction::open); });
            menu.addAction(QStringLiteral("Copy Path"), this,
                           [this, folder] { m_deps.controller.openFolder(folder, FolderOpenAction::copyPath); });
            menu.exec(m_list->viewport()->mapToGlobal(at));
            return;
        }
    });
    // Widget context limits Delete to when the list itself has focus, so pressing it in the search
    // field still edits the text.
    auto* deleteKey = new QShortcut(QKeySequence::Delete, m_list, nullptr, nullptr, Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, this, [this] {
        // Recent locations cannot be removed one by one, which matches the More menu being hidden
        // in that section.
        if (m_section != FolderListSection::recents)
            removeSelected();
    });

    // The title is a first value and the description starts empty; refreshList sets both to suit
    // the section and the query.
    m_empty = placeholder(QStringLiteral("No Saved Folders"), QString(), &m_emptyTitle, &m_emptyDescription);
    stack->addWidget(m_empty);

    m_actions = new QWidget;
    auto* panel = flushColumn(m_actions, 10);
    m_actionsName = new QLabel;
    m_actionsName->setFont(KitFont::make(13, QFont::DemiBold));
    m_actionsPath = new QLabel;
    m_actionsPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_actionsPath->setWordWrap(true);
    panel->addWidget(m_actionsName);
    panel->addWidget(m_actionsPath);
    auto* buttons = new QHBoxLayout;
    auto* open = new QPushButton(QIcon::fromTheme(QStringLiteral("folder")), QStringLiteral("Show in File Manager"));
    // The key works across the window, but a hidden or disabled button does not answer it, so
    // Return does nothing without a selected folder or during an operation.
    open->setShortcut(QKeySequence(Qt::Key_Return));
    auto* copy = new QPushButton(QStringLiteral("Copy Path"));
    auto* parentButton = new QPushButton(QStringLiteral("Open Parent"));
    m_more = new QToolButton;
    m_more->setText(QStringLiteral("More"));
    m_more->setPopupMode(QToolButton::InstantPopup);
    auto* more = new QMenu(m_more);
    more->addAction(QStringLiteral("Edit Name and Kind…"), this, &FolderFavoritesView::editSelected);
    more->addAction(QStringLiteral("Relink Folder…"), this, &FolderFavoritesView::relinkSelected);
    more->addAction(QStringLiteral("Remove Saved Location…"), this, &FolderFavoritesView::removeSelected);
    m_more->setMenu(more);
    buttons->addWidget(open);
    buttons->addWidget(copy);
    buttons->addWidget(parentButton);
    buttons->addWidget(m_more);
    buttons->addStretch(1);
    panel->addLayout(buttons);
    stack->addWidget(m_actions);
    // Looks the selection up at the time of the click, so the three buttons act on the folder
    // selected then. With none selected the click does nothing.
    const auto openSelected = [this](FolderOpenAction action) {
        if (const auto folder = selectedFolder())
            m_deps.controller.openFolder(*folder, action);
    };
    connect(open, &QPushButton::clicked, this, [openSelected] { openSelected(FolderOpenAction::open); });
    connect(copy, &QPushButton::clicked, this, [openSelected] { openSelected(FolderOpenAction::copyPath); });
    connect(parentButton, &QPushButton::clicked, this, [openSelected] { openSelected(FolderOpenAction::openParent); });

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setForegroundRole(QPalette::Mid);
    stack->addWidget(divider);
    auto* rememberRow = new QHBoxLayout;
    rememberRow->addWidget(new QLabel(QStringLiteral("Remember Recent Locations")), 1);
    m_remember = new KitSwitch;
    m_remember->setAccessibleName(QStringLiteral("Remember Recent Locations"));
    rememberRow->addWidget(m_remember);
    stack->addLayout(rememberRow);
    // The switch has already reacted to the click when the controller is asked. The refresh
    // therefore runs on failure too and sets the switch back to what the library holds.
    connect(m_remember, &KitSwitch::clicked, this, [this](bool on) {
        const auto outcome = m_deps.controller.setRemembersRecents(on);
        applyOutcome(outcome.has_value(), outcome ? QString() : errorDescription(outcome.error()));
        refresh();
    });
    stack->addWidget(note(QStringLiteral("Only folders opened through Folder Favorites are remembered. Turning this off clears the saved recent locations.")));
    m_clearRecents = new QPushButton(QStringLiteral("Clear Recent Locations"));
    stack->addWidget(m_clearRecents, 0, Qt::AlignLeft);
    connect(m_clearRecents, &QPushButton::clicked, this, [this] {
        const auto outcome = m_deps.controller.clearRecents();
        applyOutcome(outcome.has_value(), outcome ? QString() : errorDescription(outcome.error()));
    });
    stack->addWidget(note(QStringLiteral("Saved items are references to original folders. Removing a saved location does not delete the folder or its contents.")));
    return body;
}

QList<SavedFolder> FolderFavoritesView::visibleFolders() const {
    return visibleFolders(m_deps.controller.library(), m_section, m_query);
}

// Depends on its arguments and the locale, not on the view's state. Recents keep the order the
// library stores them in, while saved folders are picked by kind and sorted by name. The query
// then narrows either list.
QList<SavedFolder> FolderFavoritesView::visibleFolders(const FolderFavoritesArchive& library, FolderListSection section,
                                                       const QString& query) {
    QList<SavedFolder> folders;
    if (section == FolderListSection::recents) {
        folders = library.recents;
    } else {
        const SavedFolderKind kind = section == FolderListSection::projects ? SavedFolderKind::project : SavedFolderKind::favorite;
        for (const SavedFolder& folder : library.folders)
            if (folder.kind == kind)
                folders.append(folder);
        // The C locale's collation knows no numbers; names then sort as English would.
        QCollator collator(QLocale().language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale());
        // Digits compare as numbers, so "Job 2" comes before "Job 10".
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // Case is ignored, so "Work" and "work" compare equal; the stable sort then keeps them in
        // library order and they do not swap places between refreshes.
        std::stable_sort(folders.begin(), folders.end(),
                         [&](const SavedFolder& a, const SavedFolder& b) { return collator.compare(a.name, b.name) < 0; });
    }
    if (!query.isEmpty())
        folders.removeIf([&](const SavedFolder& folder) {
            // Name and path are searched as one text joined by a space. For "Invoices" at
            // "/srv/data", the queries "invoice", "data" and "invoices /srv" all match.
            return !looselyContains(folder.name + QLatin1Char(' ') + folder.reference.lastKnownPath, query);
        });
    return folders;
}

// Searches the visible folders and not the whole library: a selected id hidden by the section or
// the query counts as no selection, so actions cannot reach a folder the user does not see. The
// result is a copy and outlives later library changes.
std::optional<SavedFolder> FolderFavoritesView::selectedFolder() const {
    if (!m_selectedID)
        return std::nullopt;
    for (const SavedFolder& folder : visibleFolders())
        if (folder.id == *m_selectedID)
            return folder;
    return std::nullopt;
}

// Serves both the picker and calls from code. The new section is stored first because
// selectedFolder below reads it; the selection survives if its folder is visible there too.
void FolderFavoritesView::setSection(FolderListSection section) {
    m_section = section;
    // Skipped when the picker itself made the change and already stands at this index.
    if (m_picker->currentIndex() != int(section))
        m_picker->setCurrentIndex(int(section));
    if (!selectedFolder())
        m_selectedID.reset();
    refreshList();
}

void FolderFavoritesView::setQuery(const QString& query) {
    m_query = query;
    // Setting the text emits textChanged, which calls this method again. The nested call finds the
    // text equal to the query and goes no deeper. For typed text the two are equal from the start,
    // so the cursor is not disturbed.
    if (m_search->text() != query)
        m_search->setText(query);
    if (!selectedFolder())
        m_selectedID.reset();
    refreshList();
}

// Takes the id as given. If its folder is not visible, no row is highlighted and the actions stay
// hidden.
void FolderFavoritesView::select(const QUuid& id) {
    m_selectedID = id;
    refreshList();
}

QString FolderFavoritesView::statusText() const {
    return m_status->text();
}

void FolderFavoritesView::refresh() {
    const FolderFavoritesController& controller = m_deps.controller;
    // Being off takes precedence over needing recovery, so a disabled module shows the off page
    // even with an unreadable library.
    m_bodies->setCurrentIndex(!controller.isEnabled() ? 0 : controller.needsRecovery() ? 1 : 2);
    const bool busy = controller.isBusy();
    m_add->setEnabled(!busy);
    m_spinner->setVisible(busy);
    m_cancel->setVisible(busy);
    m_check->setVisible(!busy);
    m_check->setEnabled(!controller.library().folders.isEmpty());
    m_remember->setChecked(controller.library().remembersRecents);
    m_remember->setEnabled(!busy);
    m_clearRecents->setVisible(controller.library().remembersRecents);
    m_clearRecents->setEnabled(!busy && !controller.library().recents.isEmpty());
    // The view's own error wins over the controller's message; with neither, the label is hidden
    // and takes up no space.
    m_status->setText(m_error ? *m_error : controller.message().value_or(QString()));
    m_status->setVisible(!m_status->text().isEmpty());
    refreshList();
}

// Rebuilds the rows from scratch and restores the selection by id, as the old items are deleted by
// clear.
void FolderFavoritesView::refreshList() {
    const QList<SavedFolder> folders = visibleFolders();
    const auto& availability = m_deps.controller.availability();
    // Clearing and selecting would otherwise emit currentItemChanged and run the selection handler
    // on a half-built list. The blocker lasts to the end of the method, so refreshActions is
    // called by hand there.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    for (const SavedFolder& folder : folders) {
        QStringList lines{folder.name, folder.reference.lastKnownPath};
        // A folder without a recorded state yields an empty string and gets no warning, just like
        // one recorded as available. Any other text is appended as a warning line.
        const QString seen = availability.value(folder.id);
        if (!seen.isEmpty() && seen != FolderFavoritesController::availableText)
            lines.append(QStringLiteral("⚠ ") + seen);
        if (m_section == FolderListSection::recents && folder.lastOpened)
            lines.append(QLocale().toString(folder.lastOpened->toLocalTime(), QLocale::ShortFormat));
        // The kit's own symbols, a project's with its badge: an icon theme may have no folder at all.
        const QIcon symbol(KitSymbols::pixmap(folder.kind == SavedFolderKind::project ? u"folder.badge.gearshape" : u"folder",
                                              20, palette().color(QPalette::Text), devicePixelRatioF()));
        // The line order matters to the delegate, which paints the first line as the name and the
        // rest in the secondary colour.
        auto* item = new QListWidgetItem(symbol, lines.join(QLatin1Char('\n')));
        item->setData(idRole, folder.id);
        m_list->addItem(item);
        // An item has to belong to the list before it can be made current.
        if (m_selectedID && folder.id == *m_selectedID)
            m_list->setCurrentItem(item);
    }
    const bool empty = folders.isEmpty();
    m_list->setVisible(!empty);
    m_empty->setVisible(empty);
    const bool recents = m_section == FolderListSection::recents;
    // An active query decides the title ahead of the section, since the section may hold folders
    // that the search has filtered out.
    m_emptyTitle->setText(!m_query.isEmpty() ? QStringLiteral("No Matching Folders")
                          : recents          ? QStringLiteral("No Recent Locations")
                                             : QStringLiteral("No Saved Folders"));
    m_emptyDescription->setText(
        recents ? QStringLiteral("Recent locations include only folders opened through TALVORN while Remember Recent Locations is on.")
                : QStringLiteral("Add a working folder, then give it a name or mark it as a project."));
    refreshActions();
}

// Follows the selection without touching the rows, so it is cheap enough to run on every change of
// the current item. The labels keep their old texts while the panel is hidden.
void FolderFavoritesView::refreshActions() {
    const auto folder = selectedFolder();
    m_actions->setVisible(folder.has_value());
    if (!folder)
        return;
    m_actions->setEnabled(!m_deps.controller.isBusy());
    m_actionsName->setText(folder->name);
    m_actionsPath->setText(folder->reference.lastKnownPath);
    // Editing, relinking and removing are offered for saved folders, not for entries in the
    // recents.
    m_more->setVisible(m_section != FolderListSection::recents);
}

// Switches to the section that holds the requested folder and selects it. With no request, or an
// id that is not among the saved folders, the view stays as it is.
void FolderFavoritesView::revealRequestedFolder() {
    const auto& requested = m_deps.controller.requestedFolderID();
    if (!requested)
        return;
    for (const SavedFolder& folder : m_deps.controller.library().folders) {
        if (folder.id != *requested)
            continue;
        // The order matters. Clearing the field can call setQuery, which drops a selection not
        // visible in the old section, so the id is set afterwards. The query must be empty before
        // setSection, or the folder could be filtered out and its selection reset again.
        m_query.clear();
        m_search->clear();
        m_selectedID = folder.id;
        setSection(folder.kind == SavedFolderKind::project ? FolderListSection::projects : FolderListSection::favorites);
        return;
    }
}

// Updates just the status label and leaves the list alone. Passing no error brings back the
// controller's message, if there is one.
void FolderFavoritesView::setError(std::optional<QString> error) {
    m_error = std::move(error);
    m_status->setText(m_error ? *m_error : m_deps.controller.message().value_or(QString()));
    m_status->setVisible(!m_status->text().isEmpty());
}

// Success clears an earlier error and ignores the text passed along with it, so callers may pass
// an empty string then.
void FolderFavoritesView::applyOutcome(bool ok, const QString& error) {
    setError(ok ? std::nullopt : std::optional<QString>(error));
}

// A supplied chooser replaces the dialog. The dialog reports cancelling as an empty path, which
// becomes no value here, so callers have one case to check.
std::optional<QString> FolderFavoritesView::chooseFolder(bool relinking) {
    if (m_deps.chooseFolder)
        return m_deps.chooseFolder(relinking);
    const QString folder = QFileDialog::getExistingDirectory(
        this, relinking ? QStringLiteral("Choose the intended folder for this saved location.")
                        : QStringLiteral("Choose a working folder to save in TALVORN."));
    return folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
}

void FolderFavoritesView::addFolder() {
    if (const std::optional<QString> chosen = chooseFolder(false))
        m_deps.controller.addFolder(*chosen);
}

void FolderFavoritesView::relinkSelected() {
    // The folder is copied before the dialog opens, so a selection change while it is open does
    // not relink a different one. Passing it as the second argument is what makes addFolder relink
    // instead of add.
    const auto folder = selectedFolder();
    if (!folder)
        return;
    if (const std::optional<QString> chosen = chooseFolder(true))
        m_deps.controller.addFolder(*chosen, *folder);
}

void FolderFavoritesView::editSelected() {
    const auto folder = selectedFolder();
    if (!folder)
        return;
    auto* editor = new FolderFavoriteEditor(*folder, m_deps.controller, this);
    // No pointer to the editor is kept here, so it deletes itself on closing; otherwise each edit
    // would leave one behind until the view is destroyed.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->open();
}

void FolderFavoritesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Skipping them limits the search for moved folders to when the application itself
    // shows the page.
    if (!event->spontaneous())
        m_deps.controller.followMovedFolders();
}

// Answers true only for an explicit yes. A supplied confirm function replaces the message box and
// its answer is returned unchanged.
bool FolderFavoritesView::confirmed(QWidget* parent,
                                    const std::function<bool(const QString&, const QString&, const QString&)>& confirm,
                                    const QString& title, const QString& message, const QString& button) {
    if (confirm)
        return confirm(title, message, button);
    QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::Cancel, parent);
    QPushButton* confirming = box.addButton(button, QMessageBox::DestructiveRole);
    // Cancel is the default, so pressing Return by habit does not confirm. Dismissing the box with
    // Escape does not count as the confirming button either.
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == confirming;
}

void FolderFavoritesView::removeSelected() {
    const auto folder = selectedFolder();
    if (!folder)
        return;
    const QString title = QStringLiteral("Remove saved location?");
    const QString message = QStringLiteral("The original folder and its contents will not be deleted.");
    const QString button = QStringLiteral("Remove \u201C%1\u201D").arg(folder->name);
    if (!confirmed(this, m_deps.confirm, title, message, button))
        return;
    // Removal goes by id, and a refusal by the controller appears in the status line.
    const auto outcome = m_deps.controller.removeFolder(folder->id);
    applyOutcome(outcome.has_value(), outcome ? QString() : errorDescription(outcome.error()));
}

void FolderFavoritesView::resetLibrary() {
    const QString title = QStringLiteral("Reset saved locations?");
    const QString message = QStringLiteral("TALVORN will preserve a recovery copy of the saved data. Original folders are unchanged.");
    if (!confirmed(this, m_deps.confirm, title, message, QStringLiteral("Reset Saved Locations")))
        return;
    // Reached after confirmation only. A failure is shown as text, and the page changes when the
    // controller's state signal triggers a refresh.
    const auto outcome = m_deps.controller.resetLibrary();
    applyOutcome(outcome.has_value(), outcome ? QString() : errorDescription(outcome.error()));
}

// Writes the stored bytes as they are, without parsing them, since they may be unreadable as a
// library.
void FolderFavoritesView::exportRecoveryCopy() {
    const auto bytes = m_deps.controller.savedDataForRecovery();
    if (!bytes) {
        setError(QStringLiteral("No recovery data is available."));
        return;
    }
    std::optional<QString> path;
    if (m_deps.chooseExportFile) {
        path = m_deps.chooseExportFile();
    } else {
        const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Export Recovery Copy"),
                                                            QDir::home().filePath(QStringLiteral("TALVORN-Locations-Recovery.data")));
        if (!chosen.isEmpty())
            path = chosen;
    }
    // Cancelling the choice is not an error, so the status line keeps what it showed.
    if (!path)
        return;
    QSaveFile file(*path);
    // QSaveFile writes to a temporary file and replaces the target on commit. A failed open, a
    // short write or a failed commit therefore leaves an existing file at that path untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit()) {
        setError(QStringLiteral("The recovery copy could not be written: %1").arg(file.errorString()));
        return;
    }
    setError(std::nullopt);
}

} // namespace talvorn
