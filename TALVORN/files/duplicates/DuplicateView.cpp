/*
 * Builds the Duplicate Finder page and keeps it in step with a DuplicateController. The view holds
 * only a query, a selected group id, a selected file path and an export message; results, keep
 * choices and progress are read from the controller. User input changes that small state or calls
 * the controller, and refresh then derives the visible widgets from both, on the controller's
 * changed signal or straight after a local change. Selections are stored as ids and looked up
 * again in the filtered groups, so they can outlive a list rebuild. Programmatic widget changes
 * run under m_updating, which keeps their signals from coming back as user input.
 */
#include "TALVORN/files/duplicates/DuplicateView.h"
#include "TALVORN/files/duplicates/FileNameText.h"

#include "TALVORN/files/duplicates/DuplicateController.h"
#include "TALVORN/files/duplicates/DuplicateReportDocument.h"
#include "TALVORN/kit/FileByteCount.h"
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
#include "TALVORN/kit/CountedNoun.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

const QString offTitle = QStringLiteral("Duplicate Finder Is Off");

// Formats by the default locale, so 1234567 reads 1,234,567 in US English and differently
// elsewhere. For display only: the result isn't a stable form to parse or compare.
QString grouped(qint64 number) {
    return QLocale().toString(number);
}

// As the file manager shows them: one line each, whatever the name's bytes.
QString lastComponent(const QString& path) {
    return shownFileName(path.section(QLatin1Char('/'), -1));
}

// The folder part of a path relative to the scanned root: "a/b/c.txt" gives "a/b". A name with no
// slash (index -1) lies in the root itself and gets the fixed label, as does one whose only slash
// is at index 0, where nothing would be left to show.
QString folderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("Selected Folder") : shownFileName(path.left(slash));
}

} // namespace

// Folds both sides the same way before comparing, so a match depends on the folded forms and not
// on the text as typed. It is a substring test over the whole relative path, folders included: a
// query naming a folder finds the files below it. A query that folds to nothing matches every
// path.
bool DuplicateView::containsFolded(const QString& path, const QString& query) {
    return searchFolded(path).contains(searchFolded(query));
}

