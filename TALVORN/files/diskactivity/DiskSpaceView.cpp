/*
 * Draws the disk space page and turns its clicks into controller calls. It holds no scan data of
 * its own: the controller owns the snapshot, progress and metric, while the view keeps the query,
 * the selected path and whether files or folders are listed. The constructor builds the widgets
 * once. After that, a controller change or a change of view state ends in refresh(), which
 * rewrites the widgets from the current state and rebuilds the table last. Writing to the search
 * field and the table raises their change signals, so m_updating is set around those writes to
 * keep them from being taken for user input.
 */
#include "TALVORN/files/diskactivity/DiskSpaceView.h"
#include "TALVORN/files/duplicates/FileNameText.h"

#include "TALVORN/files/diskactivity/DiskSpaceController.h"
#include "TALVORN/files/studio/StudioLayouts.h"
#include "TALVORN/kit/CountedNoun.h"
#include "TALVORN/kit/FileByteCount.h"
#include "TALVORN/kit/FolderPanel.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitPanelPieces.h"
#include "TALVORN/kit/KitScanPieces.h"
#include "TALVORN/kit/KitSearchField.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SearchText.h"
#include "TALVORN/kit/TalvornMetric.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/vocabulary/ModuleTint.h"
#include "TALVORN/vocabulary/TalvornModule.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

