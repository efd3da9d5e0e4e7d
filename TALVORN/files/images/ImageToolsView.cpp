/*
 * Builds the classic image tools page and keeps it in step with an ImageToolController, which
 * holds the inputs, options, preview, destination and output. The constructor creates the widgets
 * once; after that, user actions go to the controller, and its two signals come back to refresh(),
 * which repaints the page from the controller's state. Edits to the option fields go through
 * writeOptions(), and refreshOptions() copies the stored options back into those fields with their
 * signals blocked, so the two do not loop. The search text and the selected image belong to the
 * view, and they decide which rows and which details are shown.
 */
#include "TALVORN/files/images/ImageToolsView.h"

#include "TALVORN/files/archives/ArchiveSelectableText.h"
#include "TALVORN/files/images/ClassicToolPieces.h"
#include "TALVORN/files/imagetools/ImageToolController.h"
#include "TALVORN/files/imagetools/ImageToolOptions.h"
#include "TALVORN/files/studio/StudioKit.h"
#include "TALVORN/files/studio/StudioLayouts.h"
#include "TALVORN/kit/FileByteCount.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QShortcut>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// The label is made without a parent. The layout it is added to gives it one, and that widget then
// deletes it, so a label made here must end up in a layout or be parented by hand.
KitText* text(const QString& value, int size = 12, const AdaptiveColor& color = KitSystemColors::label(),
              QFont::Weight weight = QFont::Normal)
{
    return new KitText(value, KitFont::make(size, weight), color);
}

using ClassicToolPieces::caption;
using ClassicToolPieces::grouped;
using ClassicToolPieces::pixmapOf;
using ClassicToolPieces::placeholder;
using ClassicToolPieces::titled;

// The same byte count the studio and the file manager show: 1 KB is 1,000 bytes.
QString binarySize(qint64 bytes)
{
    return fileByteCount(bytes);
}

// "Original" is a choice, not a format a file can have, so it is resolved to the format of the
// picture itself. With "original" chosen, a batch of one JPEG and one PNG gives JPEG for the first
// result and PNG for the second.
ImageToolFormat writtenFormat(const ImageToolResult& result, const ImageToolOptions& options)
{
    return options.format == ImageToolFormat::original ? result.input.info.format : options.format;
}

// The limit of 40 is only stated to the user here. choose() hands on every path that comes back,
// without counting them.
QStringList defaultImagePanel(QWidget* parent)
{
    return ClassicToolPieces::chooseFiles(
        parent, QStringLiteral("Choose Images"),
        QStringLiteral("Pictures (*.jpg *.jpeg *.png *.heic *.heif *.webp *.avif *.tif *.tiff *.gif *.bmp)"),
        QStringLiteral("Select up to 40 local pictures. Choosing new images replaces the current selection."));
}

std::optional<QString> defaultFolderPanel(QWidget* parent)
{
    return ClassicToolPieces::chooseOutputFolder(
        parent, QStringLiteral("Choose the parent folder for a new image batch. Existing items are never replaced."));
}

} // namespace

// Works from its two arguments alone, so the options passed must be the ones the result was
// prepared with. A quality stored in the result comes before the "lossless" note, which is added
// only for a PNG without one; other formats without a quality end after their title.
QString ImageToolsView::resultCaption(const ImageToolResult& result, const ImageToolOptions& options)
{
    const ImageToolFormat format = writtenFormat(result, options);
    QString line = QString::number(result.width) + QStringLiteral(" × ") + QString::number(result.height) + QStringLiteral(" · ")
        + title(format);
    if (result.quality)
        line += QStringLiteral(" quality ") + QString::number(*result.quality);
    else if (format == ImageToolFormat::png)
        line += QStringLiteral(" lossless");
    return line;
}

QString ImageToolsView::progressLine(const QString& phase, qint64 completed, qint64 total)
{
    return ClassicToolPieces::progressLine(phase, completed, total);
}