// Creates the widgets once, connects them, then calls refresh for the first time. That order
// matters: refresh writes to widgets made throughout this constructor, so a new widget it touches
// must exist before the last line. Widgets made without a parent get one when their layout belongs
// to a parented widget.
DuplicateView::DuplicateView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(dependencies)) {
    setObjectName(QStringLiteral("duplicateView"));
    const KitScanPage frame = kitScanPage(
        this, QStringLiteral("doc.on.doc"), offTitle,
        QStringLiteral("Enable Duplicate Finder, then choose a folder to compare its files."),
        QStringLiteral("Choose Folder…"));
    m_modes = frame.modes;
    m_scan = frame.buttons;
    QVBoxLayout* column = frame.column;
    m_export = new QPushButton(QStringLiteral("Export Review…"));
    frame.header->addStretch(1);
    frame.header->addWidget(m_export);
    column->addWidget(kitCaption(QStringLiteral(
        "Compares visible regular files by size, SHA-256 and a full content check. Hidden "
        "items, packages, aliases, symbolic links and additional hard-link paths are excluded.")));

    // Spinner, phase, counts and folder sit in one widget so that refresh can show or hide them
    // together; they are visible only while a scan runs.
    m_progressRow = new QWidget;
    auto* progressColumn = new QVBoxLayout(m_progressRow);
    progressColumn->setContentsMargins(0, 0, 0, 0);
    auto* progressLine = new QHBoxLayout;
    auto* progressTexts = new QVBoxLayout;
    m_phase = new QLabel;
    m_phase->setFont(KitFont::make(13, QFont::DemiBold));
    m_counts = kitCaption();
    // font() hands out a copy, so the changed family takes effect only through setFont. Digits of
    // equal width keep the line from shifting as the counts grow during a scan.
    QFont digits = m_counts->font();
    digits.setFamily(QStringLiteral("monospace"));
    m_counts->setFont(digits);
    progressTexts->addWidget(m_phase);
    progressTexts->addWidget(m_counts);
    progressLine->addWidget(kitBusySpinner());
    progressLine->addLayout(progressTexts, 1);
    progressColumn->addLayout(progressLine);
    m_folder = kitSelectable(kitCaption());
    progressColumn->addWidget(m_folder);
    column->addWidget(m_progressRow);

    m_message = kitSelectable(new QLabel);
    m_message->setWordWrap(true);
    m_exportLine = kitSelectable(new QLabel);
    m_exportLine->setWordWrap(true);
    column->addWidget(m_message);
    column->addWidget(m_exportLine);

    // Shown in place of m_result as long as there is no snapshot. The title label comes back
    // through the last argument because refresh rewords it while a first scan runs.
    m_emptyPanel = kitTitledEmpty(
        QStringLiteral("doc.on.doc"),
        QStringLiteral("Choose one folder on a local or attached disk. Mark a copy to keep in each group, "
                       "review files in your file manager, or export your choices. Files are never "
                       "removed by this tool."),
        &m_emptyTitleLabel);
    m_emptyPanel->setMinimumHeight(240);
    column->addWidget(m_emptyPanel);

    // Everything from here to the checksum line hangs under m_result and needs a snapshot to show
    // anything meaningful. refresh hides the whole block when there is none and returns before
    // filling it.
    m_result = new QWidget;
    auto* result = new QVBoxLayout(m_result);
    result->setContentsMargins(0, 0, 0, 0);
    result->setSpacing(10);
    m_root = kitSelectable(new QLabel);
    m_root->setFont(KitFont::make(13, QFont::DemiBold));
    m_status = kitCaption();
    m_lastResult = kitCaption(QStringLiteral(
        "Showing the last completed result. Keep selections will reset when the new scan finishes."));
    result->addWidget(m_root);
    result->addWidget(m_status);
    result->addWidget(m_lastResult);
    auto* metrics = new QHBoxLayout;
    metrics->setSpacing(12);
    const AdaptiveColor& teal = moduleTint(TalvornModule::duplicates);
    m_groupsMetric =
        new TalvornMetric(QStringLiteral("Duplicate Groups"), QStringLiteral("0"),
                          QStringLiteral("Matching file contents"), QStringLiteral("doc.on.doc"), teal);
    m_repeatedMetric = new TalvornMetric(QStringLiteral("Repeated Content"), fileByteCount(0),
                                         QStringLiteral("Logical bytes beyond one copy per group"),
                                         QStringLiteral("doc"), teal);
    m_keepMetric = new TalvornMetric(QStringLiteral("Keep Choices"), QStringLiteral("0"),
                                     QStringLiteral("Groups you have reviewed"),
                                     QStringLiteral("checkmark.circle"), teal);
    for (TalvornMetric* metric : {m_groupsMetric, m_repeatedMetric, m_keepMetric})
        metrics->addWidget(metric, 1);
    result->addLayout(metrics);
    result->addWidget(kitCaption(
        QStringLiteral("Repeated content is not reclaimable disk space; cloned files may share storage. Keep "
                       "choices are review markers for this result. Review current files and their purpose "
                       "before removing copies in your file manager.")));
    m_details = kitSelectable(kitCaption());
    m_detailsToggle = kitDisclosure(m_details);
    result->addWidget(m_detailsToggle);
    result->addWidget(m_details);

    m_search = new KitSearchField(QStringLiteral("Search duplicate names or paths"),
                                  QStringLiteral("Search duplicate names or paths"));
    result->addWidget(m_search);
    m_count = kitCaption();
    result->addWidget(m_count);
    auto* split = new QSplitter(Qt::Horizontal);
    split->setFixedHeight(330);
    m_groups = new QListWidget;
    m_groups->setMinimumWidth(210);
    m_groups->setMaximumWidth(320);
    m_right = new QStackedWidget;
    m_right->setMinimumWidth(440);
    // The column order here is the one rebuildCopies fills by number: 0 keep mark, 1 name, 2
    // folder. The last column stretches over the width the others leave.
    m_copies = kitScanTable({QStringLiteral("Keep"), QStringLiteral("Name"), QStringLiteral("Folder")}, {45, 170});
    m_copies->horizontalHeader()->setStretchLastSection(true);
    m_rightEmpty = new QLabel;
    m_rightEmpty->setAlignment(Qt::AlignCenter);
    m_rightEmpty->setFont(KitFont::make(14, QFont::DemiBold));
    // The order of these two calls sets the page numbers rebuildCopies relies on: 0 is the table
    // of copies, 1 the centred text shown when no group is selected.
    m_right->addWidget(m_copies);
    m_right->addWidget(m_rightEmpty);
    split->addWidget(m_groups);
    split->addWidget(m_right);
    // Starting proportions only: the splitter shares its real width out within the minimum and
    // maximum widths set above.
    split->setSizes({250, 500});
    result->addWidget(split);

    m_fileActions = new QWidget;
    auto* actions = new QHBoxLayout(m_fileActions);
    actions->setContentsMargins(0, 0, 0, 0);
    m_keep =
        new QPushButton(QIcon::fromTheme(QStringLiteral("emblem-default")), QStringLiteral("Keep This Copy"));
    m_reveal = new QPushButton(QStringLiteral("Show in File Manager"));
    m_copy = new QPushButton(QStringLiteral("Copy Scanned Path"));
    m_checking = kitBusySpinner();
    m_checking->setFixedWidth(40);
    m_cancelCheck = new QPushButton(QStringLiteral("Cancel Check"));
    // The list type is spelled out because the pointers are of different classes, from which the
    // loop couldn't deduce a common element type.
    for (QWidget* widget :
         std::initializer_list<QWidget*>{m_keep, m_reveal, m_copy, m_checking, m_cancelCheck})
        actions->addWidget(widget);
    actions->addStretch(1);
    result->addWidget(m_fileActions);
    m_clearKeep = new QPushButton(QStringLiteral("Clear Keep Choice"));
    result->addWidget(m_clearKeep, 0, Qt::AlignLeft);
    m_checksum = kitSelectable(kitCaption());
    m_checksum->setFont(QFont(QStringLiteral("monospace"), 9));
    m_perFile = kitCaption();
    result->addWidget(m_checksum);
    result->addWidget(m_perFile);
    column->addWidget(m_result);
    column->addStretch(1);

    DuplicateController& controller = m_deps.controller;
    connect(m_scan.choose, &QPushButton::clicked, this, &DuplicateView::chooseFolder);
    connect(m_scan.cancel, &QPushButton::clicked, &controller, &DuplicateController::cancelScan);
    connect(m_scan.again, &QPushButton::clicked, &controller, &DuplicateController::rescan);
    connect(m_scan.clear, &QPushButton::clicked, &controller, &DuplicateController::clearResults);
    connect(m_export, &QPushButton::clicked, this, &DuplicateView::exportReview);
    // textChanged also fires for setText from code. The m_updating test stops setQuery, which
    // writes the field itself, from being entered a second time through this signal.
    connect(m_search->lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_updating)
            setQuery(text);
    });
    // Clearing the list makes the current row -1. While rebuildGroups runs that must not reach
    // selectGroup, or each rebuild would drop the selection it is about to restore. Outside a
    // rebuild, a row without an item means no group is selected.
    connect(m_groups, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_updating)
            return;
        QListWidgetItem* item = m_groups->item(row);
        selectGroup(item ? std::optional<QString>(item->data(Qt::UserRole).toString()) : std::nullopt);
    });
    // The signal carries four numbers (new row and column, old row and column); the handler takes
    // the first and Qt drops the rest. The row is turned into a path at once, since the path is
    // what survives a rebuild of the table.
    connect(m_copies, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (m_updating)
            return;
        const auto file = clickedFile(row);
        selectFile(file ? std::optional<QString>(file->relativePath) : std::nullopt);
    });
    // Works from the row that was clicked, not from m_fileID, so it doesn't depend on the
    // selection having been updated first.
    connect(m_copies, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        const auto group = selectedGroup();
        if (const auto file = clickedFile(row); file && group)
            m_deps.controller.reveal(*file, *group);
    });
    connect(m_copies, &QTableWidget::customContextMenuRequested, this, &DuplicateView::showContextMenu);
    // The selected group and file are looked up at the click, not captured when connecting, so the
    // handler acts on the current result. Like the other controller calls here it doesn't refresh
    // by itself: a changed keep choice reaches the page through the controller's changed signal.
    connect(m_keep, &QPushButton::clicked, this, [this] {
        if (const auto group = selectedGroup(); group)
            if (const auto file = selectedFile())
                m_deps.controller.keep(*file, *group);
    });
    connect(m_reveal, &QPushButton::clicked, this, &DuplicateView::revealSelected);
    connect(m_copy, &QPushButton::clicked, this, [this] {
        if (const auto group = selectedGroup(); group)
            if (const auto file = selectedFile())
                m_deps.controller.copyPath(*file, *group);
    });
    connect(m_cancelCheck, &QPushButton::clicked, this, &DuplicateView::cancelCheck);
    connect(m_clearKeep, &QPushButton::clicked, this, [this] {
        if (const auto group = selectedGroup())
            m_deps.controller.clearKeeper(*group);
    });
    // Ignored while the tool is off, when the page holding the search field isn't the current one.
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(find, &QShortcut::activated, this, [this] {
        if (m_deps.controller.isEnabled())
            m_search->lineEdit()->setFocus(Qt::ShortcutFocusReason);
    });
    // Qt treats Return and the keypad's Enter as two keys, so each gets its own shortcut. The
    // context limits them to times when focus is inside this view; in the search field they do
    // nothing, so finishing a query with Return doesn't open the file manager.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* reveal = new QShortcut(QKeySequence(key), this);
        reveal->setContext(Qt::WidgetWithChildrenShortcut);
        connect(reveal, &QShortcut::activated, this, [this] {
            if (!m_search->lineEdit()->hasFocus())
                revealSelected();
        });
    }
    // Connected before the first refresh below. refresh reads the whole state anew each time, so
    // it doesn't matter which change caused the signal or whether several were folded into one.
    connect(&controller, &DuplicateController::changed, this, &DuplicateView::refresh);
    // Seeded from the controller so that the first refresh sees no switch from on to off.
    m_wasEnabled = controller.isEnabled();
    refresh();
}

