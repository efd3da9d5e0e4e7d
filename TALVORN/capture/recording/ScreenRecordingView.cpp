/*
 * Builds the whole recording page once and then only shows, hides and fills its parts. User input
 * goes straight to the controller, mostly by copying its options, changing one value and setting
 * them again; the controller's stateChanged signal runs refresh(), which copies the state back
 * into the widgets. m_updating marks that copying, so that widgets which also signal programmatic
 * changes do not write back. Dialogs and folder opening go through the dependencies, with defaults
 * for most of those the caller leaves empty.
 */
#include "TALVORN/capture/recording/ScreenRecordingView.h"
#include "TALVORN/kit/KitFont.h"

#include "TALVORN/capture/recording/RecordingRegionView.h"
#include "TALVORN/capture/recording/ScreenRecordingController.h"
#include "TALVORN/kit/FolderPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace talvorn {
namespace {

using Phase = ScreenRecordingController::Phase;

// Small, muted explanatory text. Like the other helpers, it returns a widget without a parent;
// adding it to a layout gives it one.
QLabel* caption(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setFont(KitFont::make(11, QFont::Normal));
    return label;
}

// Text the user can mark and copy with the mouse, used for paths and messages.
QLabel* selectable(const QString& text = {}) {
    auto* label = new QLabel(text);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

// Installs a horizontal layout without margins on `owner`, so nested rows line up with the column
// around them.
QHBoxLayout* row(QWidget* owner) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

// A module that shows nothing yet: its title, its symbol's name for assistive technologies, and why.
QWidget* placeholder(const QString& title, const QString& description) {
    auto* box = new QWidget;
    box->setAccessibleDescription(QStringLiteral("record.circle"));
    auto* column = new QVBoxLayout(box);
    auto* heading = new QLabel(title);
    QFont font = KitFont::make(17, QFont::Bold);
    heading->setFont(font);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto* text = caption(description);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    return box;
}

// The elapsed time in the minutes-and-seconds pattern: 0:07, 12:40.
QString minutesAndSeconds(double seconds) {
    // Negative, infinite and NaN times become 0, since converting the latter two to an integer is
    // undefined. Fractions are cut off, not rounded.
    const qint64 whole = seconds > 0 && std::isfinite(seconds) ? qint64(seconds) : 0;
    // Seconds are padded to two digits and minutes do not roll over into hours: 760.9 gives 12:40,
    // and 3600 gives 60:00.
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

// Fills in the missing dependencies, builds the widgets from top to bottom and ends with a first
// refresh(), which may already start the drafts check. The controller is reached through
// m_controller, as the parameter has been moved from by the time the body runs.
ScreenRecordingView::ScreenRecordingView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_controller(dependencies.controller)
    , m_dependencies(std::move(dependencies)) {
    if (!m_dependencies.chooseFolder)
        m_dependencies.chooseFolder = [this](std::function<void(QString)> chosen) {
            FolderPanel{QStringLiteral("Choose Recording Folder"), QStringLiteral("Choose Recording Folder")}.open(
                this, std::move(chosen));
        };
    // A replacement has to keep the same contract: call `discard` only on a deliberate yes, and
    // `closed` once the question is gone. askToDiscard() asks nothing further until `closed` has
    // run.
    if (!m_dependencies.confirmDiscard)
        m_dependencies.confirmDiscard = [this](std::function<void()> discard, std::function<void()> closed) {
            auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Discard This Recording?"),
                                        QStringLiteral("This stops the current recording and removes its unfinished draft. "
                                                       "Saved recordings are kept."),
                                        QMessageBox::NoButton, this);
            // As the only button with the reject role, this one also answers Escape.
            QPushButton* keep = box->addButton(QStringLiteral("Keep Recording"), QMessageBox::RejectRole);
            QPushButton* stop = box->addButton(QStringLiteral("Stop and Discard"), QMessageBox::DestructiveRole);
            // Return keeps the recording: only a deliberate choice throws it away.
            box->setDefaultButton(keep);
            // Deleting the box on close is what sets off the destroyed signal used below.
            box->setAttribute(Qt::WA_DeleteOnClose);
            connect(box, &QMessageBox::buttonClicked, this, [stop, discard](QAbstractButton* clicked) {
                if (clicked == stop)
                    discard();
            });
            // Tied to the box's end rather than to a button, so it runs however the box is closed.
            connect(box, &QObject::destroyed, this, [closed] { closed(); });
            // Returns at once; the answer arrives later through the connections above.
            box->open();
        };
    // Opens the folder that holds the file, not the file itself.
    if (!m_dependencies.reveal)
        m_dependencies.reveal = [](const QString& file) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
        };
    if (!m_dependencies.openFolder)
        m_dependencies.openFolder = [](const QUrl& folder) { QDesktopServices::openUrl(folder); };

    // Makes a button that runs `action` on a click. The connection is bound to this view and ends
    // with it.
    const auto button = [this](const QString& title, std::function<void()> action) {
        auto* made = new QPushButton(title);
        connect(made, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
        return made;
    };
    const auto prominent = [](QPushButton* made) {
        made->setDefault(true);
        return made;
    };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // Shown by refresh() when a capture is still active although no task is running any more.
    m_lingering = new QWidget;
    auto* lingering = new QVBoxLayout(m_lingering);
    lingering->setContentsMargins(0, 0, 0, 0);
    lingering->addWidget(selectable(QStringLiteral("Capture has not fully stopped. Try Stop Again, or quit TALVORN to end "
                                                   "the session. Its draft has been kept.")));
    lingering->addWidget(prominent(button(QStringLiteral("Stop Again"), [this] { m_controller.stopAgain(); })), 0,
                         Qt::AlignLeft);
    column->addWidget(m_lingering);

    // A draft a run left behind: letting go of it keeps it in the drafts folder and lets recording go on.
    m_review = new QGroupBox(QStringLiteral("Recording Draft Needs Review"));
    auto* review = new QVBoxLayout(m_review);
    m_reviewPath = selectable();
    review->addWidget(m_reviewPath);
    review->addWidget(button(QStringLiteral("Keep Draft for Review"), [this] { m_controller.keepUnfinishedDraft(); }), 0,
                      Qt::AlignLeft);
    column->addWidget(m_review);

    m_message = selectable();
    column->addWidget(m_message);

    m_recordingRow = new QWidget;
    auto* recording = row(m_recordingRow);
    auto* live = new QLabel(QStringLiteral("● Recording"));
    live->setAccessibleDescription(QStringLiteral("record.circle.fill"));
    live->setStyleSheet(QStringLiteral("color: #e5302a; font-weight: 600;"));
    recording->addWidget(live);
    m_elapsed = new QLabel;
    // Digits of equal width keep the labels after the time from shifting every second.
    QFont digits = m_elapsed->font();
    digits.setFamily(QStringLiteral("monospace"));
    m_elapsed->setFont(digits);
    recording->addWidget(m_elapsed);
    m_size = new QLabel;
    m_size->setForegroundRole(QPalette::PlaceholderText);
    recording->addWidget(m_size);
    recording->addStretch();
    // A running recording is dropped only after a question, so this goes through askToDiscard()
    // and not straight to cancel().
    recording->addWidget(button(QStringLiteral("Cancel Recording…"), [this] { askToDiscard(); }));
    auto* stop = prominent(button(QStringLiteral("Stop and Save"), [this] {
        m_controller.stop(ScreenRecordingController::StopIntent::save);
    }));
    stop->setToolTip(QStringLiteral("Ctrl+."));
    recording->addWidget(stop);
    // Belongs to the page, so it works without focus on the button. refresh() enables it only
    // while the recording row is due, and the visibility test covers a page that is itself hidden.
    m_stopShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period), this);
    connect(m_stopShortcut, &QShortcut::activated, this, [this] {
        if (m_recordingRow->isVisible())
            m_controller.stop(ScreenRecordingController::StopIntent::save);
    });
    column->addWidget(m_recordingRow);

