/*
 * Builds the classic video page once in the constructor, then keeps it in step with a
 * VideoToolController, which holds the clips, options, prepared preview and output. User actions
 * go out as controller calls; the controller's signals and those of its playback controller come
 * back into refresh(), which rewrites the widgets from the controller's state and has
 * rebuildList() recreate the clip rows. The page itself remembers mainly the selected clip, plus
 * the clip ids and enabled flag it last saw, which decide when the selection moves. Because
 * refresh() sets the same controls whose signals call writeOptions(), m_refreshing is true
 * meanwhile, so a redraw is not written back as an edit.
 */
#include "TALVORN/files/videoviews/VideoToolsView.h"

#include "TALVORN/files/archives/ArchiveSelectableText.h"
#include "TALVORN/files/filetools/FileSizeLimitPicker.h"
#include "TALVORN/files/images/ClassicToolPieces.h"
#include "TALVORN/files/studio/StudioKit.h"
#include "TALVORN/files/studio/StudioLayouts.h"
#include "TALVORN/files/video/VideoToolController.h"
#include "TALVORN/kit/FileByteCount.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitPanelPieces.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProgressBar>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QShortcut>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace talvorn {

namespace {

using ClassicToolPieces::caption;
using ClassicToolPieces::disclosure;
using ClassicToolPieces::grouped;
using ClassicToolPieces::pixmapOf;
using ClassicToolPieces::placeholder;
using ClassicToolPieces::titled;

KitText* line(const QString& value, const QFont& font = ClassicToolPieces::calloutFont(),
              const AdaptiveColor& color = KitSystemColors::label())
{
    return ClassicToolPieces::text(value, font, color);
}

// Wraps by default, since these labels carry paths and messages whose length is not known
// beforehand.
ArchiveSelectableText* selectable(const QFont& font = ClassicToolPieces::calloutFont())
{
    auto* label = new ArchiveSelectableText(font, KitSystemColors::label());
    label->setWordWrap(true);
    return label;
}

// The same byte count the studio and the file manager show: 1 KB is 1,000 bytes.
QString binarySize(qint64 bytes)
{
    return fileByteCount(bytes);
}

// Gives the time of day in the default locale's long form. The date is left out, so the text alone
// cannot tell one day from another.
QString timeOf(const QDateTime& when)
{
    return QLocale().toString(when.time(), QLocale::LongFormat);
}

// Used when the dependencies bring no panel of their own. The filter spells each extension in both
// cases because name matching can be case-sensitive.
QStringList defaultVideoPanel(QWidget* parent)
{
    return ClassicToolPieces::chooseFiles(
        parent, QStringLiteral("Choose Videos"), QStringLiteral("Videos (*.mp4 *.MP4 *.mov *.MOV)"),
        QStringLiteral("Select up to 8 local MOV or MP4 clips. Choosing new videos replaces the current selection."));
}

std::optional<QString> defaultFolderPanel(QWidget* parent)
{
    return ClassicToolPieces::chooseOutputFolder(
        parent, QStringLiteral("Choose the parent folder for a new video batch. Existing items are never replaced."));
}

// Finds a clip's result by id in the current preview; null when nothing was prepared or the clip
// has no result. The pointer leads into the preview's own results, which relies on preview()
// handing out a reference, so use it only within one rebuild and keep the id for anything that
// runs later.
const VideoToolResult* preparedResult(const VideoToolController& controller, const QUuid& id)
{
    if (!controller.preview())
        return nullptr;
    for (const VideoToolResult& result : controller.preview()->results) {
        if (result.id() == id)
            return &result;
    }
    return nullptr;
}

// One frame card: its title, the still within 180 points, and the clip's line.
QWidget* frameCard(const QString& title, const QByteArray& png, const QString& detail)
{
    auto* card = new QWidget;
    auto* column = flushColumn(card, 5);
    column->addWidget(line(title, KitFont::make(13, QFont::Bold)));
    const QPixmap pixmap = pixmapOf(png);
    // A still that is missing or cannot be decoded leaves the card with just its title and detail
    // line.
    if (!pixmap.isNull()) {
        auto* image = new QLabel;
        image->setAlignment(Qt::AlignCenter);
        image->setFixedHeight(180);
        image->setMinimumWidth(180);
        image->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 13);"));
        // Fits the still into 320 by 180 without distortion. A 16:9 frame fills the box; an
        // upright 9:16 frame becomes 101 by 180 and sits centred in the label.
        image->setPixmap(pixmap.scaled(320, 180, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        // The picture says nothing to a screen reader by itself, so it is given the title and the
        // clip's line as its name.
        image->setAccessibleName(title + QStringLiteral(", ") + detail);
        column->addWidget(image);
    }
    column->addWidget(caption(detail));
    return card;
}

// A row of the list: clicking anywhere on it selects its clip.
class ClickableRow final : public QFrame {
public:
    explicit ClickableRow(std::function<void()> clicked)
        : m_clicked(std::move(clicked))
    {
        setCursor(Qt::PointingHandCursor);
        // Lets the row take focus by Tab as well as by click; without focus the key handler below
        // would not be reached.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The click counts on release and only while the pointer is still over the row, so
        // dragging off it cancels. The action leads to rebuildList(), which takes this very row
        // out of the list, so calling it has to stay the last thing the handler does.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_clicked();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Space and Return do what a click does. Other keys go to the base class, which leaves
        // them for a parent widget to handle.
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return)
            m_clicked();
        else
            QFrame::keyPressEvent(event);
    }

private:
    std::function<void()> m_clicked;
};

} // namespace

