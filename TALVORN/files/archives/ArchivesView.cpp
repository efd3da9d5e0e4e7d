#include "TALVORN/files/archives/ArchivesView.h"

#include "TALVORN/files/archives/ArchiveController.h"
#include "TALVORN/files/archives/ArchivePreviewModel.h"
#include "TALVORN/files/archives/ArchiveSelectableText.h"
#include "TALVORN/files/images/ClassicToolPieces.h"
#include "TALVORN/files/studio/StudioKit.h"
#include "TALVORN/files/studio/StudioLayouts.h"
#include "TALVORN/kit/FolderPanel.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitPanelPieces.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QShortcut>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

using ClassicToolPieces::calloutFont;
using ClassicToolPieces::captionFont;
using ClassicToolPieces::headlineFont;
using ClassicToolPieces::text;

ArchiveSelectableText* selectableText(const QFont& font, const AdaptiveColor& color)
{
    return new ArchiveSelectableText(font, color);
}

QWidget* emptyState(const QString& symbol, KitText*& title, KitText*& description)
{
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setAlignment(Qt::AlignCenter);
    column->addWidget(new SymbolTile(symbol, 28, KitSystemColors::secondaryLabel(), QSizeF(36, 36)), 0, Qt::AlignHCenter);
    title = text(QString(), headlineFont(), KitSystemColors::label());
    title->setAlignment(Qt::AlignHCenter);
    description = text(QString(), calloutFont(), KitSystemColors::secondaryLabel());
    description->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    column->addWidget(description);
    return block;
}

QString zipPanel(QWidget* parent)
{
    QFileDialog panel(parent, QString(), QString(), QStringLiteral("ZIP archives (*.zip *.ZIP)"));
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setLabelText(QFileDialog::Accept, QStringLiteral("Preview"));
    panel.setWindowTitle(QStringLiteral("Choose a ZIP to inspect before extracting into a new folder."));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return {};
    return panel.selectedFiles().first();
}

} // namespace

QString ArchivesView::progressLine(const QString& phase, qint64 completed, qint64 total)
{
    if (total >= 1)
        return phase + QStringLiteral(" · ") + QString::number(completed) + QStringLiteral(" of ") + QString::number(total)
            + QStringLiteral(" items");
    return phase + QStringLiteral("…");
}

