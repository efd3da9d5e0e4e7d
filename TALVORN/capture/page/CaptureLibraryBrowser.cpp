/*
 * Shows the capture library as a filterable set of tiles, with search, sorting, selection actions,
 * imports and messages around it. User edits to filter, query, sort, collection or selection go
 * through change(), which alters m_state, runs refresh() and then emits stateChanged; signals from
 * the library lead to refresh() as well. refresh() is the one place where state reaches the
 * widgets, and it ends in refreshTiles(), which reuses tiles by capture path and hands them to the
 * grid. The widgets must therefore exist before the first refresh, which is why the constructor
 * builds them first. Renaming, details, preview, opening, sharing and the Trash go out through
 * optional entries of m_deps, tested before use.
 */
#include "TALVORN/capture/page/CaptureLibraryBrowser.h"

#include "TALVORN/capture/page/CaptureSharing.h"

#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/library/CaptureThumbnails.h"
#include "TALVORN/capture/page/CaptureItemTile.h"
#include "TALVORN/capture/page/CapturePageColors.h"
#include "TALVORN/capture/page/CaptureSharing.h"
#include "TALVORN/kit/DSChip.h"
#include "TALVORN/kit/DSFlow.h"
#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSearchField.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"
#include "platform/defaults/Defaults.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