// Dimensions are cut to whole pixels, not rounded, and the duration has two decimals: 1920 by
// 1080, 12.5 seconds and two channels give "1920 × 1080 · 12.50 s · Stereo audio". Zero channels
// means no audio, one means mono, and every other count reads as stereo.
QString VideoToolsView::summary(const VideoToolInfo& info)
{
    const QString audio = info.audioChannels == 0   ? QStringLiteral("No audio")
                          : info.audioChannels == 1 ? QStringLiteral("Mono audio")
                                                    : QStringLiteral("Stereo audio");
    return QStringLiteral("%1 \u00d7 %2 \u00b7 %3 s \u00b7 %4")
        .arg(qint64(std::trunc(info.width)))
        .arg(qint64(std::trunc(info.height)))
        .arg(QString::asprintf("%.2f", info.duration), audio);
}

// Counts the video being worked on, not those finished: with 0 of 3 complete it says "Video 1 of
// 3".
QString VideoToolsView::progressText(const ArchiveProgress& progress)
{
    // Without a known total there is nothing to count, so the phase stands alone.
    if (progress.totalItems < 1)
        return progress.phase;
    return QStringLiteral("%1 \u00b7 Video %2 of %3")
        .arg(progress.phase)
        .arg(std::min(progress.completedItems + 1, progress.totalItems))
        .arg(progress.totalItems);
}

// Turns the options into the byte count the size field shows. An exact byte count wins over the
// whole-megabyte setting; failing that, megabytes are decimal, so 1 gives 1,000,000. With neither
// usable the result is 0.
qint64 VideoToolsView::targetFieldBytes(const VideoToolOptions& options)
{
    if (options.targetDecimalBytes)
        return *options.targetDecimalBytes;
    // A megabyte value outside 1 to the maximum is not converted at all, so it shows as 0 rather
    // than as a clamped size.
    if (options.targetMegabytes >= 1 && options.targetMegabytes <= VideoToolOptions::maximumMegabytes)
        return options.targetMegabytes * 1'000'000;
    return 0;
}