    m_progressRow = new QWidget;
    auto* progress = row(m_progressRow);
    auto* spinner = new QProgressBar;
    // An empty range makes the bar show activity without a percentage, as the length of these
    // steps is not known.
    spinner->setRange(0, 0);
    spinner->setFixedWidth(60);
    spinner->setTextVisible(false);
    progress->addWidget(spinner);
    m_progressTitle = new QLabel;
    progress->addWidget(m_progressTitle);
    progress->addStretch();
    // Cancels without asking, because refresh() shows it only while preparing. In the starting
    // phase the button below takes its place and asks first.
    m_progressCancel = button(QStringLiteral("Cancel"), [this] { m_controller.cancel(); });
    progress->addWidget(m_progressCancel);
    m_progressDiscard = button(QStringLiteral("Cancel Recording…"), [this] { askToDiscard(); });
    progress->addWidget(m_progressDiscard);
    column->addWidget(m_progressRow);

    // refresh() shows exactly one of three parts: m_off when the module is disabled, m_unsupported
    // when it is enabled but the session cannot record, and m_main otherwise.
    m_off = placeholder(QStringLiteral("Screen Recording Is Off"),
                        QStringLiteral("Enable this module to choose a display or window. Recording only begins after "
                                       "Start Recording."));
    column->addWidget(m_off);
    m_unsupported = placeholder(QStringLiteral("Screen Recording Is Not Available"),
                                QStringLiteral("This session can use Screenshots. Screen recording needs an X11 session."));
    column->addWidget(m_unsupported);

