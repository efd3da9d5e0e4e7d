/*
 * Shows the PDF tools page and turns its controls into calls on the controller, which owns the
 * pages, options, preview and output. The constructor builds the widgets once; after that the
 * controller's signals lead to refresh, which reads the controller's state again and updates
 * texts, visibility and enabled buttons. The view keeps only what belongs to the screen: the
 * search, the selected page's id, the typed range and the open review dialog. Two guards stop
 * refreshing from being taken for user input: the m_refreshing flag for the table, and blocked
 * signals for the fields it fills.
 */
#include "TALVORN/files/pdf/PDFToolsView.h"

#include "TALVORN/files/archives/ArchiveSelectableText.h"
#include "TALVORN/files/images/ClassicToolPieces.h"
#include "TALVORN/files/pdf/PDFDocument.h"
#include "TALVORN/files/pdf/PDFToolController.h"
#include "TALVORN/files/studio/StudioKit.h"
#include "TALVORN/files/studio/StudioLayouts.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QPixmap>
#include <QShortcut>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace talvorn {

namespace {

using ClassicToolPieces::calloutFont;
using ClassicToolPieces::caption;
using ClassicToolPieces::captionFont;
using ClassicToolPieces::grouped;
using ClassicToolPieces::headlineFont;
using ClassicToolPieces::pixmapOf;
using ClassicToolPieces::placeholder;
using ClassicToolPieces::text;
using ClassicToolPieces::titled;

QString timeOfDay(const QDateTime& when)
{
    return QLocale().toString(when.time(), QLocale::ShortFormat);
}

QStringList defaultPDFPanel(QWidget* parent)
{
    // The filter and the "20" in this text only guide the user; files are not counted or checked
    // here.
    return ClassicToolPieces::chooseFiles(
        parent, QStringLiteral("Choose PDFs"), QStringLiteral("PDF documents (*.pdf *.PDF)"),
        QStringLiteral("Select up to 20 local static PDFs. Choosing new documents replaces the current pages and undo history."));
}

std::optional<QString> defaultFolderPanel(QWidget* parent)
{
    return ClassicToolPieces::chooseOutputFolder(
        parent, QStringLiteral("Choose the folder for a new PDF. Existing items are never replaced."));
}

// Our own zoom steps: each a quarter larger or smaller, kept within 0.1 and 8.
constexpr double zoomStep = 1.25;

} // namespace

// Builds the dialog around the preview's own bytes. If rendering is unavailable, a message takes
// the place of the pages and m_pages stays empty, which the other methods test before they use it.
PDFOutputPreview::PDFOutputPreview(const PDFToolPreview& preview, const QString& name, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("pdfOutputPreview"));
    setWindowTitle(QStringLiteral("Output PDF Preview"));
    resize(720, 820);
    auto* column = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    KitText* title = text(QStringLiteral("Output PDF Preview"), headlineFont());
    title->setHeading(true);
    header->addWidget(title, 1);
    // Each call appends to the header, so the order of the three calls below is the order on
    // screen.
    const auto tool = [&](const QString& label) {
        auto* button = new QToolButton;
        button->setText(label);
        button->setAccessibleName(label);
        header->addWidget(button);
        return button;
    };
    m_zoomOut = tool(QStringLiteral("Zoom Out"));
    m_zoomIn = tool(QStringLiteral("Zoom In"));
    QToolButton* fit = tool(QStringLiteral("Fit Page"));
    column->addLayout(header);
    column->addWidget(caption(name + QStringLiteral(" · ") + grouped(preview.data.size()) + QStringLiteral(" bytes · ")
                              + QString::number(preview.pages.size()) + QStringLiteral(" pages")));
    if (auto rendering = pdfRendering()) {
        m_pages = (*rendering)->view(preview.data, QStringLiteral("Output PDF preview"), this);
        // The stretch of 1 gives the pages all height left over by the captions and buttons; the
        // failure branch uses an empty stretch for the same space.
        column->addWidget(m_pages->widget(), 1);
    } else {
        KitText* failure = text(rendering.error().message, calloutFont(), KitSystemColors::red());
        failure->setObjectName(QStringLiteral("pdfOutputPreviewUnavailable"));
        column->addWidget(failure);
        column->addStretch(1);
    }
    column->addWidget(caption(QStringLiteral("Review image detail at a readable zoom. Export saves these exact bytes to a new file.")));
    auto* done = new QHBoxLayout;
    done->addStretch(1);
    auto* doneButton = new KitBorderedButton(QStringLiteral("Done"));
    done->addWidget(doneButton);
    column->addLayout(done);
    connect(m_zoomIn, &QToolButton::clicked, this, &PDFOutputPreview::zoomIn);
    connect(m_zoomOut, &QToolButton::clicked, this, &PDFOutputPreview::zoomOut);
    connect(fit, &QToolButton::clicked, this, &PDFOutputPreview::fitPage);
    connect(doneButton, &KitBorderedButton::clicked, this, &QDialog::accept);
    // Comes last because it sets the enabled state of both zoom buttons, which must exist by now.
    // Without pages it turns both off.
    applyZoom(1.0);
}

// The pages' view tidies up after Qt PDF itself as it goes, with the other children.
PDFOutputPreview::~PDFOutputPreview() = default;

QWidget* PDFOutputPreview::view() const
{
    // Gives null when rendering was unavailable, so callers have to test the result.
    return m_pages ? m_pages->widget() : nullptr;
}