ArchivesView::ArchivesView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_controller(dependencies.controller)
    , m_dependencies(std::move(dependencies))
{
    setObjectName(QStringLiteral("archivesClassic"));
    if (!m_dependencies.chooseSources) {
        m_dependencies.chooseSources = [](QWidget* parent, bool create) -> QStringList {
            if (create)
                return chooseFilesAndFolders(parent, QStringLiteral("Preview"));
            const QString zip = zipPanel(parent);
            return zip.isEmpty() ? QStringList{} : QStringList{zip};
        };
    }
    if (!m_dependencies.chooseDestination) {
        m_dependencies.chooseDestination = [](QWidget* parent) {
            return FolderPanel{QStringLiteral("Choose the parent folder. TALVORN creates a new output here and never "
                                              "replaces an existing item."),
                               QStringLiteral("Choose Destination")}
                .choose(parent);
        };
    }
    m_preview = new ArchivePreviewModel(this);
    auto* column = flushColumn(this, 16);

    // 1. A partial output that could not be removed.
    m_cleanup = new QWidget;
    auto* cleanup = new QVBoxLayout(m_cleanup);
    cleanup->setSpacing(8);
    auto* cleanupTitle = new QHBoxLayout;
    cleanupTitle->addWidget(new SymbolTile(QStringLiteral("exclamationmark.triangle"), 13, KitSystemColors::orange(),
                                           QSizeF(18, 18)));
    cleanupTitle->addWidget(text(QStringLiteral("Partial Output Needs Review"), headlineFont(), KitSystemColors::label()), 1);
    cleanup->addLayout(cleanupTitle);
    cleanup->addWidget(text(QStringLiteral("Some unfinished output could not be safely removed. Review this location in "
                                           "the file manager before retrying:"),
                            calloutFont(), KitSystemColors::label()));
    m_cleanupPath = selectableText(calloutFont(), KitSystemColors::label());
    cleanup->addWidget(m_cleanupPath);
    m_keep = new KitBorderedButton(QStringLiteral("Keep Partial Output and Dismiss Notice"));
    cleanup->addWidget(m_keep, 0, Qt::AlignLeft);
    connect(m_keep, &QAbstractButton::clicked, this, [this] { m_controller.keepPartialOutput(); });
    column->addWidget(m_cleanup);

    // 2. Progress.
    m_progressRow = new QWidget;
    auto* progressColumn = flushColumn(m_progressRow);
    auto* progress = new QHBoxLayout;
    progress->addWidget(kitBusySpinner());
    m_progressText = text(QString(), calloutFont(), KitSystemColors::label());
    progress->addWidget(m_progressText, 1);
    m_cancel = new KitBorderedButton(QStringLiteral("Cancel"));
    progress->addWidget(m_cancel);
    progressColumn->addLayout(progress);
    m_progressItem = selectableText(captionFont(), KitSystemColors::secondaryLabel());
    m_progressItem->setMaxLines(2);
    progressColumn->addWidget(m_progressItem);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_controller.cancel(); });
    auto* cancelKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period), this);
    connect(cancelKey, &QShortcut::activated, this, [this] {
        if (m_controller.isBusy() && !m_controller.isCancelling())
            m_controller.cancel();
    });
    column->addWidget(m_progressRow);

    // 3, 4. The status lines.
    m_message = selectableText(calloutFont(), KitSystemColors::label());
    column->addWidget(m_message);
    m_actionMessage = selectableText(calloutFont(), KitSystemColors::label());
    column->addWidget(m_actionMessage);

    // 5. Off.
    KitText* offTitle = nullptr;
    KitText* offText = nullptr;
    m_off = emptyState(QStringLiteral("archivebox"), offTitle, offText);
    offTitle->setText(QStringLiteral("Archives Is Off"));
    offText->setText(QStringLiteral(
        "Turn on Archives to make a ZIP, or to open ZIP, RAR, 7-Zip, ISO and other archives into a new folder."));
    column->addWidget(m_off);

    m_on = new QWidget;
    auto* on = flushColumn(m_on, 16);
    column->addWidget(m_on);

    // 6. Operation.
    auto* operation = new QHBoxLayout;
    m_operation = new KitSegmentedControl({QStringLiteral("Create ZIP"), QStringLiteral("Extract ZIP")});
    m_operation->setAccessibleName(QStringLiteral("Operation"));
    m_operation->setFixedWidth(270);
    connect(m_operation, &KitSegmentedControl::currentIndexChanged, this, [this](int index) {
        m_controller.setMode(index == 1 ? ArchiveMode::extract : ArchiveMode::create);
        refresh();
    });
    operation->addWidget(m_operation);
    operation->addStretch(1);
    m_clear = new KitBorderedButton(QStringLiteral("Clear"));
    connect(m_clear, &QAbstractButton::clicked, this, &ArchivesView::clear);
    operation->addWidget(m_clear);
    on->addLayout(operation);

    // 7. Sources.
    auto* source = new QHBoxLayout;
    m_source = new KitBorderedButton(QString());
    connect(m_source, &QAbstractButton::clicked, this, &ArchivesView::chooseSources);
    source->addWidget(m_source);
    m_compression = new QComboBox;
    m_compression->addItems({QStringLiteral("Compress"), QStringLiteral("Store Without Compression")});
    m_compression->setAccessibleName(QStringLiteral("Compression"));
    m_compression->setMaximumWidth(300);
    connect(m_compression, &QComboBox::currentIndexChanged, this, [this](int index) {
        const ArchiveCompression chosen = index == 1 ? ArchiveCompression::store : ArchiveCompression::deflate;
        if (chosen != m_controller.compression())
            m_controller.setCompression(chosen);
    });
    source->addWidget(m_compression);
    // A ZIP with a password asks for it here; Return reads it again with the password.
    m_password = new QLineEdit;
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("Password for this archive"));
    m_password->setAccessibleName(QStringLiteral("Password for this archive"));
    m_password->setMaximumWidth(300);
    connect(m_password, &QLineEdit::textEdited, this, [this](const QString& text) { m_controller.setPassword(text); });
    connect(m_password, &QLineEdit::returnPressed, this, [this] { m_controller.start(); });
    source->addWidget(m_password);
    source->addStretch(1);
    on->addLayout(source);

    // 8. What is kept.
    on->addWidget(text(QStringLiteral("File contents only. Extended attributes and executable permissions are not preserved."),
                       captionFont(), KitSystemColors::secondaryLabel()));

    // 9. Preview.
    m_previewBlock = new QWidget;
    auto* previewColumn = flushColumn(m_previewBlock, 10);
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    m_previewTitle = text(QString(), headlineFont(), KitSystemColors::label());
    m_summary = text(QString(), captionFont(), KitSystemColors::secondaryLabel());
    titles->addWidget(m_previewTitle);
    titles->addWidget(m_summary);
    header->addLayout(titles, 1);
    m_search = new QLineEdit;
    m_search->setPlaceholderText(QStringLiteral("Search archive paths"));
    m_search->setAccessibleName(QStringLiteral("Search archive paths"));
    m_search->setClearButtonEnabled(true);
    m_search->setMaximumWidth(300);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& query) {
        m_preview->setQuery(query);
        refreshCaptions();
    });
    header->addWidget(m_search);
    previewColumn->addLayout(header);
    m_table = new QTableView;
    m_table->setModel(m_preview);
    m_table->setFixedHeight(270);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSortingEnabled(false);
    m_table->verticalHeader()->hide();
    m_table->setTextElideMode(Qt::ElideMiddle);
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->horizontalHeader()->resizeSection(1, 110);
    m_table->horizontalHeader()->resizeSection(2, 115);
    m_table->setMinimumWidth(230 + 110 + 115);
    previewColumn->addWidget(m_table);
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (current.isValid())
            m_selection = current.data(Qt::UserRole).toString();
        refreshCaptions();
    });
    connect(m_preview, &QAbstractItemModel::modelReset, this, [this] {
        // The selection outlives a search that hides its row, and comes back with it.
        const QList<ArchivePreviewModel::Row>& rows = m_preview->visibleRows();
        for (qsizetype row = 0; row < rows.size(); ++row) {
            if (rows.at(row).path == m_selection) {
                const QSignalBlocker block(m_table->selectionModel());
                m_table->selectionModel()->setCurrentIndex(m_preview->index(int(row), 0),
                                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            }
        }
    });
    m_selected = selectableText(captionFont(), KitSystemColors::label());
    m_emptyMessage = text(QString(), captionFont(), KitSystemColors::secondaryLabel());
    m_countLine = text(QString(), captionFont(), KitSystemColors::secondaryLabel());
    previewColumn->addWidget(m_selected);
    previewColumn->addWidget(m_emptyMessage);
    previewColumn->addWidget(m_countLine);
    on->addWidget(m_previewBlock);
    m_previewEmpty = emptyState(QStringLiteral("archivebox"), m_previewEmptyTitle, m_previewEmptyText);
    m_previewEmpty->setMinimumHeight(180);
    on->addWidget(m_previewEmpty);
    auto* searchKey = new QShortcut(QKeySequence::Find, this);
    connect(searchKey, &QShortcut::activated, this, [this] {
        if (m_previewBlock->isVisible())
            m_search->setFocus(Qt::ShortcutFocusReason);
    });

    // 10. Destination.
    m_destinationBlock = new QWidget;
    auto* destination = flushColumn(m_destinationBlock, 10);
    auto* folderRow = new QHBoxLayout;
    auto* chooseFolder = new KitBorderedButton(QStringLiteral("Choose Destination…"));
    connect(chooseFolder, &QAbstractButton::clicked, this, &ArchivesView::chooseDestination);
    folderRow->addWidget(chooseFolder);
    m_destinationPath = selectableText(captionFont(), KitSystemColors::label());
    m_destinationPath->setMaxLines(2);
    folderRow->addWidget(m_destinationPath, 1);
    destination->addLayout(folderRow);
    auto* nameRow = new QHBoxLayout;
    m_name = new QLineEdit;
    m_name->setMaximumWidth(380);
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& name) { m_controller.setOutputName(name); });
    nameRow->addWidget(m_name, 1);
    nameRow->addStretch(0);
    m_start = new KitBorderedButton(QString());
    m_start->setProminent(true);
    connect(m_start, &QAbstractButton::clicked, this, [this] { m_controller.start(); });
    nameRow->addWidget(m_start);
    destination->addLayout(nameRow);
    m_nameProblem = text(QString(), captionFont(), KitSystemColors::red());
    destination->addWidget(m_nameProblem);
    m_outputPath = selectableText(captionFont(), KitSystemColors::label());
    destination->addWidget(m_outputPath);
    destination->addWidget(text(QStringLiteral("Existing files and folders are never overwritten. Choose a new name for "
                                               "each output."),
                                captionFont(), KitSystemColors::secondaryLabel()));
    on->addWidget(m_destinationBlock);

    // 11. The last output.
    m_lastOutput = new QWidget;
    auto* last = flushColumn(m_lastOutput, 8);
    auto* lastTitle = new QHBoxLayout;
    lastTitle->addWidget(new SymbolTile(QStringLiteral("checkmark.circle"), 13, KitSystemColors::green(), QSizeF(18, 18)));
    m_lastTitle = text(QString(), headlineFont(), KitSystemColors::label());
    lastTitle->addWidget(m_lastTitle, 1);
    last->addLayout(lastTitle);
    m_lastPath = selectableText(calloutFont(), KitSystemColors::label());
    last->addWidget(m_lastPath);
    m_lastLine = text(QString(), captionFont(), KitSystemColors::secondaryLabel());
    last->addWidget(m_lastLine);
    auto* actions = new QHBoxLayout;
    if (m_controller.canReveal()) {
        auto* reveal = new KitBorderedButton(QStringLiteral("Show in File Manager"));
        connect(reveal, &QAbstractButton::clicked, this, [this] { m_controller.revealOutput(); });
        actions->addWidget(reveal);
    }
    auto* copy = new KitBorderedButton(QStringLiteral("Copy Output Path"));
    connect(copy, &QAbstractButton::clicked, this, [this] { m_controller.copyOutputPath(); });
    actions->addWidget(copy);
    if (m_dependencies.addToShelf)
        if (QWidget* add = m_dependencies.addToShelf())
            actions->addWidget(add);
    actions->addStretch(1);
    last->addLayout(actions);
    on->addWidget(m_lastOutput);

    // 12. The limits, collapsed until opened.
    m_limitsToggle = ClassicToolPieces::disclosure(QStringLiteral("Supported Archives and Limits"));
    on->addWidget(m_limitsToggle);
    m_limits = new QWidget;
    auto* limits = new QVBoxLayout(m_limits);
    limits->setContentsMargins(0, 8, 0, 0);
    limits->setSpacing(5);
    for (const QString& line :
         {QStringLiteral("File contents only. Extended attributes, executable permissions, ownership, and source "
                         "timestamps are not restored. The download origin mark is preserved when present; outputs are "
                         "never opened automatically."),
          QStringLiteral("Create skips AppleDouble files and .DS_Store inside folders. Extraction rejects AppleDouble and "
                         "__MACOSX metadata paths. Links, devices and other special files cannot be selected as sources."),
          QStringLiteral("ZIPs are made as ZIP32, Store or Deflate, with UTF-8 or ASCII names: at most 128 MiB per file or "
                         "ZIP, 512 MiB expanded data, 5,000 entries including folders, 32 levels, and 1,024 UTF-8 bytes "
                         "per path. A ZIP with a password, ZIP64 or another variant is opened as RAR, 7-Zip and the "
                         "other formats are."),
          QStringLiteral("Output is visible while work runs. Cancel removes only unchanged output created by this "
                         "operation; any item that cannot be safely removed is reported. This is a file transfer tool, "
                         "not a complete system backup.")}) {
        auto* label = text(line, captionFont(), KitSystemColors::secondaryLabel());
        limits->addWidget(label);
    }
    m_limits->hide();
    on->addWidget(m_limits);
    connect(m_limitsToggle, &QToolButton::toggled, this, &ArchivesView::openLimits);
    column->addStretch(1);

    m_wasEnabled = m_controller.isEnabled();
    connect(&m_controller, &ArchiveController::stateChanged, this, &ArchivesView::refresh);
    connect(&m_controller, &ArchiveController::progressChanged, this, &ArchivesView::refresh);
    refresh();
}