namespace talvorn {

// Lays the tiles out: equal columns between 196 and 280 points wide, centred, or one line under another.
class CaptureLibraryBrowser::Grid final : public QWidget {
public:
    // Height depends on width here: a narrower grid fits fewer columns and so needs more rows. The
    // policy and hasHeightForWidth both tell the layout to ask heightForWidth.
    Grid() {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Takes the tiles in display order. place() is called directly because a new set of tiles can
    // leave the grid's size unchanged, and then no resize event would come to position them.
    void setTiles(const QList<CaptureItemTile*>& tiles, bool list) {
        m_tiles = tiles;
        m_list = list;
        updateGeometry();
        place();
    }
    bool hasHeightForWidth() const override { return true; }
    // Must agree with place(): both use columnsFor and the same heights and gaps, or the last
    // tiles would be cut off or followed by blank space.
    int heightForWidth(int width) const override {
        // Without this case the grid formula would give no rows and minus one gap, a negative
        // height.
        if (m_tiles.isEmpty())
            return 0;
        if (m_list)
            return int(m_tiles.size()) * CaptureItemTile::shownRowHeight();
        const int columns = columnsFor(width);
        // Division rounded up, so a part-filled last row still counts: 10 tiles in 4 columns give
        // (10 + 3) / 4 = 3 rows, with 2 gaps between them.
        const int rows = int((m_tiles.size() + columns - 1) / columns);
        return rows * CaptureItemTile::shownGridHeight() + (rows - 1) * gridSpacing;
    }
    QSize sizeHint() const override { return {600, heightForWidth(600)}; }
    QSize minimumSizeHint() const override { return {minimumColumn, heightForWidth(minimumColumn)}; }

    // N columns need N minimum widths and N - 1 gaps. Adding one gap to the available width lets
    // each column count as minimum plus gap, so a plain division gives N. The floor of 1 keeps a
    // very narrow grid from having zero columns, which the callers divide by.
    static int columnsFor(int width) { return std::max(1, (width + gridSpacing) / (minimumColumn + gridSpacing)); }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    // Positions the tiles for the current width. List lines take the full width and touch each
    // other; grid tiles share one column width and are separated by gridSpacing both ways.
    void place() {
        const int width = this->width();
        if (m_list) {
            int y = 0;
            for (CaptureItemTile* tile : m_tiles) {
                tile->setGeometry(0, y, width, CaptureItemTile::shownRowHeight());
                y += CaptureItemTile::shownRowHeight();
            }
            return;
        }
        const int columns = columnsFor(width);
        // The gaps are taken off before the width is shared out. With a single column in a grid
        // narrower than the minimum, the tile shrinks to the grid's width instead of overflowing
        // it.
        const int column = std::min(maximumColumn, (width - (columns - 1) * gridSpacing) / columns);
        const int used = columns * column + (columns - 1) * gridSpacing;
        // Space the columns can't use is split between both sides. A width of 300 fits one column,
        // which stops at 280, so the tile starts at 10.
        const int left = (width - used) / 2;
        for (int i = 0; i < m_tiles.size(); ++i) {
            // Tiles fill row by row: with 4 columns, index 5 goes to row 1, column 1, counting
            // from zero.
            const int row = i / columns;
            const int at = i % columns;
            m_tiles[i]->setGeometry(left + at * (column + gridSpacing), row * (CaptureItemTile::shownGridHeight() + gridSpacing),
                                    column, CaptureItemTile::shownGridHeight());
        }
    }

    // The grid places these tiles but does not create or delete them; refreshTiles() does both and
    // passes the new list in afterwards.
    QList<CaptureItemTile*> m_tiles;
    bool m_list = false;
};

namespace {

// The chip is made without a parent and gets one when its caller adds it to a layout. Help text
// also becomes the accessible name, which the two icon-only chips need because their title is
// empty.
DSChip* chip(const QString& title, const QString& symbol, const QString& help = {}) {
    auto* button = new DSChip(title, symbol, false);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!help.isEmpty()) {
        button->setToolTip(help);
        button->setAccessibleName(help);
    }
    return button;
}

// Names the folder for the empty-library text. Canonical paths let a symbolic link to the default
// folder count as that folder, while cleaned paths compare the two as text.
QString folderLabel(const QString& folder) {
    if (QFileInfo(folder).canonicalFilePath() == QFileInfo(CaptureLibrary::defaultFolder()).canonicalFilePath() ||
        QDir::cleanPath(folder) == QDir::cleanPath(CaptureLibrary::defaultFolder()))
        return QStringLiteral("Pictures › TALVORN Captures");
    // A folder other than the default is named by its last component alone, so /data/shots/trips
    // reads "trips".
    return QFileInfo(folder).fileName();
}

} // namespace

// Builds the widgets, connects the library and fills everything once. m_list reads the saved
// choice from m_deps, since the parameter has been moved from by then; m_deps must therefore stay
// declared before m_list. With nothing saved, the grid is used.
CaptureLibraryBrowser::CaptureLibraryBrowser(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(dependencies))
    , m_list(m_deps.defaults.boolean(listKey).value_or(false)) {
    // Qt sends drag and drop events just to widgets that ask for them, so dragEnterEvent and
    // dropEvent depend on this.
    setAcceptDrops(true);
    // Both builders must run before the connections and the refresh below, because refresh()
    // writes to the widgets they create without checking for null.
    m_controls = buildControls();
    build();
    CaptureLibrary& library = m_deps.capture.library();
    // These signals need nothing but a redraw from current values, so they share one slot.
    // itemsChanged is handled apart because the state has to be adjusted first.
    for (auto signal : {&CaptureLibrary::metadataChanged, &CaptureLibrary::collectionsChanged,
                        &CaptureLibrary::issueChanged, &CaptureLibrary::operationIssueChanged, &CaptureLibrary::folderChanged})
        connect(&library, signal, this, &CaptureLibraryBrowser::refresh);
    connect(&library, &CaptureLibrary::itemsChanged, this, [this] {
        // The state is pruned against the new items before refresh() reads it, so the selection
        // count and the tiles are worked out from the pruned state.
        m_state.prune(m_deps.capture.library().items());
        refresh();
    });
    refresh();
}

// The controls are built without a parent, for the page to place elsewhere. Once they have one,
// that parent deletes them; if they were never placed, nobody else would, so they are deleted
// here.
CaptureLibraryBrowser::~CaptureLibraryBrowser() {
    if (m_controls && !m_controls->parent())
        delete m_controls;
}

// Hands out the same widget on each call. Ownership passes when the caller puts it under a parent,
// not through the call itself.
QWidget* CaptureLibraryBrowser::takeControls() { return m_controls; }

// Builds the kind choice, the search field and the import and folder buttons in a widget of their
// own, outside this browser's layout. Their handlers still act on this browser.
QWidget* CaptureLibraryBrowser::buildControls() {
    auto* controls = new QWidget;
    // A flow that never asks for more than one row's width: where the page is narrow or the desktop's
    // text large, the search and the buttons go under the choice of kind. Held on one row they cut the
    // choice's words and made the heading wider than the page, which then measured the whole section
    // at that width and cut the captures' lines at the bottom of their tiles.
    auto* row = new DSFlow(8, std::nullopt, controls);
    row->setCentresRows(true);
    controls->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    QStringList titles;
    // Segment positions are positions in allCaptureLibraryFilters(). The handler below turns an
    // index back into a filter through the same list, and refresh() does the reverse with indexOf,
    // so the three must use one order.
    for (const CaptureLibraryFilter filter : allCaptureLibraryFilters())
        titles.append(title(filter));
    m_type = new KitSegmentedControl(titles);
    m_type->setAccessibleName(QStringLiteral("Show"));
    connect(m_type, &KitSegmentedControl::currentIndexChanged, this, [this](int index) {
        change([index](CaptureLibraryBrowsing& state) { state.filter = allCaptureLibraryFilters().value(index); });
    });
    m_search = new KitSearchField(QStringLiteral("Search"), QStringLiteral("Search"));
    m_search->setMaximumWidth(170);
    m_search->setToolTip(QStringLiteral("Names, notes, tags, collections and text read from your captures"));
    connect(m_search, &KitSearchField::textEdited, this, [this](const QString& text) {
        change([&text](CaptureLibraryBrowsing& state) { state.query = text; });
    });
    connect(m_search, &KitSearchField::clearRequested, this,
            [this] { change([](CaptureLibraryBrowsing& state) { state.query.clear(); }); });
    auto* import = new V3IconButton(QStringLiteral("square.and.arrow.down"),
                                    QStringLiteral("Add images or recordings to your captures, or drop them here"),
                                    KitSystemColors::label());
    import->setAccessibleName(QStringLiteral("Import files"));
    connect(import, &QAbstractButton::clicked, this, &CaptureLibraryBrowser::importChosen);
    auto* folder = new V3IconButton(QStringLiteral("folder"), QStringLiteral("Open the captures folder in Files"),
                                    KitSystemColors::label());
    folder->setAccessibleName(QStringLiteral("Open the captures folder"));
    connect(folder, &QAbstractButton::clicked, this, [this] {
        // The folder is created if need be before it is opened. The result is ignored, so opening
        // is attempted either way.
        CaptureLibrary& library = m_deps.capture.library();
        (void)library.ensureFolder();
        if (m_deps.openFolder)
            m_deps.openFolder(library.folder());
    });
    row->addWidget(m_type);
    row->addWidget(m_search);
    row->addWidget(import);
    row->addWidget(folder);
    return controls;
}

// Stacks three alternatives: the problem, the empty message and the captures. refresh() shows
// exactly one of them. The filter row, selection bar, notice, tiles, no-match message and footer
// live inside m_captures, so they disappear together.
void CaptureLibraryBrowser::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* choose = new V2Button(QStringLiteral("Choose Folder…"), std::nullopt, V2Button::Role::primary, captureAccent());
    connect(choose, &QAbstractButton::clicked, this, [this] { m_deps.capture.chooseFolder(); });
    m_problem = new V2Empty(QStringLiteral("exclamationmark.triangle"), QString(), choose);
    m_problem->setObjectName(QStringLiteral("captureLibraryProblem"));
    m_empty = new V2Empty(QStringLiteral("photo.on.rectangle.angled"), QString());
    m_empty->setObjectName(QStringLiteral("captureLibraryEmpty"));
    column->addWidget(m_problem);
    column->addWidget(m_empty);