int PDFOutputPreview::pageCount() const
{
    return m_pages ? m_pages->pageCount() : 0;
}

// Stores the limited value, not the requested one, so the next step starts from what is shown.
// From 1, nine steps in give about 7.45; the tenth would give 9.31, becomes 8 and turns Zoom In
// off. One step out from there gives 6.4.
void PDFOutputPreview::applyZoom(double zoom)
{
    m_zoom = std::clamp(zoom, minimumZoom, maximumZoom);
    if (m_pages)
        m_pages->setZoom(m_zoom);
    m_zoomIn->setEnabled(m_pages && m_zoom < maximumZoom);
    m_zoomOut->setEnabled(m_pages && m_zoom > minimumZoom);
}

void PDFOutputPreview::zoomIn()
{
    applyZoom(m_zoom * zoomStep);
}

void PDFOutputPreview::zoomOut()
{
    applyZoom(m_zoom / zoomStep);
}

void PDFOutputPreview::fitPage()
{
    if (!m_pages)
        return;
    // Takes the factor reported by the pages' view as the new starting point, so the next Zoom In
    // or Zoom Out continues from the fitted size and not from the earlier zoom.
    m_zoom = std::clamp(m_pages->fitPage(), minimumZoom, maximumZoom);
    m_zoomIn->setEnabled(true);
    m_zoomOut->setEnabled(true);
}

QString PDFToolsView::progressLine(const QString& phase, qint64 completed, qint64 total)
{
    return ClassicToolPieces::progressLine(phase, completed, total);
}