// Builds the page from top to bottom, then connects it, then seeds the remembered state and draws
// once. refresh() writes to nearly every widget made here, so the connection to the controller and
// the first refresh come after the last of them exists.
DiskSpaceView::DiskSpaceView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(dependencies)) {
    setObjectName(QStringLiteral("diskSpaceView"));
    const KitScanPage frame = kitScanPage(
        this, QStringLiteral("internaldrive"), QStringLiteral("Disk Space Is Off"),
        QStringLiteral("Enable Disk Space, then choose a folder or disk to analyze."),
        QStringLiteral("Choose Folder or Disk…"));
    m_modes = frame.modes;
    m_scan = frame.buttons;
    QVBoxLayout* column = frame.column;
    QHBoxLayout* header = frame.header;
    m_metric = new QComboBox;
    m_metric->setAccessibleName(QStringLiteral("Size"));
    // The order of the two items is a contract: index 0 is logical and index 1 is allocated, both
    // in the activated handler below and in refresh(). A new or moved item needs both places
    // changed.
    m_metric->addItem(toString(DiskSpaceMetric::logical));
    m_metric->addItem(toString(DiskSpaceMetric::allocated));
    m_metric->setFixedWidth(220);
    header->addStretch(1);
    header->addWidget(new QLabel(QStringLiteral("Size")));
    header->addWidget(m_metric);

    // Spinner, counts and folder path share one container, so refresh() shows or hides them
    // together.
    m_progressRow = new QWidget;
    auto* progressColumn = flushColumn(m_progressRow);
    auto* line = new QHBoxLayout;
    m_progress = new QLabel;
    line->addWidget(kitBusySpinner());
    line->addWidget(m_progress, 1);
    progressColumn->addLayout(line);
    m_scanning = kitCaption();
    m_scanning->setTextInteractionFlags(Qt::TextSelectableByMouse);
    progressColumn->addWidget(m_scanning);
    column->addWidget(m_progressRow);
    m_message = new QLabel;
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_message);
    // The title label comes back through the last argument because refresh() changes its words:
    // the same panel serves before a first scan and during one, as long as there is no snapshot.
    m_empty = kitTitledEmpty(
        QStringLiteral("internaldrive"),
        QStringLiteral(
            "Choose a folder or a disk root. Nothing is scanned automatically, and files are never "
            "deleted or changed."),
        &m_emptyTitle);
    m_empty->setMinimumHeight(220);
    column->addWidget(m_empty);

    // Everything that needs a snapshot lives under this one widget. refresh() hides it and returns
    // early when there is none, so the code that fills it can count on a result.
    m_result = new QWidget;
    auto* result = flushColumn(m_result, 12);
    auto* title = new QHBoxLayout;
    m_root = new QLabel;
    m_root->setFont(KitFont::make(13, QFont::DemiBold));
    m_root->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_root->setWordWrap(true);
    m_kind = kitCaption();
    title->addWidget(m_root, 1);
    title->addWidget(m_kind);
    result->addLayout(title);
    m_scanned = kitCaption();
    m_lastResult = kitCaption(QStringLiteral("Showing the last completed result while a new scan runs."));
    result->addWidget(m_scanned);
    result->addWidget(m_lastResult);
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    const AdaptiveColor& teal = moduleTint(TalvornModule::diskSpace);
    // The zero sizes are placeholders. refresh() replaces the text through value() before the
    // result area is shown.
    m_logical = new TalvornMetric(QStringLiteral("Logical Size"), fileByteCount(0),
                                  QStringLiteral("File content lengths"), QStringLiteral("doc"), teal);
    m_allocated = new TalvornMetric(QStringLiteral("Allocated Size"), fileByteCount(0),
                                    QStringLiteral("Blocks reported by the filesystem"),
                                    QStringLiteral("internaldrive"), teal);
    tiles->addWidget(m_logical, 1);
    tiles->addWidget(m_allocated, 1);
    result->addLayout(tiles);
    result->addWidget(kitCaption(QStringLiteral(
        "Allocated size is not reclaimable space. Hard links and shared or cloned storage can be "
        "counted more than once. Folder totals sum scanned regular files; filesystem metadata is "
        "excluded.")));
    m_categories = kitCaption();
    m_categoriesToggle = kitDisclosure(m_categories, QStringLiteral("Content Categories"));
    result->addWidget(m_categoriesToggle);
    result->addWidget(m_categories);
    m_details = kitSelectable(kitCaption());
    m_detailsToggle = kitDisclosure(m_details);
    result->addWidget(m_detailsToggle);
    result->addWidget(m_details);

    auto* listRow = new QHBoxLayout;
    m_show = new QComboBox;
    m_show->setAccessibleName(QStringLiteral("Show"));
    // Index 1 means folders, both in the activated handler and where refresh() sets the index back
    // from m_showDirectories.
    m_show->addItems({QStringLiteral("Largest Files"), QStringLiteral("Largest Folders")});
    m_show->setMaximumWidth(330);
    m_search =
        new KitSearchField(QStringLiteral("Search largest items"), QStringLiteral("Search largest items"));
    listRow->addWidget(m_show);
    listRow->addWidget(m_search, 1);
    result->addLayout(listRow);
    m_caption = kitCaption();
    result->addWidget(m_caption);
    m_table = kitScanTable({QStringLiteral("Name"), QStringLiteral("Relative Path"), QStringLiteral("Size"),
                            QStringLiteral("Coverage")},
                           {170, 330, 120, 80});
    m_table->setFixedHeight(300);
    result->addWidget(m_table);
    m_selectionRow = new QWidget;
    auto* selection = flushColumn(m_selectionRow);
    auto* actions = new QHBoxLayout;
    m_reveal = new QPushButton(QStringLiteral("Show in File Manager"));
    auto* copy = new QPushButton(QStringLiteral("Copy Scanned Path"));
    m_exact = kitCaption();
    actions->addWidget(m_reveal);
    actions->addWidget(copy);
    actions->addWidget(m_exact, 1);
    selection->addLayout(actions);
    selection->addWidget(kitCaption(QStringLiteral(
        "Your file manager shows the current item at this path. Items may have changed since the scan.")));
    result->addWidget(m_selectionRow);
    m_none = kitCaption();
    result->addWidget(m_none);
    column->addWidget(m_result);
    column->addStretch(1);

    DiskSpaceController& controller = m_deps.controller;
    connect(m_scan.choose, &QPushButton::clicked, this, &DiskSpaceView::chooseFolder);
    connect(m_scan.cancel, &QPushButton::clicked, &controller, &DiskSpaceController::cancelScan);
    // Scans the remembered folder by its saved reference instead of by a path. The scanner checks
    // that reference's identity against the folder it opens, so a different folder now at the same
    // path is reported as changed and not measured.
    connect(m_scan.again, &QPushButton::clicked, this, [this] {
        if (m_deps.controller.selectedFolder())
            m_deps.controller.scan(std::nullopt, m_deps.controller.selectedFolder());
    });
    connect(m_scan.clear, &QPushButton::clicked, &controller, &DiskSpaceController::clear);
    // activated fires for a user's choice and not for setCurrentIndex, so refresh() can set the
    // index without calling back into setMetric. currentIndexChanged would need a guard here.
    connect(m_metric, &QComboBox::activated, this, [this](int index) {
        m_deps.controller.setMetric(index == 1 ? DiskSpaceMetric::allocated : DiskSpaceMetric::logical);
    });
    connect(m_show, &QComboBox::activated, this, [this](int index) { setShowDirectories(index == 1); });
    // textChanged also fires when setQuery() writes the field itself, and the flag stops that echo
    // from starting a second refresh.
    connect(m_search->lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_updating)
            setQuery(text);
    });
    // The table's rows are visibleEntries() in the same order, so a row number is an index into
    // that list. Row -1, meaning no current cell, becomes an empty selection. Rebuilding the table
    // moves the current cell too, and without the guard that would overwrite the selection and
    // start another rebuild.
    connect(m_table, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (m_updating)
            return;
        const QList<DiskSpaceEntry> rows = visibleEntries();
        select(row >= 0 && row < rows.size() ? std::optional<QString>(rows[row].relativePath) : std::nullopt);
    });
    // The list is computed anew at the click, so the row is checked against its present length
    // before it is used.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        const QList<DiskSpaceEntry> rows = visibleEntries();
        if (row >= 0 && row < rows.size())
            m_deps.controller.reveal(rows[row]);
    });
    // The position is in viewport coordinates, which is why both rowAt and the viewport's
    // mapToGlobal take it as it is. menu.exec runs its own event loop, and a scan may finish while
    // the menu is open. The list was copied before that, so the action applies to the entry that
    // was clicked even if the table has since been rebuilt. Dismissing the menu gives null, which
    // matches neither action.
    connect(m_table, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        const QList<DiskSpaceEntry> rows = visibleEntries();
        const int row = m_table->rowAt(position.y());
        if (row < 0 || row >= rows.size())
            return;
        QMenu menu(this);
        QAction* reveal = menu.addAction(QStringLiteral("Show in File Manager"));
        reveal->setEnabled(!m_deps.controller.isScanning());
        QAction* copyAction = menu.addAction(QStringLiteral("Copy Scanned Path"));
        QAction* chosen = menu.exec(m_table->viewport()->mapToGlobal(position));
        if (chosen == reveal)
            m_deps.controller.reveal(rows[row]);
        else if (chosen == copyAction)
            m_deps.controller.copyPath(rows[row]);
    });
    connect(m_reveal, &QPushButton::clicked, this, [this] {
        if (const auto entry = selectedEntry())
            m_deps.controller.reveal(*entry);
    });
    connect(copy, &QPushButton::clicked, this, [this] {
        if (const auto entry = selectedEntry())
            m_deps.controller.copyPath(*entry);
    });
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(find, &QShortcut::activated, this,
            [this] { m_search->lineEdit()->setFocus(Qt::ShortcutFocusReason); });
    connect(&controller, &DiskSpaceController::changed, this, &DiskSpaceView::refresh);
    // Seeds what refresh() compares against, so the first call sees no change of state, metric or
    // result.
    m_wasEnabled = controller.isEnabled();
    m_shownMetric = controller.metric();
    m_shownCompletion =
        controller.snapshot() ? std::optional<QDateTime>(controller.snapshot()->completedAt) : std::nullopt;
    refresh();
}