    m_captures = new QWidget;
    auto* captures = new QVBoxLayout(m_captures);
    captures->setContentsMargins(0, 0, 0, 0);
    captures->setSpacing(12);
    captures->addWidget(buildFilterRow());
    captures->addWidget(buildSelectionBar());
    // The strip and its OK button sit in a host of their own, so that hiding the host takes the
    // strip out of the layout together with its spacing.
    m_noticeHost = new QWidget;
    auto* noticeRow = new QVBoxLayout(m_noticeHost);
    noticeRow->setContentsMargins(0, 0, 0, 0);
    auto* ok = new KitBorderedButton(QStringLiteral("OK"), KitBorderedButton::Size::small);
    connect(ok, &QAbstractButton::clicked, this, &CaptureLibraryBrowser::dismissIssues);
    m_notice = new DSStatusStrip(DSStatusStrip::Tone::warning, QString(), ok);
    noticeRow->addWidget(m_notice);
    captures->addWidget(m_noticeHost);
    m_grid = new Grid;
    captures->addWidget(m_grid);
    auto* showAll = new V2Button(QStringLiteral("Show All"), std::nullopt, V2Button::Role::normal, KitSystemColors::accent());
    connect(showAll, &QAbstractButton::clicked, this, [this] {
        change([](CaptureLibraryBrowsing& state) { state.resetFilters(); });
    });
    m_noMatch = new V2Empty(QStringLiteral("magnifyingglass"), QStringLiteral("No captures match."), showAll);
    m_noMatch->setObjectName(QStringLiteral("captureLibraryNoMatch"));
    captures->addWidget(m_noMatch);
    m_footer = new QWidget;
    auto* footer = new QHBoxLayout(m_footer);
    footer->setContentsMargins(0, 0, 0, 0);
    m_footerText = new KitText(QString(), V3Palette::caption(), KitSystemColors::secondaryLabel());
    m_showMore = new KitBorderedButton(QStringLiteral("Show More"), KitBorderedButton::Size::small);
    connect(m_showMore, &QAbstractButton::clicked, this, [this] { change([](CaptureLibraryBrowsing& state) { state.showMore(); }); });
    footer->addStretch(1);
    footer->addWidget(m_footerText);
    footer->addStretch(1);
    footer->addWidget(m_showMore);
    captures->addWidget(m_footer);
    column->addWidget(m_captures);
}