// Creates the widgets from top to bottom in the order they appear, then connects the controller
// and fills everything through the first refresh(). Later changes alter text, visibility and
// enabled state; only the clip list is built anew.
VideoToolsView::VideoToolsView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_controller(dependencies.controller)
    , m_dependencies(std::move(dependencies))
{
    setObjectName(QStringLiteral("videoToolsClassic"));
    // After these fallbacks both panel functions are set, so the click handlers can call them
    // without a check.
    if (!m_dependencies.chooseVideos)
        m_dependencies.chooseVideos = defaultVideoPanel;
    if (!m_dependencies.chooseDestination)
        m_dependencies.chooseDestination = defaultFolderPanel;
    // Buttons made here are kept in m_buttons under their title, which is how button() finds them
    // again. Changing a title therefore also changes the key it is looked up by.
    const auto makeButton = [this](const QString& title, std::function<void()> action) {
        KitBorderedButton* button = m_buttons.make(title);
        // An empty action leaves the click unconnected. The Cancel button is made that way,
        // because it is handed to buildBusy() together with its handler.
        if (action)
            connect(button, &QAbstractButton::clicked, this, std::move(action));
        return button;
    };
    auto* column = flushColumn(this, 16);

    m_keep = makeButton(QStringLiteral("Keep Files and Dismiss Notice"), [this] { m_controller.dismissCleanupIssue(); });
    column->addWidget(m_frame.buildCleanup(QStringLiteral("Unfinished Video Files Need Review"),
                                           QStringLiteral("Some temporary files or unfinished output could not be removed "
                                                          "safely. Review this location before retrying:"),
                                           selectable(), m_keep, 8));

    m_previewLine = new QWidget;
    auto* previewRow = flushRow(m_previewLine);
    m_previewSpinner = kitBusySpinner();
    previewRow->addWidget(m_previewSpinner);
    m_previewText = line(QString());
    previewRow->addWidget(m_previewText, 1);
    m_showWindow = makeButton(QStringLiteral("Show Preview Window"), [this] {
        // There may be no window at the moment of the click, and then the button does nothing.
        if (VideoPlaybackPresenter* window = m_controller.playback().window())
            window->show();
    });
    m_closePreview = makeButton(QStringLiteral("Close Preview"), [this] { m_controller.playback().close(); });
    previewRow->addWidget(m_showWindow);
    previewRow->addWidget(m_closePreview);
    column->addWidget(m_previewLine);

    column->addWidget(m_frame.buildBusy(
        this, makeButton(QStringLiteral("Cancel"), {}), [this] { m_controller.cancel(); }, kitBusySpinner()));

    // Four separate lines, so that a message from one source does not push out one from another;
    // refresh() pairs each with its own text.
    m_message = selectable();
    m_action = selectable();
    m_playbackMessage = selectable();
    m_tracking = selectable();
    for (QWidget* text : {static_cast<QWidget*>(m_message), static_cast<QWidget*>(m_action),
                          static_cast<QWidget*>(m_playbackMessage), static_cast<QWidget*>(m_tracking)})
        column->addWidget(text);

    m_frame.off = placeholder(QStringLiteral("film"), QStringLiteral("Video Tools Is Off"),
                              QStringLiteral("Enable Video Tools to convert local MOV and MP4 clips and review their "
                                             "actual output sizes."));
    column->addWidget(m_frame.off);

    QVBoxLayout* on = m_frame.buildOn(column);

    m_inputsRow = new QWidget;
    auto* inputs = flushRow(m_inputsRow);
    inputs->addWidget(makeButton(QStringLiteral("Choose Videos\u2026"), [this] {
        const QStringList chosen = m_dependencies.chooseVideos(this);
        // An empty list means the panel was cancelled, and the clips already loaded stay as they
        // are.
        if (!chosen.isEmpty())
            m_controller.load(chosen);
    }));
    inputs->addStretch(1);
    m_clear = makeButton(QStringLiteral("Clear"), [this] {
        // Clearing is refused while a preview is active, on top of the busy check in the call
        // below.
        if (!m_controller.playback().isActive())
            resetUnlessBusy(m_controller);
    });
    inputs->addWidget(m_clear);
    on->addWidget(m_inputsRow);

    m_optionsBox = new QWidget;
    auto* options = flushColumn(m_optionsBox, 10);
    auto* pickers = new QHBoxLayout;
    pickers->addWidget(line(QStringLiteral("Format")));
    m_format = new QComboBox;
    m_format->setAccessibleName(QStringLiteral("Format"));
    m_format->setFixedWidth(180);
    // Each item carries its enum value as a number. writeOptions() reads that number back and
    // refresh() searches for it, so the order and wording of the items can change without changing
    // what they mean.
    for (const VideoToolFormat format : {VideoToolFormat::mp4, VideoToolFormat::mov})
        m_format->addItem(rawValue(format), int(format));
    pickers->addWidget(m_format);
    pickers->addSpacing(16);
    m_presetTitle = line(QStringLiteral("Preset"));
    pickers->addWidget(m_presetTitle);
    m_preset = new QComboBox;
    m_preset->setAccessibleName(QStringLiteral("Preset"));
    m_preset->setMaximumWidth(400);
    // The choices are filled once, from what permittedPresets() gives for sd480, and do not change
    // with the other options.
    for (const VideoToolPreset preset : permittedPresets(VideoToolPreset::sd480))
        m_preset->addItem(rawValue(preset), int(preset));
    pickers->addWidget(m_preset);
    pickers->addStretch(1);
    options->addLayout(pickers);
    auto* targetRow = new QHBoxLayout;
    m_target = new QCheckBox(QStringLiteral("Fit a target size"));
    targetRow->addWidget(m_target);
    targetRow->addSpacing(16);
    targetRow->addWidget(line(QStringLiteral("Target applies to")));
    m_scope = new QComboBox;
    m_scope->setAccessibleName(QStringLiteral("Target applies to"));
    for (const VideoToolTargetScope scope : {VideoToolTargetScope::each, VideoToolTargetScope::batch})
        m_scope->addItem(rawValue(scope), int(scope));
    targetRow->addWidget(m_scope);
    targetRow->addStretch(1);
    options->addLayout(targetRow);
    // The picker keeps no link to the options except these two functions: one reads the size to
    // show, the other stores a new one.
    m_targetField = new FileSizeLimitPicker([this] { return targetFieldBytes(m_controller.options()); },
                                            [this](qint64 bytes) {
                                                // Copies the options, changes one field and hands
                                                // the whole set back, so the other settings are
                                                // kept. Once the exact byte count is set,
                                                // targetFieldBytes() prefers it to the megabyte
                                                // value.
                                                VideoToolOptions changed = m_controller.options();
                                                changed.targetDecimalBytes = bytes;
                                                m_controller.setOptions(changed);
                                            });
    options->addWidget(m_targetField);
    m_help = caption(QString());
    options->addWidget(m_help);
    m_optionsIssue = line(QString(), ClassicToolPieces::captionFont(), KitSystemColors::red());
    options->addWidget(m_optionsIssue);
    on->addWidget(m_optionsBox);
    // These connections come after the items are added. Adding the first item to an empty combo
    // box moves its index from -1 to 0, and an earlier connection would run writeOptions() before
    // all four controls exist.
    connect(m_format, &QComboBox::currentIndexChanged, this, &VideoToolsView::writeOptions);
    connect(m_preset, &QComboBox::currentIndexChanged, this, &VideoToolsView::writeOptions);
    connect(m_scope, &QComboBox::currentIndexChanged, this, &VideoToolsView::writeOptions);
    connect(m_target, &QCheckBox::toggled, this, &VideoToolsView::writeOptions);

    on->addWidget(caption(QStringLiteral("Original files stay unchanged. Video and mono or stereo audio are retained; "
                                         "descriptive metadata and location tags are removed. Conversion can take a few "
                                         "minutes.")));

    auto* prepareRow = new QHBoxLayout;
    m_prepare = makeButton(QStringLiteral("Prepare Videos"), [this] { m_controller.prepare(); });
    prepareRow->addWidget(m_prepare);
    m_preparedAt = caption(QString());
    prepareRow->addWidget(m_preparedAt);
    prepareRow->addStretch(1);
    on->addLayout(prepareRow);
    auto* prepareKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // The shortcut goes straight to the controller instead of through the button, so the button's
    // disabled state does not hold it back and it must ask canPrepare() itself.
    connect(prepareKey, &QShortcut::activated, this, [this] {
        if (m_controller.canPrepare())
            m_controller.prepare();
    });

    m_stale = titled(QStringLiteral("arrow.clockwise"), QStringLiteral("Settings changed. Prepare the videos again before exporting."));
    on->addWidget(m_stale);
    m_empty = placeholder(QStringLiteral("film"), QStringLiteral("Choose Videos to Begin"),
                          QStringLiteral("Select up to 8 local MOV or MP4 clips. Prepare converts them into temporary files "
                                         "and measures the result before export."));
    m_empty->setMinimumHeight(150);
    on->addWidget(m_empty);
    m_list = new QWidget;
    m_listColumn = flushColumn(m_list, 10);
    on->addWidget(m_list);

    m_exportBox = new QWidget;
    auto* exportColumn = flushColumn(m_exportBox, 10);
    auto* destinationRow = new QHBoxLayout;
    destinationRow->addWidget(makeButton(QStringLiteral("Choose Destination\u2026"), [this] {
        // No value means the folder panel was cancelled; the earlier destination is then kept.
        if (const std::optional<QString> folder = m_dependencies.chooseDestination(this))
            m_controller.checkDestination(*folder);
    }));
    m_destination = selectable(ClassicToolPieces::captionFont());
    m_destination->setMaxLines(2);
    destinationRow->addWidget(m_destination, 1);
    exportColumn->addLayout(destinationRow);
    auto* exportRow = new QHBoxLayout;
    m_name = new QLineEdit;
    m_name->setPlaceholderText(QStringLiteral("New folder name"));
    m_name->setAccessibleName(QStringLiteral("New folder name"));
    m_name->setMaximumWidth(350);
    // textEdited is sent for the user's typing only, not for setText(), so the name that refresh()
    // puts in the field is not sent back to the controller.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { m_controller.setOutputName(text); });
    exportRow->addWidget(m_name, 1);
    exportRow->addStretch(1);
    m_export = makeButton(QStringLiteral("Export Entire Batch"), [this] { m_controller.exportPreview(); });
    exportRow->addWidget(m_export);
    exportColumn->addLayout(exportRow);
    m_nameIssue = line(QString(), ClassicToolPieces::captionFont(), KitSystemColors::red());
    exportColumn->addWidget(m_nameIssue);
    m_planned = selectable(ClassicToolPieces::captionFont());
    exportColumn->addWidget(m_planned);
    exportColumn->addWidget(caption(QStringLiteral("Export saves the exact prepared videos into one new folder. Existing "
                                                   "files and folders are never overwritten.")));
    on->addWidget(m_exportBox);

    m_last = new QWidget;
    auto* last = flushColumn(m_last, 8);
    m_lastTitle = line(QString(), ClassicToolPieces::headlineFont());
    last->addWidget(m_lastTitle);
    m_lastPath = selectable();
    last->addWidget(m_lastPath);
    m_lastCounts = caption(QString());
    last->addWidget(m_lastCounts);
    last->addLayout(ClassicToolPieces::outputActions(
        m_buttons, this, QStringLiteral("Show in File Manager"), [this] { m_controller.revealOutput(); },
        [this] { m_controller.copyOutputPath(); }, m_dependencies.addToShelf));
    on->addWidget(m_last);

    m_trackingToggle = disclosure(QStringLiteral("Task Monitor for Video Preparation"));
    on->addWidget(m_trackingToggle, 0, Qt::AlignLeft);
    m_trackingBox = new QWidget;
    auto* tracking = new QVBoxLayout(m_trackingBox);
    tracking->setContentsMargins(0, 8, 0, 0);
    tracking->setSpacing(8);
    m_track = new QCheckBox(QStringLiteral("Track future video preparations"));
    m_awake = new QCheckBox(QStringLiteral("Keep the computer awake while preparing videos"));
    tracking->addWidget(m_track);
    tracking->addWidget(m_awake);
    tracking->addWidget(caption(QStringLiteral(
        "Task Monitor must also be enabled. Each new preparation gets its own record and optional Keep Awake session. "
        "Completed means the videos are ready for review; they still need to be exported. Stopping tracking does not "
        "cancel conversion. No video names or paths are included in these reports.")));
    on->addWidget(m_trackingBox);
    connect(m_trackingToggle, &QToolButton::toggled, m_trackingBox, &QWidget::setVisible);
    // A switch shows what was stored, never what was clicked: the refresh sets it back when saving failed.
    connect(m_track, &QCheckBox::clicked, this, [this](bool on) {
        // Changes one preference and passes the other on as stored. It listens to clicked rather
        // than toggled because setChecked() does not send clicked; the refresh can then set the
        // box back without storing again.
        m_controller.setTaskTracking(on, m_controller.taskPreferences().keepAwake);
        refresh();
    });
    connect(m_awake, &QCheckBox::clicked, this, [this](bool on) {
        // The mirror case: the stored tracking switch goes along unchanged with the new keep-awake
        // choice.
        m_controller.setTaskTracking(m_controller.taskPreferences().enabled, on);
        refresh();
    });

    m_limits = ClassicToolPieces::addDisclosedNotes(
        on, m_limitsToggle, QStringLiteral("Supported Videos and Limits"),
        {QStringLiteral("Self-contained MOV or MP4 clips with one SDR H.264 or HEVC video track and optional mono or stereo "
                         "audio. HDR, transparency, subtitles, alternate tracks, protected media, and external media "
                         "references are not supported."),
          QStringLiteral("Up to 8 clips, 128 MiB each and 512 MiB of input in total. Each clip can be up to 10 minutes, 4,096 "
                         "pixels per edge, 8.8 megapixels, and 120 frames per second. Prepared output is limited to 128 MiB "
                         "for the entire batch."),
          QStringLiteral("With a target enabled, the app tries native presets from highest quality down to the smallest "
                         "preset you permit. It retains the first result that fits, or shows the smallest result and blocks "
                         "export. It does not trim clips or discard audio to fit a target. Output may be larger than the "
                         "original."),
          QStringLiteral("Prepare uses temporary local copies. Successful preparation keeps the encoded result in memory and "
                         "removes temporary files. Cancel waits for conversion and cleanup. Files that changed or could not "
                         "be safely removed are reported for review.")},
        5);
    // The toggle reports changes only, so the box's first state has to be set by hand.
    m_trackingBox->hide();

    // Connected once all widgets exist, because refresh() uses nearly all of them without checking
    // for null. Progress runs through the same full refresh as any other change.
    connect(&m_controller, &VideoToolController::stateChanged, this, &VideoToolsView::refresh);
    connect(&m_controller, &VideoToolController::progressChanged, this, &VideoToolsView::refresh);
    connect(&m_controller.playback(), &VideoPlaybackController::changed, this, &VideoToolsView::refresh);
    // Seeds the values refresh() compares against, so the first call sees no change. That call
    // will therefore not pick a clip, and the first one is selected here instead.
    m_lastEnabled = m_controller.isEnabled();
    if (!m_controller.inputs().isEmpty())
        m_selection = m_controller.inputs().first().id();
    for (const VideoToolInput& input : m_controller.inputs())
        m_lastInputs.append(input.id());
    refresh();
}