// Builds the sections from top to bottom, so the order of the code is the order on the page. Most
// widgets start without content, and the refresh at the end fills them from the controller.
PDFToolsView::PDFToolsView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_controller(dependencies.controller)
    , m_dependencies(std::move(dependencies))
{
    setObjectName(QStringLiteral("pdfToolsClassic"));
    setAcceptDrops(true);
    // Choosers supplied by the caller are kept; only the missing ones get the standard dialogs, so
    // later calls need no test for an empty function.
    if (!m_dependencies.choosePDFs)
        m_dependencies.choosePDFs = defaultPDFPanel;
    if (!m_dependencies.chooseDestination)
        m_dependencies.chooseDestination = defaultFolderPanel;

    // The page that shows this view scrolls it (the module page, the studio's sheet).
    auto* column = flushColumn(this, 16);
    // Buttons are registered by their title, and refresh finds them again by the same text. A
    // changed title, even just its "…", must be changed at each lookup too.
    const auto makeButton = [this](const QString& title) { return m_buttons.make(title); };

    // 1. Output that a failed job could not remove.
    KitBorderedButton* keep = makeButton(QStringLiteral("Keep Partial Output and Dismiss Notice"));
    connect(keep, &KitBorderedButton::clicked, this, [this] { m_controller.keepPartialOutput(); });
    column->addWidget(m_frame.buildCleanup(
        QStringLiteral("Partial PDF Output Needs Review"),
        QStringLiteral("Some unfinished output could not be safely removed. Review this location before retrying:"),
        new ArchiveSelectableText(calloutFont(), KitSystemColors::label()), keep, 8));

    // 2. The running job.
    column->addWidget(m_frame.buildBusy(this, makeButton(QStringLiteral("Cancel")), [this] { m_controller.cancel(); }));

    // 3-5. What the controller says.
    m_message = new ArchiveSelectableText(calloutFont(), KitSystemColors::label());
    m_tracking = new ArchiveSelectableText(calloutFont(), KitSystemColors::orange());
    m_action = new ArchiveSelectableText(calloutFont(), KitSystemColors::label());
    column->addWidget(m_message);
    column->addWidget(m_tracking);
    column->addWidget(m_action);

    // 6. Off: only the placeholder.
    column->addWidget(m_frame.buildOff(
        QStringLiteral("doc.richtext"), QStringLiteral("PDF Tools Is Off"),
        QStringLiteral("Enable PDF Tools to combine, extract, reorder, rotate, and optimize PDF pages."),
        m_dependencies.enableModule ? makeButton(QStringLiteral("Enable PDF Tools")) : nullptr,
        [this] { m_dependencies.enableModule(); }));
    // The sections below go into this layout, while the notices and the running job above stay
    // outside it and can still be shown when the module is off.
    QVBoxLayout* on = m_frame.buildOn(column);

    KitBorderedButton* choose = makeButton(QStringLiteral("Choose PDFs…"));
    KitBorderedButton* clearButton = makeButton(QStringLiteral("Clear"));
    ClassicToolPieces::addInputsBar(on, choose, clearButton);
    connect(choose, &KitBorderedButton::clicked, this, &PDFToolsView::choosePDFs);
    connect(clearButton, &KitBorderedButton::clicked, this, &PDFToolsView::clear);
    on->addWidget(caption(QStringLiteral("Create a new PDF from static pages. Text and graphics are copied; document "
                                         "bookmarks, accessibility tags, and document metadata are not carried over. "
                                         "Originals stay unchanged.")));

    // Takes turns with the page workspace: refresh shows this one without sources and the
    // workspace with them.
    m_empty = placeholder(QStringLiteral("doc.on.doc"), QStringLiteral("Choose PDFs to Begin"),
                          QStringLiteral("Select up to 20 local PDFs. Their pages start in the order the files were "
                                         "chosen; arrange them before export."));
    on->addWidget(m_empty);

    // The page workspace.
    m_workspace = new QWidget;
    auto* workspace = flushColumn(m_workspace, 10);
    KitText* arrangement = text(QStringLiteral("Page Arrangement"), headlineFont());
    arrangement->setHeading(true);
    workspace->addWidget(arrangement);
    m_search = ClassicToolPieces::searchField(this, QStringLiteral("Search PDF pages"), QStringLiteral("Search PDF Pages"),
                                              m_query, [this] { refresh(); });
    workspace->addWidget(m_search);
    auto* findKey = new QShortcut(QKeySequence::Find, this);
    // The search field is hidden until PDFs are chosen, and the shortcut should not try to focus a
    // hidden field.
    connect(findKey, &QShortcut::activated, this, [this] {
        if (m_search->isVisible())
            m_search->setFocus(Qt::ShortcutFocusReason);
    });
    m_showing = caption(QString());
    workspace->addWidget(m_showing);
    m_table = ClassicToolPieces::listTable({QStringLiteral("Position"), QStringLiteral("Source PDF"),
                                            QStringLiteral("Source Page"), QStringLiteral("Rotation")},
                                           1, 220);
    m_table->setIconSize(QSize(36, 36));
    workspace->addWidget(m_table);
    // Shares m_selection and the m_refreshing flag with the table, so that rows selected by code
    // while it is being filled can be told from rows the user selects.
    ClassicToolPieces::followSelection(this, m_table, m_refreshing, m_selection, [this] { refreshDetails(); });
    auto* actions = new QHBoxLayout;
    // Refers to the actions variable itself, not to the row it holds now. Once that variable is
    // given a new layout further down, the same helper fills the second row.
    const auto pageAction = [&](const QString& title, const std::function<void(const QUuid&)>& act) {
        KitBorderedButton* button = makeButton(title);
        actions->addWidget(button);
        // The page is looked up at the click, so the button acts on the selection of that moment.
        // act is captured by value because the parameter is gone by the time of the click.
        connect(button, &KitBorderedButton::clicked, this, [this, act] {
            if (const auto page = selectedPage())
                act(page->id);
        });
    };
    pageAction(QStringLiteral("Move Up"), [this](const QUuid& id) { m_controller.movePage(id, -1); });
    pageAction(QStringLiteral("Move Down"), [this](const QUuid& id) { m_controller.movePage(id, 1); });
    pageAction(QStringLiteral("Rotate Left"), [this](const QUuid& id) { m_controller.turnPage(id, false); });
    pageAction(QStringLiteral("Rotate Right"), [this](const QUuid& id) { m_controller.turnPage(id, true); });
    actions->addStretch(1);
    workspace->addLayout(actions);
    // A second row, so the page fits a narrow sheet.
    actions = new QHBoxLayout;
    // The copy becomes the selected page, so a following move or turn acts on it and not on the
    // original. If no copy is made, the selection stays as it was.
    pageAction(QStringLiteral("Duplicate"), [this](const QUuid& id) {
        if (const auto copy = m_controller.duplicatePage(id))
            m_selection = *copy;
    });
    pageAction(QStringLiteral("Remove Page"), [this](const QUuid& id) { m_controller.removePage(id); });
    actions->addStretch(1);
    KitBorderedButton* undo = makeButton(QStringLiteral("Undo Page Edit"));
    actions->addWidget(undo);
    connect(undo, &KitBorderedButton::clicked, this, [this] { m_controller.undo(); });
    workspace->addLayout(actions);
    auto* keepRow = new QHBoxLayout;
    m_range = new QLineEdit;
    m_range->setPlaceholderText(QStringLiteral("Positions, e.g. 1–3, 5"));
    m_range->setAccessibleName(QStringLiteral("Page positions to keep in the current order"));
    keepRow->addWidget(m_range, 1);
    KitBorderedButton* keepPages = makeButton(QStringLiteral("Keep Pages"));
    keepRow->addWidget(keepPages);
    workspace->addLayout(keepRow);
    // Shared by the button and the Return key. Return does not depend on the button's enabled
    // state, so blank text has to be caught here.
    const auto keepTyped = [this] {
        if (!m_range->text().trimmed().isEmpty())
            m_controller.keepPages(m_range->text());
    };
    connect(keepPages, &KitBorderedButton::clicked, this, keepTyped);
    connect(m_range, &QLineEdit::returnPressed, this, keepTyped);
    // Keep Pages is enabled only while the field has text, so each edit has to update the buttons.
    connect(m_range, &QLineEdit::textChanged, this, [this] { refresh(); });
    workspace->addWidget(caption(QStringLiteral("Order and repeats are respected: 3, 1, 1 creates three pages.")));
    on->addWidget(m_workspace);

    // Size and image quality.
    auto* options = new QWidget;
    auto* optionsColumn = flushColumn(options, 8);
    KitText* optionsTitle = text(QStringLiteral("PDF Size and Image Quality"), headlineFont());
    optionsTitle->setHeading(true);
    optionsColumn->addWidget(optionsTitle);
    auto* qualityRow = new QHBoxLayout;
    m_qualityLabel = text(QStringLiteral("Image quality"));
    qualityRow->addWidget(m_qualityLabel);
    m_quality = new QComboBox;
    // The raw value is stored beside the title; refreshOptions finds the entry by it and
    // writeOptions reads it back, so neither depends on the entry's position or wording.
    for (PDFToolQuality quality : {PDFToolQuality::original, PDFToolQuality::jpeg, PDFToolQuality::screen})
        m_quality->addItem(qualityTitle(quality), rawValue(quality));
    qualityRow->addWidget(m_quality);
    qualityRow->addStretch(1);
    optionsColumn->addLayout(qualityRow);
    auto* targetRow = new QHBoxLayout;
    m_target = new QCheckBox(QStringLiteral("Fit the combined PDF under a target size"));
    targetRow->addWidget(m_target);
    m_megabytes = new QSpinBox;
    // Wider than the valid 1 to 128 on purpose of the warning below: a typed 200 reaches the
    // options, fails isValid and shows the sentence about the allowed range.
    m_megabytes->setRange(0, 999);
    m_megabytes->setSuffix(QStringLiteral(" MB"));
    m_megabytes->setAccessibleName(QStringLiteral("Target size in megabytes"));
    targetRow->addWidget(m_megabytes);
    targetRow->addStretch(1);
    optionsColumn->addLayout(targetRow);
    m_targetIssue = text(QString(), calloutFont(), KitSystemColors::orange());
    optionsColumn->addWidget(m_targetIssue);
    optionsColumn->addWidget(caption(QStringLiteral("1 MB = 1,000,000 bytes. Tries original images first, then only the "
                                                    "lower qualities you permit. Export requires the target to be met.")));
    optionsColumn->addWidget(caption(QStringLiteral(
        "Original images preserves the current image encoding. JPEG images uses lossy compression. Screen quality also "
        "reduces large images to 144 dpi. PDFs with transparency masks keep their original images. Size reduction is "
        "not guaranteed. Review the result before export.")));
    on->addWidget(options);
    // Connected only after the menu and the box have been set up, because adding the first entry
    // changes the current index and would otherwise write options during construction.
    connect(m_quality, &QComboBox::currentIndexChanged, this, &PDFToolsView::writeOptions);
    connect(m_target, &QCheckBox::toggled, this, &PDFToolsView::writeOptions);
    connect(m_megabytes, &QSpinBox::valueChanged, this, &PDFToolsView::writeOptions);

    // Preview row, result and review.
    KitBorderedButton* prepare = makeButton(QStringLiteral("Prepare Preview"));
    m_summary = ClassicToolPieces::addPrepareRow(on, this, prepare, [this] { m_controller.preparePreview(); });
    connect(prepare, &KitBorderedButton::clicked, this, [this] { m_controller.preparePreview(); });
    m_result = new QWidget;
    auto* result = flushColumn(m_result);
    m_resultText = text(QString());
    result->addWidget(m_resultText);
    on->addWidget(m_result);
    KitBorderedButton* review = makeButton(QStringLiteral("Review Full PDF…"));
    on->addWidget(review, 0, Qt::AlignLeft);
    connect(review, &KitBorderedButton::clicked, this, &PDFToolsView::openReview);
    m_stale = titled(QStringLiteral("arrow.clockwise"),
                     QStringLiteral("Pages or quality settings changed. Prepare a new preview before exporting."));
    on->addWidget(m_stale);

    // The selected page.
    m_details = new QWidget;
    auto* details = flushRow(m_details, 16);
    auto* pageColumn = new QVBoxLayout;
    m_pageThumbnail = ClassicToolPieces::thumbnail(PDFToolLimits::thumbnailEdge, PDFToolLimits::thumbnailEdge);
    m_pageThumbnail->setAccessibleName(QStringLiteral("Selected page"));
    pageColumn->addWidget(m_pageThumbnail);
    m_pageText = caption(QString());
    pageColumn->addWidget(m_pageText);
    details->addLayout(pageColumn);
    m_previewBlock = new QWidget;
    // The 320 point thumbnail edge plus 8 gives 328, so the block keeps its width whichever shape
    // the page has.
    m_previewBlock->setMinimumWidth(PDFToolLimits::thumbnailEdge + 8);
    auto* previewColumn = flushColumn(m_previewBlock);
    m_previewTitle = text(QString(), headlineFont());
    previewColumn->addWidget(m_previewTitle);
    m_previewThumbnail = new QLabel;
    previewColumn->addWidget(m_previewThumbnail);
    previewColumn->addStretch(1);
    details->addWidget(m_previewBlock);
    details->addStretch(1);
    on->addWidget(m_details);

    // Destination and export.
    on->addWidget(m_export.build(
        m_buttons, QStringLiteral("New PDF filename"), QStringLiteral("Export PDF"),
        QStringLiteral("Export saves the exact preview as one new PDF. Existing items are never overwritten."), 10));
    connect(m_export.choose, &KitBorderedButton::clicked, this, &PDFToolsView::chooseDestination);
    // textEdited fires for typing only, not when code sets the text, so a name shown from the
    // controller is not sent back to it.
    connect(m_export.name, &QLineEdit::textEdited, this, [this](const QString& name) { m_controller.setOutputName(name); });
    connect(m_export.exportButton, &KitBorderedButton::clicked, this, [this] { m_controller.exportPreview(); });

    // The last export.
    m_last = new QWidget;
    auto* last = flushColumn(m_last, 8);
    last->addWidget(titled(QStringLiteral("checkmark.circle"), QStringLiteral("Last Completed Export")));
    m_lastPath = new ArchiveSelectableText(calloutFont(), KitSystemColors::label());
    last->addWidget(m_lastPath);
    m_lastSummary = caption(QString());
    last->addWidget(m_lastSummary);
    last->addLayout(ClassicToolPieces::outputActions(
        m_buttons, this, QStringLiteral("Reveal in File Manager"), [this] { m_controller.revealOutput(); },
        [this] { m_controller.copyOutputPath(); }, m_dependencies.addToShelf));
    on->addWidget(m_last);

    // Limits.
    m_limits = ClassicToolPieces::addDisclosedNotes(
        on, m_limitsToggle, QStringLiteral("PDF Limits and Output Details"),
        {QStringLiteral("Static, unencrypted PDFs only. Documents with annotations, forms, signatures, attachments, "
                         "layers, or document actions are refused. Image optimization does not remove passwords or "
                         "rasterize entire pages. Text and page geometry are checked after optimization."),
          QStringLiteral("At most 20 files, 16 MiB per source, 64 MiB of sources, and 200 output pages. Copied page data "
                         "and output are each limited to 128 MiB; thumbnails to 32 MiB; page edges to 14,400 points. "
                         "Fonts and images shared by several pages are written once. Output can be larger than the sources."),
          QStringLiteral("Page edits have 20 undo steps for this session. Closing the app, turning this module off, "
                         "Clear, or choosing new PDFs clears the workspace. Sources and page contents are never saved "
                         "as application history."),
          QStringLiteral("Export saves the exact preview to a new file and preserves quarantine. Cancel waits for the "
                         "current PDF operation, then removes only unchanged output created by this operation. Any "
                         "output that cannot be removed safely is reported.")},
        5);

    // State and progress share one refresh, so it runs often during a job and must give the same
    // screen when nothing has changed.
    connect(&m_controller, &PDFToolController::stateChanged, this, &PDFToolsView::refresh);
    connect(&m_controller, &PDFToolController::progressChanged, this, &PDFToolsView::refresh);
    // Records the starting state before the first refresh. Without it, a view opened on existing
    // sources would take them for newly chosen ones and reset itself.
    for (const PDFToolSource& source : m_controller.sources())
        m_lastSources.append(source.root.id);
    for (const PDFToolPage& page : m_controller.pages())
        m_lastOrder.append(page.id);
    m_lastEnabled = m_controller.isEnabled();
    refresh();
}