// The groups to list, in snapshot order. One matching path is enough to keep a group, and the
// group is kept whole: if only "old/a.txt" of three copies matches "old", all three stay in it, so
// copies can still be compared and marked together. Without a snapshot the list is empty; with an
// empty query it is the full list.
QList<DuplicateGroup> DuplicateView::filteredGroups() const {
    const auto& snapshot = m_deps.controller.snapshot();
    if (!snapshot)
        return {};
    if (m_query.isEmpty())
        return snapshot->groups;
    QList<DuplicateGroup> shown;
    for (const DuplicateGroup& group : snapshot->groups)
        if (std::any_of(group.files.begin(), group.files.end(), [&](const DuplicateFile& file) {
                return containsFolded(file.relativePath, m_query);
            }))
            shown.append(group);
    return shown;
}

// Looks in the filtered groups, not in the whole snapshot: a group the query hides counts as
// unselected even while m_groupID still names it. This keeps the buttons from acting on something
// the user can't see. Returns a copy, which stays valid if the controller's result changes.
std::optional<DuplicateGroup> DuplicateView::selectedGroup() const {
    if (!m_groupID)
        return std::nullopt;
    for (const DuplicateGroup& group : filteredGroups())
        if (group.id() == *m_groupID)
            return group;
    return std::nullopt;
}

