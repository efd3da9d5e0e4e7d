/*
 * Builds the batch rename page and keeps it in step with the controller. The constructor lays out
 * the widgets once and wires the buttons to the controller, directly or through a panel that asks
 * the user first. After that, refresh() runs on the controller's stateChanged and rewrites texts,
 * tables, visibility and enabled states from what the controller holds. User actions therefore
 * travel one way, view to controller, and results come back through refresh(). The panels are
 * replaceable functions, and an empty answer or a refusal from one of them ends the action before
 * the controller is called.
 */
#include "TALVORN/files/rename/BatchRenameView.h"

#include "TALVORN/files/images/ClassicToolPieces.h"
#include "TALVORN/files/rename/BatchRenameController.h"
#include "TALVORN/files/rename/RenameOptionsView.h"
#include "TALVORN/files/studio/StudioLayouts.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitPanelPieces.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "platform/appearance/Appearance.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace talvorn::files {

namespace classic = ClassicToolPieces;

namespace {


// Makes a read-only grid with no rows; refresh() sets the row count and fills the cells.
// minimumWidths must hold at least one value, because the smallest of them is taken below, and no
// more values than there are columns. Selection starts switched off, and a caller that needs it
// turns it on afterwards.
QTableWidget* table(const QStringList& columns, const QList<int>& minimumWidths, int height) {
    auto* view = new QTableWidget(0, int(columns.size()));
    view->setHorizontalHeaderLabels(columns);
    view->verticalHeader()->hide();
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setFixedHeight(height);
    // The last column takes the space left over, so the width given for it is a starting value
    // rather than what is finally shown.
    view->horizontalHeader()->setStretchLastSection(true);
    for (int column = 0; column < minimumWidths.size(); ++column)
        view->setColumnWidth(column, minimumWidths[column]);
    // The header has a single lower limit for all its columns, so the smallest width has to serve.
    // Widths of 150, 150 and 120 give 120, which means the two wider columns can also be dragged
    // down to 120.
    view->horizontalHeader()->setMinimumSectionSize(std::ranges::min(minimumWidths));
    return view;
}

// The tooltip repeats the text when no help is given, so a name cut off by a narrow column can
// still be read in full. The table takes ownership of the item once it is set.
QTableWidgetItem* cell(const QString& text, const QString& help = {}) {
    auto* item = new QTableWidgetItem(text);
    item->setToolTip(help.isEmpty() ? text : help);
    return item;
}

// Used for messages the user may want to copy, by mouse or keyboard.
QLabel* selectableLine(const QFont& font) {
    auto* label = new QLabel;
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Without this the label guesses the format, and a message holding a file name with something
    // like <b> in it could be drawn as markup instead of as written.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Converts to local time before splitting into date and time, so both halves agree even when the
// conversion crosses midnight. The form follows the default locale.
QString dateLine(const QDateTime& moment) {
    const QLocale locale;
    return locale.toString(moment.toLocalTime().date(), QLocale::ShortFormat) + QStringLiteral(", ") +
           locale.toString(moment.toLocalTime().time(), QLocale::ShortFormat);
}

} // namespace

// Lets the user pick one or more existing files. Cancelling gives an empty list, which
// chooseFiles() takes as no change.
QStringList BatchRenameView::chooseFilesPanel(QWidget* parent) {
    QFileDialog panel(parent, QStringLiteral("Choose Files"), QDir::homePath());
    panel.setFileMode(QFileDialog::ExistingFiles);
    // A link reaches the engine as the link itself, which refuses it.
    panel.setOption(QFileDialog::DontResolveSymlinks);
    panel.setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
    if (panel.exec() != QDialog::Accepted)
        return {};
    return panel.selectedFiles();
}

std::optional<QString> BatchRenameView::exportPanel(QWidget* parent) {
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Export Record"),
                                                      QStringLiteral("TALVORN-Rename-Record.json"),
                                                      QStringLiteral("JSON (*.json)"));
    // The save dialog reports cancelling as an empty path; it becomes nullopt here so that the
    // caller can't take it for a destination.
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

// Asks with two buttons, Cancel and one labelled with the action itself. True is returned for that
// second button alone; closing the box or pressing Escape counts as Cancel.
bool BatchRenameView::confirmPanel(QWidget* parent, const QString& title, const QString& text, const QString& confirm,
                                   bool destructive) {
    QMessageBox box(QMessageBox::Question, title, title, QMessageBox::Cancel, parent);
    box.setInformativeText(text);
    QPushButton* accept = box.addButton(confirm, destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    // Pressing Enter without reading the question cancels, so a rename, undo or clear needs a
    // deliberate choice.
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    // The added button has no standard button code, so the answer is found by comparing pointers
    // rather than from the result of exec().
    return box.clickedButton() == accept;
}

// Creates the widgets in the order they appear on the page. The controller is held by reference
// and must outlive the view.
BatchRenameView::BatchRenameView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_controller(dependencies.controller)
    , m_dependencies(std::move(dependencies)) {
    setObjectName(QStringLiteral("batchRenameView"));
    // The parameter has been moved from by now, so the checks are made on the member. A panel left
    // unset gets the desktop one, which means later calls need no test for an empty function.
    if (!m_dependencies.chooseFiles)
        m_dependencies.chooseFiles = chooseFilesPanel;
    if (!m_dependencies.chooseExport)
        m_dependencies.chooseExport = exportPanel;
    if (!m_dependencies.confirm)
        m_dependencies.confirm = confirmPanel;

    auto* outer = flushColumn(this);
    m_stack = new QStackedWidget;
    outer->addWidget(m_stack);
    // The off panel must be added first: refresh() and showsOffPanel() rely on it being page 0 and
    // on the main page being page 1.
    m_stack->addWidget(classic::placeholder(QStringLiteral("character.cursor.ibeam"), QStringLiteral("Batch Rename Is Off"),
                                           QStringLiteral("Enable the module to preview and rename selected files.")));

    m_main = new QWidget;
    auto* column = flushColumn(m_main, 18);
    m_stack->addWidget(m_main);

    // Selection.
    m_selectionRow = new QWidget;
    auto* selection = flushRow(m_selectionRow);
    auto* choose = new KitBorderedButton(QStringLiteral("Choose Files…"));
    // The shortcut belongs to the button, so it stops working along with it whenever refresh()
    // disables the selection row.
    choose->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    auto* clearSelection = new KitBorderedButton(QStringLiteral("Clear Selection"));
    m_clearSelection = clearSelection;
    auto* reset = new KitBorderedButton(QStringLiteral("Reset Options"));
    selection->addWidget(choose);
    selection->addWidget(clearSelection);
    selection->addWidget(reset);
    selection->addStretch(1);
    m_count = classic::text(QString(), classic::calloutFont(), KitSystemColors::secondaryLabel());
    selection->addWidget(m_count);
    column->addWidget(m_selectionRow);
    connect(choose, &QAbstractButton::clicked, this, &BatchRenameView::chooseFiles);
    connect(clearSelection, &QAbstractButton::clicked, this, [this] { m_controller.clearSelection(); });
    connect(reset, &QAbstractButton::clicked, this, [this] { m_controller.resetOptions(); });

    // Options.
    BatchRenameController* controller = &m_controller;
    // The options view gets a getter and a setter instead of a copy, so it reads the controller's
    // current options each time it asks.
    m_options = new RenameOptionsView([controller] { return controller->options(); },
                                      [controller](const RenameOptions& options) { controller->setOptions(options); });
    column->addWidget(m_options);

    // Actions.
    auto* actions = new QHBoxLayout;
    auto* preview = new KitBorderedButton(QStringLiteral("Preview Names"));
    preview->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    m_previewButton = preview;
    actions->addWidget(preview);
    m_progress = kitBusySpinner();
    actions->addWidget(m_progress);
    auto* cancel = new KitBorderedButton(QStringLiteral("Cancel"));
    m_cancelButton = cancel;
    actions->addWidget(cancel);
    actions->addStretch(1);
    // The zero is a placeholder; the refresh() at the end of the constructor replaces it with the
    // real count.
    auto* apply = new KitBorderedButton(QStringLiteral("Rename 0 Files…"));
    apply->setProminent(true);
    m_applyButton = apply;
    actions->addWidget(apply);
    // The buttons were added to a layout that belongs to no widget yet. Joining it to the column
    // is what gives them their parent and puts them on the page.
    column->addLayout(actions);
    connect(preview, &QAbstractButton::clicked, this, [this] { m_controller.createPreview(); });
    connect(cancel, &QAbstractButton::clicked, this, [this] { m_controller.cancel(); });
    // Goes through confirmApply() rather than straight to the controller, so clicking the button
    // can't rename anything without the question being answered.
    connect(apply, &QAbstractButton::clicked, this, &BatchRenameView::confirmApply);

    // Preview area.
    m_emptyPanel = classic::placeholder(QStringLiteral("doc.on.doc"), QStringLiteral("Choose Files to Begin"),
                                       QStringLiteral("Select up to 200 regular files. Review every resulting name before "
                                                      "applying the changes."));
    column->addWidget(m_emptyPanel);
    m_orderNote = classic::text(QStringLiteral("Files are numbered in ascending order by their full path. Change the "
                                              "options, then create a new preview."),
                               classic::calloutFont(), KitSystemColors::secondaryLabel());
    column->addWidget(m_orderNote);
    m_previewBlock = new QWidget;
    auto* previewColumn = flushColumn(m_previewBlock);
    m_previewHeadline = classic::text(QString(), classic::headlineFont());
    previewColumn->addWidget(m_previewHeadline);
    m_previewTable = table({QStringLiteral("Original Name"), QStringLiteral("New Name"), QStringLiteral("Status")},
                           {150, 150, 180}, 240);
    m_previewTable->setObjectName(QStringLiteral("renamePreviewTable"));
    // Overrides the setting from table(), since rows here can be picked for removal. Whole rows
    // are selected because removeSelectedFiles() works from selectedRows(), which reports just the
    // rows selected in full.
    m_previewTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_previewTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    previewColumn->addWidget(m_previewTable);
    m_previewCounts = classic::caption(QString());
    previewColumn->addWidget(m_previewCounts);
    m_removeButton = new KitBorderedButton(QStringLiteral("Remove from Batch"));
    m_removeButton->setToolTip(QStringLiteral("Leave the selected files out, so the others can be renamed"));
    previewColumn->addWidget(m_removeButton, 0, Qt::AlignLeft);
    connect(m_removeButton, &QAbstractButton::clicked, this, &BatchRenameView::removeSelectedFiles);
    // Selecting rows doesn't change the controller, so no stateChanged follows and the button has
    // to be updated here. The condition must match the one in refresh().
    connect(m_previewTable, &QTableWidget::itemSelectionChanged, this, [this] {
        m_removeButton->setEnabled(m_controller.canStart() && !m_previewTable->selectedItems().isEmpty());
    });
    column->addWidget(m_previewBlock);

    m_status = selectableLine(classic::calloutFont());
    m_status->setObjectName(QStringLiteral("renameStatus"));
    column->addWidget(m_status);
    m_recordError = selectableLine(classic::calloutFont());
    // Works on a copy of the label's own palette and changes WindowText, the role a label draws
    // its text with; the other colours stay as they were.
    QPalette orange = m_recordError->palette();
    orange.setColor(QPalette::WindowText, KitSystemColors::orange().resolve(KitEnvironment::appearance(this)));
    m_recordError->setPalette(orange);
    column->addWidget(m_recordError);

    // The last batch.
    m_recordSection = new QWidget;
    auto* record = flushColumn(m_recordSection, 12);
    record->addWidget(new KitDivider);
    auto* header = new QHBoxLayout;
    header->addWidget(classic::text(QStringLiteral("Last Rename"), classic::headlineFont()));
    header->addStretch(1);
    auto* exportButton = new KitBorderedButton(QStringLiteral("Export Record…"));
    auto* clearRecord = new KitBorderedButton(QStringLiteral("Clear Record…"));
    header->addWidget(exportButton);
    header->addWidget(clearRecord);
    record->addLayout(header);
    // The body is a separate widget from the header so that it can be hidden by itself. With a
    // record error and no receipt, Export and Clear stay within reach while the table and Undo are
    // gone.
    m_recordBody = new QWidget;
    auto* body = flushColumn(m_recordBody, 12);
    m_recordDate = classic::caption(QString());
    body->addWidget(m_recordDate);
    m_recordTable = table({QStringLiteral("Original Name"), QStringLiteral("Renamed To"), QStringLiteral("Result")},
                          {150, 150, 120}, 200);
    m_recordTable->setObjectName(QStringLiteral("renameRecordTable"));
    body->addWidget(m_recordTable);
    m_recordMessages = selectableLine(classic::captionFont());
    body->addWidget(m_recordMessages);
    auto* undoRow = new QHBoxLayout;
    auto* undo = new KitBorderedButton(QStringLiteral("Undo Last Rename…"));
    m_undoButton = undo;
    undoRow->addWidget(undo);
    undoRow->addStretch(1);
    body->addLayout(undoRow);
    m_reviewNote = classic::caption(QStringLiteral("Review or undo this batch, then clear its record before applying another "
                                                  "batch."));
    body->addWidget(m_reviewNote);
    record->addWidget(m_recordBody);
    column->addWidget(m_recordSection);
    connect(exportButton, &QAbstractButton::clicked, this, &BatchRenameView::exportRecord);
    connect(clearRecord, &QAbstractButton::clicked, this, &BatchRenameView::confirmClear);
    connect(undo, &QAbstractButton::clicked, this, &BatchRenameView::confirmUndo);

    column->addWidget(classic::caption(QStringLiteral(
        "Renaming changes the original file names in place. It does not make copies or alter file contents. Existing "
        "destinations are never overwritten. Some volumes, including FAT and exFAT drives, do not support this operation.")));
    column->addStretch(1);

    // Connected and then run once by hand, so the page is right before the first signal. The call
    // has to come last, because refresh() uses the widgets created above without checking for
    // null.
    connect(&m_controller, &BatchRenameController::stateChanged, this, &BatchRenameView::refresh);
    refresh();
}

// An empty list means the user cancelled, and the files chosen earlier are then kept.
void BatchRenameView::chooseFiles() {
    const QStringList paths = m_dependencies.chooseFiles(this);
    if (!paths.isEmpty())
        m_controller.chooseFiles(paths);
}

// The count serves the wording of the question; apply() takes no arguments and works from the
// controller's own state. With no preview the question would say 0, though the button leading here
// follows canApply().
void BatchRenameView::confirmApply() {
    const qsizetype ready = m_controller.preview() ? m_controller.preview()->changeCount() : 0;
    if (m_dependencies.confirm(this, QStringLiteral("Apply the reviewed names?"),
                               QString::number(ready) +
                                   QStringLiteral(" original files will be renamed in their current folders. If a file has "
                                                  "changed or a destination is occupied, the operation stops. Completed "
                                                  "changes can be reviewed and undone from the last rename record."),
                               QStringLiteral("Rename Files"), false))
        m_controller.apply();
}

void BatchRenameView::confirmUndo() {
    if (m_dependencies.confirm(this, QStringLiteral("Restore original names?"),
                               QStringLiteral("Only matching files are restored. If a file changed or its original name is "
                                              "in use, it is left alone and the result is shown."),
                               QStringLiteral("Undo Last Rename"), false))
        m_controller.undo();
}

// The one question asked as destructive, which gives its button the destructive role in
// confirmPanel(). Apply and undo pass false.
void BatchRenameView::confirmClear() {
    if (m_dependencies.confirm(this, QStringLiteral("Clear the last rename record?"),
                               QStringLiteral("This removes the last batch from this view and allows a new batch. Files keep "
                                              "their current names. One recovery copy of the record is kept; export it "
                                              "first if you need a separate history."),
                               QStringLiteral("Clear Record"), true))
        m_controller.clearRecord();
}

void BatchRenameView::exportRecord() {
    if (const std::optional<QString> destination = m_dependencies.chooseExport(this))
        m_controller.exportRecord(*destination);
}

QString BatchRenameView::countText() const {
    return m_count->text();
}

// Gives the text as the user would see it, so a hidden line reads as empty. isHidden() looks at
// the label's own flag, whereas isVisible() would also be false whenever the page itself isn't on
// screen.
QString BatchRenameView::statusText() const {
    return m_status->isHidden() ? QString() : m_status->text();
}

QString BatchRenameView::recordErrorText() const {
    return m_recordError->isHidden() ? QString() : m_recordError->text();
}

bool BatchRenameView::showsOffPanel() const {
    return m_stack->currentIndex() == 0;
}

// Tests the section's own flag, as statusText() does, so the answer holds even before the window
// is shown.
bool BatchRenameView::showsRecord() const {
    return !m_recordSection->isHidden();
}

// Redraws the page from the controller alone, so it can run at any time and as often as needed. It
// also fills the main page while the off panel is showing, which leaves it up to date when the
// module is enabled again.
void BatchRenameView::refresh() {
    const BatchRenameController& controller = m_controller;
    m_stack->setCurrentIndex(controller.isEnabled() ? 1 : 0);
    // Files still arriving from the shelf count as work too: the inputs are locked and the spinner
    // and Cancel appear, just as during a rename.
    const bool working = controller.isBusy() || controller.isReceivingShelfFiles();
    const qsizetype files = controller.files().size();
    m_selectionRow->setEnabled(!working);
    // The button sits inside the selection row, and a child of a disabled widget can't be used
    // whatever its own setting. With 3 files chosen during work it is set enabled here yet stays
    // out of reach until the row is enabled again.
    m_clearSelection->setEnabled(files > 0);
    m_count->setText(files == 1 ? QStringLiteral("1 file selected") : QString::number(files) + QStringLiteral(" files selected"));
    m_options->refresh();
    m_options->setEnabled(!working);

    const std::optional<RenamePreview>& preview = controller.preview();
    const qsizetype ready = preview ? preview->changeCount() : 0;
    const qsizetype blocked = preview ? preview->issueCount() : 0;
    // Needs all three: no work going on, at least one file, and options that pass isValid().
    m_previewButton->setEnabled(!working && files > 0 && controller.options().isValid());
    m_progress->setVisible(working);
    m_cancelButton->setVisible(working);
    m_applyButton->setText(QStringLiteral("Rename %1 Files…").arg(ready));
    m_applyButton->setEnabled(controller.canApply());

    // Exactly one of these three shows at a time. No files and no preview gives the empty panel, 3
    // files without a preview give the order note, and a preview gives its block whatever the
    // number of files.
    m_emptyPanel->setVisible(!preview && files == 0);
    m_orderNote->setVisible(!preview && files > 0);
    m_previewBlock->setVisible(preview.has_value());
    if (preview) {
        m_previewHeadline->setText(QStringLiteral("Preview \u00B7 ") + dateLine(preview->createdAt));
        // Lowering the count drops the surplus rows with their cells, and setItem() below deletes
        // the cell it replaces, so repeated refreshes neither leak items nor leave old rows
        // behind.
        m_previewTable->setRowCount(int(preview->entries.size()));
        for (int row = 0; row < preview->entries.size(); ++row) {
            const RenameEntry& entry = preview->entries[row];
            // An issue wins over the name comparison: an entry that has an issue and an unchanged
            // name shows the issue, not "Unchanged".
            const QString status = entry.issue ? *entry.issue
                                   : entry.proposedName == entry.originalName ? QStringLiteral("Unchanged")
                                                                               : QStringLiteral("Ready");
            // The cell holds a display form of the name, so it must not be used to find the file
            // again; removeSelectedFiles() goes by row number instead.
            m_previewTable->setItem(row, 0, cell(renameShownName(entry.originalName)));
            m_previewTable->setItem(row, 1, cell(renameShownName(entry.proposedName)));
            auto* statusCell = cell(status);
            if (entry.issue)
                statusCell->setForeground(KitSystemColors::red().resolve(KitEnvironment::appearance(this)));
            m_previewTable->setItem(row, 2, statusCell);
        }
        // Checked again here because canStart() can change while the selection stays the same, and
        // that sends no selection signal.
        m_removeButton->setEnabled(controller.canStart() && !m_previewTable->selectedItems().isEmpty());
        m_previewCounts->setText(QStringLiteral("%1 ready \u00B7 %2 blocked. All collisions must be resolved before applying. "
                                                "Case-only renames and swaps are treated as collisions.")
                                     .arg(ready)
                                     .arg(blocked));
    }

    m_status->setVisible(controller.message().has_value());
    m_status->setText(controller.message().value_or(QString()));
    m_recordError->setVisible(controller.recordError().has_value());
    m_recordError->setText(controller.recordError().value_or(QString()));

    const std::optional<RenameReceipt>& receipt = controller.receipt();
    // Shown for an error as well as for a receipt, so a record that could not be loaded can still
    // be exported or cleared. With neither, the whole section disappears.
    m_recordSection->setVisible(receipt || controller.recordError());
    m_recordSection->setEnabled(!working);
    m_recordBody->setVisible(receipt.has_value());
    if (receipt) {
        m_recordDate->setText(dateLine(receipt->createdAt));
        m_recordTable->setRowCount(int(receipt->items.size()));
        QStringList messages;
        for (int row = 0; row < receipt->items.size(); ++row) {
            const RenameReceiptItem& item = receipt->items[row];
            const QString result = renameOutcomeText(item.outcome);
            // The tooltip is the folder instead of the name, which tells apart files of the same
            // name from different folders.
            m_recordTable->setItem(row, 0, cell(renameShownName(item.entry.originalName), item.entry.parentPath));
            m_recordTable->setItem(row, 1, cell(renameShownName(item.entry.proposedName)));
            // The column shows the short outcome, and the tooltip gives the item's message if it
            // has one, otherwise the outcome again.
            m_recordTable->setItem(row, 2, cell(result, item.message.value_or(result)));
            // Messages are gathered below the table as well, one line per file, because tooltip
            // text can't be selected and copied. Items without a message add no line, and with
            // none at all the label is hidden.
            if (item.message)
                messages.append(item.entry.originalName + QStringLiteral(": ") + *item.message);
        }
        m_recordMessages->setVisible(!messages.isEmpty());
        m_recordMessages->setText(messages.join(QLatin1Char('\n')));
        // Open items decide both the Undo button and the note asking for a review. Once none are
        // left, the table stays readable but there is nothing to undo.
        const bool open = receipt->hasOpenItems();
        m_undoButton->setEnabled(open);
        m_reviewNote->setVisible(open);
    }
}

void BatchRenameView::removeSelectedFiles() {
    // The i-th row is the preview's i-th entry, which is the i-th chosen file in numbering order.
    const QStringList ordered = renameNumberingOrder(m_controller.files());
    const std::optional<RenamePreview>& preview = m_controller.preview();
    // Matching by position holds only while both lists have the same length. A preview of 5
    // entries against 4 files would point rows at the wrong paths, so nothing is removed then.
    if (!preview || preview->entries.size() != ordered.size())
        return;
    // The paths are collected first and handed over in one call, since a change in the controller
    // can rebuild the table and its selection. Selecting rows 0 and 2 passes the first and third
    // path in numbering order.
    QStringList chosen;
    for (const QModelIndex& index : m_previewTable->selectionModel()->selectedRows())
        if (index.row() < ordered.size())
            chosen.append(ordered[index.row()]);
    m_controller.removeFiles(chosen);
}

} // namespace talvorn::files
