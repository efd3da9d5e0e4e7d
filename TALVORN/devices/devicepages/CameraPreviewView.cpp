/*
 * Lets the user choose a camera, run a preview, take a snapshot and export it as a PNG, with all
 * camera work done by the controller. The constructor builds the widgets once; their handlers call
 * the controller, and its stateChanged and frameChanged signals lead back to refresh(), which sets
 * texts, visibility and enabled states from the controller's current values. Camera state is
 * therefore not kept here, apart from the list of ids behind the picker and the pictures on
 * display. One view id ties together showing, hiding and starting a preview.
 */
#include "TALVORN/devices/devicepages/CameraPreviewView.h"

#include "TALVORN/devices/camera/CameraController.h"
#include "TALVORN/devices/devicepages/CameraPicture.h"
#include "TALVORN/devices/devicepages/CameraViewLifetime.h"
#include "TALVORN/devices/devicepages/DevicePageLayout.h"
#include "TALVORN/kit/FolderPanel.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/KitTextField.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/output/ScreenshotExporting.h"
#include "platform/appearance/Appearance.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QShortcut>

namespace talvorn {

namespace {

using DevicePageLayout::column;
using Phase = CameraController::Phase;

QWidget* row(int spacing = 8) {
    auto* widget = new QWidget;
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

// Valid just for widgets made by row(): the cast is unchecked, and another kind of layout would
// make it undefined behaviour.
QHBoxLayout* rowLayout(QWidget* widget) {
    return static_cast<QHBoxLayout*>(widget->layout());
}

// An equal minimum and maximum of 0 puts QProgressBar into its busy state, which moves without
// showing a percentage.
QProgressBar* spinner() {
    auto* bar = new QProgressBar;
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(48, 8);
    return bar;
}

// A small progress indicator with its label.
QWidget* working(const QString& label) {
    QWidget* widget = row(8);
    rowLayout(widget)->addWidget(spinner());
    rowLayout(widget)->addWidget(new KitText(label, KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel()), 0,
                                 Qt::AlignVCenter);
    rowLayout(widget)->addStretch();
    return widget;
}

// A caption line the user can select and copy.
QLabel* selectable(const QString& name) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    label->setFont(KitFont::make(11, QFont::Normal));
    return label;
}

// The switch has no default, so a compiler can warn when a new access value lacks a case.
// Restricted leaves the switch and shares the final return, which also gives the function a result
// on every path.
QString accessLabel(CameraAccess access) {
    switch (access) {
    case CameraAccess::unchecked:
        return QStringLiteral("Not Checked");
    case CameraAccess::notDetermined:
        return QStringLiteral("Not Requested");
    case CameraAccess::granted:
        return QStringLiteral("Allowed");
    case CameraAccess::denied:
        return QStringLiteral("Denied");
    case CameraAccess::restricted:
        break;
    }
    return QStringLiteral("Restricted by This Computer");
}

// The name becomes the widget's object name, by which it can be found with findChild(). Passing
// nullopt as the symbol makes a button with a title alone.
V2Button* button(const char* name, const QString& title, const std::optional<QString>& symbol) {
    auto* made = new V2Button(title, symbol, V2Button::Role::normal, KitSystemColors::accent());
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

} // namespace

// m_camera is bound through m_deps because the parameter has been moved from by then, so m_deps
// must be declared before m_camera. The controller is held by reference and has to outlive the
// view, whose destructor still calls it.
CameraPreviewView::CameraPreviewView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), m_deps(std::move(dependencies)), m_camera(m_deps.controller) {
    setObjectName(QStringLiteral("cameraPreviewView"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);

    // Off.
    m_off = column(16);
    m_off->layout()->addWidget(
        new V2Empty(QStringLiteral("camera"),
                    QStringLiteral("Camera Preview Is Off\nEnable this module to choose a camera. Preview starts only "
                                   "when you press Start Preview.")));
    m_offReleasing = working(QStringLiteral("Releasing camera…"));
    m_offSaving = working(QStringLiteral("Finishing the current image operation…"));
    m_off->layout()->addWidget(m_offReleasing);
    m_off->layout()->addWidget(m_offSaving);
    stack->addWidget(m_off);

    // On.
    m_on = column(16);
    auto* on = static_cast<QVBoxLayout*>(m_on->layout());

    QWidget* header = row();
    m_refresh = button("refreshCameras", QStringLiteral("Refresh Cameras"), QStringLiteral("arrow.clockwise"));
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { m_camera.refresh(false); });
    m_checking = spinner();
    m_access = new KitText({}, KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    m_access->setObjectName(QStringLiteral("cameraAccessLabel"));
    rowLayout(header)->addWidget(m_refresh);
    rowLayout(header)->addWidget(m_checking);
    rowLayout(header)->addStretch();
    rowLayout(header)->addWidget(m_access, 0, Qt::AlignVCenter);
    on->addWidget(header);

    m_accessRow = row();
    m_request = button("requestCameraAccess", QStringLiteral("Request Camera Access"), std::nullopt);
    // The same controller call as Refresh Cameras, but with true. refresh() keeps this button
    // disabled once access is denied or restricted.
    connect(m_request, &QAbstractButton::clicked, this, [this] { m_camera.refresh(true); });
    // Linux has no camera privacy pane to open: a refused login is let in by the system's group rules.
    m_deniedHint = new KitText(
        QStringLiteral("Your login may not open the camera. Add yourself to the \"video\" group, then sign in again."),
        KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    m_deniedHint->setObjectName(QStringLiteral("cameraDeniedHint"));
    rowLayout(m_accessRow)->addWidget(m_request);
    rowLayout(m_accessRow)->addWidget(m_deniedHint, 1);
    on->addWidget(m_accessRow);

    m_pickerRow = row();
    rowLayout(m_pickerRow)->addWidget(new KitText(QStringLiteral("Camera"), KitFont::make(13, QFont::Normal), KitSystemColors::label()), 0,
                                      Qt::AlignVCenter);
    rowLayout(m_pickerRow)->addStretch();
    on->addWidget(m_pickerRow);
    // The label and the stretch must already be in the row, since refreshPicker() inserts the
    // picker at index 1, between the two.
    refreshPicker();
    m_deviceLine = selectable(QStringLiteral("cameraDeviceLine"));
    on->addWidget(m_deviceLine);

    QWidget* controls = row();
    m_start = button("startPreview", QStringLiteral("Start Preview"), QStringLiteral("video"));
    connect(m_start, &QAbstractButton::clicked, this, [this] { m_camera.startPreview(m_viewID); });
    m_stop = button("stopPreview", QStringLiteral("Stop Preview"), QStringLiteral("stop.fill"));
    m_stop->setToolTip(QStringLiteral("Ctrl+."));
    connect(m_stop, &QAbstractButton::clicked, this, [this] { m_camera.stop(QStringLiteral("Camera stopped."), false); });
    // Ctrl+period, as the button's shortcut, only while the button could be pressed.
    auto* stopKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period), this);
    // The key works while the focus is in this view or one of its children, so Ctrl+period
    // elsewhere in the window is left alone.
    stopKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(stopKey, &QShortcut::activated, this, [this] {
        if (m_stop->isEnabled())
            m_stop->click();
    });
    m_mirror = new QCheckBox(QStringLiteral("Mirror Preview and Snapshot"));
    m_mirror->setObjectName(QStringLiteral("mirror"));
    // toggled also fires when code changes the box, which is why refresh() blocks the signals
    // while it sets the value.
    connect(m_mirror, &QCheckBox::toggled, this, [this](bool on) { m_camera.setMirrored(on); });
    m_phase = new KitText({}, KitFont::make(12, QFont::Medium), KitSystemColors::label());
    m_phase->setObjectName(QStringLiteral("cameraPhase"));
    rowLayout(controls)->addWidget(m_start);
    rowLayout(controls)->addWidget(m_stop);
    rowLayout(controls)->addWidget(m_mirror, 0, Qt::AlignVCenter);
    rowLayout(controls)->addStretch();
    rowLayout(controls)->addWidget(m_phase, 0, Qt::AlignVCenter);
    on->addWidget(controls);

    m_live = new CameraPicture(12, 180, 400, QStringLiteral("Live camera preview"));
    m_live->setObjectName(QStringLiteral("livePreview"));
    on->addWidget(m_live);
    // Starts with no text; refresh() fills it in according to the phase, and shows it whenever
    // there is no frame for the live picture.
    m_waiting = new V2Empty(QStringLiteral("video.slash"), {});
    m_waiting->setObjectName(QStringLiteral("previewWaiting"));
    m_waiting->setMinimumHeight(180);
    on->addWidget(m_waiting);

    m_message = selectable(QStringLiteral("cameraMessage"));
    on->addWidget(m_message);
    m_releasing = working(QStringLiteral("Releasing camera…"));
    on->addWidget(m_releasing);

    QWidget* snapshotRow = row();
    m_take = button("takeSnapshot", QStringLiteral("Take Snapshot"), QStringLiteral("camera"));
    connect(m_take, &QAbstractButton::clicked, this, [this] { m_camera.takeSnapshot(); });
    m_clear = button("clearSnapshot", QStringLiteral("Clear Snapshot"), std::nullopt);
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_camera.clearSnapshot(); });
    m_saving = spinner();
    rowLayout(snapshotRow)->addWidget(m_take);
    rowLayout(snapshotRow)->addWidget(m_clear);
    rowLayout(snapshotRow)->addWidget(m_saving);
    rowLayout(snapshotRow)->addStretch();
    on->addWidget(snapshotRow);

    m_snapshot = column(8);
    auto* snapshot = static_cast<QVBoxLayout*>(m_snapshot->layout());
    m_headline = new KitText({}, KitFont::make(13, QFont::DemiBold), KitSystemColors::label());
    m_headline->setObjectName(QStringLiteral("snapshotHeadline"));
    snapshot->addWidget(m_headline);
    m_snapshotPicture = new CameraPicture(8, 80, 220, QStringLiteral("Captured camera snapshot"));
    m_snapshotPicture->setObjectName(QStringLiteral("snapshotPicture"));
    snapshot->addWidget(m_snapshotPicture);
    QWidget* destinationRow = row();
    m_chooseDestination = button("chooseDestination", QStringLiteral("Choose Destination…"), std::nullopt);
    connect(m_chooseDestination, &QAbstractButton::clicked, this, &CameraPreviewView::chooseDestination);
    m_destination = selectable(QStringLiteral("snapshotDestination"));
    rowLayout(destinationRow)->addWidget(m_chooseDestination);
    rowLayout(destinationRow)->addWidget(m_destination, 1);
    snapshot->addWidget(destinationRow);
    QWidget* fileRow = row();
    m_name = new KitTextField(QStringLiteral("PNG File Name"), QStringLiteral("PNG File Name"));
    m_name->setObjectName(QStringLiteral("snapshotName"));
    // textEdited reports the user's typing and not setText(), so the name refresh() writes into
    // the field does not come back to the controller as an edit.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { m_camera.setOutputName(text); });
    m_export = button("exportPNG", QStringLiteral("Export PNG"), std::nullopt);
    connect(m_export, &QAbstractButton::clicked, this, [this] { m_camera.exportSnapshot(); });
    rowLayout(fileRow)->addWidget(m_name, 1);
    rowLayout(fileRow)->addWidget(m_export);
    snapshot->addWidget(fileRow);
    m_nameProblem = new KitText({}, KitFont::make(11, QFont::Normal), KitSystemColors::red());
    m_nameProblem->setObjectName(QStringLiteral("snapshotNameProblem"));
    snapshot->addWidget(m_nameProblem);
    on->addWidget(m_snapshot);

    m_outputRow = row();
    m_exported = selectable(QStringLiteral("exportedName"));
    m_showExported = button("showExported", QStringLiteral("Show in File Manager"), std::nullopt);
    // Both parts are checked at the moment of the click: the callback is optional, and the output
    // exists just after an export. The output holds a URL, so it is turned into a local path
    // first.
    connect(m_showExported, &QAbstractButton::clicked, this, [this] {
        if (m_deps.reveal && m_camera.output())
            m_deps.reveal(m_camera.output()->url.toLocalFile());
    });
    rowLayout(m_outputRow)->addWidget(m_exported, 1);
    rowLayout(m_outputRow)->addWidget(m_showExported);
    on->addWidget(m_outputRow);

    m_cleanupRow = row();
    m_cleanup = selectable(QStringLiteral("cleanupIssue"));
    m_showUnfinished = button("showUnfinished", QStringLiteral("Show Unfinished Output"), std::nullopt);
    // The issue is itself the path of the leftover file, so it goes to the callback as it is,
    // without the URL conversion the exported file needs.
    connect(m_showUnfinished, &QAbstractButton::clicked, this, [this] {
        if (m_deps.reveal && m_camera.cleanupIssue())
            m_deps.reveal(*m_camera.cleanupIssue());
    });
    rowLayout(m_cleanupRow)->addWidget(m_cleanup, 1);
    rowLayout(m_cleanupRow)->addWidget(m_showUnfinished);
    on->addWidget(m_cleanupRow);

    auto* note = new KitText(QString::fromUtf8(closingNote), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    note->setObjectName(QStringLiteral("closingNote"));
    on->addWidget(note);
    stack->addWidget(m_on);
    stack->addStretch();

    // Last and of no size: the guard that stops a preview started here once the view is out of sight.
    new CameraViewLifetime(m_camera, m_viewID, this);
    // Connected after the widgets are built, because refresh() uses them without null checks. The
    // direct call then fills in the first state, as no signal needs to have come yet.
    connect(&m_camera, &CameraController::stateChanged, this, &CameraPreviewView::refresh);
    connect(&m_camera, &CameraController::frameChanged, this, &CameraPreviewView::frameChanged);
    refresh();
}