// The relative path identifies a file within the selected group only. A path left over from
// another group therefore finds nothing, and the file actions stay hidden.
std::optional<DuplicateFile> DuplicateView::selectedFile() const {
    const auto group = selectedGroup();
    if (!group || !m_fileID)
        return std::nullopt;
    for (const DuplicateFile& file : group->files)
        if (file.relativePath == *m_fileID)
            return file;
    return std::nullopt;
}

// Treats the table row as an index into the group's files. That holds because rebuildCopies
// inserts one row per file in that order; sorting or filtering the table itself would make clicks
// act on the wrong file. Rows outside the range, such as -1 for empty space, give none.
std::optional<DuplicateFile> DuplicateView::clickedFile(int row) const {
    const auto group = selectedGroup();
    if (!group || row < 0 || row >= group->files.size())
        return std::nullopt;
    return group->files[row];
}

// Entered both from the search field and from code. The field is written only when its text
// differs, which leaves the cursor alone while the user types, and under m_updating, so the write
// doesn't call back here.
void DuplicateView::setQuery(const QString& query) {
    m_query = query;
    if (m_search->text() != query) {
        m_updating = true;
        m_search->setText(query);
        m_updating = false;
    }
    // Moves the selection only if the new query hides it or there was none. With groups A, B and C
    // and B selected, a query matching B and C keeps B and its file; one matching only C selects C
    // with no file; one matching nothing clears both.
    if (!selectedGroup()) {
        const QList<DuplicateGroup> shown = filteredGroups();
        m_groupID = shown.isEmpty() ? std::nullopt : std::optional<QString>(shown.first().id());
        m_fileID.reset();
    }
    refresh();
}

// Drops the selected file only when the group really changes, so choosing the same group again
// keeps it. The file is reset before the id is overwritten because the comparison needs the old
// one.
void DuplicateView::selectGroup(const std::optional<QString>& id) {
    if (m_groupID != id)
        m_fileID.reset();
    m_groupID = id;
    refresh();
}

// Taking focus off the search field lets Return reveal the file just picked; the shortcut ignores
// the key as long as that field has focus.
void DuplicateView::selectFile(const std::optional<QString>& path) {
    m_fileID = path;
    if (path)
        m_search->lineEdit()->clearFocus();
    refresh();
}