// Builds the scope chips, the collection and sort menus and the two view buttons. The chips take
// the stretch, while sort and view buttons stay at the top right when the chips wrap.
QWidget* CaptureLibraryBrowser::buildFilterRow() {
    auto* host = new QWidget;
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The chips keep their full titles: where the row is too narrow they wrap onto another line.
    auto* chips = new QWidget;
    auto* flow = new DSFlow(8, std::nullopt, chips);
    chips->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(chips, 1);
    // The chips go into m_scopes in this order, and refresh() matches them by index with its own
    // list of scopes. A scope added or moved here must be changed there too.
    const QList<std::tuple<CaptureLibraryScope, QString, QString>> scopes{
        {CaptureLibraryScope::favorites, QStringLiteral("Favorites"), QStringLiteral("star")},
        {CaptureLibraryScope::notes, QStringLiteral("Notes"), QStringLiteral("note.text")},
        {CaptureLibraryScope::reminders, QStringLiteral("Reminders"), QStringLiteral("bell")},
    };
    for (const auto& [scope, name, symbol] : scopes) {
        DSChip* scopeChip = chip(name, symbol);
        // A plain copy for the lambda to capture: structured bindings can't be captured before
        // C++20, and the loop's reference would not outlive this method.
        const CaptureLibraryScope chosen = scope;
        connect(scopeChip, &QAbstractButton::clicked, this,
                [this, chosen] { change([chosen](CaptureLibraryBrowsing& state) { state.toggleScope(chosen); }); });
        m_scopes.append(scopeChip);
        flow->addWidget(scopeChip);
    }
    m_collectionChip = chip(QStringLiteral("Collections"), QStringLiteral("folder"));
    m_collectionChip->setOpensMenu(true);
    // The menu is created empty and kept. refreshMenus() refills it on each refresh, so
    // collections added or removed in the library appear without rebuilding the chip.
    m_collectionMenu = new QMenu(this);
    connect(m_collectionChip, &QAbstractButton::clicked, this,
            [this] { m_collectionMenu->popup(m_collectionChip->mapToGlobal(QPoint(0, m_collectionChip->height()))); });
    flow->addWidget(m_collectionChip);
    m_sortChip = chip(title(CaptureLibrarySort::newest), QStringLiteral("arrow.up.arrow.down"));
    m_sortChip->setOpensMenu(true);
    m_sortMenu = new QMenu(this);
    m_sortMenu->addSection(QStringLiteral("Sort"));
    for (const CaptureLibrarySort sort : allCaptureLibrarySorts()) {
        QAction* action = m_sortMenu->addAction(title(sort));
        action->setCheckable(true);
        // The sort's number travels with its action, and refreshMenus() compares it with the
        // current sort to set the check mark. This menu is filled once, as its choices don't
        // change.
        action->setData(int(sort));
        connect(action, &QAction::triggered, this, [this, sort] { change([sort](CaptureLibraryBrowsing& state) { state.sort = sort; }); });
    }
    connect(m_sortChip, &QAbstractButton::clicked, this,
            [this] { m_sortMenu->popup(m_sortChip->mapToGlobal(QPoint(0, m_sortChip->height()))); });
    row->addWidget(m_sortChip, 0, Qt::AlignTop);
    m_gridButton = chip(QString(), QStringLiteral("square.grid.2x2"), QStringLiteral("Thumbnails"));
    m_listButton = chip(QString(), QStringLiteral("list.bullet"), QStringLiteral("List"));
    connect(m_gridButton, &QAbstractButton::clicked, this, [this] { setList(false); });
    connect(m_listButton, &QAbstractButton::clicked, this, [this] { setList(true); });
    row->addWidget(m_gridButton, 0, Qt::AlignTop);
    row->addWidget(m_listButton, 0, Qt::AlignTop);
    return host;
}