// Gives the rows to show: the snapshot's ranking for the current kind and metric, narrowed by the
// query with the rank order kept. The table, the caption's count and the row handlers all take
// their rows from here, so filtering anywhere else would make row numbers point at the wrong
// entries.
QList<DiskSpaceEntry> DiskSpaceView::visibleEntries() const {
    const auto& snapshot = m_deps.controller.snapshot();
    if (!snapshot)
        return {};
    const QList<DiskSpaceEntry> ranked =
        snapshot->largestEntries(m_showDirectories, m_deps.controller.metric());
    if (m_query.isEmpty())
        return ranked;
    // Query and path go through the same folding before they are compared. The whole relative path
    // is searched, so a query that matches a folder's name also keeps the ranked items beneath it.
    const QString folded = searchFolded(m_query);
    QList<DiskSpaceEntry> shown;
    for (const DiskSpaceEntry& entry : ranked)
        if (searchFolded(entry.relativePath).contains(folded))
            shown.append(entry);
    return shown;
}

// Looks the selected path up among the visible rows. A selection hidden by the query gives none,
// yet m_selection keeps the path, so the row is selected again once the query lets it through.
std::optional<DiskSpaceEntry> DiskSpaceView::selectedEntry() const {
    if (!m_selection)
        return std::nullopt;
    for (const DiskSpaceEntry& entry : visibleEntries())
        if (entry.relativePath == *m_selection)
            return entry;
    return std::nullopt;
}