// If the controller reports that no scan was started, query, selection and export message stay as
// they are. Otherwise the old query is dropped, since it would filter the coming result too;
// setQuery also does the refresh.
void DuplicateView::chooseFolder() {
    if (!m_deps.controller.chooseFolderAndScan(this))
        return;
    m_exportMessage.reset();
    setQuery(QString());
}

void DuplicateView::exportReview() {
    const auto& snapshot = m_deps.controller.snapshot();
    if (!snapshot)
        return;
    // The report is made before a path is asked for. The file dialog runs an event loop in which
    // the controller may change its result, so nothing after this point reads the snapshot, and
    // the file holds the result and keep choices of the moment of the click.
    const DuplicateReportDocument report{
        DuplicateReportDocument::makeText(*snapshot, m_deps.controller.keepers())};
    std::optional<QString> path;
    const QString name = DuplicateReportDocument::defaultName + QStringLiteral(".csv");
    // A supplied chooser replaces the Qt dialog. Either way, none means cancelled: the dialog's
    // empty string is left as none, and the method then ends without touching an earlier export
    // message.
    if (m_deps.chooseSavePath) {
        path = m_deps.chooseSavePath(this, name);
    } else {
        const QString chosen =
            QFileDialog::getSaveFileName(this, QStringLiteral("Export Review"), QDir::home().filePath(name),
                                         QStringLiteral("Comma-separated values (*.csv)"));
        if (!chosen.isEmpty())
            path = chosen;
    }
    if (!path)
        return;
    // error() is read only on failure, when there is one. The message stays up until a new result
    // arrives, another folder is chosen or the tool is switched off.
    const auto written = report.write(*path);
    m_exportMessage = written ? QStringLiteral("Duplicate review exported.")
                              : QStringLiteral("Export failed. ") + written.error();
    refresh();
}

// Shared by the button and the Return and Enter shortcuts. The shortcuts don't pass through the
// button, so its disabled state doesn't hold them back; the scanning and revealing tests have to
// be made here as well.
void DuplicateView::revealSelected() {
    const auto group = selectedGroup();
    const auto file = selectedFile();
    if (group && file && !m_deps.controller.isScanning() && !m_deps.controller.isRevealing())
        m_deps.controller.reveal(*file, *group);
}

// Does nothing when no check is running, so a click that comes just after the check ended doesn't
// replace its message with one about cancelling.
void DuplicateView::cancelCheck() {
    if (!m_deps.controller.isRevealing())
        return;
    m_deps.controller.cancelReveal();
    m_deps.controller.setMessage(QStringLiteral("File check cancelled."));
}

// The position is in the viewport's coordinates, which is what rowAt expects and why the viewport
// maps it to the screen. Below the last row rowAt gives -1, clickedFile gives none and no menu
// opens.
void DuplicateView::showContextMenu(const QPoint& position) {
    const auto group = selectedGroup();
    const auto file = clickedFile(m_copies->rowAt(position.y()));
    if (!group || !file)
        return;
    const bool scanning = m_deps.controller.isScanning();
    QMenu menu(this);
    QAction* keep = menu.addAction(QStringLiteral("Keep This Copy"));
    keep->setEnabled(!scanning);
    QAction* reveal = menu.addAction(QStringLiteral("Show in File Manager"));
    reveal->setEnabled(!scanning);
    QAction* copy = menu.addAction(QStringLiteral("Copy Scanned Path"));
    // exec runs its own event loop, so progress and refreshes go on while the menu is open. The
    // group and file were copied before it and stay those the user clicked, whatever happens to
    // the table. Closing the menu without a choice returns null, which equals none of the three
    // actions.
    QAction* chosen = menu.exec(m_copies->viewport()->mapToGlobal(position));
    if (chosen == keep)
        m_deps.controller.keep(*file, *group);
    else if (chosen == reveal)
        m_deps.controller.reveal(*file, *group);
    else if (chosen == copy)
        m_deps.controller.copyPath(*file, *group);
}

