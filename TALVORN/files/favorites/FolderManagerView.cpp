/*
 * Shows the saved folders as a grid of clickable cards, with a drop zone, section picker, search
 * and options, and swaps that body for a plain notice when the module is off or for export and
 * reset when the library needs recovery. User actions go to the controller, and its signals lead
 * back to refresh, which picks the body and updates the controls, or directly to rebuildCards,
 * which brings the grid in line with the library. Section, query and the page's last error are
 * kept here; the folders are read from the controller on every rebuild. Filtering, confirmation,
 * export and reset are borrowed from FolderFavoritesView. The constructor builds the widgets
 * before its closing refresh, because refresh touches them without null checks.
 */
#include "TALVORN/files/favorites/FolderManagerView.h"

#include "TALVORN/files/favorites/FolderFavoriteEditor.h"
#include "TALVORN/files/favorites/FolderFavoritesController.h"
#include "TALVORN/files/studio/StudioLayouts.h"
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V2Empty.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// The text takes the palette's placeholder role instead of a fixed colour, so it follows the
// theme. The label has no parent until the caller puts it into a layout.
QLabel* small(const QString& text) {
    auto* label = new QLabel(text);
    label->setFont(KitFont::make(11, QFont::Normal));
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    return label;
}

// A card opens its folder on a click.
class ClickableCard final : public QFrame {
public:
    std::function<void()> clicked;

protected:
    // The release must still lie inside the card, so pressing and then dragging off it cancels the
    // click. Other mouse buttons do nothing.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && clicked)
            clicked();
    }
};

} // namespace