// If the view is destroyed while visible, the QWidget base hides it after this class's part is
// gone, so the hideEvent() below does not run. The id is therefore removed here too; after an
// ordinary hide this is a second removal of the same id.
CameraPreviewView::~CameraPreviewView() {
    m_camera.removeView(m_viewID);
}

// Registers the id, then refreshes so that the view appears with current values. Qt can also send
// show and hide events when a window is restored or minimised, so this pair may run many times in
// one view's life.
void CameraPreviewView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_camera.addView(m_viewID);
    refresh();
}

// Carries the same id that startPreview() was given. The id is removed first, so viewClosed() is
// called for a view that is no longer registered.
void CameraPreviewView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_camera.removeView(m_viewID);
    m_camera.viewClosed(m_viewID);
}

// Compares the ids in order, so a camera added, removed or moved leads to a new picker. Returning
// early matters because refresh() calls this after each frame signal too, and a rebuild would
// close a list the user has open.
void CameraPreviewView::refreshPicker() {
    QStringList ids;
    for (const CameraDevice& device : m_camera.devices())
        ids.append(device.id);
    // The picker is made anew only when the list itself changed; the choice follows in place.
    if (m_picker && ids == m_pickerIDs)
        return;
    m_pickerIDs = ids;
    QStringList choices{QStringLiteral("Choose a Camera")};
    for (const CameraDevice& device : m_camera.devices())
        choices.append(device.name);
    // On the first call this deletes null, which does nothing. Later, deleting the old picker also
    // takes it out of the row, so the new one can go to index 1 again.
    delete m_picker;
    m_picker = new KitPicker(choices);
    m_picker->setObjectName(QStringLiteral("cameraPicker"));
    m_picker->setAccessibleName(QStringLiteral("Camera"));
    connect(m_picker, &KitPicker::activated, this, [this](int index) {
        // Entry 0 is the prompt, so camera entries are one ahead of m_pickerIDs. With two cameras,
        // index 2 selects m_pickerIDs[1], while index 0 or one past the end clears the selection.
        m_camera.setSelectedID(index >= 1 && index <= m_pickerIDs.size() ? std::optional<QString>(m_pickerIDs[index - 1])
                                                                          : std::nullopt);
    });
    rowLayout(m_pickerRow)->insertWidget(1, m_picker);
}