// Serves both typing and calls from code. When the text came from the field, the two already agree
// and the field is left alone; otherwise it is written under the guard. Either way there is one
// refresh.
void DiskSpaceView::setQuery(const QString& query) {
    m_query = query;
    if (m_search->text() != query) {
        m_updating = true;
        m_search->setText(query);
        m_updating = false;
    }
    refresh();
}

// A path picked among files means nothing among folders, so a real switch drops the selection.
// Choosing the list already shown keeps it.
void DiskSpaceView::setShowDirectories(bool directories) {
    if (directories != m_showDirectories)
        m_selection.reset();
    m_showDirectories = directories;
    refresh();
}

void DiskSpaceView::select(const std::optional<QString>& path) {
    m_selection = path;
    refresh();
}

// Asks through the supplied chooser if there is one, otherwise through the standard panel.
// Cancelling returns before anything is touched, so the selection, query and shown result stay.
// The old query is cleared before the scan starts so that it does not filter the new folder's
// list.
void DiskSpaceView::chooseFolder() {
    std::optional<QString> folder;
    if (m_deps.chooseFolder) {
        folder = m_deps.chooseFolder(this);
    } else {
        folder = FolderPanel{QStringLiteral("Choose one local folder or a disk root. TALVORN reads file "
                                            "metadata without changing files."),
                             QStringLiteral("Analyze Folder")}
                     .choose(this);
    }
    if (!folder)
        return;
    m_selection.reset();
    setQuery(QString());
    m_deps.controller.scan(*folder, std::nullopt);
}

// The first number is the ranking's limit and the last is the count after the search. With a limit
// of 1000 and a query that matches 12 files, the text opens with "Largest 1000 files" and says "12
// shown".
QString DiskSpaceView::captionText() const {
    const auto& snapshot = m_deps.controller.snapshot();
    return QStringLiteral("Largest %1 %2 by %3 · %4 shown. Search covers this ranked list. Folder rows "
                          "overlap their parent totals; "
                          "do not add them together.")
        .arg(snapshot ? snapshot->largestLimit : 0)
        .arg(m_showDirectories ? QStringLiteral("folders") : QStringLiteral("files"))
        .arg(toString(m_deps.controller.metric()).toLower())
        .arg(visibleEntries().size());
}

QString DiskSpaceView::categoriesText() const {
    const auto& snapshot = m_deps.controller.snapshot();
    QStringList lines;
    // The scanner stores a category only if it met a file of that kind, so contains() decides
    // whether a line appears. A category whose files are all empty still gets one, with a size of
    // zero. The order is that of the fixed category list, not of the map.
    if (snapshot)
        for (DiskContentCategory category : allDiskContentCategories())
            if (snapshot->categories.contains(category))
                lines.append(toString(category) + QStringLiteral("   ") +
                             displayText(snapshot->categories.value(category), m_deps.controller.metric()));
    lines.append(QStringLiteral(
        "Categories use filename extensions and .app ancestry, without reading file contents."));
    return lines.join(QLatin1Char('\n'));
}