KitBorderedButton* PDFToolsView::button(const QString& title) const
{
    return m_buttons.find(title);
}

void PDFToolsView::openLimits(bool open)
{
    ClassicToolPieces::openDisclosure(m_limitsToggle, m_limits, open);
}

// Filters the current order without changing it; the controller still works with the complete
// list. An empty query shows all pages.
QList<PDFToolPage> PDFToolsView::visiblePages() const
{
    if (m_query.isEmpty())
        return m_controller.pages();
    QList<PDFToolPage> shown;
    for (const PDFToolPage& page : m_controller.pages()) {
        // Names match on any part, numbers only as a whole: "2" finds source page 2 and names such
        // as "Report 2024.pdf", but not page 12 by its number. The shown number is one above the
        // stored one, which starts at 0.
        if (page.sourceName.contains(m_query, Qt::CaseInsensitive) || QString::number(page.sourcePage + 1) == m_query)
            shown.append(page);
    }
    return shown;
}

// Searches only the visible pages, so a page hidden by the search counts as not selected and the
// page buttons cannot change it unseen. m_selection itself is not cleared here.
std::optional<PDFToolPage> PDFToolsView::selectedPage() const
{
    if (!m_selection)
        return std::nullopt;
    for (const PDFToolPage& page : visiblePages()) {
        if (page.id == *m_selection)
            return page;
    }
    return std::nullopt;
}