void ArchivesView::openLimits(bool open)
{
    ClassicToolPieces::openDisclosure(m_limitsToggle, m_limits, open);
}

void ArchivesView::chooseSources()
{
    const bool create = m_controller.mode() == ArchiveMode::create;
    const QStringList chosen = m_dependencies.chooseSources(this, create);
    if (chosen.isEmpty())
        return;
    // The mode is read again: the panel was modal, and the page may have changed under it.
    if (m_controller.mode() == ArchiveMode::create)
        m_controller.load(chosen);
    else
        m_controller.loadArchive(chosen.first());
}

void ArchivesView::chooseDestination()
{
    if (const std::optional<QString> folder = m_dependencies.chooseDestination(this))
        m_controller.chooseDestination(*folder);
}

void ArchivesView::clear()
{
    resetUnlessBusy(m_controller);
}

void ArchivesView::refresh()
{
    const ArchiveController& c = m_controller;
    const bool busy = c.isBusy();
    const bool create = c.mode() == ArchiveMode::create;

    m_cleanup->setVisible(c.cleanupIssue().has_value());
    m_cleanupPath->setText(c.cleanupIssue().value_or(QString()));
    m_keep->setEnabled(!busy);

    m_progressRow->setVisible(busy);
    m_progressText->setText(progressLine(c.progress().phase, c.progress().completedItems, c.progress().totalItems));
    m_progressItem->setText(c.progress().item);
    m_progressItem->setVisible(!c.progress().item.isEmpty());
    m_cancel->setText(c.isCancelling() ? QStringLiteral("Cancelling…") : QStringLiteral("Cancel"));
    m_cancel->setEnabled(!c.isCancelling());

    m_message->setText(c.message().value_or(QString()));
    m_message->setVisible(c.message().has_value());
    m_actionMessage->setText(c.actionMessage().value_or(QString()));
    m_actionMessage->setVisible(c.actionMessage().has_value());
    m_messageTold.tell(this, c.message());
    m_actionTold.tell(this, c.actionMessage());

    m_off->setVisible(!c.isEnabled());
    m_on->setVisible(c.isEnabled());

    {
        const QSignalBlocker block(m_operation);
        m_operation->setCurrentIndex(create ? 0 : 1);
    }
    m_operation->setEnabled(!busy);
    const bool hasPreview = create ? c.plan().has_value() : c.contents() || c.other();
    m_clear->setEnabled(hasPreview || c.destination() || c.output());
    m_source->setText(create ? QStringLiteral("Choose Files or Folders…") : QStringLiteral("Choose ZIP…"));
    m_source->setEnabled(!busy);
    m_compression->setVisible(create);
    m_compression->setEnabled(!busy);
    // The password field that appears takes the keys, so that the password is typed straight away.
    const bool asking = !create && c.asksPassword();
    const bool appears = asking && m_password->isHidden();
    m_password->setVisible(asking);
    m_password->setEnabled(!busy);
    if (m_password->text() != c.password())
        m_password->setText(c.password());
    if (appears)
        m_password->setFocus(Qt::OtherFocusReason);
    {
        const QSignalBlocker block(m_compression);
        m_compression->setCurrentIndex(c.compression() == ArchiveCompression::store ? 1 : 0);
    }

    refreshPreview();

    m_destinationBlock->setEnabled(!busy);
    m_destinationPath->setText(c.destination() ? c.destination()->path : QStringLiteral("No destination selected"));
    if (m_name->text() != c.outputName())
        m_name->setText(c.outputName());
    const QString nameLabel = create ? QStringLiteral("New ZIP name") : QStringLiteral("New folder name");
    m_name->setPlaceholderText(nameLabel);
    m_name->setAccessibleName(nameLabel);
    m_start->setText(create ? QStringLiteral("Create ZIP") : QStringLiteral("Extract to New Folder"));
    m_start->setEnabled(c.canStart());
    m_nameProblem->setText(c.outputNameProblem().value_or(QString()));
    m_nameProblem->setVisible(c.outputNameProblem().has_value());
    const std::optional<QString> outputPath = c.outputPath();
    m_outputPath->setText(outputPath ? QStringLiteral("New output: ") + *outputPath : QString());
    m_outputPath->setVisible(outputPath.has_value());

    m_lastOutput->setVisible(c.output().has_value());
    m_lastOutput->setEnabled(!busy);
    if (const std::optional<ArchiveOutput>& output = c.output()) {
        m_lastTitle->setText(QStringLiteral("Last Completed Output · ")
                             + QLocale().toString(output->completedAt.toLocalTime().time(), QLocale::ShortFormat));
        m_lastPath->setText(output->url.path());
        m_lastLine->setText(QString::number(output->fileCount) + QStringLiteral(" files · ")
                            + ArchivePreviewModel::formattedBytes(output->inputBytes) + QStringLiteral(" input · ")
                            + ArchivePreviewModel::formattedBytes(output->outputBytes) + QStringLiteral(" output"));
    }
}