QWidget* CaptureLibraryBrowser::buildSelectionBar() {
    class Bar final : public QWidget {
    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            // The tint is resolved at each paint, so the bar takes the appearance in force when it
            // is drawn. The fill is then thinned to a tenth of full opacity.
            QColor fill = captureGuideTint().resolve(KitEnvironment::appearance(this));
            fill.setAlphaF(0.10);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(QRectF(rect()), 14, 14);
        }
    };
    m_selectionBar = new Bar;
    m_selectionBar->setObjectName(QStringLiteral("captureSelectionBar"));
    // The count and the actions flow onto further lines where the section is narrow: in one row they
    // squeezed the count into a column of single letters and cut the chips' titles.
    auto* row = new DSFlow(8, std::nullopt, m_selectionBar);
    row->setContentsMargins(12, 8, 12, 8);
    // The text is set by refresh(), which also hides the whole bar while nothing is selected.
    m_selectionCount = new KitText(QString(), V3Palette::emphasis(), KitSystemColors::label());
    m_selectionCount->setMaxLines(1);
    row->addWidget(m_selectionCount);
    m_detailsChip = chip(QStringLiteral("Details"), QStringLiteral("info.circle"));
    connect(m_detailsChip, &QAbstractButton::clicked, this, [this] {
        const QList<CaptureItem> chosen = m_state.selectedItems(m_deps.capture.library());
        // Details describe a single capture. refresh() hides this chip unless exactly one is
        // selected, and the handler checks again before taking the first item.
        if (chosen.size() == 1 && m_deps.details)
            m_deps.details(chosen.first());
    });
    DSChip* favorite = chip(QStringLiteral("Favorite"), QStringLiteral("star"));
    connect(favorite, &QAbstractButton::clicked, this, [this] {
        for (const CaptureItem& item : m_state.selectedItems(m_deps.capture.library()))
            m_deps.capture.library().markFavorite(item.path);
    });
    DSChip* collection = chip(QStringLiteral("Collection"), QStringLiteral("folder"));
    collection->setOpensMenu(true);
    // Refilled by refreshMenus() like the collection filter's menu, but its entries change the
    // selected captures instead of what is shown.
    m_selectionCollectionMenu = new QMenu(this);
    connect(collection, &QAbstractButton::clicked, this, [this, collection] {
        m_selectionCollectionMenu->popup(collection->mapToGlobal(QPoint(0, collection->height())));
    });
    DSChip* reveal = chip(QStringLiteral("Show in Files"), QStringLiteral("folder"));
    connect(reveal, &QAbstractButton::clicked, this, [this] {
        const QList<CaptureItem> chosen = m_state.selectedItems(m_deps.capture.library());
        for (const CaptureItem& item : chosen)
            m_deps.capture.revealCapture(item);
    });
    m_trashChip = chip(QStringLiteral("Move to Trash"), QStringLiteral("trash"));
    m_trashChip->setVisible(m_deps.trash != nullptr);
    connect(m_trashChip, &QAbstractButton::clicked, this, [this] {
        if (!m_deps.trash)
            return;
        // The items are read before the selection is cleared, since they are worked out from it.
        // Clearing comes before the move so that a refresh set off by the library meanwhile finds
        // nothing selected.
        const QList<CaptureItem> chosen = m_state.selectedItems(m_deps.capture.library());
        m_state.selected.clear();
        m_deps.capture.library().moveToTrash(chosen, *m_deps.trash);
        // Updates the selection bar for the cleared selection even when the move itself leads to
        // no signal from the library.
        refresh();
    });
    auto* clear = new V3IconButton(QStringLiteral("xmark.circle.fill"), QStringLiteral("Clear the selection"),
                                   KitSystemColors::secondaryLabel());
    connect(clear, &QAbstractButton::clicked, this, [this] { change([](CaptureLibraryBrowsing& state) { state.selected.clear(); }); });
    for (QWidget* widget : std::initializer_list<QWidget*>{m_detailsChip, favorite, collection, reveal, m_trashChip, clear})
        row->addWidget(widget);
    return m_selectionBar;
}