// Accepts any id; one that is not among the visible pages selects no row and hides the details.
void PDFToolsView::select(const QUuid& id)
{
    m_selection = id;
    refresh();
}

QString PDFToolsView::progressText() const
{
    return m_frame.progress->text();
}

QString PDFToolsView::previewSummary() const
{
    return m_summary->text();
}

QString PDFToolsView::previewBlockTitle() const
{
    // isVisibleTo asks whether the block would show if this view did, so the answer does not
    // depend on the view being on screen.
    return m_previewBlock->isVisibleTo(this) ? m_previewTitle->text() : QString();
}

QString PDFToolsView::shownText() const
{
    return ClassicToolPieces::shownText(this);
}

// Returns the screen's own state to its start and closes an open review, whose content belongs to
// the earlier pages or module state.
void PDFToolsView::resetViewState()
{
    m_query.clear();
    m_selection.reset();
    // Clearing the range field would otherwise emit textChanged and start another refresh inside
    // the one that called this. With the search signals blocked too, m_query has to be cleared
    // directly above.
    const QSignalBlocker blockSearch(m_search);
    const QSignalBlocker blockRange(m_range);
    m_search->clear();
    m_range->clear();
    if (m_review)
        m_review->reject();
}

// Brings the whole view in line with the controller. The order matters: changes are detected
// first, so a stale query or selection is gone before the table, buttons and details are worked
// out from it.
void PDFToolsView::refresh()
{
    const PDFToolController& c = m_controller;
    // New sources, a new order or the module switched: the search, range, selection and review start over.
    QList<QUuid> sources;
    for (const PDFToolSource& source : c.sources())
        sources.append(source.root.id);
    QList<QUuid> order;
    for (const PDFToolPage& page : c.pages())
        order.append(page.id);
    // New sources or a switched module reset all view state. A changed order alone drops the
    // selection only if its page has gone, so a moved page stays selected and the search remains.
    if (sources != m_lastSources || c.isEnabled() != m_lastEnabled) {
        resetViewState();
    } else if (order != m_lastOrder && m_selection && !order.contains(*m_selection)) {
        m_selection.reset();
    }
    // Stored only after the comparison above, so that the next refresh measures against this one.
    m_lastSources = sources;
    m_lastOrder = order;
    m_lastEnabled = c.isEnabled();

    const bool busy = c.isBusy();
    // Output that could not be removed holds up new work just as a running job does, until the
    // user dismisses the notice.
    const bool blocked = busy || c.cleanupIssue().has_value();
    m_frame.show({c.cleanupIssue(), busy, c.isCancelling(),
                  progressLine(c.progress().phase, c.progress().completedItems, c.progress().totalItems),
                  c.progress().item,
                  {{m_message, c.message()}, {m_tracking, c.trackingIssue()}, {m_action, c.actionMessage()}},
                  c.isEnabled()});
    button(QStringLiteral("Keep Partial Output and Dismiss Notice"))->setEnabled(!busy);
    button(QStringLiteral("Choose PDFs…"))->setEnabled(!blocked);
    // Offered only when there is something to clear: sources, a destination or a finished output.
    button(QStringLiteral("Clear"))->setEnabled(!blocked && (!c.sources().isEmpty() || c.destination() || c.output()));
    m_empty->setVisible(c.sources().isEmpty());
    m_workspace->setVisible(!c.sources().isEmpty());
    refreshTable();
    const bool editable = c.isEnabled() && !blocked && !c.isTerminating();
    const std::optional<PDFToolPage> selected = selectedPage();
    // Found in the complete order, not in the filtered rows. The top row of a search may be page 7
    // and can still move up; -1 means no selection and turns both move buttons off.
    qsizetype position = -1;
    if (selected) {
        for (qsizetype i = 0; i < c.pages().size(); ++i) {
            if (c.pages().at(i).id == selected->id)
                position = i;
        }
    }
    button(QStringLiteral("Move Up"))->setEnabled(editable && position > 0);
    button(QStringLiteral("Move Down"))->setEnabled(editable && position >= 0 && position + 1 < c.pages().size());
    for (const char* title : {"Rotate Left", "Rotate Right", "Remove Page"})
        button(QString::fromLatin1(title))->setEnabled(editable && selected.has_value());
    // A duplicate adds a page, so at the maximum of 200 this button goes off while rotating and
    // removing stay available.
    button(QStringLiteral("Duplicate"))->setEnabled(editable && selected && c.pages().size() < PDFToolLimits::maximumPages);
    button(QStringLiteral("Undo Page Edit"))->setEnabled(editable && c.undoCount() > 0);
    button(QStringLiteral("Keep Pages"))->setEnabled(editable && !c.pages().isEmpty() && !m_range->text().trimmed().isEmpty());
    m_search->setEnabled(!busy);
    m_range->setEnabled(editable);

    refreshOptions();
    button(QStringLiteral("Prepare Preview"))->setEnabled(c.canPreparePreview());
    if (const auto& preview = c.preview()) {
        const qsizetype count = preview->pages.size();
        m_summary->setText(QString::number(count) + (count == 1 ? QStringLiteral(" page") : QStringLiteral(" pages"))
                           + QStringLiteral(" · ") + grouped(preview->data.size()) + QStringLiteral(" bytes · ")
                           + timeOfDay(preview->createdAt));
    } else {
        m_summary->setText(QString());
    }
    refreshResult();
    const bool current = c.isPreviewCurrent();
    // An outdated preview cannot be opened for review; the notice below takes over and asks for a
    // new one. openReview tests the same conditions again.
    button(QStringLiteral("Review Full PDF…"))->setEnabled(c.preview() && current && !busy);
    m_stale->setVisible(c.preview() && !current);
    refreshDetails();

    // The check runs on each refresh, so the warning about the name appears and disappears as the
    // user types.
    const bool nameValid = validatedPDFFileName(c.outputName()).has_value();
    m_export.show(c, nameValid ? std::nullopt : std::optional<QString>(PDFToolError::name().message), !blocked);

    m_last->setVisible(c.output().has_value());
    m_last->setEnabled(!busy);
    if (const auto& output = c.output()) {
        m_lastPath->setText(output->url.toLocalFile());
        m_lastSummary->setText(grouped(output->outputBytes) + QStringLiteral(" bytes · ") + timeOfDay(output->completedAt));
    }
}