// Covers buttons made through m_buttons. The play and remove buttons in the clip list are not
// among them, as rebuildList() creates them directly and replaces them on each refresh.
KitBorderedButton* VideoToolsView::button(const QString& title) const
{
    return m_buttons.find(title);
}

// The id is not checked against the list. One that matches no clip highlights no row and shows no
// frames until a row is clicked or the list changes.
void VideoToolsView::select(const QUuid& id)
{
    m_selection = id;
    refresh();
}

void VideoToolsView::openDisclosures(bool open)
{
    // Going through the toggle, rather than showing the box directly, keeps the toggle's state and
    // the box's visibility together.
    m_trackingToggle->setChecked(open);
    m_limitsToggle->setChecked(open);
}

// Runs for a change in any of the four option controls and writes all four at once.
void VideoToolsView::writeOptions()
{
    if (m_refreshing)
        return;
    // Starts from the controller's current options so that settings without a control here, such
    // as the target's byte count, survive the write.
    VideoToolOptions options = m_controller.options();
    options.format = VideoToolFormat(m_format->currentData().toInt());
    options.preset = VideoToolPreset(m_preset->currentData().toInt());
    options.targetScope = VideoToolTargetScope(m_scope->currentData().toInt());
    options.targetEnabled = m_target->isChecked();
    m_controller.setOptions(options);
}