// Rebuilds both collection menus from the library's current names and moves the sort menu's check
// mark. Called from refresh(), so the entries follow the library and the state.
void CaptureLibraryBrowser::refreshMenus() {
    CaptureLibrary& library = m_deps.capture.library();
    const QStringList collections = library.collections();
    // QMenu::clear deletes the actions the menu owns, and their connections go with them. Without
    // it each refresh would append another set of entries.
    m_collectionMenu->clear();
    connect(m_collectionMenu->addAction(QStringLiteral("All Collections")), &QAction::triggered, this,
            [this] { change([](CaptureLibraryBrowsing& state) { state.collection.clear(); }); });
    if (!collections.isEmpty())
        m_collectionMenu->addSeparator();
    for (const QString& name : collections)
        connect(m_collectionMenu->addAction(name), &QAction::triggered, this,
                [this, name] { change([&name](CaptureLibraryBrowsing& state) { state.collection = name; }); });
    m_collectionMenu->addSeparator();
    connect(m_collectionMenu->addAction(QStringLiteral("New Collection…")), &QAction::triggered, this, [this] {
        if (m_deps.newCollection)
            m_deps.newCollection();
    });

    m_selectionCollectionMenu->clear();
    // The selection is looked up when an entry is chosen, not when the menu is filled, so the
    // action applies to what is selected at that moment.
    for (const QString& name : collections)
        connect(m_selectionCollectionMenu->addAction(name), &QAction::triggered, this, [this, name] {
            for (const CaptureItem& item : m_state.selectedItems(m_deps.capture.library()))
                m_deps.capture.library().setCollection(item.path, name);
        });
    if (!collections.isEmpty())
        m_selectionCollectionMenu->addSeparator();
    connect(m_selectionCollectionMenu->addAction(QStringLiteral("Remove from Collection")), &QAction::triggered, this, [this] {
        for (const CaptureItem& item : m_state.selectedItems(m_deps.capture.library()))
            m_deps.capture.library().removeFromCollection(item.path);
    });
    connect(m_selectionCollectionMenu->addAction(QStringLiteral("New Collection…")), &QAction::triggered, this, [this] {
        if (m_deps.newCollection)
            m_deps.newCollection();
    });
    // The "Sort" heading is an action of the menu too. It isn't checkable, so this test leaves it
    // out of the comparison.
    for (QAction* action : m_sortMenu->actions())
        if (action->isCheckable())
            action->setChecked(action->data().toInt() == int(m_state.sort));
}

// The route for edits to m_state. Widgets are refreshed before stateChanged goes out, so whoever
// listens finds them already matching the new state.
void CaptureLibraryBrowser::change(const std::function<void(CaptureLibraryBrowsing&)>& edit) {
    edit(m_state);
    refresh();
    emit stateChanged();
}

// Grid or list is kept in m_list and saved in the defaults, apart from m_state, so stateChanged is
// not emitted. Choosing the current view again neither saves nor redraws.
void CaptureLibraryBrowser::setList(bool list) {
    if (m_list == list)
        return;
    m_list = list;
    (void)m_deps.defaults.setValue(listKey, list);
    refresh();
}

// Shows a message of the browser's own, or removes it when given nothing. While set, it hides the
// library's operation issue, which reappears once this one is gone.
void CaptureLibraryBrowser::setIssue(const std::optional<QString>& issue) {
    m_issue = issue;
    refresh();
}

// Clears both sources of the notice. Resetting m_issue alone would bring up a library issue
// waiting behind it, and OK would seem to have swapped one message for another.
void CaptureLibraryBrowser::dismissIssues() {
    m_issue.reset();
    m_deps.capture.library().clearOperationIssue();
    refresh();
}

void CaptureLibraryBrowser::select(const CaptureItem& item, bool toggle) {
    change([&item, toggle](CaptureLibraryBrowsing& state) { state.select(item.path, toggle); });
}

// The selection holds paths, so the old path has to be exchanged for the new one. The new path is
// inserted whether or not the old one was selected, which leaves the renamed capture selected.
void CaptureLibraryBrowser::renamed(const QString& from, const QString& to) {
    change([&from, &to](CaptureLibraryBrowsing& state) {
        state.selected.remove(from);
        state.selected.insert(to);
    });
}