// Fills the rows again from the visible pages and restores the selected row by page id, since row
// numbers change with moves and searches.
void PDFToolsView::refreshTable()
{
    // Raised for the whole rebuild, so that selection changes caused by replacing rows are not
    // taken for the user's choice and do not overwrite m_selection.
    m_refreshing = true;
    const QList<PDFToolPage> shown = visiblePages();
    const QList<PDFToolPage>& all = m_controller.pages();
    m_table->setRowCount(int(shown.size()));
    int selectedRow = -1;
    for (int row = 0; row < shown.size(); ++row) {
        const PDFToolPage& page = shown.at(row);
        // Gives the place in the complete order, counted from 1, so a search that leaves the
        // fourth and ninth pages shows 4 and 9. These are the numbers the Keep Pages field
        // expects.
        const qsizetype position = std::find_if(all.cbegin(), all.cend(), [&](const PDFToolPage& p) { return p.id == page.id; })
            - all.cbegin() + 1;
        const QStringList cells{QString::number(position), page.sourceName, QString::number(page.sourcePage + 1),
                                QString::number(page.outputRotation()) + QStringLiteral("°")};
        for (int column = 0; column < 4; ++column) {
            auto* item = new QTableWidgetItem(cells.at(column));
            // Each cell carries the page id, so the page can be identified from whichever column
            // is used.
            item->setData(Qt::UserRole, page.id);
            if (column == 0)
                item->setIcon(QIcon(pixmapOf(page.thumbnail)));
            // The table takes ownership of the item and deletes the one it replaces, so nothing
            // has to be freed here.
            m_table->setItem(row, column, item);
        }
        // The row stays at -1 when the selected page is filtered out, and selectRow is then given
        // no row to choose.
        if (m_selection && page.id == *m_selection)
            selectedRow = row;
    }
    ClassicToolPieces::selectRow(m_table, selectedRow);
    m_showing->setVisible(!m_query.isEmpty());
    m_showing->setText(QStringLiteral("Showing ") + QString::number(shown.size()) + QStringLiteral(" of ")
                       + QString::number(all.size())
                       + QStringLiteral(". Keep Pages, preview, and export use the entire current order."));
    m_refreshing = false;
}

