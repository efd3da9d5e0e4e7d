/*
 * Builds the page that converts pictures and keeps it in step with the controller, which holds the
 * inputs, options, preview and output. Option controls write through changeOptions(); the
 * controller's stateChanged signal then leads to afterStateChange(), which may propose a folder
 * name, calls refresh() and schedules the next preview. refresh() copies the controller's state
 * into the widgets, so controls that would signal back are blocked or compare values first. Tiles
 * and comparison rows are rebuilt only when a stored key differs, because refreshes are far more
 * frequent than changes to the pictures.
 */
#include "TALVORN/files/imagetools/ImageStudioView.h"

#include "TALVORN/files/filetools/FileSizeLimitPicker.h"

#include "TALVORN/files/imagetools/ImageToolController.h"
#include "TALVORN/files/studio/StudioChips.h"
#include "TALVORN/files/studio/StudioDone.h"
#include "TALVORN/files/studio/StudioFiles.h"
#include "TALVORN/files/studio/StudioKit.h"
#include "TALVORN/files/studio/StudioLayouts.h"
#include "TALVORN/files/studio/StudioSaveBar.h"
#include "TALVORN/files/studio/StudioStep.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitLinkButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Empty.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace talvorn {

namespace {

// The position of an entry is also its chip's index, so titles and edges stay together here. An
// edge of 0 stands for no limit. The constructor and refresh() both read this list, one to turn a
// chip into an edge and the other to find the chip for an edge.
const QList<std::pair<QString, qint64>> sizeChoices{
    {QStringLiteral("Original"), 0}, {QStringLiteral("4K"), 3840}, {QStringLiteral("2560"), 2560},
    {QStringLiteral("1920"), 1920},  {QStringLiteral("1280"), 1280}, {QStringLiteral("800"), 800},
};

QString formatLabel(ImageToolFormat format)
{
    return format == ImageToolFormat::original ? QStringLiteral("Keep format") : title(format);
}

KitText* smallText(const QString& text = {})
{
    auto* label = new KitText(text, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    label->setMaxLines(3);
    return label;
}

KitText* captionText(const QString& text = {})
{
    auto* label = new KitText(text, KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    label->setMaxLines(4);
    return label;
}

// Adding the widgets to the layout makes the holder their parent, so they are deleted with it. The
// trailing stretch keeps them together at the start of the row; the quality row passes false so
// that its slider can take the free width instead.
QWidget* row(std::initializer_list<QWidget*> widgets, bool stretch = true)
{
    auto* holder = new QWidget;
    auto* layout = flushRow(holder, 8);
    for (QWidget* widget : widgets)
        layout->addWidget(widget, 0, Qt::AlignVCenter);
    if (stretch)
        layout->addStretch(1);
    return holder;
}

// The limit in bytes: an exact byte count wins over the older style of KiB count. For example, 500
// KiB gives 512,000 bytes, and the largest accepted count, 131,072 KiB, gives 134,217,728, the
// fitter's target limit. A KiB count outside the range gives 0 and is not multiplied, so it cannot
// overflow.
qint64 limitBytes(const ImageToolOptions& options)
{
    if (options.targetDecimalBytes)
        return *options.targetDecimalBytes;
    return options.targetKiB >= 1 && options.targetKiB <= 131'072 ? options.targetKiB * 1024 : 0;
}

// Fits the picture inside the box without distorting it: 400 × 300 in a box of 72 × 56 becomes 72
// × 54. Data that cannot be decoded gives a null pixmap, which is returned unscaled and leaves the
// label blank.
QPixmap thumbnailPixmap(const QByteArray& png, int width, int height)
{
    QPixmap pixmap;
    pixmap.loadFromData(png, "PNG");
    return pixmap.isNull() ? pixmap : pixmap.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// takeAt() hands over the layout item but not its widget, so each is disposed of separately. The
// widget is hidden at once and deleted later, because the click of a button inside it can be what
// led here. A nested layout's widgets would not be reached, so the rebuilding methods add whole
// container widgets.
void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

QStringList pickPictures(QWidget* parent)
{
    return chooseFilesToAdd(parent,
                            QStringLiteral("Pictures (*.jpg *.jpeg *.png *.heic *.heif *.avif *.webp *.tif *.tiff *.gif *.bmp)"));
}

} // namespace

// The controller is held by reference and used by the handlers, so it must outlive the page.
// Widgets are created without a parent and get one when they are added to a layout. The order
// matters towards the end: refresh() and the controller's signals touch nearly every widget, so
// they come after the building is finished.
ImageStudioView::ImageStudioView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_controller(dependencies.controller)
    , m_dependencies(std::move(dependencies))
{
    setObjectName(QStringLiteral("imageStudio"));
    // A caller may supply its own choosers; the file dialogs stand in where it does not. Both are
    // settled before any button is connected, so the handlers can call them without testing.
    if (!m_dependencies.choosePictures)
        m_dependencies.choosePictures = pickPictures;
    if (!m_dependencies.chooseFolder)
        m_dependencies.chooseFolder = [](QWidget* parent) { return chooseOutputFolder(parent); };

    auto* column = flushColumn(this, 16);

    m_offNotice = new V2Empty(QStringLiteral("photo.on.rectangle"), QStringLiteral("Image Tools is off."),
                              m_dependencies.turnOn ? studioTurnOnButton(m_dependencies.turnOn) : nullptr);
    column->addWidget(m_offNotice);

    // The filled drop area: the header row and one tile per picture.
    auto* filled = new QWidget;
    auto* filledColumn = flushColumn(filled, 8);
    m_pictures.header = new KitText(QString(), KitFont::make(13, QFont::DemiBold), KitSystemColors::label());
    auto* add = new KitBorderedButton(QStringLiteral("Add"), KitBorderedButton::Size::small);
    auto* clear = new KitBorderedButton(QStringLiteral("Clear"), KitBorderedButton::Size::small);
    connect(add, &QAbstractButton::clicked, this, [this] { addPictures(m_dependencies.choosePictures(this)); });
    connect(clear, &QAbstractButton::clicked, this, &ImageStudioView::clearPictures);
    auto* header = new QHBoxLayout;
    header->addWidget(m_pictures.header, 1);
    header->addWidget(add);
    header->addWidget(clear);
    filledColumn->addLayout(header);
    filledColumn->addWidget(studioTileStrip(120, Qt::ScrollBarAlwaysOff, true, m_pictures.tileRow));
    m_drop = new StudioFiles(QStringLiteral("photo.on.rectangle.angled"), QStringLiteral("Drop pictures here"),
                             QStringLiteral("JPEG, PNG, HEIC, WebP, AVIF, TIFF, GIF, BMP and more · up to %1 at once\n"
                                            "The originals never change.")
                                 .arg(maximumPictures),
                             QStringLiteral("Choose Pictures…"), filled);
    connect(m_drop, &StudioFiles::dropped, this, &ImageStudioView::addPictures);
    connect(m_drop, &StudioFiles::chooseRequested, this, [this] { addPictures(m_dependencies.choosePictures(this)); });
    column->addWidget(m_drop);

    // The activity line while no picture is loaded.
    m_activity.text = captionText();
    m_activity.cancel = new KitBorderedButton(QStringLiteral("Cancel"), KitBorderedButton::Size::small);
    // Qt triggers a button's shortcut only while the button is visible, so this one works just
    // when refresh() shows Cancel on the activity line.
    m_activity.cancel->setShortcut(QKeySequence(QStringLiteral("Ctrl+.")));
    connect(m_activity.cancel, &QAbstractButton::clicked, this, [this] { m_controller.cancel(); });
    m_activity.row = row({m_activity.text, m_activity.cancel});
    column->addWidget(m_activity.row);

    // The steps, while pictures are loaded.
    m_steps = new QWidget;
    auto* steps = flushColumn(m_steps, 16);

    QStringList formatTitles;
    // The chips follow the order of availableImageToolFormats(). The handler below and refresh()
    // translate between index and format with the same list, so a different order in one place
    // would select the wrong format.
    for (ImageToolFormat format : availableImageToolFormats())
        formatTitles.append(formatLabel(format));
    m_format.chips = new StudioChips(formatTitles, QStringLiteral("Save as"));
    m_format.hint = smallText();
    auto* formatContent = new QWidget;
    auto* formatColumn = flushColumn(formatContent);
    formatColumn->addWidget(m_format.chips);
    formatColumn->addWidget(m_format.hint);
    connect(m_format.chips, &StudioChips::chosen, this, [this](int index) {
        const ImageToolFormat format = availableImageToolFormats().value(index, ImageToolFormat::jpeg);
        changeOptions([format](ImageToolOptions& options) {
            // This also drops a white or black fill chosen earlier. After going from PNG to JPEG,
            // refresh() may have stored white in place of preserve; going back to PNG restores
            // preserve here.
            options.format = format;
            // A format that keeps see-through parts keeps them again.
            if (format == ImageToolFormat::original || keepsTransparency(format))
                options.background = ImageToolBackground::preserve;
        });
    });
    m_format.step = new StudioStep(QStringLiteral("Save as"), std::nullopt, formatContent);
    steps->addWidget(m_format.step);

    QStringList sizeTitles;
    for (const auto& choice : sizeChoices)
        sizeTitles.append(choice.first);
    m_size.chips = new StudioChips(sizeTitles, QStringLiteral("Size"));
    connect(m_size.chips, &StudioChips::chosen, this, [this](int index) {
        // An index outside the list yields a default pair, whose edge of 0 is the same as
        // Original.
        const qint64 edge = sizeChoices.value(index).second;
        changeOptions([edge](ImageToolOptions& options) { options.maximumEdge = edge; });
    });
    m_size.customEdge = new QLineEdit;
    m_size.customEdge->setObjectName(QStringLiteral("otherSize"));
    m_size.customEdge->setPlaceholderText(QStringLiteral("Other"));
    m_size.customEdge->setToolTip(QStringLiteral("Any size, in pixels, then Return"));
    m_size.customEdge->setFixedWidth(70);
    // The text takes effect on Return, which eventFilter() handles. refresh() does not write to
    // this field, so an edge set in another way does not appear in it.
    m_size.customEdge->installEventFilter(this);
    steps->addWidget(new StudioStep(QStringLiteral("Size"), QStringLiteral("Longest side in pixels · never enlarged"),
                                    row({m_size.chips, m_size.customEdge})));

    m_quality.slider = new QSlider(Qt::Horizontal);
    // The slider covers 30 to 100, while the stored quality can be lower. The range is set before
    // the signal is connected, because it moves the slider from its default of 0 to 30 and would
    // otherwise look like a choice by the user.
    m_quality.slider->setRange(30, 100);
    m_quality.slider->setAccessibleName(QStringLiteral("Quality"));
    connect(m_quality.slider, &QSlider::valueChanged, this, [this](int value) {
        // A stored quality below 30, say 20, is shown at the slider's lower end. The second test
        // keeps a value of 30 from overwriting that 20; once the slider is moved to 31 or more,
        // the new value is stored as usual.
        if (value != m_controller.options().quality && !(value == 30 && m_controller.options().quality < 30))
            changeOptions([value](ImageToolOptions& options) { options.quality = value; });
    });
    m_quality.hint = smallText();
    auto* qualityContent = new QWidget;
    auto* qualityColumn = flushColumn(qualityContent);
    qualityColumn->addWidget(m_quality.hint);
    auto* slider = row({smallText(QStringLiteral("Smaller file")), m_quality.slider, smallText(QStringLiteral("Sharper"))}, false);
    qualityColumn->addWidget(slider);
    m_quality.step = new StudioStep(QStringLiteral("Quality"), std::nullopt, qualityContent);
    steps->addWidget(m_quality.step);

    m_transparency.chips = new StudioChips({QStringLiteral("Keep"), QStringLiteral("White"), QStringLiteral("Black")},
                                        QStringLiteral("See-through parts"));
    connect(m_transparency.chips, &StudioChips::chosen, this, [this](int index) {
        // The meaning of an index depends on which titles refresh() has put on the chips. With the
        // fill titles, 0 is white and 1 is black; with Keep, White and Black, the index goes
        // through allImageToolBackgrounds(), whose order must match those titles.
        const ImageToolBackground background =
            m_fillChips ? (index == 0 ? ImageToolBackground::white : ImageToolBackground::black)
                        : allImageToolBackgrounds().value(index, ImageToolBackground::preserve);
        changeOptions([background](ImageToolOptions& options) { options.background = background; });
    });
    m_transparency.hint = smallText();
    auto* transparencyContent = new QWidget;
    auto* transparencyColumn = flushColumn(transparencyContent);
    transparencyColumn->addWidget(m_transparency.hint);
    transparencyColumn->addWidget(m_transparency.chips);
    m_transparency.step = new StudioStep(QStringLiteral("See-through parts"), std::nullopt, transparencyContent);
    steps->addWidget(m_transparency.step);

    // The size limit.
    m_limit.label = new KitText(QString(), KitFont::make(13, QFont::DemiBold), KitSystemColors::secondaryLabel());
    m_limit.toggle = new QCheckBox(QStringLiteral("Keep files under a size"));
    connect(m_limit.toggle, &QCheckBox::toggled, this, [this](bool on) {
        // Comparing first means that a toggle which only repeats the stored state neither saves
        // the options nor starts another refresh.
        if (on != m_controller.options().targetEnabled)
            changeOptions([on](ImageToolOptions& options) { options.targetEnabled = on; });
    });
    // The picker holds no copy of the limit: it asks for the present value through the first
    // function and reports a choice through the second.
    m_limit.picker = new FileSizeLimitPicker([this] { return limitBytes(m_controller.options()); },
                                            [this](qint64 bytes) {
                                                // refresh() refreshes the picker too, so a report of
                                                // the unchanged limit is dropped here instead of
                                                // being saved and causing another refresh.
                                                if (bytes != limitBytes(m_controller.options()))
                                                    changeOptions([bytes](ImageToolOptions& options) {
                                                        // Storing an exact byte count is enough, because
                                                        // limitBytes() prefers it to targetKiB, which is
                                                        // left as it was.
                                                        options.targetDecimalBytes = bytes;
                                                    });
                                            });
    m_limit.scope = new StudioChips({QStringLiteral("Per picture"), QStringLiteral("All together")}, QStringLiteral("Limit for"));
    connect(m_limit.scope, &StudioChips::chosen, this, [this](int index) {
        const ImageTargetScope scope = index == 1 ? ImageTargetScope::batch : ImageTargetScope::each;
        changeOptions([scope](ImageToolOptions& options) { options.targetScope = scope; });
    });
    m_limit.body = new QWidget;
    auto* limitColumn = flushColumn(m_limit.body, 8);
    limitColumn->addWidget(m_limit.picker);
    limitColumn->addWidget(m_limit.scope);
    limitColumn->addWidget(smallText(QStringLiteral("Quality is reduced first, then dimensions down to 640 px if needed. "
                                                    "Review the picture before saving. Originals stay unchanged.")));
    auto* limitSection = new QWidget;
    auto* limitSectionColumn = flushColumn(limitSection, 8);
    limitSectionColumn->addWidget(m_limit.label);
    limitSectionColumn->addWidget(m_limit.toggle);
    limitSectionColumn->addWidget(m_limit.body);
    steps->addWidget(limitSection);

    // The preview: totals and one comparison row per picture.
    m_summary.panel = new QFrame;
    m_summary.panel->setObjectName(QStringLiteral("imagePreviewSummary"));
    // The selector with the object name limits the background and rounding to this frame. A rule
    // without it would also be applied to the labels inside.
    m_summary.panel->setStyleSheet(QStringLiteral("#imagePreviewSummary { background: rgba(47, 127, 234, 20); border-radius: 14px; }"));
    auto* summaryColumn = new QVBoxLayout(m_summary.panel);
    summaryColumn->setContentsMargins(12, 12, 12, 12);
    summaryColumn->setSpacing(1);
    m_summary.totals = new KitText(QString(), KitFont::make(17, QFont::Bold), KitSystemColors::label());
    m_summary.verdict = smallText();
    summaryColumn->addWidget(m_summary.totals);
    summaryColumn->addWidget(m_summary.verdict);
    steps->addWidget(m_summary.panel);
    auto* rows = new QWidget;
    m_summary.rows = flushColumn(rows, 8);
    steps->addWidget(rows);

    m_saveBar = new StudioSaveBar;
    m_saveBar->setNameLabel(QStringLiteral("Folder name"));
    connect(m_saveBar, &StudioSaveBar::nameEdited, this, [this](const QString& name) { m_controller.setOutputName(name); });
    connect(m_saveBar, &StudioSaveBar::chooseFolderRequested, this, [this] {
        // An empty result, as when no folder was picked, leaves the present destination alone.
        if (const std::optional<QString> folder = m_dependencies.chooseFolder(this))
            m_controller.chooseDestination(*folder);
    });
    connect(m_saveBar, &StudioSaveBar::saveRequested, this, [this] { m_controller.exportPreview(); });
    connect(m_saveBar, &StudioSaveBar::cancelRequested, this, [this] { m_controller.cancel(); });
    steps->addWidget(m_saveBar);
    column->addWidget(m_steps);

    m_cleanup.text = captionText();
    auto* keep = new KitBorderedButton(QStringLiteral("Keep It"), KitBorderedButton::Size::small);
    connect(keep, &QAbstractButton::clicked, this, [this] { m_controller.dismissCleanupIssue(); });
    m_cleanup.row = row({m_cleanup.text, keep});
    column->addWidget(m_cleanup.row);

    m_done = new StudioDone(m_dependencies.reveal);
    if (m_dependencies.addToShelf)
        m_done->addAction(m_dependencies.addToShelf());
    column->addWidget(m_done);
    m_trackingNote = smallText();
    column->addWidget(m_trackingNote);
    // The link exists only when the caller supplied something to open, so the handler can call
    // openClassic without testing it.
    if (m_dependencies.openClassic) {
        auto* classic = new KitLinkButton(QStringLiteral("Every detail and a size limit"));
        connect(classic, &QAbstractButton::clicked, this, [this] { m_dependencies.openClassic(); });
        column->addWidget(classic, 0, Qt::AlignLeft);
    }
    column->addStretch(1);

    connect(&m_controller, &ImageToolController::stateChanged, this, &ImageStudioView::afterStateChange);
    // Progress can arrive for each picture and each attempt, so only the two status texts are
    // updated instead of refreshing the whole page. The activity line matters just while nothing
    // is loaded; afterwards the save bar carries the status.
    connect(&m_controller, &ImageToolController::progressChanged, this, [this] {
        m_saveBar->setStatus(statusText());
        if (m_controller.inputs().isEmpty() && m_controller.isBusy())
            m_activity.text->setText(m_controller.progress().phase);
    });
    m_limit.body->setVisible(m_controller.options().targetEnabled);
    // The controller may already hold pictures and options when the page is built, so its state is
    // shown right away instead of at the next signal.
    refresh();
    m_controller.scheduleAutomaticPreview();
}

bool ImageStudioView::eventFilter(QObject* watched, QEvent* event)
{
    // Return in the two number fields commits them here: passed on, it would press the default
    // button of the sheet that hosts the page and close it.
    if (event->type() == QEvent::KeyPress && (watched == m_size.customEdge)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            applyCustomEdge(m_size.customEdge->text());
            // The key is consumed even when applyCustomEdge() refuses the text, so a mistyped size
            // does not reach the host's default button either.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Changes a copy of the options and passes it to the controller as a whole, so several fields set
// by one change arrive together. The new options are then saved at once. Setting them leads back
// into refresh(), so code that runs during a refresh must not call this without a condition that
// becomes false afterwards.
void ImageStudioView::changeOptions(const std::function<void(ImageToolOptions&)>& change)
{
    ImageToolOptions options = m_controller.options();
    change(options);
    m_controller.setOptions(options);
    m_controller.saveOptions();
}

void ImageStudioView::afterStateChange()
{
    // A new destination or a finished export proposes the next free folder name there.
    const std::optional<QString> destination =
        m_controller.destination() ? std::optional<QString>(m_controller.destination()->path) : std::nullopt;
    const std::optional<QString> output =
        m_controller.output() ? std::optional<QString>(m_controller.output()->url.toString()) : std::nullopt;
    const bool destinationChanged = destination && destination != m_lastDestination;
    // A cleared output counts as a change as well. A destination is required because the proposed
    // name depends on what that folder already contains.
    const bool outputChanged = output != m_lastOutput && destination;
    // Remembered before the name is set: if setOutputName() announces a new state, this method is
    // entered again, and the nested call then finds no difference and proposes nothing. A name
    // typed by the user survives other changes of state for the same reason.
    m_lastDestination = destination;
    m_lastOutput = output;
    if (destinationChanged || outputChanged)
        m_controller.setOutputName(ImageToolController::freeOutputName(*destination));
    refresh();
    m_controller.scheduleAutomaticPreview();
}

// Loads the present pictures and the new ones as one list, with those already loaded first. Paths
// are made absolute and cleaned, so that a file given as "a/../b.jpg" is recognised as the "b.jpg"
// already there. This works on the text of the path, so links are not resolved.
void ImageStudioView::addPictures(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    QStringList merged;
    for (const ImageToolInput& input : m_controller.inputs())
        merged.append(input.root.path);
    for (const QString& path : paths)
        merged.append(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    merged.removeDuplicates();
    m_controller.clearAttempted();
    // Cut after the duplicates are gone, so that a repeated picture does not use up a place.
    // Surplus pictures are dropped from the end, which means the newest ones go first.
    m_controller.load(merged.mid(0, maximumPictures));
}

void ImageStudioView::clearPictures()
{
    resetUnlessBusy(m_controller);
    m_controller.clearAttempted();
}

// Takes a typed edge from 1 to 24,000 pixels, the range the fitter accepts too. "1500" and "+1500"
// pass, while "1 500", "1500.5" and "0" change nothing. toLongLong() alone would allow spaces
// around the number, hence the second test.
void ImageStudioView::applyCustomEdge(const QString& text)
{
    bool ok = false;
    const qint64 edge = text.toLongLong(&ok, 10);
    // Digits only after an optional sign: no spaces, separators or decimal point.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!ok || !whole.match(text).hasMatch() || edge < 1 || edge > 24'000)
        return;
    changeOptions([edge](ImageToolOptions& options) { options.maximumEdge = edge; });
}

// The first case that applies wins: running work, then a failure, then a current preview, which
// needs no words, then options that are not valid. What remains is the wait for a preview that has
// not been made yet.
QString ImageStudioView::statusText() const
{
    if (m_controller.isBusy()) {
        const ArchiveProgress& progress = m_controller.progress();
        // Work without a known number of items shows its phase alone, since a count out of 0 would
        // mean nothing.
        if (progress.totalItems < 1)
            return progress.phase + QStringLiteral("…");
        return QStringLiteral("%1 · %2 of %3").arg(progress.phase).arg(progress.completedItems).arg(progress.totalItems);
    }
    if (m_controller.failed())
        return m_controller.message().value_or(QString());
    if (m_controller.preview() && m_controller.isPreviewCurrent())
        return {};
    if (const auto message = m_controller.options().validationMessage())
        return *message;
    return QStringLiteral("Getting a preview ready…");
}

// Can be called at any time and as often as needed, since it reads the state anew and keeps only
// what decides whether chips, tiles or rows must be rebuilt. It can end early, when it has to
// correct the background itself.
void ImageStudioView::refresh()
{
    const ImageToolController& c = m_controller;
    const ImageToolOptions& options = c.options();
    const bool hasPictures = !c.inputs().isEmpty();

    m_offNotice->setVisible(!c.isEnabled());
    m_drop->setEnabled(c.isEnabled());
    m_drop->setEmpty(!hasPictures);
    refreshTiles();

    // Shown only without pictures, for example while the first ones load or after loading them
    // failed. With pictures the steps take over, and statusText() reports in the save bar.
    m_activity.row->setVisible(!hasPictures && (c.isBusy() || c.message()));
    m_activity.text->setText(c.isBusy() ? c.progress().phase : c.message().value_or(QString()));
    m_activity.cancel->setVisible(c.isBusy());

    m_steps->setVisible(hasPictures);
    const QList<ImageToolFormat> formats = availableImageToolFormats();
    m_format.chips->setCurrentIndex(int(formats.indexOf(options.format)));
    m_format.hint->setText(options.format == ImageToolFormat::original ? QStringLiteral("Each picture keeps its own format")
                                                                      : QString());
    m_format.hint->setVisible(options.format == ImageToolFormat::original);
    // Stays at -1 for an edge typed by the user that matches no entry, such as 1500, so that no
    // chip is marked.
    int sizeIndex = -1;
    for (int i = 0; i < sizeChoices.size(); ++i)
        if (sizeChoices.at(i).second == options.maximumEdge)
            sizeIndex = i;
    m_size.chips->setCurrentIndex(sizeIndex);

    bool showsQuality = usesQuality(options.format);
    bool anyAlpha = false;
    for (const ImageToolInput& input : c.inputs()) {
        // With Keep format, the target formats are those of the pictures. One picture whose own
        // format uses quality is enough to show the step, even among lossless ones.
        if (options.format == ImageToolFormat::original && usesQuality(input.info.format))
            showsQuality = true;
        anyAlpha = anyAlpha || input.info.hasAlpha;
    }
    m_quality.step->setVisible(showsQuality);
    // The hint shows the stored quality, so a value of 20 reads as 20 % although the slider rests
    // at 30.
    m_quality.hint->setText(QStringLiteral("%1 %").arg(options.quality));
    {
        // Without the blocker, setValue() would call the slider's handler in the middle of this
        // refresh.
        const QSignalBlocker blocker(m_quality.slider);
        m_quality.slider->setValue(int(std::clamp<qint64>(options.quality, 30, 100)));
    }

    const bool keeps = options.format == ImageToolFormat::original || keepsTransparency(options.format);
    m_transparency.step->setVisible(anyAlpha);
    m_transparency.hint->setText(keeps ? QString() : formatLabel(options.format) + QStringLiteral(" can't keep them"));
    m_transparency.hint->setVisible(!keeps);
    // m_fillChips should be the opposite of keeps, so equal values mean that the chips still carry
    // the other case's titles. Testing this first leaves the chips alone on refreshes that do not
    // switch between the two cases.
    if (m_fillChips == keeps) {
        // Rebuilt in place: the same chips with the titles of the other case.
        m_fillChips = !keeps;
        auto* chips = m_transparency.chips;
        const QStringList titles = keeps ? QStringList{QStringLiteral("Keep"), QStringLiteral("White"), QStringLiteral("Black")}
                                         : QStringList{QStringLiteral("Fill with white"), QStringLiteral("Fill with black")};
        // The row has three chips from the start. The fill case has two titles, so the third chip
        // is hidden, and it is shown again when Keep returns.
        for (int i = 0; i < 3; ++i) {
            if (QPushButton* chip = chips->chip(i)) {
                chip->setVisible(i < titles.size());
                if (i < titles.size())
                    chip->setText(titles.at(i));
            }
        }
    }
    if (keeps) {
        m_transparency.chips->setCurrentIndex(int(allImageToolBackgrounds().indexOf(options.background)));
    } else {
        m_transparency.chips->setCurrentIndex(options.background == ImageToolBackground::black ? 1 : 0);
        // A format without transparency cannot preserve it, so the white shown as selected is also
        // stored, and the converted picture matches the chip. This happens only when a picture has
        // transparency; otherwise the step is hidden and the option is left alone. The nested
        // refresh does not come here again, because the background is then white.
        if (anyAlpha && options.background == ImageToolBackground::preserve) {
            changeOptions([](ImageToolOptions& changed) { changed.background = ImageToolBackground::white; });
            return; // the change refreshes again
        }
    }

    const qint64 limit = limitBytes(options);
    m_limit.label->setText(options.targetEnabled
                              ? QStringLiteral("Size limit: %1 %2")
                                    .arg(decimalFileSize(limit),
                                         options.targetScope == ImageTargetScope::batch ? QStringLiteral("in total")
                                                                                        : QStringLiteral("per picture"))
                              : QStringLiteral("Size limit"));
    {
        // Only the checkbox is blocked here. The picker is guarded by the comparison in its own
        // callback.
        const QSignalBlocker toggle(m_limit.toggle);
        m_limit.toggle->setChecked(options.targetEnabled);
        m_limit.picker->refresh();
    }
    m_limit.body->setVisible(options.targetEnabled);
    m_limit.scope->setCurrentIndex(options.targetScope == ImageTargetScope::batch ? 1 : 0);

    refreshPreview();

    m_saveBar->setFolder(c.destination() ? std::optional<QString>(c.destination()->path) : std::nullopt);
    m_saveBar->setName(c.outputName());
    m_saveBar->setNameError(c.outputNameIssue());
    const qsizetype count = c.inputs().size();
    m_saveBar->setSaveTitle(count == 1 ? QStringLiteral("Save Picture") : QStringLiteral("Save %1 Pictures").arg(count));
    m_saveBar->setCanSave(c.canExport());
    m_saveBar->setBusy(c.isBusy(), true);
    m_saveBar->setStatus(statusText());

    m_cleanup.row->setVisible(c.cleanupIssue().has_value());
    m_cleanup.text->setText(QStringLiteral("Some unfinished output couldn't be removed: ") + c.cleanupIssue().value_or(QString()));
    m_done->setVisible(c.output().has_value());
    if (const auto& output = c.output())
        m_done->setDone(output->fileCount == 1 ? QStringLiteral("Saved 1 picture")
                                               : QStringLiteral("Saved %1 pictures").arg(output->fileCount),
                        c.outputFiles());
    m_trackingNote->setVisible(c.trackingIssue().has_value());
    m_trackingNote->setText(c.trackingIssue().value_or(QString()));
}

// The header is brought up to date on every call, the tiles only when their key differs. Building
// a tile decodes and scales a thumbnail, and a rebuild would also replace the × button under the
// pointer.
void ImageStudioView::refreshTiles()
{
    const ImageToolController& c = m_controller;
    qint64 total = 0;
    for (const ImageToolInput& input : c.inputs())
        total += input.entry.stamp.size;
    const qsizetype count = c.inputs().size();
    m_pictures.header->setText(QStringLiteral("%1 %2 · %3")
                               .arg(count)
                               .arg(count == 1 ? QStringLiteral("picture") : QStringLiteral("pictures"))
                               .arg(decimalFileSize(total)));
    // Tiles are made again only when the pictures or the current preview changed.
    QString key;
    const bool current = c.isPreviewCurrent();
    // The ids in order plus the creation time of a current preview. Adding or removing a picture
    // changes the key, and so does a new preview. When the preview goes out of date its time drops
    // out, so the tiles are rebuilt without the converted sizes.
    for (const ImageToolInput& input : c.inputs())
        key += input.id().toString() + QLatin1Char(' ');
    if (current)
        key += QString::number(c.preview()->createdAt.toMSecsSinceEpoch());
    if (key == m_pictures.tileKey)
        return;
    m_pictures.tileKey = key;
    clearLayout(m_pictures.tileRow);
    for (const ImageToolInput& input : c.inputs()) {
        // Results are matched by id, not by position. The pointer refers to an entry of the
        // controller's preview and is used only within this pass of the loop; it stays null when
        // no result belongs to the picture, and the caption then gives kind and dimensions.
        const ImageToolResult* result = nullptr;
        if (current)
            for (const ImageToolResult& candidate : c.preview()->results)
                if (candidate.id() == input.id()) {
                    result = &candidate;
                    break;
                }
        auto* tile = new QWidget;
        tile->setFixedWidth(112);
        auto* tileColumn = flushColumn(tile, 2);
        auto* picture = new QLabel;
        picture->setPixmap(thumbnailPixmap(input.thumbnail, 72, 56));
        picture->setFixedHeight(56);
        auto* remove = new QPushButton(QStringLiteral("×"));
        remove->setFlat(true);
        remove->setFixedSize(18, 18);
        remove->setAccessibleName(QStringLiteral("Remove ") + input.entry.archivePath);
        // Copied for the handler, because the input in the list can be gone by the time the button
        // is clicked.
        const QUuid id = input.id();
        connect(remove, &QAbstractButton::clicked, this, [this, id] { m_controller.removeInput(id); });
        auto* top = new QHBoxLayout;
        top->addWidget(picture, 1);
        top->addWidget(remove, 0, Qt::AlignTop);
        tileColumn->addLayout(top);
        auto* name = new KitText(input.entry.archivePath, KitFont::make(11, QFont::Normal), KitSystemColors::label());
        name->setMaxLines(1);
        tileColumn->addWidget(name);
        const QString caption = result ? decimalFileSize(input.entry.stamp.size) + QStringLiteral(" → ")
                                             + decimalFileSize(result->data.size())
                                       : QStringLiteral("%1 · %2×%3").arg(input.info.kind).arg(input.info.width).arg(input.info.height);
        auto* captionLabel = new KitText(caption, KitFont::make(11, QFont::Normal),
                                         result ? studioAccentColor() : KitSystemColors::secondaryLabel());
        captionLabel->setMaxLines(1);
        tileColumn->addWidget(captionLabel);
        m_pictures.tileRow->addWidget(tile);
    }
}

// The totals and the verdict are written on each call while a preview is shown. The comparison
// rows, with two thumbnails each, are rebuilt only when the preview is another one or has just
// appeared or gone.
void ImageStudioView::refreshPreview()
{
    const ImageToolController& c = m_controller;
    const bool shown = c.preview() && c.isPreviewCurrent();
    m_summary.panel->setVisible(shown);
    // The key is empty without a current preview, so hiding the panel also counts as a change and
    // removes the old rows once.
    const QString key = shown ? QString::number(c.preview()->createdAt.toMSecsSinceEpoch()) : QString();
    if (shown) {
        const ImageToolPreview& preview = *c.preview();
        // Added up from the inputs kept in the results, not from the loaded list, so that both
        // sides of the arrow cover the same pictures.
        qint64 source = 0;
        for (const ImageToolResult& result : preview.results)
            source += result.input.entry.stamp.size;
        m_summary.totals->setText(decimalFileSize(source) + QStringLiteral(" → ") + decimalFileSize(preview.totalBytes()));
        QString verdict = QStringLiteral("Closest we could get. Raise the limit or choose another format.");
        if (preview.meetsTarget()) {
            verdict = QStringLiteral("Ready");
            // The first test prevents a division by zero, and equal sizes simply remain "Ready".
            if (source > 0 && preview.totalBytes() != source) {
                // The difference as a share of the source: from 10,000,000 to 2,500,000 bytes is
                // 75% smaller, from 2,000 to 3,000 is 50% larger. A change below half a percent
                // rounds to 0 and keeps "Ready", so that "0% smaller" is not shown.
                const qint64 percent = qRound64(std::abs(double(source - preview.totalBytes())) * 100.0 / double(source));
                if (percent > 0)
                    verdict = QStringLiteral("%1% %2").arg(percent).arg(preview.totalBytes() < source ? QStringLiteral("smaller")
                                                                                                    : QStringLiteral("larger"));
            }
        }
        m_summary.verdict->setText(verdict);
    }
    if (key == m_summary.rowsKey)
        return;
    m_summary.rowsKey = key;
    clearLayout(m_summary.rows);
    // The old rows have been cleared by now, and there are no results to show.
    if (!shown)
        return;
    for (const ImageToolResult& result : c.preview()->results) {
        auto* original = new QLabel;
        original->setPixmap(thumbnailPixmap(result.input.thumbnail, 140, 100));
        // Both labels have the same fixed box, so the rows line up whatever the shape of the
        // picture. A portrait thumbnail of 300 × 400 is scaled to 75 × 100 and centred in it.
        original->setFixedSize(140, 100);
        original->setAlignment(Qt::AlignCenter);
        auto* converted = new QLabel;
        converted->setPixmap(thumbnailPixmap(result.thumbnail, 140, 100));
        converted->setFixedSize(140, 100);
        converted->setAlignment(Qt::AlignCenter);
        auto* details = new QWidget;
        auto* detailColumn = flushColumn(details, 3);
        detailColumn->addWidget(new KitText(result.name, KitFont::make(12, QFont::Normal), KitSystemColors::label()));
        QString line = QStringLiteral("%1 · %2 × %3 px").arg(decimalFileSize(result.data.size())).arg(result.width).arg(result.height);
        // A lossless result has no quality, so its line ends with the dimensions.
        if (result.quality)
            line += QStringLiteral(" · %1% quality").arg(*result.quality);
        detailColumn->addWidget(smallText(line));
        // A lossless picture can come out larger than an original compressed harder or lossily: said
        // on its row, not left for the user to find in the numbers.
        if (result.data.size() > result.input.entry.stamp.size)
            detailColumn->addWidget(new KitText(
                QStringLiteral("Larger than the original (%1 \u2192 %2).%3")
                    .arg(decimalFileSize(result.input.entry.stamp.size), decimalFileSize(result.data.size()),
                         result.quality ? QString() : losslessGrowthNote()),
                KitFont::make(11, QFont::Normal), KitSystemColors::orange()));
        // Asked of the single result, so the row names the picture that missed its limit, while
        // the verdict above speaks for the whole preview.
        if (!result.meetsTarget())
            detailColumn->addWidget(new KitText(QStringLiteral("Closest we could get. Raise the limit to save."),
                                                KitFont::make(11, QFont::Normal), KitSystemColors::orange()));
        detailColumn->addStretch(1);
        auto* originalColumn = new QWidget;
        auto* oc = flushColumn(originalColumn);
        oc->addWidget(original);
        oc->addWidget(smallText(QStringLiteral("Original")), 0, Qt::AlignHCenter);
        auto* convertedColumn = new QWidget;
        auto* cc = flushColumn(convertedColumn);
        cc->addWidget(converted);
        cc->addWidget(smallText(QStringLiteral("Preview")), 0, Qt::AlignHCenter);
        m_summary.rows->addWidget(row({originalColumn, convertedColumn, details}));
    }
}

} // namespace talvorn