// Brings the widgets in line with the library, m_state, m_list and m_issue. It emits nothing
// itself and may be called at any time after construction. A library issue outranks the empty
// message, and either one takes the place of the captures.
void CaptureLibraryBrowser::refresh() {
    CaptureLibrary& library = m_deps.capture.library();
    const std::optional<QString>& problem = library.issue();
    m_problem->setVisible(problem.has_value());
    if (problem)
        m_problem->textView()->setText(*problem);
    const bool empty = !problem && library.items().isEmpty();
    m_empty->setVisible(empty);
    if (empty)
        m_empty->textView()->setText(QStringLiteral("Nothing captured yet. Screenshots and recordings land here and in ") +
                                     folderLabel(library.folder()) + QStringLiteral(". Drop pictures here too."));
    m_captures->setVisible(!problem && !empty);

    // Controls follow the state whether or not the captures show.
    m_type->setCurrentIndex(int(allCaptureLibraryFilters().indexOf(m_state.filter)));
    // While the user types, the field and the query already agree, so the field is not written to.
    // It is set when the query changed by another way, such as Show All.
    if (m_search->text() != m_state.query)
        m_search->setText(m_state.query);
    // Must list the scopes in the order buildFilterRow() made their chips, because the index is
    // the sole link between them.
    const QList<CaptureLibraryScope> order{CaptureLibraryScope::favorites, CaptureLibraryScope::notes, CaptureLibraryScope::reminders};
    for (int i = 0; i < m_scopes.size(); ++i)
        m_scopes[i]->setSelected(m_state.only == order[i]);
    m_collectionChip->setText(m_state.collection.isEmpty() ? QStringLiteral("Collections") : m_state.collection);
    m_collectionChip->setSelected(!m_state.collection.isEmpty());
    m_sortChip->setText(title(m_state.sort));
    m_gridButton->setSelected(!m_list);
    m_listButton->setSelected(m_list);
    refreshMenus();

    // Counts the selected paths in the state, whether or not the current filter shows those
    // captures.
    const int selectedCount = int(m_state.selected.size());
    m_selectionBar->setVisible(selectedCount > 0);
    m_selectionCount->setText(QStringLiteral("%1 selected").arg(selectedCount));
    m_detailsChip->setVisible(m_state.selectedItems(library).size() == 1);
    // The browser's own message comes before the library's. One strip serves both, so they are
    // never shown together.
    const std::optional<QString> notice = m_issue ? m_issue : library.operationIssue();
    m_noticeHost->setVisible(notice.has_value());
    if (notice)
        m_notice->textView()->setText(*notice);

    // No tile may remain when the captures are hidden; an empty list retires the existing ones.
    // The footer and no-match widgets keep their previous visibility on this path, which is why
    // their accessors also check m_captures.
    if (problem || empty) {
        refreshTiles({});
        return;
    }
    // The full set of matches, from which the footer text is made. laidOut() then gives the tiles
    // to place. Show More stays while the shown count is below the matches: 60 of 75 keeps it, 60
    // of 60 hides it.
    const QList<CaptureItem> visible = m_state.visibleItems(library);
    m_noMatch->setVisible(visible.isEmpty());
    m_footer->setVisible(!visible.isEmpty());
    m_footerText->setText(CaptureLibraryBrowsing::footerText(visible));
    m_showMore->setVisible(m_state.shown < visible.size());
    refreshTiles(m_state.laidOut(visible));
}

// The tile starts with empty callbacks, which refreshTiles() sets right after, for new and reused
// tiles alike. The grid is its parent.
CaptureItemTile* CaptureLibraryBrowser::makeTile(const CaptureItem& item) {
    auto* made = new CaptureItemTile(item, m_deps.capture.library().metadata(item.path), m_deps.capture, m_deps.thumbnails,
                                     m_state.selected.contains(item.path), m_list, {}, m_grid);
    return made;
}

// Matches tiles to captures by path, so a capture that stays keeps its widget. Going from A, B, C
// to B, D: B is taken out and updated, D is made, and A and C, left in m_tiles, are deleted.
void CaptureLibraryBrowser::refreshTiles(const QList<CaptureItem>& laidOut) {
    QHash<QString, CaptureItemTile*> kept;
    QList<CaptureItemTile*> order;
    CaptureLibrary& library = m_deps.capture.library();
    for (const CaptureItem& item : laidOut) {
        CaptureItemTile* tile = m_tiles.take(item.path);
        if (tile)
            tile->update(item, library.metadata(item.path), m_state.selected.contains(item.path), m_list);
        else
            tile = makeTile(item);
        // The callbacks run long after this loop, so they hold a copy of the item instead of a
        // reference into the list.
        const CaptureItem captured = item;
        QPointer<CaptureItemTile> held(tile);
        // The initialisers follow the member order of CaptureItemTile::Callbacks. Rename, details,
        // quick look, open and Trash share one signature, so two of them swapped would still
        // compile and run the wrong action.
        CaptureItemTile::Callbacks callbacks{
            [this, captured](bool toggle) { select(captured, toggle); },
            [this, captured] {
                if (m_deps.rename)
                    m_deps.rename(captured);
            },
            [this, captured] {
                if (m_deps.details)
                    m_deps.details(captured);
            },
            [this, captured] {
                if (m_deps.quickLook)
                    m_deps.quickLook(captured);
            },
            // Also called once the tile is gone, for an answer that came later.
            [self = QPointer<CaptureLibraryBrowser>(this)](const QString& message) {
                // Goes through a QPointer instead of this, because a late answer may also arrive
                // after the browser has been destroyed.
                if (self)
                    self->setIssue(message);
            },
            [this, captured] {
                if (m_deps.open)
                    m_deps.open(captured);
            },
            m_deps.trash ? std::function<void()>([this, captured] {
                // The tile offers no Trash when this callback is empty, so the pointer is known to
                // be set wherever the lambda exists.
                m_deps.capture.library().moveToTrash({captured}, *m_deps.trash);
            })
                         : std::function<void()>(),
            m_deps.sharing ? std::function<void(QMenu*)>([this, captured](QMenu* menu) {
                // Filling the menu happens at once, but the failure callback given to it may be
                // called later, so that one holds the guarded pointer.
                QPointer<CaptureLibraryBrowser> self(this);
                m_deps.sharing->fillMenu(menu, captured.path, [self](const QString& message) {
                    if (self)
                        self->setIssue(message);
                });
            })
                           : std::function<void(QMenu*)>(),
        };
        // Set on reused tiles as well, since the captured item must be the current one and not the
        // values from an earlier refresh.
        tile->setCallbacks(std::move(callbacks));
        // Qt does not show a child added to an already visible parent by itself, so new tiles
        // would stay hidden without this.
        tile->show();
        kept.insert(item.path, tile);
        order.append(tile);
    }
    // What is left was not in the new list. Deletion is deferred because the refresh may have
    // started inside one of these tiles' own handlers, as when its Move to Trash removes it from
    // the library.
    for (CaptureItemTile* gone : std::as_const(m_tiles))
        gone->deleteLater();
    m_tiles = std::move(kept);
    m_order = order;
    m_grid->setTiles(order, m_list);
}