void ArchivesView::refreshPreview()
{
    const ArchiveController& c = m_controller;
    const bool create = c.mode() == ArchiveMode::create;
    const bool hasPreview = create ? c.plan().has_value() : c.contents() || c.other();

    // Another mode, another plan or ZIP, or the module switched off empties the search.
    QString key = create ? QStringLiteral("create ") : QStringLiteral("extract ");
    if (create && c.plan())
        key += QString::number(c.plan()->capturedAt.toMSecsSinceEpoch());
    if (!create && c.contents())
        key += QString::number(c.contents()->loadedAt.toMSecsSinceEpoch());
    if (!create && c.other())
        key += QStringLiteral("other ") + QString::number(c.other()->loadedAt.toMSecsSinceEpoch());
    const bool switchedOff = m_wasEnabled && !c.isEnabled();
    m_wasEnabled = c.isEnabled();
    if (key != m_previewKey || switchedOff) {
        m_previewKey = key;
        m_selection.clear();
        m_search->clear();
    }
    if (create && c.plan())
        m_preview->setRows(ArchivePreviewModel::rows(*c.plan()));
    else if (!create && c.contents())
        m_preview->setRows(ArchivePreviewModel::rows(*c.contents()));
    else if (!create && c.other())
        m_preview->setRows(ArchivePreviewModel::rows(*c.other()));
    else
        m_preview->setRows({});

    m_previewBlock->setVisible(hasPreview);
    m_previewEmpty->setVisible(!hasPreview);
    m_previewEmptyTitle->setText(create ? QStringLiteral("Choose What to Archive")
                                        : QStringLiteral("Preview a ZIP Before Extracting"));
    m_previewEmptyText->setText(
        create ? QStringLiteral("Select local files or folders. The preview shows the contents that will be included.")
               : QStringLiteral("Choose a ZIP. Its paths and size limits are checked before any output is created, and "
                                "a ZIP with a password asks for it."));
    m_previewTitle->setText(!create && c.contents() ? c.contents()->name
                            : !create && c.other()  ? c.other()->name
                                                    : QStringLiteral("Source Preview"));
    qint64 files = 0;
    qint64 folders = 0;
    qint64 bytes = 0;
    for (const ArchivePreviewModel::Row& row : m_preview->allRows()) {
        (row.folder ? folders : files) += 1;
        bytes += row.size;
    }
    m_summary->setText(QString::number(files) + QStringLiteral(" files · ") + QString::number(folders)
                       + QStringLiteral(" folders · ") + ArchivePreviewModel::formattedBytes(bytes)
                       + QStringLiteral(" uncompressed"));
    refreshCaptions();
}