// One text for the disclosure: limits, skipped items, candidates and bytes read, then a line on a
// reached limit and the issues. The limits are written out as words and match the defaults of
// DuplicateScanner::Limits (1073741824 bytes is 1 GiB, 4194304 is 4 MiB); changing a default means
// changing this sentence too.
QString DuplicateView::detailsText() const {
    const auto& snapshot = m_deps.controller.snapshot();
    if (!snapshot)
        return {};
    QStringList lines{
        QStringLiteral(
            "Up to 100,000 entries, 10,000 files, 64 folder levels and 1 GiB of content reads, including "
            "full comparisons. Other mounted filesystems are not traversed. Path storage is bounded to 4 "
            "MiB."),
        QStringLiteral(
            "Skipped: %1 hidden items, %2 packages, %3 links/aliases, %4 additional hard links, %5 special "
            "items, %6 mounted locations.")
            .arg(snapshot->skippedHidden)
            .arg(snapshot->skippedPackages)
            .arg(snapshot->skippedLinks)
            .arg(snapshot->skippedHardLinks)
            .arg(snapshot->skippedSpecial)
            .arg(snapshot->skippedMounts),
        QStringLiteral(
            "%1 same-size candidates · %2 read · %3 read issues. Results describe the scan interval; files "
            "can change afterward.")
            .arg(snapshot->candidateCount)
            .arg(fileByteCount(snapshot->bytesRead))
            .arg(snapshot->issueCount)};
    if (snapshot->limitReached)
        lines.append(
            QStringLiteral("A scan limit was reached. Choose a smaller folder for more complete results."));
    lines.append(kitScanIssueLines(snapshot->issues, snapshot->issueCount));
    return lines.join(QLatin1Char('\n'));
}

// Counts groups after filtering, not files. Only exactly 1 takes the singular, so an empty result
// reads "0 groups".
QString DuplicateView::countText() const {
    const qsizetype shown = filteredGroups().size();
    return QStringLiteral(
               "%1 %2 shown. Search finds matching groups; all copies in the selected group remain visible.")
        .arg(shown)
        .arg(shown == 1 ? QStringLiteral("group") : QStringLiteral("groups"));
}

// Title for the right pane when no group is selected. The query is tested first: setQuery moves to
// the first match by itself, so an empty pane under a query means nothing matched, not that the
// scan found nothing.
QString DuplicateView::emptyTitle() const {
    if (!m_query.isEmpty())
        return QStringLiteral("No Matching Groups");
    if (filteredGroups().isEmpty())
        return QStringLiteral("No Verified Duplicates");
    return QStringLiteral("Select a Duplicate Group");
}