// Runs at the end of a refresh and also when the user picks another row, without rebuilding the
// table in that case.
void PDFToolsView::refreshDetails()
{
    const std::optional<PDFToolPage> page = selectedPage();
    m_details->setVisible(page.has_value());
    if (!page)
        return;
    const QList<PDFToolPage>& all = m_controller.pages();
    const qsizetype position =
        std::find_if(all.cbegin(), all.cend(), [&](const PDFToolPage& p) { return p.id == page->id; }) - all.cbegin() + 1;
    QTransform turn;
    // Applies only the user's turn to the stored thumbnail, while the text below shows the
    // original rotation and the turn together: 90 and 90 turn the picture by 90 and read as 180°.
    turn.rotate(page->turn);
    m_pageThumbnail->setPixmap(pixmapOf(page->thumbnail).transformed(turn, Qt::SmoothTransformation));
    // Width and height are those before rotation, so a quarter turn changes the angle shown but
    // does not swap the two numbers.
    m_pageText->setText(QStringLiteral("Position ") + QString::number(position) + QStringLiteral(" · Source page ")
                        + QString::number(page->sourcePage + 1) + QLatin1Char('\n') + QLocale().toString(page->width, 'f', 0)
                        + QStringLiteral(" × ") + QLocale().toString(page->height, 'f', 0) + QStringLiteral(" pt · Rotation ")
                        + QString::number(page->outputRotation()) + QStringLiteral("°"));
    const std::optional<PDFToolPreview>& preview = m_controller.preview();
    // Points into the controller's preview and is used only within this call; keeping it longer
    // would leave it dangling once the preview is replaced.
    const PDFToolPagePreview* shown = nullptr;
    if (preview) {
        for (const PDFToolPagePreview& candidate : preview->pages) {
            if (candidate.id == page->id)
                shown = &candidate;
        }
    }
    // A page added since the preview was prepared, such as a fresh duplicate, has no counterpart
    // there, so the block is hidden.
    m_previewBlock->setVisible(shown != nullptr);
    if (shown) {
        // After an edit the old picture stays for comparison, but the title marks it as the
        // previous one.
        m_previewTitle->setText(m_controller.isPreviewCurrent() ? QStringLiteral("Output Preview") : QStringLiteral("Previous Preview"));
        m_previewThumbnail->setPixmap(pixmapOf(shown->thumbnail));
    }
}

void PDFToolsView::refreshOptions()
{
    const PDFToolOptions& options = m_controller.options();
    // The three blockers last until the method ends. Without them each value set below would call
    // writeOptions and write half-updated controls back to the controller.
    const QSignalBlocker blockQuality(m_quality);
    const QSignalBlocker blockTarget(m_target);
    const QSignalBlocker blockMegabytes(m_megabytes);
    m_quality->setCurrentIndex(m_quality->findData(rawValue(options.quality)));
    // With a target the choice is no longer the quality used but the lowest one the attempts may
    // reach, so the label changes its meaning too.
    m_qualityLabel->setText(options.targetEnabled ? QStringLiteral("Lowest permitted image quality")
                                                  : QStringLiteral("Image quality"));
    m_target->setChecked(options.targetEnabled);
    // Limits the shown number to the range of the box. As signals are blocked, the controller's
    // own value stays as it is.
    m_megabytes->setValue(int(std::clamp<qint64>(options.targetMegabytes, 0, 999)));
    m_megabytes->setEnabled(options.targetEnabled);
    m_targetIssue->setVisible(!options.isValid());
    m_targetIssue->setText(options.isValid() ? QString() : PDFToolError::invalidOptions().message);
    const bool editable = m_controller.isEnabled() && !m_controller.isBusy();
    m_quality->setEnabled(editable);
    m_target->setEnabled(editable);
}