void ArchivesView::refreshCaptions()
{
    bool selectedVisible = false;
    for (const ArchivePreviewModel::Row& row : m_preview->visibleRows())
        selectedVisible = selectedVisible || (!m_selection.isEmpty() && row.path == m_selection);
    m_selected->setText(m_selection);
    m_selected->setVisible(selectedVisible);
    const bool noneVisible = m_preview->visibleRows().isEmpty();
    m_emptyMessage->setText(m_preview->allRows().isEmpty()
                                ? QStringLiteral("This ZIP is empty. Extraction will create an empty folder.")
                                : QStringLiteral("No archive paths match this search."));
    m_emptyMessage->setVisible(noneVisible);
    const QString query = m_search->text();
    m_countLine->setText(QStringLiteral("Showing ") + QString::number(m_preview->visibleRows().size())
                         + QStringLiteral(" of ") + QString::number(m_preview->allRows().size())
                         + QStringLiteral(" items. The operation includes the entire preview."));
    m_countLine->setVisible(!query.isEmpty());
}

QString ArchivesView::progressText() const
{
    return m_progressRow->isHidden() ? QString() : m_progressText->text();
}

QString ArchivesView::summaryText() const
{
    return m_summary->text();
}

QString ArchivesView::captionText() const
{
    QStringList lines;
    if (!m_selected->isHidden())
        lines.append(m_selected->text());
    for (const KitText* line : {m_emptyMessage, m_countLine}) {
        if (!line->isHidden())
            lines.append(line->text());
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace talvorn