    m_main = new QWidget;
    auto* main = new QVBoxLayout(m_main);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(16);
    column->addWidget(m_main);

    m_settings = new QWidget;
    auto* settings = new QVBoxLayout(m_settings);
    settings->setContentsMargins(0, 0, 0, 0);
    settings->setSpacing(14);
    main->addWidget(m_settings);

    auto* access = new QWidget;
    auto* accessRow = row(access);
    accessRow->addWidget(button(QStringLiteral("Refresh Access"), [this] { m_controller.refreshPermissions(); }));
    m_allowAccess = button(QStringLiteral("Allow Screen Recording…"), [this] { m_controller.askForAccess(); });
    accessRow->addWidget(m_allowAccess);
    // This dependency has no default. refresh() hides the button when it is missing, and the
    // handler tests it again before the call.
    m_openAccessSettings = button(QStringLiteral("Open Screen Recording Settings"), [this] {
        if (m_dependencies.openAccessSettings)
            m_dependencies.openAccessSettings();
    });
    accessRow->addWidget(m_openAccessSettings);
    accessRow->addStretch();
    m_refreshSources = button(QStringLiteral("Refresh Sources"), [this] {
        m_controller.prepare(QStringLiteral("Refreshing sources"), m_controller.refreshSources());
    });
    accessRow->addWidget(m_refreshSources);
    settings->addWidget(access);

    auto* source = new QWidget;
    auto* sourceRow = row(source);
    sourceRow->addWidget(new QLabel(QStringLiteral("Capture Source")));
    m_source = new QComboBox;
    m_source->setAccessibleName(QStringLiteral("Capture Source"));
    m_source->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated reports only the user's choices, so setCurrentIndex() in refreshSources() does not
    // come back here. Entry 0 is the prompt and clears the selection; entry 3 stands for
    // targets[2].
    connect(m_source, &QComboBox::activated, this, [this](int index) {
        const QList<ScreenshotCaptureTarget>& targets = m_controller.targets();
        if (index <= 0 || index > targets.size())
            m_controller.setSelectedID(std::nullopt);
        else
            m_controller.setSelectedID(targets[index - 1].id);
    });
    sourceRow->addWidget(m_source);
    sourceRow->addStretch();
    settings->addWidget(source);