void PDFToolsView::refreshResult()
{
    const std::optional<PDFToolPreview>& preview = m_controller.preview();
    m_result->setVisible(preview.has_value());
    if (!preview)
        return;
    QStringList lines;
    lines.append(QStringLiteral("Applied quality: ") + qualityTitle(preview->appliedQuality));
    // Uses the same fallback as savedPercent, so the sizes in the text and the percentage are
    // based on the same number.
    const qint64 base = preview->unoptimizedBytes.value_or(preview->data.size());
    lines.append(QStringLiteral("Source files: ") + grouped(preview->inputBytes)
                 + QStringLiteral(" bytes · Current pages at original image quality: ") + grouped(base)
                 + QStringLiteral(" bytes · Output: ") + grouped(preview->data.size()) + QStringLiteral(" bytes"));
    const double saved = preview->savedPercent();
    // The limit of 0.05 fits the single decimal shown: a saving of 0.04 percent would print as
    // 0.0, so neither sentence appears between -0.05 and 0.05.
    if (saved > 0.05)
        lines.append(QStringLiteral("Image optimization: ") + QLocale().toString(saved, 'f', 1)
                     + QStringLiteral("% smaller than the same pages at original image quality."));
    else if (saved < -0.05)
        lines.append(QStringLiteral("This result is ") + QLocale().toString(-saved, 'f', 1)
                     + QStringLiteral("% larger than the same pages at original image quality. Try another quality; "
                                      "source files remain unchanged."));
    // Reads the target stored with the preview, not the one now in the controls, so the verdict
    // still describes the output it stands beside.
    if (const auto target = preview->options.targetBytes()) {
        if (preview->meetsTarget())
            lines.append(QStringLiteral("Target met: no more than ") + grouped(*target) + QStringLiteral(" bytes."));
        else
            lines.append(QStringLiteral("Target not met: ") + grouped(preview->data.size()) + QStringLiteral(" bytes exceeds ")
                         + grouped(*target) + QStringLiteral(" bytes. Export is unavailable."));
    }
    if (preview->optimizationNote)
        lines.append(*preview->optimizationNote);
    m_resultText->setText(lines.join(QLatin1Char('\n')));
}

// Starts from the controller's current options and replaces only the three values that have a
// control here, so targetDecimalBytes is carried over.
void PDFToolsView::writeOptions()
{
    PDFToolOptions options = m_controller.options();
    // If the menu has no readable choice, original is used, the quality that leaves images
    // untouched.
    options.quality = pdfToolQualityFromRawValue(m_quality->currentData().toString()).value_or(PDFToolQuality::original);
    options.targetEnabled = m_target->isChecked();
    options.targetMegabytes = m_megabytes->value();
    m_controller.setOptions(options);
}

void PDFToolsView::choosePDFs()
{
    // Tested before the dialog opens, so the user is not asked for files that could not be read
    // during a job.
    if (m_controller.isBusy())
        return;
    const QStringList paths = m_dependencies.choosePDFs(this);
    // An empty list means nothing was chosen, and the current pages stay.
    if (paths.isEmpty())
        return;
    m_controller.readPages(paths);
}

bool PDFToolsView::acceptsDrop() const
{
    return m_controller.isEnabled() && !m_controller.isBusy() && !m_controller.isTerminating()
        && !m_controller.cleanupIssue();
}

// Keeps only local files; web addresses in a mixed drop are passed over. File types are not looked
// at here.
QStringList PDFToolsView::droppedFiles(const QMimeData& data)
{
    QStringList paths;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

void PDFToolsView::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt sends no move or drop events for a drag that is not accepted on entry, so this decides
    // whether the drop is offered at all.
    if (acceptsDrop() && !droppedFiles(*event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void PDFToolsView::dragMoveEvent(QDragMoveEvent* event)
{
    // Tested again for each move, since a job may start while the drag is under way. The file list
    // was already examined on entry.
    if (acceptsDrop())
        event->acceptProposedAction();
}

// Files dropped on the page are read as chosen ones: they replace the pages, and the reading says what
// it cannot use.
void PDFToolsView::dropEvent(QDropEvent* event)
{
    const QStringList paths = droppedFiles(*event->mimeData());
    // The state may have changed since the last move, so the same conditions are tested once more
    // before the pages are replaced.
    if (!acceptsDrop() || paths.isEmpty())
        return;
    event->acceptProposedAction();
    m_controller.readPages(paths);
}

void PDFToolsView::chooseDestination()
{
    const std::optional<QString> folder = m_dependencies.chooseDestination(this);
    // Leaving the dialog without a folder keeps the destination already chosen.
    if (!folder)
        return;
    m_controller.checkDestination(*folder);
}

void PDFToolsView::clear()
{
    resetUnlessBusy(m_controller);
}

void PDFToolsView::openReview()
{
    const std::optional<PDFToolPreview>& preview = m_controller.preview();
    // Repeats the button's conditions, because the preview may have become outdated or a job may
    // have started, and the dialog promises the exact bytes of the export.
    if (!preview || !m_controller.isPreviewCurrent() || m_controller.isBusy())
        return;
    if (m_review)
        m_review->deleteLater();
    const auto name = validatedPDFFileName(m_controller.outputName());
    // An invalid name does not prevent a review: the default name is shown in its place, and the
    // typed one stays in the field.
    m_review = new PDFOutputPreview(*preview, name.value_or(PDFToolController::defaultOutputName()), this);
    m_review->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_review, &QObject::destroyed, this, [this] { m_review = nullptr; });
    // open returns at once and leaves the dialog running, which is why it is created on the heap
    // and not as a local variable.
    m_review->open();
}

} // namespace talvorn