FolderManagerView::FolderManagerView(Dependencies dependencies, QWidget* parent) : QWidget(parent), m_deps(std::move(dependencies)) {
    setAcceptDrops(true);
    auto* outer = flushColumn(this);
    m_bodies = new QStackedWidget;
    outer->addWidget(m_bodies);
    // The order of the addWidget calls on m_bodies sets the page numbers that refresh uses: 0 is
    // off, 1 is recovery, 2 is normal. Moving one of them means changing refresh as well.
    m_bodies->addWidget(new V2Empty(QStringLiteral("folder"),
                                    QStringLiteral("Favorite folders are off. Turn them on to keep your working folders one "
                                                   "click away.")));
    auto* recovery = new QWidget;
    auto* recoveryStack = new QVBoxLayout(recovery);
    recoveryStack->addWidget(new QLabel(errorDescription(FolderFavoritesError::invalidLibrary)));
    auto* recoveryRow = new QHBoxLayout;
    auto* exportButton = new QPushButton(QStringLiteral("Export Recovery Copy…"));
    auto* reset = new QPushButton(QStringLiteral("Reset Saved Locations…"));
    recoveryRow->addWidget(exportButton);
    recoveryRow->addWidget(reset);
    recoveryRow->addStretch(1);
    recoveryStack->addLayout(recoveryRow);
    recoveryStack->addStretch(1);
    m_bodies->addWidget(recovery);
    connect(exportButton, &QPushButton::clicked, this, [this] {
        // The export and the reset are the module page's; this page reaches them through it.
        FolderFavoritesView helper(m_deps);
        // The helper lives only for this click, so its status text has to be copied before the
        // lambda ends. An empty text becomes no error, which lets the controller's message show
        // again.
        helper.exportRecoveryCopy();
        setError(helper.statusText().isEmpty() ? std::nullopt : std::optional<QString>(helper.statusText()));
    });
    connect(reset, &QPushButton::clicked, this, [this] {
        FolderFavoritesView helper(m_deps);
        helper.resetLibrary();
    });

    auto* normal = new QWidget;
    auto* stack = flushColumn(normal, 14);
    auto* drop = new QFrame;
    // The style sheet selects by this name, so the dashed border stays on the frame and isn't
    // inherited by the labels and button inside it.
    drop->setObjectName(QStringLiteral("dropZone"));
    drop->setStyleSheet(QStringLiteral("#dropZone { border: 1.5px dashed #5E8FD8; border-radius: 14px; }"));
    auto* dropRow = new QHBoxLayout(drop);
    auto* icon = new QLabel;
    icon->setPixmap(KitSymbols::pixmap(u"folder.badge.plus", 32, QColor(0x5E, 0x8F, 0xD8), devicePixelRatioF()));
    auto* dropTexts = new QVBoxLayout;
    auto* dropTitle = new QLabel(QStringLiteral("Drop a folder here"));
    dropTitle->setFont(KitFont::make(15, QFont::DemiBold));
    dropTexts->addWidget(dropTitle);
    dropTexts->addWidget(small(QStringLiteral("It opens in the file manager with one click from TALVORN and the tray.")));
    m_add = new QPushButton(QIcon::fromTheme(QStringLiteral("list-add")), QStringLiteral("Add Folder…"));
    dropRow->addWidget(icon);
    dropRow->addLayout(dropTexts, 1);
    dropRow->addWidget(m_add);
    stack->addWidget(drop);
    connect(m_add, &QPushButton::clicked, this, [this] { chooseFolder(std::nullopt); });
    auto* add = new QShortcut(QKeySequence::New, this);
    // The shortcut doesn't pass through the Add button, so the button being disabled wouldn't stop
    // it; the busy check has to be repeated here.
    connect(add, &QShortcut::activated, this, [this] {
        if (!m_deps.controller.isBusy())
            chooseFolder(std::nullopt);
    });

    auto* sectionRow = new QHBoxLayout;
    // The titles must stay in the order of FolderListSection, because the picker's index is cast
    // straight to that enum: index 1 is projects. The zeros last only until the first rebuildCards
    // fills in the counts.
    m_picker = new KitSegmentedControl({QStringLiteral("Favorites 0"), QStringLiteral("Projects 0"), QStringLiteral("Recent 0")});
    m_picker->setAccessibleName(QStringLiteral("Show"));
    m_search = new QLineEdit;
    m_search->setPlaceholderText(QStringLiteral("Search folders"));
    m_search->setFixedWidth(200);
    sectionRow->addWidget(m_picker);
    sectionRow->addStretch(1);
    sectionRow->addWidget(m_search);
    stack->addLayout(sectionRow);
    connect(m_picker, &KitSegmentedControl::currentIndexChanged, this, [this](int index) { setSection(FolderListSection(index)); });
    connect(m_search, &QLineEdit::textChanged, this, &FolderManagerView::setQuery);

    // The empty notice and the grid share this place in the column; rebuildCards shows one and
    // hides the other.
    m_empty = new V2Empty(QStringLiteral("folder"), QString());
    stack->addWidget(m_empty);
    m_grid = new QWidget;
    m_gridLayout = new EqualGrid(230, 12, 3, m_grid);
    stack->addWidget(m_grid);

    auto* optionsTitle = new QLabel(QStringLiteral("Options"));
    optionsTitle->setFont(KitFont::make(15, QFont::Bold));
    stack->addWidget(optionsTitle);
    stack->addWidget(small(QStringLiteral("Saved folders are shortcuts. Removing one never deletes the folder or its contents.")));
    auto* rememberRow = new QHBoxLayout;
    auto* rememberTexts = new QVBoxLayout;
    rememberTexts->addWidget(new QLabel(QStringLiteral("Remember recent folders")));
    rememberTexts->addWidget(small(QStringLiteral("Only folders opened from TALVORN")));
    m_remember = new KitSwitch;
    m_remember->setAccessibleName(QStringLiteral("Remember recent folders"));
    rememberRow->addLayout(rememberTexts, 1);
    rememberRow->addWidget(m_remember);
    stack->addLayout(rememberRow);
    // The closing refresh sets the switch from the library again, so after a failed change it
    // shows the stored setting and not the position the user clicked.
    connect(m_remember, &KitSwitch::clicked, this, [this](bool on) {
        const auto outcome = m_deps.controller.setRemembersRecents(on);
        setError(outcome ? std::nullopt : std::optional<QString>(errorDescription(outcome.error())));
        refresh();
    });
    m_recentsRow = new QWidget;
    auto* recentsRow = flushRow(m_recentsRow);
    recentsRow->addWidget(new QLabel(QStringLiteral("Recent folders")), 1);
    m_clear = new QPushButton(QStringLiteral("Clear"));
    recentsRow->addWidget(m_clear);
    stack->addWidget(m_recentsRow);
    connect(m_clear, &QPushButton::clicked, this, [this] {
        const auto outcome = m_deps.controller.clearRecents();
        setError(outcome ? std::nullopt : std::optional<QString>(errorDescription(outcome.error())));
    });
    auto* checkRow = new QHBoxLayout;
    checkRow->addWidget(new QLabel(QStringLiteral("Check that every folder is still there")), 1);
    m_check = new QPushButton(QStringLiteral("Check Now"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    checkRow->addWidget(m_check);
    checkRow->addWidget(m_cancel);
    stack->addLayout(checkRow);
    connect(m_check, &QPushButton::clicked, this, [this] { m_deps.controller.checkAvailability(); });
    // With the controller as receiver, Qt drops this connection when either the button or the
    // controller is destroyed.
    connect(m_cancel, &QPushButton::clicked, &m_deps.controller, &FolderFavoritesController::cancelOperation);
    m_status = new QLabel;
    m_status->setWordWrap(true);
    stack->addWidget(m_status);
    stack->addStretch(1);
    m_bodies->addWidget(normal);

    FolderFavoritesController& controller = m_deps.controller;
    connect(&controller, &FolderFavoritesController::libraryChanged, this, &FolderManagerView::refresh);
    connect(&controller, &FolderFavoritesController::stateChanged, this, &FolderManagerView::refresh);
    // New availability results affect the cards alone, so this skips the rest of refresh.
    connect(&controller, &FolderFavoritesController::availabilityChanged, this, &FolderManagerView::rebuildCards);
    // A page error hides the controller's message, so it is dropped when a new message arrives;
    // otherwise the older error would keep covering it.
    connect(&controller, &FolderFavoritesController::messageChanged, this, [this] { setError(std::nullopt); });
    // The signals report changes only, so the state the controller already has must be read once
    // here.
    refresh();
}

// Using the module page's filter keeps both pages agreeing on order and on what a search matches.
QList<SavedFolder> FolderManagerView::visibleFolders() const {
    return FolderFavoritesView::visibleFolders(m_deps.controller.library(), m_section, m_query);
}

// Callable from code as well as from the picker. The index is compared first, so a call that came
// from the picker doesn't set it a second time.
void FolderManagerView::setSection(FolderListSection section) {
    m_section = section;
    if (m_picker->currentIndex() != int(section))
        m_picker->setCurrentIndex(int(section));
    rebuildCards();
}

// When code sets a query, setText emits textChanged and enters this method again; by then the
// texts are equal, so it goes no deeper. The outer call then rebuilds once more, which is cheap
// because the unchanged cards are reused.
void FolderManagerView::setQuery(const QString& query) {
    m_query = query;
    if (m_search->text() != query)
        m_search->setText(query);
    rebuildCards();
}

QString FolderManagerView::statusText() const {
    return m_status->text();
}

// The page's own error comes first, then the controller's message, then an empty line. Passing
// nullopt therefore clears the error but may still leave a message on show.
void FolderManagerView::setError(std::optional<QString> error) {
    m_error = std::move(error);
    m_status->setText(m_error ? *m_error : m_deps.controller.message().value_or(QString()));
}

void FolderManagerView::refresh() {
    const FolderFavoritesController& controller = m_deps.controller;
    // Being off wins over recovery: a disabled module with an unreadable library shows page 0, not
    // page 1.
    m_bodies->setCurrentIndex(!controller.isEnabled() ? 0 : controller.needsRecovery() ? 1 : 2);
    const bool busy = controller.isBusy();
    const auto& library = controller.library();
    m_add->setEnabled(!busy);
    m_remember->setChecked(library.remembersRecents);
    m_remember->setEnabled(!busy);
    m_recentsRow->setVisible(library.remembersRecents);
    m_clear->setEnabled(!busy && !library.recents.isEmpty());
    // Check Now and Cancel take turns: while the controller is busy only Cancel is visible,
    // otherwise only Check Now.
    m_check->setVisible(!busy);
    m_check->setEnabled(!library.folders.isEmpty());
    m_cancel->setVisible(busy);
    // Setting the same error again looks new but serves to redraw the line: without an error it
    // picks up the controller's current message.
    setError(m_error);
    rebuildCards();
}

// Matches the folders to show against the cards already on screen and builds widgets only for
// those that differ. With A and B shown, a search that leaves just B keeps B's widget and discards
// A's.
void FolderManagerView::rebuildCards() {
    const auto& library = m_deps.controller.library();
    int favorites = 0;
    int projects = 0;
    // The counts cover the whole library, whatever the search: with three favorites and a query
    // matching one, the title still reads "Favorites 3".
    for (const SavedFolder& folder : library.folders)
        (folder.kind == SavedFolderKind::project ? projects : favorites) += 1;
    m_picker->setTitles({QStringLiteral("Favorites %1").arg(favorites), QStringLiteral("Projects %1").arg(projects),
                         QStringLiteral("Recent %1").arg(library.recents.size())});
    const QList<SavedFolder> folders = visibleFolders();
    const bool recent = m_section == FolderListSection::recents;
    QList<Card> shown;
    for (const SavedFolder& folder : folders) {
        // These values decide whether an old card can be reused. Anything makeCard draws from must
        // be part of this comparison, or a reused card would go on showing old content. The widget
        // stays null until one is found or made.
        Card wanted{folder, m_deps.controller.availability().value(folder.id), recent, nullptr};
        const auto kept = std::ranges::find_if(m_cards, [&](const Card& card) {
            return card.widget && card.folder == wanted.folder && card.availability == wanted.availability
                && card.recent == wanted.recent;
        });
        // Taking the widget out of the old entry marks it as claimed: a second equal folder can't
        // match it again, and the cleanup below passes it over.
        if (kept != m_cards.end()) {
            wanted.widget = kept->widget;
            kept->widget = nullptr;
        } else {
            wanted.widget = makeCard(folder);
        }
        shown.append(std::move(wanted));
    }
    // Cards no longer shown go once this event is over: one of them may be running its menu's action.
    for (const Card& card : m_cards)
        if (card.widget) {
            // The card leaves the layout at once, so the grid closes up even though the widget
            // itself lives a little longer.
            m_gridLayout->removeWidget(card.widget);
            discardLater(card.widget);
        }
    // addWidget appends, so reused cards are taken out first and then all are added in list order.
    // Without this, adding B to a grid of A and C would give A, C, B.
    for (const Card& card : shown)
        m_gridLayout->removeWidget(card.widget);
    for (const Card& card : shown)
        m_gridLayout->addWidget(card.widget);
    m_cards = std::move(shown);
    m_grid->setVisible(!folders.isEmpty());
    m_empty->setVisible(folders.isEmpty());
    m_empty->tile()->setSymbol(m_section == FolderListSection::recents ? QStringLiteral("clock") : QStringLiteral("folder"));
    // The text is set even while the notice is hidden, so it is right whenever the grid becomes
    // empty.
    m_empty->textView()->setText(emptyMessage(m_section, m_query, library.remembersRecents));
}

// A search with no match is reported before anything about the section, since the section may well
// hold folders the query leaves out.
QString FolderManagerView::emptyMessage(FolderListSection section, const QString& query, bool remembersRecents) {
    if (!query.isEmpty())
        return QStringLiteral("No folder matches \u201C") + query + QStringLiteral("\u201D.");
    switch (section) {
    case FolderListSection::favorites:
        return QStringLiteral("No favorites yet. Drop a folder above, or add one.");
    case FolderListSection::projects:
        return QStringLiteral("No projects yet. Edit a folder and mark it as a project to find it here.");
    case FolderListSection::recents:
        break;
    }
    return remembersRecents ? QStringLiteral("Folders you open from TALVORN show up here.")
                            : QStringLiteral("Recent folders are off. Turn them on below.");
}

// Builds one card for the current section. The click and menu actions hold their own copy of the
// folder, so they act on the record as it was when the card was made; rebuildCards replaces the
// card once that record changes.
QWidget* FolderManagerView::makeCard(const SavedFolder& folder) {
    const bool recent = m_section == FolderListSection::recents;
    auto* card = new ClickableCard;
    card->setFrameShape(QFrame::StyledPanel);
    card->setToolTip(QStringLiteral("Open %1 in the file manager").arg(folder.name));
    card->clicked = [this, folder] { m_deps.controller.openFolder(folder, FolderOpenAction::open); };
    auto* row = new QHBoxLayout(card);
    // The kit's own symbols: an icon theme may have no folder at all (openbox sessions often have none).
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("folderSymbol"));
    // The symbol's name is kept as a property and read back for the pixmap, so the name and the
    // drawn picture can't differ.
    icon->setProperty("symbol", folder.kind == SavedFolderKind::project ? QStringLiteral("folder.badge.gearshape")
                                                                         : QStringLiteral("folder"));
    icon->setPixmap(KitSymbols::pixmap(icon->property("symbol").toString(), 28, QColor(0x5E, 0x8F, 0xD8), devicePixelRatioF()));
    icon->setFixedSize(28, 28);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* name = new QLabel(folder.name);
    name->setFont(KitFont::make(13, QFont::DemiBold));
    texts->addWidget(name);
    texts->addWidget(small(FolderFavoritesController::abbreviatedPath(folder.reference.lastKnownPath, QDir::homePath())));
    if (folder.kind == SavedFolderKind::project)
        texts->addWidget(new QLabel(QStringLiteral("<span style='color:#5E8FD8; font-weight:600'>Project</span>")));
    const QString seen = m_deps.controller.availability().value(folder.id);
    // An empty text means there is no result for this folder, which is not a warning. Only a
    // result other than availableText adds the warning line.
    if (!seen.isEmpty() && seen != FolderFavoritesController::availableText) {
        auto* line = new QHBoxLayout;
        line->setSpacing(4);
        auto* mark = new QLabel;
        mark->setPixmap(KitSymbols::pixmap(u"exclamationmark.triangle", 12, QColor(0xC9, 0x6A, 0x00), devicePixelRatioF()));
        line->addWidget(mark, 0, Qt::AlignTop);
        auto* warning = new QLabel(seen);
        warning->setObjectName(QStringLiteral("availability"));
        warning->setWordWrap(true);
        warning->setStyleSheet(QStringLiteral("color: #C96A00;"));
        line->addWidget(warning, 1);
        texts->addLayout(line);
    }
    // The opening time appears in the recents section only, and a folder without one simply gets
    // no line.
    if (recent && folder.lastOpened) {
        texts->addWidget(small(QStringLiteral("Opened ") + QLocale().toString(folder.lastOpened->toLocalTime(), QLocale::ShortFormat)));
    }
    row->addLayout(texts, 1);
    auto* more = new QToolButton;
    more->setText(QStringLiteral("…"));
    more->setAccessibleName(QStringLiteral("More for ") + folder.name);
    more->setPopupMode(QToolButton::InstantPopup);
    // The button owns the menu, so the menu goes when the card does. That is why rebuildCards must
    // not delete a card at once while one of its actions runs.
    auto* menu = new QMenu(more);
    menu->addAction(QStringLiteral("Show in File Manager"), this, [this, folder] { m_deps.controller.openFolder(folder, FolderOpenAction::open); });
    menu->addAction(QStringLiteral("Open the Folder Above"), this,
                    [this, folder] { m_deps.controller.openFolder(folder, FolderOpenAction::openParent); });
    menu->addAction(QStringLiteral("Copy Path"), this, [this, folder] { m_deps.controller.openFolder(folder, FolderOpenAction::copyPath); });
    // Editing, relinking and removing apply to saved folders, so cards in the recents section end
    // with Copy Path.
    if (!recent) {
        menu->addSeparator();
        menu->addAction(QStringLiteral("Rename or Make a Project…"), this, [this, folder] {
            auto* editor = new FolderFavoriteEditor(folder, m_deps.controller, this);
            // No pointer to the editor is kept here, so it frees itself on closing; the page as
            // its parent covers the case where the page goes first.
            editor->setAttribute(Qt::WA_DeleteOnClose);
            editor->open();
        });
        menu->addAction(QStringLiteral("It Moved. Find It…"), this, [this, folder] { chooseFolder(folder); });
        menu->addAction(QStringLiteral("Remove…"), this, [this, folder] {
            const QString title = QStringLiteral("Remove saved location?");
            const QString message = QStringLiteral("The original folder and its contents will not be deleted.");
            if (!FolderFavoritesView::confirmed(this, m_deps.confirm, title, message, QStringLiteral("Remove \u201C%1\u201D").arg(folder.name)))
                return;
            const auto outcome = m_deps.controller.removeFolder(folder.id);
            setError(outcome ? std::nullopt : std::optional<QString>(errorDescription(outcome.error())));
        });
    }
    more->setMenu(menu);
    row->addWidget(more, 0, Qt::AlignTop);
    return card;
}

// With a folder given, the choice is a new place for that saved folder; with nullopt it is a new
// one. The same controller call handles both and tells them apart by its second argument.
void FolderManagerView::chooseFolder(const std::optional<SavedFolder>& relinking) {
    std::optional<QString> chosen;
    if (m_deps.chooseFolder) {
        chosen = m_deps.chooseFolder(relinking.has_value());
    } else {
        // The dialog returns an empty string when cancelled, so `chosen` stays unset and the
        // controller isn't called.
        const QString folder = QFileDialog::getExistingDirectory(
            this, relinking ? QStringLiteral("Where is this folder now?") : QStringLiteral("Choose a folder to keep one click away"));
        if (!folder.isEmpty())
            chosen = folder;
    }
    if (chosen)
        m_deps.controller.addFolder(*chosen, relinking);
}

// Adds the first path that is a folder and ignores the rest: a text file followed by folders A and
// B adds only A. The result is the controller's answer for that folder, or false when there is
// none.
bool FolderManagerView::dropPaths(const QStringList& paths) {
    for (const QString& path : paths)
        if (QFileInfo(path).isDir())
            return m_deps.controller.addFolder(path);
    return false;
}

void FolderManagerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Skipping them limits the search for moved folders to when the program itself shows
    // the page.
    if (!event->spontaneous())
        m_deps.controller.followMovedFolders();
}

// Only the presence of URLs is checked here, so a dragged file is accepted too; whether a folder
// is among them is decided at the drop.
void FolderManagerView::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls() && !m_deps.controller.isBusy())
        event->acceptProposedAction();
}

void FolderManagerView::dropEvent(QDropEvent* event) {
    QStringList paths;
    // Web and other remote URLs have no local path and are left out. If nothing usable remains,
    // the list is empty, dropPaths returns false and the drop isn't accepted.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    if (dropPaths(paths))
        event->acceptProposedAction();
}

} // namespace talvorn