void CameraPreviewView::frameChanged() {
    const std::optional<CameraFrame>& frame = m_camera.frame();
    // Without a frame a null image is set, so the last picture is not kept after the camera stops
    // delivering. refresh() then decides whether the live picture or the waiting text is shown.
    m_live->setPicture(frame ? frame->image : QImage(), m_camera.mirrored());
    refresh();
}

// Reads the controller afresh and can be called at any time and repeatedly. The writes that would
// echo back, lose the cursor or repeat costly work are guarded one by one below.
void CameraPreviewView::refresh() {
    const bool on = m_camera.isEnabled();
    const Phase phase = m_camera.phase();
    const bool idle = phase == Phase::idle;
    const bool checking = m_camera.isChecking();
    const bool saving = m_camera.isSaving();
    const CameraAccess access = m_camera.permission();

    m_off->setVisible(!on);
    // Turning the module off can leave a camera release or an image save still under way, so the
    // off side reports both.
    m_offReleasing->setVisible(!on && phase == Phase::stopping);
    m_offSaving->setVisible(!on && saving);
    m_on->setVisible(on);

    m_refresh->setEnabled(!checking && idle);
    m_checking->setVisible(checking);
    m_access->setText(QStringLiteral("Camera Access: ") + accessLabel(access));
    m_accessRow->setVisible(access != CameraAccess::granted);
    // Unchecked and undetermined access leave the request possible. Denied disables it and shows
    // the group hint instead; restricted disables it with no hint, leaving the access label to
    // explain.
    m_request->setEnabled(!checking && idle && access != CameraAccess::denied && access != CameraAccess::restricted);
    m_deniedHint->setVisible(access == CameraAccess::denied);

    // Must come before the lookup below, which needs the current m_pickerIDs and an existing
    // m_picker.
    refreshPicker();
    const std::optional<QString>& selected = m_camera.selectedID();
    // No selection, or an id no longer in the list, gives -1 and so entry 0, the prompt. The
    // second camera has position 1 and so entry 2, the reverse of the step in the picker's
    // handler.
    const qsizetype chosen = selected ? m_pickerIDs.indexOf(*selected) : -1;
    m_picker->setCurrentIndex(int(chosen + 1));
    m_picker->setEnabled(idle && !checking);
    const std::optional<CameraDevice> device = m_camera.selectedDevice();
    m_deviceLine->setVisible(device.has_value());
    if (device)
        m_deviceLine->setText(device->name + QStringLiteral(" · ") + device->model);

    m_start->setEnabled(m_camera.canStartPreview());
    // Stop is offered from starting onwards, so a start that is still waiting can be cancelled,
    // but not again while the camera is already being released.
    m_stop->setEnabled(!idle && phase != Phase::stopping);
    {
        // The box shows the controller's value; the toggle handler would only write it back.
        const QSignalBlocker blocker(m_mirror);
        m_mirror->setChecked(m_camera.mirrored());
    }
    m_phase->setText(CameraController::phaseTitle(phase));

    const std::optional<CameraFrame>& frame = m_camera.frame();
    // A change of mirroring can arrive without a new frame; the current frame is then set again
    // with the new flip. After frameChanged() the two values already agree and nothing is done.
    if (frame && m_live->mirrored() != m_camera.mirrored())
        m_live->setPicture(frame->image, m_camera.mirrored());
    m_live->setVisible(frame.has_value());
    m_waiting->setVisible(!frame);
    m_waiting->textView()->setText(
        (phase == Phase::starting ? QStringLiteral("Waiting for Camera") : QStringLiteral("Camera Is Stopped"))
        + QStringLiteral("\nChoose a camera and start a preview. The camera stops when this view closes or you leave it."));

    const std::optional<QString>& message = m_camera.message();
    m_message->setVisible(message.has_value());
    if (message)
        m_message->setText(*message);
    m_releasing->setVisible(phase == Phase::stopping);

    const std::optional<ScreenshotImage>& snapshot = m_camera.snapshot();
    m_take->setEnabled(m_camera.canTakeSnapshot());
    m_clear->setEnabled(snapshot.has_value() && !saving);
    m_saving->setVisible(saving);
    m_snapshot->setVisible(snapshot.has_value());
    if (snapshot) {
        m_headline->setText(QStringLiteral("Snapshot · %1 × %2 pixels").arg(snapshot->width).arg(snapshot->height));
        // Decoding the PNG is costly and refresh() runs after each frame signal, so the id of the
        // decoded snapshot is kept as a property and the work is repeated for a different id. A
        // picture that is still null is tried again.
        if (m_snapshotPicture->picture().isNull() || m_snapshotPicture->property("snapshotID").toUuid() != snapshot->id) {
            QImage picture;
            picture.loadFromData(snapshot->png, "PNG");
            // The PNG is shown as stored, with no flip added here, whatever the mirror box says at
            // the time.
            m_snapshotPicture->setPicture(picture, false);
            m_snapshotPicture->setProperty("snapshotID", snapshot->id);
        }
        // If the PNG could not be decoded, the picture is hidden while the headline and the export
        // controls stay.
        m_snapshotPicture->setVisible(!m_snapshotPicture->picture().isNull());
    }
    m_chooseDestination->setEnabled(!saving);
    m_destination->setText(m_camera.destination() ? m_camera.destination()->path : QStringLiteral("No destination selected"));
    // setText() moves the cursor to the end. While the user types in the middle of the name, the
    // controller already has the same text, so skipping the write leaves the cursor in place.
    if (m_name->text() != m_camera.outputName())
        m_name->setText(m_camera.outputName());
    m_name->setEnabled(!saving);
    m_export->setEnabled(m_camera.canExport());
    // This check supplies the red explanation under the field; whether Export can be pressed is
    // decided separately by canExport().
    const std::expected<QString, ScreenshotError> name = validatedPNGFileName(m_camera.outputName());
    m_nameProblem->setVisible(!name);
    if (!name)
        m_nameProblem->setText(name.error().message);

    const std::optional<ArchiveOutput>& output = m_camera.output();
    m_outputRow->setVisible(output.has_value());
    if (output)
        m_exported->setText(QStringLiteral("Exported: ") + QFileInfo(output->url.toLocalFile()).fileName());
    m_showExported->setVisible(bool(m_deps.reveal));

    const std::optional<QString>& issue = m_camera.cleanupIssue();
    m_cleanupRow->setVisible(issue.has_value());
    // A style sheet holds a fixed colour, so red is resolved again for the view's present
    // appearance on each refresh that shows an issue.
    if (issue)
        m_cleanup->setStyleSheet(QStringLiteral("color: %1").arg(KitSystemColors::red().resolve(KitEnvironment::appearance(this)).name()));
    if (issue)
        m_cleanup->setText(QStringLiteral("An unfinished PNG could not be removed: %1. Review it in the file manager before exporting again.")
                               .arg(*issue));
    m_showUnfinished->setVisible(bool(m_deps.reveal));
}

// An injected chooser takes the place of the folder panel. A cancelled panel becomes an empty
// string, as with the chooser, and an empty result leaves the earlier destination unchanged.
void CameraPreviewView::chooseDestination() {
    QString folder;
    if (m_deps.chooseFolder) {
        folder = m_deps.chooseFolder();
    } else {
        folder = FolderPanel{QStringLiteral("Export the captured raster as a new PNG. Existing files are never overwritten."),
                             QStringLiteral("Choose Destination")}
                     .choose(this)
                     .value_or(QString());
    }
    if (!folder.isEmpty())
        m_camera.chooseDestination(folder);
}

} // namespace talvorn