QString DiskSpaceView::detailsText() const {
    const auto& snapshot = m_deps.controller.snapshot();
    if (!snapshot)
        return {};
    QStringList lines{
        QStringLiteral(
            "Includes hidden files and package contents. Symbolic links and special files are excluded. "
            "Other "
            "mounted filesystems are not traversed. Results describe a scan interval, not an atomic "
            "filesystem snapshot."),
        QStringLiteral("Skipped: %1 links, %2 special items, %3 mounted locations. %4 read issues.")
            .arg(snapshot->skippedLinks)
            .arg(snapshot->skippedSpecial)
            .arg(snapshot->skippedMounts)
            .arg(snapshot->issueCount)};
    // The scanner sets this flag in two cases: the entry limit stopped the walk, or a folder lay
    // too deep to be entered.
    if (snapshot->limitReached)
        lines.append(QStringLiteral(
            "An item or folder-depth limit was reached. Choose a smaller folder for a more complete scan."));
    // Counts regular files whose block count came back negative. They add nothing to the allocated
    // total but still count in full towards the logical one.
    if (snapshot->size.unknownAllocated > 0)
        lines.append(
            QStringLiteral("Allocated size was unavailable for %1; only known blocks are included.")
                .arg(countedNoun(snapshot->size.unknownAllocated, QStringLiteral("file"))));
    if (snapshot->size.overflow)
        lines.append(QStringLiteral(
            "A size total exceeded the supported numeric range. Displayed totals are lower bounds."));
    // The scanner stores at most 50 issue texts but counts them all, so both are passed on: with
    // 60 issues the list has 50 entries and the count says 60.
    lines.append(kitScanIssueLines(snapshot->issues, snapshot->issueCount));
    return lines.join(QLatin1Char('\n'));
}

// Brings the page in line with the controller and the view's own state; calling it again without a
// change gives the same page. The selection is settled first, because the table and the action row
// below are drawn from it.
void DiskSpaceView::refresh() {
    DiskSpaceController& controller = m_deps.controller;
    const bool enabled = controller.isEnabled();
    // Acts on the step from on to off, not on each refresh while off, so reopening the module
    // starts without the earlier query or selection.
    if (m_wasEnabled && !enabled) {
        m_query.clear();
        m_selection.reset();
    }
    m_wasEnabled = enabled;
    m_modes->setCurrentIndex(enabled ? 1 : 0);
    // The disabled page covers the rest, so the widgets behind it keep their old contents until
    // the next refresh with the module on.
    if (!enabled)
        return;
    const auto& snapshot = controller.snapshot();
    const std::optional<QDateTime> completion =
        snapshot ? std::optional<QDateTime>(snapshot->completedAt) : std::nullopt;
    // The completion time stands for the identity of a result. A new or cleared result, or another
    // metric, drops the selection; refreshes during a running scan leave the time as it was, so
    // the row stays selected while the old result is on show.
    if (completion != m_shownCompletion || controller.metric() != m_shownMetric)
        m_selection.reset();
    m_shownCompletion = completion;
    m_shownMetric = controller.metric();

    const bool scanning = controller.isScanning();
    kitShowScanButtons(m_scan, scanning, controller.selectedFolder().has_value(),
                       controller.selectedFolder() || snapshot);
    m_metric->setCurrentIndex(controller.metric() == DiskSpaceMetric::allocated ? 1 : 0);
    m_progressRow->setVisible(scanning);
    if (scanning) {
        const DiskSpaceProgress& progress = controller.progress();
        m_progress->setText(QStringLiteral("Read %1 · %2 · %3 logical")
                                .arg(countedNoun(progress.entries, QStringLiteral("item")),
                                     countedNoun(progress.files, QStringLiteral("file")),
                                     fileByteCount(progress.logicalBytes)));
        m_scanning->setVisible(controller.selectedFolder().has_value());
        m_scanning->setText(controller.selectedFolder()
                                ? QStringLiteral("Scanning: ") + controller.selectedFolder()->lastKnownPath
                                : QString());
    }
    m_message->setVisible(controller.message().has_value());
    m_message->setText(controller.message().value_or(QString()));
    m_empty->setVisible(!snapshot);
    m_emptyTitle->setText(scanning ? QStringLiteral("Reading Folder Metadata")
                                   : QStringLiteral("Find What Uses Space"));
    m_result->setVisible(snapshot.has_value());
    if (!snapshot)
        return;
    m_root->setText(snapshot->root.lastKnownPath);
    m_kind->setText(snapshot->isIncomplete() ? QStringLiteral("Partial Result")
                                             : QStringLiteral("Scan Result"));
    m_scanned->setText(QStringLiteral("Scanned %1 · %2 · %3")
                           .arg(QLocale().toString(snapshot->completedAt.toLocalTime(), QLocale::ShortFormat),
                                countedNoun(snapshot->fileCount, QStringLiteral("file")),
                                countedNoun(snapshot->directoryCount, QStringLiteral("folder"))));
    // The previous result stays usable during a new scan, and this line tells the user that the
    // figures are not from the scan in progress.
    m_lastResult->setVisible(scanning);
    m_logical->value()->setText(displayText(snapshot->size, DiskSpaceMetric::logical));
    m_allocated->value()->setText(displayText(snapshot->size, DiskSpaceMetric::allocated));
    m_categories->setText(categoriesText());
    kitShowScanDetails(m_detailsToggle, m_details, detailsText(), snapshot->isIncomplete());
    m_show->setCurrentIndex(m_showDirectories ? 1 : 0);
    m_caption->setText(captionText());
    rebuildTable();
}