// Brings the whole page in line with the controller. It can run at any time and any number of
// times, as it derives everything from current state; only the selection depends on what the
// previous call saw.
void VideoToolsView::refresh()
{
    // Must be undone on the last line. A return added in between would leave it true, and
    // writeOptions() would from then on ignore the user's edits.
    m_refreshing = true;
    const VideoToolController& c = m_controller;
    const VideoPlaybackController& playback = c.playback();

    // The selection follows the list: new or fewer clips select the first; switching off selects none.
    QList<QUuid> identities;
    for (const VideoToolInput& input : c.inputs())
        identities.append(input.id());
    // Ids are compared in order, so a changed sequence counts as a new list too. With A, B and C
    // loaded and C selected, removing B moves the selection to A although C is still there.
    // Refreshes for mere progress find the same ids and leave the selection alone.
    if (identities != m_lastInputs) {
        m_lastInputs = identities;
        m_selection = identities.isEmpty() ? std::nullopt : std::optional<QUuid>(identities.first());
    }
    // Acts only on the step from on to off, and after the list check, so it wins when both change
    // at once. Switching on again does not bring the selection back; that takes a row click or a
    // changed list.
    if (m_lastEnabled && !c.isEnabled())
        m_selection.reset();
    m_lastEnabled = c.isEnabled();

    // Two degrees of lock. An unresolved cleanup notice blocks choosing, options and export, but
    // not the button that dismisses the notice, which would otherwise lock itself out, nor the
    // actions on the last finished export.
    const bool locked = c.isBusy() || playback.isActive() || c.cleanupIssue().has_value();
    const bool outputLocked = c.isBusy() || playback.isActive();

    m_keep->setEnabled(!outputLocked);

    // While a preview opens or closes the line shows a spinner; once it is open, the show and
    // close buttons take the spinner's place.
    const bool previewBusy = playback.isPreparing() || playback.isClosing();
    m_previewLine->setVisible(previewBusy || playback.session());
    // Closing is tested first, so it decides the text if both flags are set.
    m_previewText->setText(playback.isClosing()     ? QStringLiteral("Closing preview and removing its temporary copy\u2026")
                           : playback.isPreparing() ? QStringLiteral("Opening the prepared video\u2026")
                                                    : QStringLiteral("A prepared video is open in its preview window."));
    m_previewSpinner->setVisible(previewBusy);
    m_showWindow->setVisible(!previewBusy);
    m_closePreview->setVisible(!previewBusy);
    // The values are matched by position, so their order has to follow the struct's fields. The
    // second one holds the busy row back while the preview line above is visible, so the same work
    // is not announced twice.
    m_frame.show(
        {c.cleanupIssue(),
         !previewBusy && !playback.session() && c.isBusy(),
         c.isCancelling(),
         progressText(c.progress()),
         c.progress().item,
         {{m_message, c.message()},
          {m_action, c.actionMessage()},
          {m_playbackMessage, playback.message()},
          {m_tracking, c.trackingIssue() ? std::optional<QString>(QStringLiteral("\u26a0 ") + *c.trackingIssue()) : std::nullopt}},
         c.isEnabled()});

    const VideoToolOptions& options = c.options();
    m_inputsRow->setEnabled(!locked);
    // Enabled when there is something to clear. This button sits in the inputs row, so while that
    // row is disabled it stays unusable whatever is set here.
    m_clear->setEnabled(!c.inputs().isEmpty() || c.destination() || c.output());
    m_optionsBox->setEnabled(!locked);
    // Selects by the stored enum number. findData() gives -1 for a value that is not in the list,
    // which leaves the combo box without a current item.
    m_format->setCurrentIndex(m_format->findData(int(options.format)));
    m_preset->setCurrentIndex(m_preset->findData(int(options.preset)));
    // With a target the preset is the lowest step allowed, not the one that will be used, so the
    // title changes and the accessible name follows it.
    m_presetTitle->setText(options.targetEnabled ? QStringLiteral("Smallest permitted preset") : QStringLiteral("Preset"));
    m_preset->setAccessibleName(m_presetTitle->text());
    m_target->setChecked(options.targetEnabled);
    m_scope->setCurrentIndex(m_scope->findData(int(options.targetScope)));
    m_scope->setEnabled(options.targetEnabled);
    // The size field is hidden rather than cleared when the target is off, so the stored size is
    // there again when it is switched back on.
    m_targetField->setVisible(options.targetEnabled);
    m_targetField->refresh();
    m_help->setText(options.targetEnabled
                        ? QStringLiteral("The target uses actual encoded bytes. 1 MB = 1,000,000 bytes. Lower presets are "
                                         "used only as far as you permit.")
                        : QStringLiteral("The chosen native preset limits resolution without upscaling. The original "
                                         "duration and audio are checked after conversion."));
    const std::optional<QString> issue = options.validationMessage();
    m_optionsIssue->setVisible(issue.has_value());
    m_optionsIssue->setText(issue.value_or(QString()));

    m_prepare->setEnabled(c.canPrepare());
    m_preparedAt->setVisible(c.preview().has_value());
    m_preparedAt->setText(c.preview() ? QStringLiteral("Prepared \u00b7 ") + timeOf(c.preview()->createdAt) : QString());
    // A preview made with other settings stays visible, but this line marks it as outdated.
    m_stale->setVisible(c.preview() && !c.isPreviewCurrent());
    m_empty->setVisible(c.inputs().isEmpty());
    m_list->setVisible(!c.inputs().isEmpty());
    // Has to follow the selection update above, because the rows and the frames below them are
    // drawn from m_selection.
    rebuildList();

    m_exportBox->setEnabled(!locked);
    m_destination->setText(c.destination() ? c.destination()->path : QStringLiteral("No destination selected"));
    // Set only when different: setText() moves the cursor to the end, which would disturb someone
    // editing in the middle of the name, since each keystroke can lead back here.
    if (m_name->text() != c.outputName())
        m_name->setText(c.outputName());
    m_export->setEnabled(c.canExport());
    const std::optional<QString> nameIssue = c.outputNameIssue();
    m_nameIssue->setVisible(nameIssue.has_value());
    m_nameIssue->setText(nameIssue.value_or(QString()));
    const std::optional<QString> planned = c.outputPath();
    m_planned->setVisible(planned.has_value());
    m_planned->setText(planned ? QStringLiteral("New output: ") + *planned : QString());

    m_last->setVisible(c.output().has_value());
    m_last->setEnabled(!outputLocked);
    if (const std::optional<ArchiveOutput>& output = c.output()) {
        m_lastTitle->setText(QStringLiteral("\u2713 Last Completed Export \u00b7 ") + timeOf(output->completedAt));
        m_lastPath->setText(output->url.toLocalFile());
        m_lastCounts->setText(QStringLiteral("%1 %2 \u00b7 %3 original \u00b7 %4 exported")
                                  .arg(output->fileCount)
                                  .arg(output->fileCount == 1 ? QStringLiteral("video") : QStringLiteral("videos"),
                                       binarySize(output->inputBytes), binarySize(output->outputBytes)));
    }
    m_track->setChecked(c.taskPreferences().enabled);
    m_awake->setChecked(c.taskPreferences().keepAwake);
    // The keep-awake choice cannot be changed while tracking is off, but its stored value is still
    // shown.
    m_awake->setEnabled(c.taskPreferences().enabled);
    m_refreshing = false;
}