// Returns whether any dropped URL was kept for import, not whether the import succeeded; that is
// told through the callback in importFiles().
bool CaptureLibraryBrowser::dropCaptures(const QList<QUrl>& urls) {
    const QStringList kept = CaptureLibraryBrowsing::keptDrops(urls);
    importFiles(kept);
    return !kept.isEmpty();
}

void CaptureLibraryBrowser::importChosen() {
    if (m_deps.chooseFiles)
        importFiles(m_deps.chooseFiles(this));
}

// Imports through the coordinator and handles the outcome in a callback, which may come after the
// browser is gone; hence the guarded pointer.
void CaptureLibraryBrowser::importFiles(const QStringList& paths) {
    QPointer<CaptureLibraryBrowser> self(this);
    // The coordinator tells the outcome; a failure is also told here, where the files were brought.
    m_deps.capture.importFiles(paths, [self](const QList<CaptureItem>& imported, const QStringList& failures) {
        if (!self)
            return;
        // Replaces the selection with the last imported capture. If a and b are imported and c
        // fails, b alone is selected and the message for c is shown.
        if (!imported.isEmpty())
            self->change([&imported](CaptureLibraryBrowsing& state) { state.selected = {imported.constLast().path}; });
        // There is room for one message, so of several failures the last is shown.
        if (!failures.isEmpty())
            self->setIssue(failures.constLast());
    });
}

void CaptureLibraryBrowser::dragEnterEvent(QDragEnterEvent* event) {
    // Applies the same filter as the drop itself, so a drag with nothing importable is not
    // accepted. Without acceptance here Qt sends no drop event.
    if (event->mimeData()->hasUrls() && !CaptureLibraryBrowsing::keptDrops(event->mimeData()->urls()).isEmpty())
        event->acceptProposedAction();
}

void CaptureLibraryBrowser::dropEvent(QDropEvent* event) {
    // The action is accepted when something was kept, which tells the drag's source that the drop
    // was taken.
    if (dropCaptures(event->mimeData()->urls()))
        event->acceptProposedAction();
}

void CaptureLibraryBrowser::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

// isVisibleTo(this) asks whether the view would show if the browser did, so the answer holds even
// while the browser itself is hidden. The other accessors work alike, returning null or an empty
// text for what isn't offered.
QWidget* CaptureLibraryBrowser::problemView() const { return m_problem->isVisibleTo(this) ? m_problem : nullptr; }
QWidget* CaptureLibraryBrowser::emptyView() const { return m_empty->isVisibleTo(this) ? m_empty : nullptr; }
// Both levels are checked because refresh() leaves the no-match widget untouched when a problem or
// an empty library hides the captures.
QWidget* CaptureLibraryBrowser::noMatchView() const {
    return m_captures->isVisibleTo(this) && m_noMatch->isVisibleTo(m_captures) ? m_noMatch : nullptr;
}
QAbstractButton* CaptureLibraryBrowser::detailsButton() const {
    return m_detailsChip->isVisibleTo(m_selectionBar) ? m_detailsChip : nullptr;
}
QString CaptureLibraryBrowser::footerText() const {
    return m_captures->isVisibleTo(this) && m_footer->isVisibleTo(m_captures) ? m_footerText->text() : QString();
}
QAbstractButton* CaptureLibraryBrowser::showMoreButton() const {
    return m_footer->isVisibleTo(m_captures) && m_showMore->isVisibleTo(m_footer) ? m_showMore : nullptr;
}
// Depends on whether there is a Trash, not on whether the selection bar is showing at the moment.
QAbstractButton* CaptureLibraryBrowser::trashSelectionButton() const { return m_deps.trash ? m_trashChip : nullptr; }

} // namespace talvorn