// Refills the whole table from the visible rows, then brings the action row and the empty-list
// text in line. setItem hands each item to the table, which deletes the one it replaces.
void DiskSpaceView::rebuildTable() {
    DiskSpaceController& controller = m_deps.controller;
    const QList<DiskSpaceEntry> rows = visibleEntries();
    // Held until the selection is restored: changing the row count and selecting a row can both
    // move the current cell, and its handler would otherwise call select() and come back here
    // through refresh().
    m_updating = true;
    m_table->setRowCount(int(rows.size()));
    int current = -1;
    for (int row = 0; row < rows.size(); ++row) {
        const DiskSpaceEntry& entry = rows[row];
        // The name is the part after the last slash: "a/b.txt" gives "b.txt", and a path without a
        // slash is used whole.
        auto* name = new QTableWidgetItem(
            QIcon::fromTheme(entry.isDirectory ? QStringLiteral("folder") : QStringLiteral("text-x-generic")),
            shownFileName(entry.relativePath.section(QLatin1Char('/'), -1)));
        auto* path = new QTableWidgetItem(shownFileName(entry.relativePath));
        path->setToolTip(shownFileName(entry.relativePath));
        auto* size = new QTableWidgetItem(displayText(entry.size, controller.metric()));
        size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* coverage =
            new QTableWidgetItem(entry.isPartial ? QStringLiteral("Partial") : QStringLiteral("Scanned"));
        m_table->setItem(row, 0, name);
        m_table->setItem(row, 1, path);
        m_table->setItem(row, 2, size);
        m_table->setItem(row, 3, coverage);
        // Compares the raw relative path, not the text made for display by shownFileName, since
        // the raw path is what select() stores.
        if (m_selection && *m_selection == entry.relativePath)
            current = row;
    }
    if (current >= 0)
        m_table->selectRow(current);
    else
        m_table->clearSelection();
    m_updating = false;
    // Looked up after the rebuild, so the actions appear only if the selected entry is among the
    // rows now shown.
    const auto selected = selectedEntry();
    m_selectionRow->setVisible(selected.has_value());
    // Showing an item is disabled during a scan, as in the context menu; copying its path stays
    // possible.
    m_reveal->setEnabled(!controller.isScanning());
    // Gives the byte count in the locale's digits, next to the formatted size in the table. The
    // partial note concerns folders alone: the scanner adds files with that mark off, and a folder
    // gets it when something at or below it could not be read or was left out as too deep or on
    // another filesystem.
    if (selected)
        m_exact->setText(QLocale().toString(sizeIn(selected->size, controller.metric())) +
                         QStringLiteral(" bytes") +
                         (selected->isPartial ? QStringLiteral(" · partial folder total") : QString()));
    m_none->setVisible(rows.isEmpty());
    m_none->setText(m_query.isEmpty() ? QStringLiteral("No matching items were found in this scan.")
                                      : QStringLiteral("No largest items match this search."));
}

} // namespace talvorn