// Throws the rows and the details of the selected clip away and builds them again from the
// controller. The click handlers capture a clip's id, never a pointer to the clip or its result,
// because those may be gone by the time of the click.
void VideoToolsView::rebuildList()
{
    // The page's height follows the rebuilt list at once, not at the next pass of the event loop.
    const auto relayout = qScopeGuard([this] {
        // Runs on every way out, including the early return for an empty list, where the page has
        // to shrink.
        m_listColumn->invalidate();
        m_list->updateGeometry();
    });
    // Out of the page at once: a row waiting for deletion must not be drawn or measured.
    emptyLayout(m_listColumn);
    const VideoToolController& c = m_controller;
    if (c.inputs().isEmpty())
        return;
    const bool locked = c.isBusy() || c.playback().isActive() || c.cleanupIssue().has_value();
    qint64 original = 0;
    for (const VideoToolInput& input : c.inputs())
        original += input.entry.stamp.size;
    const qsizetype count = c.inputs().size();
    m_listColumn->addWidget(line(QStringLiteral("%1 %2 \u00b7 %3 original")
                                     .arg(count)
                                     .arg(count == 1 ? QStringLiteral("video") : QStringLiteral("videos"), binarySize(original)),
                                 ClassicToolPieces::headlineFont()));
    const VideoToolInput* selected = nullptr;
    for (const VideoToolInput& input : c.inputs()) {
        // An empty selection equals no id, so no row is marked and the details below are left out.
        const bool chosen = m_selection == input.id();
        if (chosen)
            selected = &input;
        const VideoToolResult* result = preparedResult(c, input.id());
        auto* row = new ClickableRow([this, id = input.id()] { select(id); });
        // The name ties the style below to the row itself. A style without a selector would also
        // be applied to the labels inside it.
        row->setObjectName(QStringLiteral("videoRow"));
        row->setAccessibleName(QStringLiteral("Select ") + input.entry.archivePath + QStringLiteral(", ") + summary(input.info));
        row->setStyleSheet(chosen ? QStringLiteral("#videoRow { background: rgba(10, 132, 255, 26); border-radius: 8px; }")
                                  : QStringLiteral("#videoRow { background: rgba(128, 128, 128, 13); border-radius: 8px; }"));
        auto* cells = new QHBoxLayout(row);
        cells->setContentsMargins(10, 10, 10, 10);
        cells->addWidget(line(chosen ? QStringLiteral("◉") : QStringLiteral("○")));
        auto* left = new QVBoxLayout;
        left->setSpacing(3);
        KitText* path = line(input.entry.archivePath);
        path->setMaxLines(1);
        left->addWidget(path);
        left->addWidget(caption(summary(input.info)));
        cells->addLayout(left, 1);
        auto* right = new QVBoxLayout;
        right->setSpacing(3);
        KitText* originalLine = line(binarySize(input.entry.stamp.size) + QStringLiteral(" original"), ClassicToolPieces::captionFont());
        originalLine->setAlignment(Qt::AlignRight);
        right->addWidget(originalLine);
        KitText* preparedLine = result
            ? line(binarySize(result->data.size()) + QStringLiteral(" prepared \u00b7 ")
                       + QString::asprintf("%.1f%% saved", (1.0 - double(result->data.size()) / double(std::max<qint64>(input.entry.stamp.size, 1))) * 100.0),
                   ClassicToolPieces::captionFont())
            : line(QStringLiteral("Not prepared"), ClassicToolPieces::captionFont(), KitSystemColors::secondaryLabel());
        preparedLine->setAlignment(Qt::AlignRight);
        right->addWidget(preparedLine);
        cells->addLayout(right);
        m_listColumn->addWidget(row);
    }
    if (selected) {
        const VideoToolResult* result = preparedResult(c, selected->id());
        auto* frames = new QWidget;
        auto* cards = flushRow(frames, 16);
        cards->setAlignment(Qt::AlignTop);
        cards->addWidget(frameCard(QStringLiteral("Original Frame"), selected->thumbnail, summary(selected->info)), 1);
        // The second card appears only for a prepared clip. After a change of settings it stays,
        // under a title that says it belongs to the earlier preparation.
        if (result)
            cards->addWidget(frameCard(c.isPreviewCurrent() ? QStringLiteral("Prepared Frame") : QStringLiteral("Previous Prepared Frame"),
                                       result->thumbnail,
                                       summary(result->info) + QStringLiteral(" \u00b7 ") + rawValue(result->preset)),
                             1);
        m_listColumn->addWidget(frames);
        if (result) {
            // Gives the exact byte count, where the row above shows a shortened one.
            auto* output = selectable(ClassicToolPieces::captionFont());
            output->setText(QStringLiteral("Output: ") + result->name + QStringLiteral(" \u00b7 ") + grouped(result->data.size())
                            + QStringLiteral(" bytes"));
            m_listColumn->addWidget(output);
            auto* play = new KitBorderedButton(QStringLiteral("Play Prepared Video\u2026"));
            play->setAccessibleName(QStringLiteral("Play Prepared Video\u2026"));
            // Playing needs a result that matches the present settings, and nothing else going on:
            // no work, no active preview and no open cleanup notice.
            play->setEnabled(c.isPreviewCurrent() && !c.isBusy() && !c.playback().isActive() && !c.cleanupIssue());
            connect(play, &QAbstractButton::clicked, this, [this, id = selected->id()] { m_controller.playPrepared(id); });
            m_listColumn->addWidget(play, 0, Qt::AlignLeft);
        }
        auto* remove = new KitBorderedButton(QStringLiteral("Remove Selected Video"));
        remove->setAccessibleName(QStringLiteral("Remove Selected Video"));
        remove->setEnabled(!locked);
        connect(remove, &QAbstractButton::clicked, this, [this, id = selected->id()] { m_controller.removeInput(id); });
        m_listColumn->addWidget(remove, 0, Qt::AlignLeft);
    }
    if (const std::optional<VideoToolPreview>& preview = c.preview()) {
        // Reads the target from the options the preview was made with, not the ones on screen now,
        // so the verdict still fits the shown results after an edit. Without a target the whole
        // block is left out.
        if (const std::optional<qint64> target = preview->options.targetBytes()) {
            // There is one verdict for the whole preview, also when the target applies to each
            // video.
            const bool fits = preview->fitsLimits();
            m_listColumn->addWidget(line((fits ? QStringLiteral("\u2713 ") : QStringLiteral("\u26a0 ")) + QStringLiteral("Target: ")
                                         + grouped(*target) + QStringLiteral(" bytes for ")
                                         + (preview->options.targetScope == VideoToolTargetScope::batch ? QStringLiteral("entire batch")
                                                                                                      : QStringLiteral("each video"))
                                         + QStringLiteral(" \u00b7 ")
                                         + (fits ? QStringLiteral("Met") : QStringLiteral("Exceeded, export unavailable"))));
            m_listColumn->addWidget(caption(QStringLiteral("Entire prepared batch: ") + grouped(preview->outputBytes())
                                            + QStringLiteral(" bytes")));
        }
    }
}

// Gathers the text of labels and buttons, one piece a line, by walking the widget tree depth
// first. The order is that of the child lists, not of positions on screen. What is typed in a
// field or chosen in a combo box is not included.
QString VideoToolsView::shownText() const
{
    QStringList lines;
    const std::function<void(const QWidget*)> walk = [&](const QWidget* widget) {
        // Asks whether the widget would be visible if the page were, so it also works before the
        // page is shown. A hidden widget ends the walk for everything inside it.
        if (!widget->isVisibleTo(this))
            return;
        if (const auto* text = qobject_cast<const KitText*>(widget); text && !text->text().isEmpty())
            lines.append(text->text());
        if (const auto* label = qobject_cast<const QLabel*>(widget); label && !label->text().isEmpty())
            lines.append(label->text());
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty())
            lines.append(button->text());
        for (const QObject* child : widget->children()) {
            if (const auto* next = qobject_cast<const QWidget*>(child))
                walk(next);
        }
    };
    // Starts from the children, as the page itself carries no text of its own.
    for (const QObject* child : children()) {
        if (const auto* next = qobject_cast<const QWidget*>(child))
            walk(next);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace talvorn