// m_controller is declared before m_dependencies, so it is bound from the argument before the
// argument is moved from. It is a reference, so the controller must outlive the view.
ImageToolsView::ImageToolsView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_controller(dependencies.controller)
    , m_dependencies(std::move(dependencies))
{
    setObjectName(QStringLiteral("imageToolsClassic"));
    // Filling in the default pickers here lets choose() and chooseDestination() call them without
    // a test. enableModule and addToShelf get no default and may stay empty.
    if (!m_dependencies.chooseImages)
        m_dependencies.chooseImages = defaultImagePanel;
    if (!m_dependencies.chooseDestination)
        m_dependencies.chooseDestination = defaultFolderPanel;
    // The page that shows this view scrolls it (the module page, the studio's sheet).
    auto* column = flushColumn(this, 16);
    // Buttons are registered in m_buttons under their title, and refresh() finds them again by
    // that same text. The title is therefore also a key: change it here and the lookups must
    // change with it, down to the "…" character.
    const auto makeButton = [this](const QString& title) { return m_buttons.make(title); };

    KitBorderedButton* keep = makeButton(QStringLiteral("Keep Partial Output and Dismiss Notice"));
    connect(keep, &KitBorderedButton::clicked, this, [this] { m_controller.dismissCleanupIssue(); });
    column->addWidget(m_frame.buildCleanup(
        QStringLiteral("Partial Output Needs Review"),
        QStringLiteral("Some unfinished output could not be safely removed. Review this location before retrying:"),
        new ArchiveSelectableText(KitFont::make(12, QFont::Normal), KitSystemColors::label()), keep, -1));
    column->addWidget(m_frame.buildBusy(this, makeButton(QStringLiteral("Cancel")), [this] { m_controller.cancel(); }));

    m_message = new ArchiveSelectableText(KitFont::make(12, QFont::Normal), KitSystemColors::label());
    m_action = new ArchiveSelectableText(KitFont::make(12, QFont::Normal), KitSystemColors::label());
    column->addWidget(m_message);
    column->addWidget(m_action);

    // Without an enableModule callback no button is made, because calling an empty std::function
    // throws.
    column->addWidget(m_frame.buildOff(
        QStringLiteral("photo.on.rectangle"), QStringLiteral("Image Tools Is Off"),
        QStringLiteral("Enable Image Tools to resize, compress, and convert JPEG and PNG images."),
        m_dependencies.enableModule ? makeButton(QStringLiteral("Enable Image Tools")) : nullptr,
        [this] { m_dependencies.enableModule(); }));
    // The cleanup notice, the busy row and the two messages were added to the outer column, so
    // they do not depend on this inner layout. What is added to it from here on makes up the page
    // for when the module is on.
    QVBoxLayout* on = m_frame.buildOn(column);

    KitBorderedButton* chooseButton = makeButton(QStringLiteral("Choose Images…"));
    KitBorderedButton* clear = makeButton(QStringLiteral("Clear"));
    ClassicToolPieces::addInputsBar(on, chooseButton, clear);
    connect(chooseButton, &KitBorderedButton::clicked, this, &ImageToolsView::choose);
    connect(clear, &KitBorderedButton::clicked, this, [this] { resetUnlessBusy(m_controller); });
    on->addWidget(caption(QStringLiteral("Any picture this computer opens; animated pictures keep their first frame. "
                                         "Exports use 8-bit sRGB and apply image orientation. Metadata and location "
                                         "tags are not copied. Originals stay unchanged.")));

    // Options.
    auto* options = new QWidget;
    auto* grid = flushColumn(options, 8);
    // Lays out one option line. The fixed label width makes the fields of all these lines start at
    // the same x position. The lambda captures locals by reference, so it must not outlive the
    // constructor.
    const auto row = [&](const QString& label, QWidget* field, QWidget* extra = nullptr) {
        auto* line = new QHBoxLayout;
        KitText* name = text(label);
        name->setFixedWidth(130);
        line->addWidget(name);
        line->addWidget(field);
        if (extra)
            line->addWidget(extra);
        line->addStretch(1);
        grid->addLayout(line);
    };
    m_format = new QComboBox;
    m_format->setAccessibleName(QStringLiteral("Format"));
    // Each entry carries its raw value as item data, and reading and writing go by that value
    // instead of the index. The list of available formats can then change without breaking stored
    // options. "Original" goes in first, which makes it the fallback at index 0 in
    // refreshOptions().
    m_format->addItem(title(ImageToolFormat::original), rawValue(ImageToolFormat::original));
    for (ImageToolFormat format : availableImageToolFormats())
        m_format->addItem(title(format), rawValue(format));
    row(QStringLiteral("Format"), m_format);
    m_background = new QComboBox;
    m_background->setAccessibleName(QStringLiteral("Transparency"));
    m_background->addItem(QStringLiteral("Preserve Transparency"), rawValue(ImageToolBackground::preserve));
    m_background->addItem(QStringLiteral("Flatten on White"), rawValue(ImageToolBackground::white));
    m_background->addItem(QStringLiteral("Flatten on Black"), rawValue(ImageToolBackground::black));
    row(QStringLiteral("Transparency"), m_background);
    m_quality = new QSpinBox;
    m_quality->setRange(10, 100);
    m_quality->setAccessibleName(QStringLiteral("JPEG quality, 10 to 100"));
    row(QStringLiteral("Quality"), m_quality);
    m_edge = new QSpinBox;
    m_edge->setRange(0, 24'000);
    m_edge->setAccessibleName(QStringLiteral("Longest edge in pixels, zero keeps original size"));
    row(QStringLiteral("Longest edge"), m_edge, caption(QStringLiteral("px · 0 keeps original size · no upscaling")));
    m_target = new QCheckBox(QStringLiteral("Fit a target size"));
    // One unit in this field is 1,024 bytes, unlike the sizes shown by binarySize(), which count
    // 1,000 bytes to the KB. The top of the range is 262,144 × 1,024 = 268,435,456 bytes, or 256
    // MiB.
    m_targetKiB = new QSpinBox;
    m_targetKiB->setRange(0, 262'144);
    m_targetKiB->setSuffix(QStringLiteral(" KB"));
    m_targetKiB->setAccessibleName(QStringLiteral("Target size in kilobytes of 1,024 bytes"));
    auto* targetRow = new QHBoxLayout;
    targetRow->addWidget(m_target);
    targetRow->addWidget(m_targetKiB);
    m_scope = new QComboBox;
    m_scope->setAccessibleName(QStringLiteral("Target applies to"));
    m_scope->addItem(QStringLiteral("Each image"), rawValue(ImageTargetScope::each));
    m_scope->addItem(QStringLiteral("Entire batch"), rawValue(ImageTargetScope::batch));
    targetRow->addWidget(m_scope);
    targetRow->addStretch(1);
    grid->addLayout(targetRow);
    m_optionsIssue = text(QString(), 12, KitSystemColors::orange());
    grid->addWidget(m_optionsIssue);
    on->addWidget(options);
    // These connections come after the fields are filled. Adding the first item to an empty combo
    // box already changes its current index, and writeOptions() would then replace the
    // controller's options with half-built widget defaults, or read fields that do not exist yet.
    connect(m_format, &QComboBox::currentIndexChanged, this, &ImageToolsView::writeOptions);
    connect(m_background, &QComboBox::currentIndexChanged, this, &ImageToolsView::writeOptions);
    connect(m_scope, &QComboBox::currentIndexChanged, this, &ImageToolsView::writeOptions);
    connect(m_quality, &QSpinBox::valueChanged, this, &ImageToolsView::writeOptions);
    connect(m_edge, &QSpinBox::valueChanged, this, &ImageToolsView::writeOptions);
    connect(m_targetKiB, &QSpinBox::valueChanged, this, &ImageToolsView::writeOptions);
    connect(m_target, &QCheckBox::toggled, this, &ImageToolsView::writeOptions);

    KitBorderedButton* prepare = makeButton(QStringLiteral("Prepare Preview"));
    m_summary = ClassicToolPieces::addPrepareRow(on, this, prepare, [this] { m_controller.preparePreview(); });
    // The button saves the options before it prepares, while the callback given to addPrepareRow()
    // above only prepares.
    connect(prepare, &KitBorderedButton::clicked, this, [this] {
        m_controller.saveOptions();
        m_controller.preparePreview();
    });
    m_stale = titled(QStringLiteral("arrow.clockwise"), QStringLiteral("Settings changed. Prepare a new preview before exporting."));
    on->addWidget(m_stale);

    m_empty = placeholder(QStringLiteral("photo.on.rectangle"), QStringLiteral("Choose Images to Begin"),
                          QStringLiteral("Select up to 40 local pictures. Preview calculates actual sizes before any files are created."));
    on->addWidget(m_empty);

    // The image list, the selected image and its prepared output.
    m_list = new QWidget;
    auto* list = flushColumn(m_list, 10);
    m_search = ClassicToolPieces::searchField(this, QStringLiteral("Search images"), QStringLiteral("Search Images"), m_query,
                                              [this] { refresh(); });
    list->addWidget(m_search);
    auto* findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, [this] { m_search->setFocus(Qt::ShortcutFocusReason); });
    m_showing = caption(QString());
    list->addWidget(m_showing);
    m_table = ClassicToolPieces::listTable({QStringLiteral("Name"), QStringLiteral("Original"), QStringLiteral("Size"),
                                            QStringLiteral("Output"), QStringLiteral("Saved")},
                                           0, 200);
    list->addWidget(m_table);
    // The table shares m_refreshing and m_selection with the view. A change of row needs only
    // refreshDetails(), since the table's contents do not depend on which row is selected.
    ClassicToolPieces::followSelection(this, m_table, m_refreshing, m_selection, [this] { refreshDetails(); });
    m_details = new QWidget;
    auto* details = flushRow(m_details, 16);
    auto* inputColumn = new QVBoxLayout;
    m_inputThumbnail = ClassicToolPieces::thumbnail(240, 160);
    inputColumn->addWidget(m_inputThumbnail);
    m_inputText = caption(QString());
    inputColumn->addWidget(m_inputText);
    KitBorderedButton* remove = makeButton(QStringLiteral("Remove Selected Image"));
    inputColumn->addWidget(remove, 0, Qt::AlignLeft);
    // The button acts on m_selection, not on the table's current row. It sits inside m_details,
    // which refreshDetails() hides while the search filters the selected image out, so an image
    // the user cannot see is not removed by it.
    connect(remove, &KitBorderedButton::clicked, this, [this] {
        if (m_selection)
            m_controller.removeInput(*m_selection);
    });
    details->addLayout(inputColumn);
    m_outputBlock = new QWidget;
    m_outputBlock->setMinimumWidth(260);
    auto* outputColumn = flushColumn(m_outputBlock);
    m_outputTitle = text(QString(), 13, KitSystemColors::label(), QFont::DemiBold);
    outputColumn->addWidget(m_outputTitle);
    m_outputThumbnail = ClassicToolPieces::thumbnail(240, 160);
    outputColumn->addWidget(m_outputThumbnail);
    m_outputText = caption(QString());
    outputColumn->addWidget(m_outputText);
    outputColumn->addStretch(1);
    details->addWidget(m_outputBlock);
    details->addStretch(1);
    list->addWidget(m_details);
    on->addWidget(m_list);

    // Destination and export.
    on->addWidget(m_export.build(
        m_buttons, QStringLiteral("New folder name"), QStringLiteral("Export Entire Batch"),
        QStringLiteral("Export saves the exact preview into a new folder. Existing items are never overwritten."), -1));
    // These connections use widgets held in m_export, so they must stay after its build() call.
    connect(m_export.choose, &KitBorderedButton::clicked, this, &ImageToolsView::chooseDestination);
    // textEdited fires for typing only, not for setText(), so a name put into the field by code is
    // not sent back to the controller as an edit.
    connect(m_export.name, &QLineEdit::textEdited, this, [this](const QString& name) { m_controller.setOutputName(name); });
    connect(m_export.exportButton, &KitBorderedButton::clicked, this, [this] { m_controller.exportPreview(); });

    m_last = new QWidget;
    auto* last = flushColumn(m_last);
    m_lastTitle = text(QString(), 13, KitSystemColors::label(), QFont::DemiBold);
    last->addWidget(m_lastTitle);
    m_lastPath = new ArchiveSelectableText(KitFont::make(12, QFont::Normal), KitSystemColors::label());
    last->addWidget(m_lastPath);
    last->addLayout(ClassicToolPieces::outputActions(
        m_buttons, this, QStringLiteral("Reveal in File Manager"), [this] { m_controller.revealOutput(); },
        [this] { m_controller.copyOutputPath(); }, m_dependencies.addToShelf));
    on->addWidget(m_last);

    m_limits = ClassicToolPieces::addDisclosedNotes(
        on, m_limitsToggle, QStringLiteral("Image Limits and Output Details"),
        {QStringLiteral("At most 40 local, static pictures. Maximum 32 MiB and 24 megapixels per input, 24,000 pixels per "
                         "edge, and 256 MiB of input per batch. The preview holds up to 128 MiB per encoded image and "
                         "256 MiB in total. Animated images, HDR and links are not supported."),
          QStringLiteral("Choose a target for each image or the entire batch. JPEG searches from quality 10 up to your "
                         "quality setting; a batch target uses one shared quality and the sum of actual file sizes. PNG "
                         "is lossless and is measured without a quality search. When quality alone cannot fit, "
                         "dimensions are reduced down to a 640 px longest edge (or the smaller original). Transparency "
                         "and the chosen format are preserved. If the target is not met, adjust or disable it and "
                         "prepare again before exporting. A result may be larger than its original."),
          QStringLiteral("Numbered output names are shown before export. Every output goes into one new folder. "
                         "Quarantine is preserved. Cancel waits for the current codec call, then removes only unchanged "
                         "output created by this operation; anything that cannot be removed safely is reported.")},
        -1);

    // Progress runs the same full refresh as a state change, so everything refresh() calls is
    // repeated at each progress step and should stay cheap.
    connect(&m_controller, &ImageToolController::stateChanged, this, &ImageToolsView::refresh);
    connect(&m_controller, &ImageToolController::progressChanged, this, &ImageToolsView::refresh);
    // The controller may already hold images when the page is built. Recording them first makes
    // the refresh below treat them as known and not as a changed batch.
    for (const ImageToolInput& input : m_controller.inputs())
        m_lastInputs.append(input.id());
    // refresh() uses the widgets without null checks, so this first call has to come after all of
    // them exist.
    refresh();
}

// The title must match the text the button was made with, character for character.
KitBorderedButton* ImageToolsView::button(const QString& title) const
{
    return m_buttons.find(title);
}

void ImageToolsView::openLimits(bool open)
{
    ClassicToolPieces::openDisclosure(m_limitsToggle, m_limits, open);
}

// Filters the batch by a case-insensitive substring of the path: "IMG" matches "trip/img_2.png".
// An empty query gives the whole batch in the controller's order. The result is a copy, so
// pointers into it last only as long as that copy.
QList<ImageToolInput> ImageToolsView::visibleInputs() const
{
    if (m_query.isEmpty())
        return m_controller.inputs();
    QList<ImageToolInput> shown;
    for (const ImageToolInput& input : m_controller.inputs()) {
        if (input.entry.archivePath.contains(m_query, Qt::CaseInsensitive))
            shown.append(input);
    }
    return shown;
}

// The id is not checked against the batch. One that matches no visible image selects no row and
// hides the details.
void ImageToolsView::select(const QUuid& id)
{
    m_selection = id;
    refresh();
}

QString ImageToolsView::shownText() const
{
    return ClassicToolPieces::shownText(this);
}

QString ImageToolsView::previewCaption() const
{
    // isVisibleTo() asks whether the block would show if this view were shown, so the caption can
    // be read before the page is on screen. It also gives an empty string when a parent of the
    // block, such as the details or the whole list, is hidden.
    return m_outputBlock->isVisibleTo(this) ? m_outputText->text() : QString();
}

// Brings the whole page in line with the controller. The selection is settled first, because the
// table, the details and the remove button all read it. It must not trigger edits of its own,
// since the controller's signals lead straight back here.
void ImageToolsView::refresh()
{
    const ImageToolController& c = m_controller;
    QList<QUuid> inputs;
    for (const ImageToolInput& input : c.inputs())
        inputs.append(input.id());
    // Ids are compared in order, so adding, removing or reordering images all count as a change.
    // With A, B and C loaded and B selected, removing B clears the selection here, and the
    // fallback below moves it to A.
    if (inputs != m_lastInputs) {
        if (m_selection && !inputs.contains(*m_selection))
            m_selection.reset();
        // A search left over from an emptied batch would hide images of the next one. The blocker
        // keeps clear() from starting a nested refresh through the field's signal, which is why
        // m_query has to be cleared by hand as well.
        if (!m_lastInputs.isEmpty() && inputs.isEmpty()) {
            const QSignalBlocker block(m_search);
            m_search->clear();
            m_query.clear();
        }
        m_lastInputs = inputs;
    }
    // The fallback is the first image of the batch, not of the search result. If the search hides
    // that image, no row is selected and no details show.
    if (!m_selection && !inputs.isEmpty())
        m_selection = inputs.first();
    const bool busy = c.isBusy();
    // An open cleanup issue locks choosing, clearing, removing and exporting just as running work
    // does, until the notice is dismissed.
    const bool blocked = busy || c.cleanupIssue().has_value();
    m_frame.show({c.cleanupIssue(), busy, c.isCancelling(),
                  progressLine(c.progress().phase, c.progress().completedItems, c.progress().totalItems),
                  c.progress().item, {{m_message, c.message()}, {m_action, c.actionMessage()}}, c.isEnabled()});
    button(QStringLiteral("Choose Images…"))->setEnabled(!blocked);
    // Clear stays available with no images loaded, as a chosen destination or the last output can
    // still be there to reset.
    button(QStringLiteral("Clear"))->setEnabled(!blocked && (!c.inputs().isEmpty() || c.destination() || c.output()));
    refreshOptions();
    button(QStringLiteral("Prepare Preview"))->setEnabled(c.canPreparePreview());
    if (const auto& preview = c.preview()) {
        const qsizetype count = preview->results.size();
        m_summary->setText(QStringLiteral("Preview · ") + QString::number(count)
                           + (count == 1 ? QStringLiteral(" image · ") : QStringLiteral(" images · "))
                           + binarySize(preview->totalBytes()));
    } else {
        m_summary->setText(QString());
    }
    // An outdated preview stays on screen, marked by this note and by the "Previous Preview" title
    // in the details.
    m_stale->setVisible(c.preview() && !c.isPreviewCurrent());
    m_empty->setVisible(c.inputs().isEmpty());
    m_list->setVisible(!c.inputs().isEmpty());
    refreshTable();
    refreshDetails();
    button(QStringLiteral("Remove Selected Image"))->setEnabled(!blocked && m_selection.has_value());

    m_export.show(c, c.outputNameIssue(), !blocked);
    // The last export depends only on the controller's output, so it can stay visible while the
    // next batch is chosen and prepared.
    m_last->setVisible(c.output().has_value());
    if (const auto& output = c.output()) {
        m_lastTitle->setText(QStringLiteral("Last Completed Export · ") + QString::number(output->fileCount)
                             + (output->fileCount == 1 ? QStringLiteral(" image") : QStringLiteral(" images")));
        m_lastPath->setText(output->url.toLocalFile() + QLatin1Char('\n') + binarySize(output->inputBytes)
                            + QStringLiteral(" original · ") + binarySize(output->outputBytes) + QStringLiteral(" exported"));
    }
}

// Copies the controller's options into the fields. Without the blockers, the first changed field
// would call writeOptions() while the others still held old values, and those would overwrite the
// new options. All seven fields are covered, and a new one needs a blocker too; the blockers end
// with the function.
void ImageToolsView::refreshOptions()
{
    const ImageToolOptions& o = m_controller.options();
    const QSignalBlocker b1(m_format), b2(m_background), b3(m_quality), b4(m_edge), b5(m_target), b6(m_targetKiB), b7(m_scope);
    // findData() gives -1 for a value not in the list, which would leave the box blank; max()
    // turns that into the first entry.
    m_format->setCurrentIndex(std::max(0, m_format->findData(rawValue(o.format))));
    m_background->setCurrentIndex(std::max(0, m_background->findData(rawValue(o.background))));
    // setValue() clamps to the range of the box. A stored quality of 5 would show as 10, and the
    // next edit of any field would store the 10, because writeOptions() copies all of them.
    m_quality->setValue(int(o.quality));
    // With "original" the output format differs per picture, and some may use a quality, so the
    // field stays enabled.
    m_quality->setEnabled(o.format == ImageToolFormat::original || usesQuality(o.format));
    m_edge->setValue(int(o.maximumEdge));
    m_target->setChecked(o.targetEnabled);
    m_targetKiB->setValue(int(o.targetKiB));
    m_targetKiB->setEnabled(o.targetEnabled);
    m_scope->setCurrentIndex(std::max(0, m_scope->findData(rawValue(o.targetScope))));
    m_scope->setEnabled(o.targetEnabled);
    const std::optional<QString> issue = o.validationMessage();
    m_optionsIssue->setText(issue.value_or(QString()));
    m_optionsIssue->setVisible(issue.has_value());
    const bool editable = m_controller.isEnabled() && !m_controller.isBusy();
    for (QWidget* field : std::initializer_list<QWidget*>{m_format, m_background, m_edge, m_target})
        field->setEnabled(editable);
}

// Starts from the controller's current options, so settings without a field on this page survive
// an edit. Each of the seven fields is then read, whichever one changed. A combo value that cannot
// be parsed keeps the setting it had.
void ImageToolsView::writeOptions()
{
    ImageToolOptions o = m_controller.options();
    o.format = imageToolFormatFromRawValue(m_format->currentData().toString()).value_or(o.format);
    o.background = imageToolBackgroundFromRawValue(m_background->currentData().toString()).value_or(o.background);
    o.quality = m_quality->value();
    o.maximumEdge = m_edge->value();
    o.targetEnabled = m_target->isChecked();
    o.targetKiB = m_targetKiB->value();
    // This page edits the target in KiB only, so an edit here, even to another field, drops a
    // target held in decimal bytes.
    o.targetDecimalBytes.reset();
    o.targetScope = imageTargetScopeFromRawValue(m_scope->currentData().toString()).value_or(o.targetScope);
    m_controller.setOptions(o);
}

void ImageToolsView::refreshTable()
{
    // followSelection() was given this flag, so the selection changes caused by rebuilding rows
    // can be told from the user's own clicks. It must be reset on every way out; an early return
    // added below would leave it set.
    m_refreshing = true;
    const QList<ImageToolInput> shown = visibleInputs();
    const std::optional<ImageToolPreview>& preview = m_controller.preview();
    m_table->setRowCount(int(shown.size()));
    int selectedRow = -1;
    for (int row = 0; row < shown.size(); ++row) {
        const ImageToolInput& input = shown.at(row);
        // Results are matched by id, not by row, because a search makes row numbers differ from
        // positions in the preview. The pointer leads into the controller's preview and is used
        // only within this pass.
        const ImageToolResult* result = nullptr;
        if (preview) {
            for (const ImageToolResult& candidate : preview->results) {
                if (candidate.id() == input.id())
                    result = &candidate;
            }
        }
        QString saved = QStringLiteral("—");
        // The size check avoids dividing by zero for an empty file. An original of 2,000,000 bytes
        // with an output of 500,000 gives (1 − 0.25) × 100 = "75.0%"; an output of 1,200,000 from
        // 1,000,000 gives "-20.0%", so growth shows as a negative saving.
        if (result && input.entry.stamp.size > 0)
            saved = QString::asprintf("%.1f%%", (1.0 - double(result->data.size()) / double(input.entry.stamp.size)) * 100.0);
        const QStringList cells{input.entry.archivePath,
                                QString::number(input.info.width) + QStringLiteral(" × ") + QString::number(input.info.height),
                                binarySize(input.entry.stamp.size), result ? binarySize(result->data.size()) : QStringLiteral("—"),
                                saved};
        for (int column = 0; column < 5; ++column) {
            // setItem() takes ownership and deletes the item that was in the cell, so rebuilding
            // rows does not leak. Each cell of a row carries the image's id.
            auto* item = new QTableWidgetItem(cells.at(column));
            item->setData(Qt::UserRole, input.id());
            m_table->setItem(row, column, item);
        }
        if (m_selection && input.id() == *m_selection)
            selectedRow = row;
    }
    // The row is still -1 here when the selected image is filtered out; m_selection itself is
    // kept, so clearing the search selects its row again.
    ClassicToolPieces::selectRow(m_table, selectedRow);
    m_showing->setVisible(!m_query.isEmpty());
    m_showing->setText(shown.isEmpty() ? QStringLiteral("No images match this search.")
                                       : QStringLiteral("Showing ") + QString::number(shown.size()) + QStringLiteral(" of ")
                                             + QString::number(m_controller.inputs().size())
                                             + QStringLiteral(". Preview and export include the entire batch."));
    m_refreshing = false;
}

// Fills the pane for the selected image and is also called alone when only the row changes. It
// looks through the visible images, so one hidden by the search hides the pane. The input is
// copied because visibleInputs() returns a temporary list that is gone after the loop.
void ImageToolsView::refreshDetails()
{
    std::optional<ImageToolInput> input;
    for (const ImageToolInput& candidate : visibleInputs()) {
        if (m_selection && candidate.id() == *m_selection)
            input = candidate;
    }
    m_details->setVisible(input.has_value());
    if (!input)
        return;
    // The thumbnail is fitted into 240 × 160 without distortion: one of 640 × 480 becomes 213 ×
    // 160.
    m_inputThumbnail->setPixmap(pixmapOf(input->thumbnail).scaled(240, 160, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_inputText->setText(input->entry.archivePath + QStringLiteral(" · ") + input->info.kind + QStringLiteral(" · ")
                         + QString::number(input->info.width) + QStringLiteral(" × ") + QString::number(input->info.height)
                         + QStringLiteral(" · ") + (input->info.hasAlpha ? QStringLiteral("Alpha channel") : QStringLiteral("Opaque")));
    const std::optional<ImageToolPreview>& preview = m_controller.preview();
    const ImageToolResult* result = nullptr;
    if (preview) {
        for (const ImageToolResult& candidate : preview->results) {
            if (candidate.id() == input->id())
                result = &candidate;
        }
    }
    m_outputBlock->setVisible(result != nullptr);
    if (!result)
        return;
    m_outputTitle->setText(m_controller.isPreviewCurrent() ? QStringLiteral("Output Preview") : QStringLiteral("Previous Preview"));
    m_outputThumbnail->setPixmap(pixmapOf(result->thumbnail).scaled(240, 160, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The caption uses the options stored with the preview, not the controller's current ones.
    // After a switch from PNG to JPEG, the old preview must still be described as the PNG it is.
    QString line = resultCaption(*result, preview->options) + QLatin1Char('\n') + QStringLiteral("Output: ")
        + grouped(result->data.size()) + QStringLiteral(" bytes");
    if (result->targetBytes)
        line += QStringLiteral(" · Target at most ") + grouped(*result->targetBytes) + QStringLiteral(" bytes: ")
            + (result->meetsTarget() ? QStringLiteral("met") : QStringLiteral("EXCEEDS TARGET"));
    m_outputText->setText(line);
}

// An empty list means the dialog was cancelled, and the current batch then stays as it is. The
// busy check comes first so that no dialog opens while work is running.
void ImageToolsView::choose()
{
    if (m_controller.isBusy())
        return;
    const QStringList paths = m_dependencies.chooseImages(this);
    if (!paths.isEmpty())
        m_controller.load(paths);
}

void ImageToolsView::chooseDestination()
{
    // No value means that no folder was picked, and the earlier destination is kept.
    if (const std::optional<QString> folder = m_dependencies.chooseDestination(this))
        m_controller.chooseDestination(*folder);
}

} // namespace talvorn