// Brings the page in line with the controller and the view's own state; it may be called at any
// time and as often as needed. It runs from the outside in: tool on or off, new result, scan
// progress, then result details and, only if their content changed, the two lists. The early
// returns leave hidden parts unfilled.
void DuplicateView::refresh() {
    DuplicateController& controller = m_deps.controller;
    const bool enabled = controller.isEnabled();
    // Acts on the switch from on to off, not on the off state, so it runs once per switch. What
    // was searched, selected or exported doesn't come back when the tool is turned on again.
    if (m_wasEnabled && !enabled) {
        m_query.clear();
        m_groupID.reset();
        m_fileID.reset();
        m_exportMessage.reset();
    }
    m_wasEnabled = enabled;
    // Page 0 tells that the tool is off, page 1 holds the scan page. While it is off, nothing
    // further is updated.
    m_modes->setCurrentIndex(enabled ? 1 : 0);
    if (!enabled)
        return;

    const auto& snapshot = controller.snapshot();
    // The completion time stands for the identity of a result. A different one, or none after
    // clearing, selects the first group the query lets through and drops the file and export
    // message, which belonged to the old result. Progress during a rescan leaves the time alone,
    // so the selection in the old result holds until the new one arrives.
    const std::optional<QDateTime> completion =
        snapshot ? std::optional<QDateTime>(snapshot->completedAt) : std::nullopt;
    if (completion != m_shownCompletion) {
        m_shownCompletion = completion;
        const QList<DuplicateGroup> shown = filteredGroups();
        m_groupID = shown.isEmpty() ? std::nullopt : std::optional<QString>(shown.first().id());
        m_fileID.reset();
        m_exportMessage.reset();
    }

    const bool scanning = controller.isScanning();
    kitShowScanButtons(m_scan, scanning, controller.selectedFolder().has_value(),
                       controller.selectedFolder() || snapshot);
    m_export->setEnabled(!scanning && snapshot && !snapshot->groups.isEmpty());

    m_progressRow->setVisible(scanning);
    if (scanning) {
        const DuplicateProgress& progress = controller.progress();
        m_phase->setText(DuplicateProgress::phaseText(progress.phase));
        // This form of arg fills all the markers in one pass, so a percent sign inside an inserted
        // text isn't taken for another marker.
        m_counts->setText(QStringLiteral("%1 found · %2 processed · %3 read")
                              .arg(countedNoun(progress.files, QStringLiteral("file")),
                                   countedNoun(progress.checkedFiles, QStringLiteral("candidate")),
                                   fileByteCount(progress.bytesRead)));
        m_folder->setVisible(controller.selectedFolder().has_value());
        m_folder->setText(controller.selectedFolder() ? controller.selectedFolder()->lastKnownPath
                                                      : QString());
    }
    m_message->setVisible(controller.message().has_value());
    m_message->setText(controller.message().value_or(QString()));
    m_exportLine->setVisible(m_exportMessage.has_value());
    m_exportLine->setText(m_exportMessage.value_or(QString()));

    // The empty panel and the result block are never visible together: which one shows depends on
    // the snapshot alone. During a rescan the old result therefore stays up, marked as such by
    // m_lastResult, and the title changed here is seen only in a first scan.
    m_emptyPanel->setVisible(!snapshot);
    m_emptyTitleLabel->setText(scanning ? QStringLiteral("Comparing File Contents")
                                        : QStringLiteral("Find Repeated Content"));
    m_result->setVisible(snapshot.has_value());
    if (!snapshot)
        return;
    m_root->setText(snapshot->root.lastKnownPath);
    m_status->setText(
        QStringLiteral("%1 · %2 · %3 in scope")
            .arg(snapshot->isPartial() ? QStringLiteral("Partial scan") : QStringLiteral("Scanned"),
                 QLocale().toString(snapshot->completedAt.toLocalTime(), QLocale::ShortFormat),
                 countedNoun(snapshot->fileCount, QStringLiteral("file"))));
    m_lastResult->setVisible(scanning);
    m_groupsMetric->value()->setText(grouped(snapshot->groups.size()));
    // Labelled as repeated content and not as space to be gained, despite the method's name: as
    // the caption under the figures says, cloned files may share storage.
    m_repeatedMetric->value()->setText(fileByteCount(snapshot->reclaimableTotals()));
    m_keepMetric->value()->setText(grouped(controller.keepers().size()));
    kitShowScanDetails(m_detailsToggle, m_details, detailsText(), snapshot->isPartial());
    m_count->setText(countText());
    // Progress arrives every 0.15 s while a scan runs: the lists are rebuilt only when what they show
    // changed, so a selection, an open menu and the scroll position survive it.
    QStringList keepers;
    for (auto it = controller.keepers().begin(); it != controller.keepers().end(); ++it)
        keepers.append(it.key() + QLatin1Char('=') + it.value());
    // The keep choices are in a hash, whose iteration order isn't fixed. Sorting makes equal
    // choices give equal text; otherwise the comparison below could report a change where there
    // was none.
    keepers.sort();
    qsizetype files = 0;
    for (const DuplicateGroup& group : snapshot->groups)
        files += group.files.size();
    // A fingerprint of what the two rebuilds draw from. Anything new they show must be added here,
    // or the lists will stay as they were when it changes. A progress tick alters none of these
    // fields and ends below, while a new keep choice alters the last one and rebuilds. The
    // separator keeps neighbouring numbers apart: 1 group with 23 files and 12 groups with 3 files
    // would otherwise both read 123.
    const QString shown = QStringList{snapshot->completedAt.toString(Qt::ISODateWithMs),
                                      QString::number(snapshot->groups.size()),
                                      QString::number(files),
                                      m_query,
                                      m_groupID.value_or(QString()),
                                      m_fileID.value_or(QString()),
                                      QString::number(scanning),
                                      QString::number(controller.isRevealing()),
                                      keepers.join(QLatin1Char('|'))}
                              .join(QChar(0x1f));
    if (shown == m_shownLists)
        return;
    m_shownLists = shown;
    rebuildGroups();
    rebuildCopies();
}

// Refills the list from the filtered groups and puts the selection back by id. The whole change
// runs under m_updating, because clearing and setting the current row both emit the signal that
// leads to selectGroup, and from there back into refresh.
void DuplicateView::rebuildGroups() {
    const QList<DuplicateGroup> shown = filteredGroups();
    const QHash<QString, QString>& keepers = m_deps.controller.keepers();
    m_updating = true;
    m_groups->clear();
    int current = -1;
    for (const DuplicateGroup& group : shown) {
        // The first file speaks for the group: copies with the same contents have the same size.
        // The empty case is caught beforehand because first() may not be called on an empty list.
        const qint64 size = group.files.isEmpty() ? 0 : group.files.first().stamp.size;
        const QString name = group.files.isEmpty() ? QStringLiteral("Duplicate Files")
                                                   : lastComponent(group.files.first().relativePath);
        auto* item = new QListWidgetItem(
            QIcon::fromTheme(keepers.contains(group.id()) ? QStringLiteral("emblem-default")
                                                          : QStringLiteral("edit-copy")),
            name + QLatin1Char('\n') +
                QStringLiteral("%1 copies · %2 each").arg(group.files.size()).arg(fileByteCount(size)));
        // The id travels with the item, so the selection handler gets from a row to its group
        // without depending on the row number.
        item->setData(Qt::UserRole, group.id());
        item->setData(Qt::AccessibleDescriptionRole, keepers.contains(group.id())
                                                         ? QStringLiteral("checkmark.circle")
                                                         : QStringLiteral("doc.on.doc"));
        m_groups->addItem(item);
        // The item was just appended, so its row is the count less one. If no group has the
        // selected id, current stays -1 and setCurrentRow leaves the list without a current row.
        if (m_groupID && group.id() == *m_groupID)
            current = m_groups->count() - 1;
    }
    m_groups->setCurrentRow(current);
    m_updating = false;
}