    // Visible only while the chosen source is a display; see refreshRegion().
    m_regionSection = new QWidget;
    auto* region = new QVBoxLayout(m_regionSection);
    region->setContentsMargins(0, 0, 0, 0);
    auto* regionButtons = new QWidget;
    auto* regionRow = row(regionButtons);
    regionRow->addWidget(button(QStringLiteral("Select Region…"), [this] { m_controller.prepareArea(); }));
    // Having no region is what stands for the whole display, so the value is removed rather than
    // set to the display's size.
    m_entireDisplay = button(QStringLiteral("Use Entire Display"), [this] {
        ScreenRecordingOptions options = m_controller.options();
        options.region.reset();
        m_controller.setOptions(options);
    });
    regionRow->addWidget(m_entireDisplay);
    regionRow->addStretch();
    region->addWidget(regionButtons);
    m_regionEditor = new QWidget;
    auto* editor = new QVBoxLayout(m_regionEditor);
    editor->setContentsMargins(0, 0, 0, 0);
    // The picker keeps no region of its own: it reads the controller's and writes each drawn one
    // back. It starts with an empty image, and refreshRegion() gives it the preview.
    m_regionPicker = new RecordingRegionView(
        ScreenshotImage{},
        RecordingRegionView::Binding{
            [this] { return m_controller.options().region.value_or(ScreenshotRegion{}); },
            [this](const ScreenshotRegion& drawn) {
                ScreenRecordingOptions options = m_controller.options();
                options.region = drawn;
                m_controller.setOptions(options);
            }});
    editor->addWidget(m_regionPicker);
    auto* fields = new QWidget;
    auto* fieldRow = row(fields);
    // The order X, Y, Width, Height is shared with the arrays in writeRegionField() and
    // refreshRegion(), which use the same index. All three have to change together.
    const QString labels[4] = {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Width"), QStringLiteral("Height")};
    for (int i = 0; i < 4; ++i) {
        fieldRow->addWidget(new QLabel(labels[i]));
        m_regionFields[i] = new QLineEdit;
        m_regionFields[i]->setAccessibleName(labels[i]);
        m_regionFields[i]->setMaximumWidth(90);
        // textEdited fires for typing but not for setText(), so refreshRegion() can fill the
        // fields without writing back.
        connect(m_regionFields[i], &QLineEdit::textEdited, this, [this, i](const QString& text) { writeRegionField(i, text); });
        fieldRow->addWidget(m_regionFields[i]);
    }
    fieldRow->addStretch();
    editor->addWidget(fields);
    editor->addWidget(caption(QStringLiteral("Pixels from the top-left corner. Start uses this area on the selected display.")));
    region->addWidget(m_regionEditor);
    settings->addWidget(m_regionSection);

    // Makes a check box whose `write` sets one member of the options. toggled also fires when
    // refresh() calls setChecked(), and without the m_updating test that would call setOptions()
    // from inside refresh().
    const auto toggle = [this](const QString& title, std::function<void(ScreenRecordingOptions&, bool)> write) {
        auto* box = new QCheckBox(title);
        connect(box, &QCheckBox::toggled, this, [this, write = std::move(write)](bool on) {
            if (m_updating)
                return;
            // Starts from the controller's current options, so that the other settings survive the
            // change.
            ScreenRecordingOptions options = m_controller.options();
            write(options, on);
            m_controller.setOptions(options);
        });
        return box;
    };
    auto* toggles = new QWidget;
    auto* toggleRow = row(toggles);
    m_cursor = toggle(QStringLiteral("Show Cursor"), [](ScreenRecordingOptions& o, bool on) { o.showsCursor = on; });
    m_systemAudio = toggle(QStringLiteral("System Audio"), [](ScreenRecordingOptions& o, bool on) { o.systemAudio = on; });
    m_microphone = toggle(QStringLiteral("Microphone"), [](ScreenRecordingOptions& o, bool on) { o.microphone = on; });
    toggleRow->addWidget(m_cursor);
    toggleRow->addWidget(m_systemAudio);
    toggleRow->addWidget(m_microphone);
    toggleRow->addStretch();
    settings->addWidget(toggles);
    m_systemAudioCaption = caption(QStringLiteral("System Audio can include sound from other apps even when recording one "
                                                  "window or region."));
    settings->addWidget(m_systemAudioCaption);
    m_microphoneRow = new QWidget;
    auto* microphone = row(m_microphoneRow);
    microphone->addWidget(new QLabel(QStringLiteral("Records the system default microphone.")));
    m_allowMicrophone = button(QStringLiteral("Allow Microphone…"), [this] {
        m_controller.prepare(QStringLiteral("Checking microphone access"), m_controller.checkMicrophone());
    });
    microphone->addWidget(m_allowMicrophone);
    microphone->addStretch();
    settings->addWidget(m_microphoneRow);

    auto* timing = new QWidget;
    auto* timingRow = row(timing);
    timingRow->addWidget(new QLabel(QStringLiteral("Frame Rate")));
    // The rate travels as item data, not as text: the handler reads it back with itemData() and
    // refresh() finds the entry with findData(). A new rate needs only another addItem().
    m_frameRate = new QComboBox;
    m_frameRate->setAccessibleName(QStringLiteral("Frame Rate"));
    m_frameRate->addItem(QStringLiteral("15 fps"), 15);
    m_frameRate->addItem(QStringLiteral("30 fps"), 30);
    m_frameRate->setMaximumWidth(200);
    connect(m_frameRate, &QComboBox::activated, this, [this](int index) {
        ScreenRecordingOptions options = m_controller.options();
        options.framesPerSecond = m_frameRate->itemData(index).toInt();
        m_controller.setOptions(options);
    });
    timingRow->addWidget(m_frameRate);
    m_minutes = new QSpinBox;
    m_minutes->setAccessibleName(QStringLiteral("Time limit"));
    m_minutes->setRange(1, 10);
    m_minutes->setPrefix(QStringLiteral("Stop after "));
    m_minutes->setSuffix(QStringLiteral(" minutes"));
    // valueChanged fires for setValue() as well, hence the guard. The box also limits what it is
    // given: a stored 15 would show as 10, and without the guard that 10 would be written back.
    connect(m_minutes, &QSpinBox::valueChanged, this, [this](int minutes) {
        if (m_updating)
            return;
        ScreenRecordingOptions options = m_controller.options();
        options.maximumMinutes = minutes;
        m_controller.setOptions(options);
    });
    timingRow->addWidget(m_minutes);
    timingRow->addStretch();
    settings->addWidget(timing);

    auto* save = new QGroupBox(QStringLiteral("Save Recording"));
    auto* saveColumn = new QVBoxLayout(save);
    saveColumn->setContentsMargins(6, 6, 6, 6);
    saveColumn->setSpacing(10);
    auto* folder = new QWidget;
    auto* folderRow = row(folder);
    folderRow->addWidget(button(QStringLiteral("Choose Folder…"), [this] {
        // The answer may come later, after the handler has returned. An empty path changes
        // nothing.
        m_dependencies.chooseFolder([this](const QString& chosen) {
            if (!chosen.isEmpty())
                m_controller.prepare(QStringLiteral("Checking output folder"), m_controller.chooseFolder(chosen));
        });
    }));
    m_folder = selectable();
    folderRow->addWidget(m_folder, 1);
    saveColumn->addWidget(folder);
    m_name = new QLineEdit;
    m_name->setPlaceholderText(QStringLiteral("New MP4 File Name"));
    m_name->setAccessibleName(QStringLiteral("New MP4 File Name"));
    // Reacts to typing only, so the setText() in refresh() does not send the name back.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { m_controller.setName(text); });
    saveColumn->addWidget(m_name);
    settings->addWidget(save);

    auto* start = new QWidget;
    auto* startRow = row(start);
    startRow->addWidget(new QLabel(QStringLiteral("Start records only the selected source, with the audio options above.")));
    startRow->addStretch();
    // refresh() enables this button from the controller's canStart(), so the conditions for a
    // start are not repeated here.
    m_start = prominent(button(QStringLiteral("Start Recording"), [this] { m_controller.start(); }));
    startRow->addWidget(m_start);
    settings->addWidget(start);

    m_saved = new QGroupBox(QStringLiteral("Saved Recording"));
    auto* saved = row(m_saved);
    saved->setContentsMargins(6, 6, 6, 6);
    m_savedPath = selectable();
    saved->addWidget(m_savedPath, 1);
    // The output is looked up at the moment of the click, and without one nothing happens.
    saved->addWidget(button(QStringLiteral("Show in Folder"), [this] {
        if (const auto& output = m_controller.output())
            m_dependencies.reveal(output->url.toLocalFile());
    }));
    main->addWidget(m_saved);

    // Lies in m_main but outside m_settings, like the saved recording above, so both can stay
    // visible while the settings are hidden during a recording.
    m_drafts = new QGroupBox(QStringLiteral("Recording Drafts"));
    auto* drafts = new QVBoxLayout(m_drafts);
    drafts->setContentsMargins(6, 6, 6, 6);
    drafts->setSpacing(8);
    drafts->addWidget(selectable(QStringLiteral(
        "Drafts from interrupted recordings or failed saves are kept here. A recording interrupted before it finishes may "
        "not be playable. Move wanted files to a folder you choose; remove unneeded drafts in the file manager.")));
    m_draftsPath = selectable();
    m_draftsPath->setFont(KitFont::make(11, QFont::Normal));
    drafts->addWidget(m_draftsPath);
    drafts->addWidget(button(QStringLiteral("Open Recovery Folder"), [this] {
        if (const auto& folder = m_controller.recoveryFolder())
            m_dependencies.openFolder(*folder);
    }), 0, Qt::AlignLeft);
    main->addWidget(m_drafts);

    main->addWidget(caption(QStringLiteral("Recordings use MP4 with H.264 video, up to 1920 × 1080. Recording stops and saves "
                                           "at your time limit or before the 19.5 GiB size limit. Stop finishes a clip; "
                                           "pausing is not available.")));
    main->addWidget(caption(QStringLiteral("Turning this module off or quitting TALVORN stops and saves a recording. No "
                                           "recording resumes automatically. Private drafts are kept on this computer until "
                                           "saved, cancelled, or removed.")));
    column->addStretch();

    // Connected before the first refresh(), so that a state change set off by it already reaches
    // the page.
    connect(&m_controller, &ScreenRecordingController::stateChanged, this, &ScreenRecordingView::refresh);
    refresh();
}

// Lets one question be open at a time, since both the recording row and the progress row can ask
// it. The flag is set before the call because confirmDiscard may run its closing callback right
// away; set afterwards, it would then stay on and block later questions.
void ScreenRecordingView::askToDiscard() {
    if (m_confirmsDiscard)
        return;
    m_confirmsDiscard = true;
    m_dependencies.confirmDiscard([this] { m_controller.cancel(); }, [this] { m_confirmsDiscard = false; });
}

void ScreenRecordingView::checkDrafts() {
    m_controller.prepare(QStringLiteral("Checking recording drafts"), m_controller.checkDrafts());
}

// Stores one typed number of the region. Parsing follows the user's locale, so in US English both
// 1280 and 1,280 mean 1280. Zero and negative numbers are whole numbers too and are passed on as
// typed.
void ScreenRecordingView::writeRegionField(int field, const QString& text) {
    bool whole = false;
    const qint64 value = QLocale().toLongLong(text.trimmed(), &whole);
    if (!whole)
        return; // not a whole number: nothing is written
    // Without a stored region the other three values start from the defaults of ScreenshotRegion.
    ScreenshotRegion region = m_controller.options().region.value_or(ScreenshotRegion{});
    // Points into the local copy, so the assignment below changes `region` and reaches the
    // controller only with setOptions().
    qint64* const parts[4] = {&region.x, &region.y, &region.width, &region.height};
    *parts[field] = value;
    ScreenRecordingOptions options = m_controller.options();
    options.region = region;
    m_controller.setOptions(options);
}

// Brings the source list and its selection in line with the controller. Runs on every refresh(),
// so it rebuilds the entries only when they differ from those shown.
void ScreenRecordingView::refreshSources() {
    const QList<ScreenshotCaptureTarget>& targets = m_controller.targets();
    // Joins the ids and titles into one string to compare with the last one. A renamed window or a
    // new order therefore counts as a change too.
    QString shown;
    for (const ScreenshotCaptureTarget& target : targets)
        shown += target.id + QLatin1Char('\n') + target.title + QLatin1Char('\n');
    // The count test covers the first call: with no targets both strings are empty, yet the prompt
    // still has to be added. Clearing the list on each state change would disturb a user who has
    // it open.
    if (shown != m_shownSources || m_source->count() == 0) {
        m_shownSources = shown;
        m_source->clear();
        m_source->addItem(QStringLiteral("Choose a Display or Window"));
        for (const ScreenshotCaptureTarget& target : targets)
            m_source->addItem(target.title);
    }
    // 0 is the prompt and remains when nothing is selected or the selected id is no longer among
    // the targets. A match at position 2 becomes entry 3, because the prompt comes first.
    int current = 0;
    if (const std::optional<QString>& selected = m_controller.selectedID()) {
        for (qsizetype i = 0; i < targets.size(); ++i)
            if (targets[i].id == *selected)
                current = int(i) + 1;
    }
    m_source->setCurrentIndex(current);
}

// Shows the region controls for a display, and the editor only once there is also a preview to
// draw on and a region to edit.
void ScreenRecordingView::refreshRegion() {
    const std::optional<ScreenshotCaptureTarget> target = m_controller.selectedTarget();
    const bool display = target && std::holds_alternative<ScreenshotCaptureTarget::Display>(target->kind);
    m_regionSection->setVisible(display);
    const std::optional<ScreenshotRegion>& region = m_controller.options().region;
    m_entireDisplay->setVisible(region.has_value());
    const std::optional<ScreenshotImage>& preview = m_controller.preview();
    m_regionEditor->setVisible(display && preview && region);
    // The hidden editor keeps its old image and numbers; they are replaced before it is used
    // again. Past this point the preview and the region can be read without another test.
    if (!(display && preview && region))
        return;
    m_regionPicker->setImage(*preview);
    const qint64 values[4] = {region->x, region->y, region->width, region->height};
    for (int i = 0; i < 4; ++i) {
        bool whole = false;
        // With 1280 stored and typed, a US locale would otherwise rewrite the field as 1,280 and
        // move the cursor mid-typing. Text that is not a number, such as an emptied field, is
        // replaced by the stored value on the next refresh.
        const qint64 typed = QLocale().toLongLong(m_regionFields[i]->text().trimmed(), &whole);
        // The field being typed in keeps its text while it means the stored number.
        if (!(m_regionFields[i]->hasFocus() && whole && typed == values[i]))
            m_regionFields[i]->setText(QLocale().toString(values[i]));
    }
}

// Copies the controller's whole state into the widgets and can run at any time. m_updating has to
// stay on from the first widget change to the last, so an early return in between would leave the
// check boxes and the time limit without effect.
void ScreenRecordingView::refresh() {
    const ScreenRecordingController& c = m_controller;
    m_updating = true;
    const bool enabled = c.isEnabled();
    const bool supported = c.capture().isSupported();
    const bool running = c.task().has_value();
    const Phase phase = c.phase();

    // Does not depend on the module being enabled, so a capture that outlives its task can still
    // be stopped after switching off.
    m_lingering->setVisible(!running && c.capture().hasActiveCapture());
    m_review->setVisible(enabled && !running && c.cleanupIssue().has_value());
    m_reviewPath->setText(c.cleanupIssue().value_or(QString()));

    const bool content = enabled && supported;
    m_message->setVisible(content && c.message().has_value());
    m_message->setText(c.message().value_or(QString()));
    // Switching the module off stops and saves a recording, which takes time. The status rows
    // therefore stay visible with the module off for as long as a task runs.
    const bool statusShown = content || (!enabled && running);
    m_recordingRow->setVisible(statusShown && phase == Phase::recording);
    m_stopShortcut->setEnabled(statusShown && phase == Phase::recording);
    m_elapsed->setText(minutesAndSeconds(c.metrics().seconds));
    // Negative counts show as 0. The units are decimal, so 1500000 bytes read as 1.5 MB.
    m_size->setText(QLocale().formattedDataSize(std::max<qint64>(c.metrics().bytes, 0), 1, QLocale::DataSizeSIFormat));
    m_progressRow->setVisible(statusShown && c.isBusy());
    m_progressTitle->setText(ScreenRecordingController::title(phase));
    // Preparing can be cancelled outright and starting only after the question; in any other phase
    // the progress row offers neither button.
    m_progressCancel->setVisible(phase == Phase::preparing);
    m_progressDiscard->setVisible(phase == Phase::starting);

    m_off->setVisible(!enabled);
    m_unsupported->setVisible(enabled && !supported);
    m_main->setVisible(content);
    // The settings disappear as soon as the phase leaves idle, so they cannot be changed here
    // under a recording.
    m_settings->setVisible(content && phase == Phase::idle);

    m_allowAccess->setVisible(!c.hasAccess());
    m_openAccessSettings->setVisible(!c.hasAccess() && m_dependencies.openAccessSettings);
    m_refreshSources->setEnabled(c.hasAccess());
    refreshSources();
    refreshRegion();
    const ScreenRecordingOptions& options = c.options();
    m_cursor->setChecked(options.showsCursor);
    m_systemAudio->setChecked(options.systemAudio);
    m_microphone->setChecked(options.microphone);
    m_systemAudioCaption->setVisible(options.systemAudio);
    m_microphoneRow->setVisible(options.microphone);
    m_allowMicrophone->setVisible(!c.microphoneAllowed());
    // A rate that is not in the list gives index -1, which leaves the box blank instead of showing
    // a wrong rate.
    m_frameRate->setCurrentIndex(m_frameRate->findData(options.framesPerSecond));
    m_minutes->setValue(options.maximumMinutes);
    m_folder->setText(c.destination() ? c.destination()->path : QStringLiteral("Choose a local folder before recording."));
    // setText() moves the cursor to the end, so the field is left alone while it already holds the
    // name; otherwise typing in the middle of it would be disturbed.
    if (m_name->text() != c.name())
        m_name->setText(c.name());
    m_start->setEnabled(c.canStart());

    m_saved->setVisible(c.output().has_value());
    m_savedPath->setText(c.output() ? c.output()->url.toLocalFile() : QString());
    m_drafts->setVisible(c.recoveryFolder().has_value());
    m_draftsPath->setText(c.recoveryFolder() ? c.recoveryFolder()->toLocalFile() : QString());
    // Released before the drafts check below, which acts on the controller and may lead to another
    // refresh().
    m_updating = false;

    // The drafts are checked when the page first shows the module on, and each time it is switched on.
    if (m_watchedEnabled != enabled) {
        // Recorded before checkDrafts(), because a state change from the check can re-enter
        // refresh(); with the old value still in place, that call would start the check again.
        m_watchedEnabled = enabled;
        if (enabled)
            checkDrafts();
    }
}

} // namespace talvorn