// Refills the table for the selected group, then sets the actions and checksum below it from the
// same lookups. With no group the table is emptied, the stack turns to its text page, and the file
// actions, clear button, checksum and size line are hidden.
void DuplicateView::rebuildCopies() {
    DuplicateController& controller = m_deps.controller;
    const auto group = selectedGroup();
    const bool scanning = controller.isScanning();
    m_right->setCurrentIndex(group ? 0 : 1);
    m_rightEmpty->setText(emptyTitle());
    m_updating = true;
    m_copies->setRowCount(0);
    // The path marked to keep in this group, or none. The controller maps group id to relative
    // path, so a group has at most one kept copy and marking another replaces it.
    const std::optional<QString> kept = group && controller.keepers().contains(group->id())
                                            ? std::optional<QString>(controller.keepers().value(group->id()))
                                            : std::nullopt;
    if (group) {
        int current = -1;
        for (const DuplicateFile& file : group->files) {
            const int row = m_copies->rowCount();
            m_copies->insertRow(row);
            const bool isKept = kept && *kept == file.relativePath;
            auto* mark = new QTableWidgetItem(isKept ? QStringLiteral("✔") : QStringLiteral("○"));
            mark->setData(Qt::AccessibleTextRole,
                          isKept ? QStringLiteral("Marked to keep") : QStringLiteral("Not marked to keep"));
            mark->setTextAlignment(Qt::AlignCenter);
            // The cells carry text made for display, which may differ from the real name. Actions
            // therefore go from the row back to the group's files and never read a name out of the
            // table.
            auto* name = new QTableWidgetItem(lastComponent(file.relativePath));
            name->setToolTip(lastComponent(file.relativePath));
            auto* folder = new QTableWidgetItem(folderOf(file.relativePath));
            folder->setToolTip(shownFileName(file.relativePath));
            m_copies->setItem(row, 0, mark);
            m_copies->setItem(row, 1, name);
            m_copies->setItem(row, 2, folder);
            if (m_fileID && *m_fileID == file.relativePath)
                current = row;
        }
        // Still under m_updating, so restoring the selected row isn't taken for a click. m_fileID
        // may name no file of this group, and then no row is selected.
        if (current >= 0)
            m_copies->selectRow(current);
        else
            m_copies->clearSelection();
    }
    m_updating = false;

    // The file actions need both a group and a file, so they stay hidden right after a group is
    // chosen and appear once a copy is picked. A copy already marked turns its keep button into a
    // disabled label; the way back is the clear button, which depends on the group's mark and not
    // on the selected file.
    const auto file = selectedFile();
    m_fileActions->setVisible(group && file);
    const bool fileKept = file && kept && *kept == file->relativePath;
    m_keep->setText(fileKept ? QStringLiteral("Marked to Keep") : QStringLiteral("Keep This Copy"));
    m_keep->setEnabled(!scanning && !fileKept);
    m_reveal->setEnabled(!scanning && !controller.isRevealing());
    m_checking->setVisible(controller.isRevealing());
    m_cancelCheck->setVisible(controller.isRevealing());
    m_clearKeep->setVisible(group && kept);
    m_clearKeep->setEnabled(!scanning);
    m_checksum->setVisible(group.has_value());
    m_perFile->setVisible(group.has_value());
    // One checksum and one size serve the whole group, since its files have the same contents. The
    // size is given in exact bytes here, next to the rounded form in the group list.
    if (group) {
        m_checksum->setText(QStringLiteral("SHA-256: ") + group->checksum);
        m_perFile->setText(
            QStringLiteral("%1 bytes per file · Contents fully compared. No files have been removed.")
                .arg(grouped(group->files.isEmpty() ? 0 : group->files.first().stamp.size)));
    }
}

} // namespace talvorn
