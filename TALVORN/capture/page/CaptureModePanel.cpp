/*
 * Lays out one card that starts captures in the chosen mode, sets their options and shows a
 * running recording. The constructor builds the rows once; after that a mode change shows or hides
 * them, and just the grid of targets is deleted and built anew. Clicks go out to the coordinator,
 * as a capture to begin or an edit of the preferences, and refresh brings its shortcuts,
 * preferences and message back into the widgets. Only the recording controller's signal is
 * connected here, so a change in the coordinator shows after a call to refresh.
 */
#include "TALVORN/capture/page/CaptureModePanel.h"

#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/capture/page/CapturePageColors.h"
#include "TALVORN/capture/recording/ScreenRecordingController.h"
#include "TALVORN/vocabulary/ElapsedTime.h"
#include "TALVORN/kit/DSChip.h"
#include "TALVORN/kit/DSFlow.h"
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2BigChoice.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/shortcuts/KeyCaps.h"
#include "platform/appearance/Appearance.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace talvorn {

namespace {

// White text on the plain accent or red reads below 4.5:1; filled controls take their deeper values.
const AdaptiveColor& deepAccent() {
    // Built on the first call and kept until the program ends, so a reference handed to a button
    // or chip stays valid.
    static const AdaptiveColor color = AdaptiveColor::fixed(captureAccent().lightHighContrast);
    return color;
}

const AdaptiveColor& deepRed() {
    static const AdaptiveColor color = AdaptiveColor::fixed(KitSystemColors::red().lightHighContrast);
    return color;
}

// The recording row's dot.
class RecordingDot final : public QWidget {
public:
    RecordingDot() { setFixedSize(10, 10); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Resolved at each paint, so a repaint after a change of appearance takes the matching
        // red.
        painter.setBrush(KitSystemColors::red().resolve(KitEnvironment::appearance(this)));
        painter.drawEllipse(QRectF(rect()));
    }
};

void startTarget(CaptureCoordinator& capture, CaptureMode mode, CaptureTarget target) {
    capture.beginCapture(mode, target);
}

} // namespace

QString CaptureModePanel::title(CaptureMode mode) {
    switch (mode) {
    case CaptureMode::screenshot: return QStringLiteral("Screenshot");
    case CaptureMode::video: return QStringLiteral("Video");
    case CaptureMode::text: return QStringLiteral("Text");
    }
    // Reached by a value outside the enum. The switch has no default, so a compiler that warns
    // about unhandled cases can point here when a mode is added.
    return {};
}

QString CaptureModePanel::subtitle(CaptureMode mode) {
    switch (mode) {
    case CaptureMode::screenshot: return QStringLiteral("Pick what to capture, then point at it on the screen.");
    case CaptureMode::video: return QStringLiteral("Pick what to record. Stop it from the bar at the top.");
    case CaptureMode::text: return QStringLiteral("The text is copied, ready to paste.");
    }
    return {};
}

QList<CaptureModePanel::Target> CaptureModePanel::targets(CaptureMode mode) {
    // Text has a single target. Its function ignores the mode it is handed and names text itself.
    if (mode == CaptureMode::text)
        return {{QStringLiteral("Select Text"), QStringLiteral("text.viewfinder"),
                 QStringLiteral("Drag over text anywhere. It's read and copied"), true, CaptureShortcutAction::text,
                 [](CaptureCoordinator& capture, CaptureMode) { startTarget(capture, CaptureMode::text, CaptureTarget::area); }}};
    // Video shares the first three targets with screenshots but gives them no shortcut, so no key
    // is shown on them.
    const bool video = mode == CaptureMode::video;
    // A target reads the mode at the click: the panel hands it the mode it shows then.
    QList<Target> list{
        {QStringLiteral("Area"), QStringLiteral("rectangle.dashed"),
         video ? QStringLiteral("Drag over what to record") : QStringLiteral("Drag over what to capture"), true,
         video ? std::nullopt : std::optional(CaptureShortcutAction::area),
         [](CaptureCoordinator& capture, CaptureMode shown) { startTarget(capture, shown, CaptureTarget::area); }},
        {QStringLiteral("Window"), QStringLiteral("macwindow"), QStringLiteral("Click the window you want"), false,
         video ? std::nullopt : std::optional(CaptureShortcutAction::window),
         [](CaptureCoordinator& capture, CaptureMode shown) { startTarget(capture, shown, CaptureTarget::window); }},
        {QStringLiteral("Screen"), QStringLiteral("display"), QStringLiteral("The whole screen"), false,
         video ? std::nullopt : std::optional(CaptureShortcutAction::screen),
         [](CaptureCoordinator& capture, CaptureMode shown) { startTarget(capture, shown, CaptureTarget::screen); }},
    };
    // Scrolling is offered for screenshots alone, as the fourth target. It has a coordinator call
    // of its own that takes neither mode nor target, so it bypasses startTarget.
    if (!video)
        list.append({QStringLiteral("Scrolling"), QStringLiteral("arrow.down.to.line.compact"),
                     QStringLiteral("Taller than the screen: scroll, then Done"), false, CaptureShortcutAction::scrolling,
                     [](CaptureCoordinator& capture, CaptureMode) { capture.beginScrollingCapture(); }});
    return list;
}

// Each click moves one step along 0, 3, 5, 10 and back to 0. A stored value that is none of these,
// such as 7, goes to 0, so one click brings it back into the cycle.
int CaptureModePanel::nextTimer(int timer) {
    switch (timer) {
    case 0: return 3;
    case 3: return 5;
    case 5: return 10;
    default: return 0;
    }
}

// Zero and negative values count as no timer and give the bare word; 3 gives "3 s timer".
QString CaptureModePanel::timerTitle(int timer) {
    return timer < 1 ? QStringLiteral("Timer") : QStringLiteral("%1 s timer").arg(timer);
}

// Any quality other than high reads as "Compatible". With that quality, 30 frames and 60 minutes
// the text is "Compatible: up to 1080p · 30 fps · stops after 60 min. Change it in Options."
QString CaptureModePanel::recordingSummary(const CapturePreferences& preferences) {
    const QString quality = preferences.videoQuality == CaptureVideoQuality::high ? QStringLiteral("Sharp: full screen resolution")
                                                                                  : QStringLiteral("Compatible: up to 1080p");
    return quality + QStringLiteral(" · %1 fps · stops after %2 min. Change it in Options.")
                         .arg(preferences.framesPerSecond)
                         .arg(preferences.maximumMinutes);
}

// The mode is checked against m_in because the parameter has already been moved from, so m_in must
// be declared before m_mode. A mode that isn't offered becomes screenshot.
CaptureModePanel::CaptureModePanel(Inputs inputs, CaptureMode mode, QWidget* parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
    , m_mode(m_in.modes.contains(mode) ? mode : CaptureMode::screenshot) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new V3Card(16);
    outer->addWidget(card);

    // 1. Picker and subtitle.
    auto* pickerRow = new QWidget;
    auto* pickerLayout = new QHBoxLayout(pickerRow);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    pickerLayout->setSpacing(12);
    // With a single mode there is nothing to pick and no picker is made, which is why showMode
    // tests m_picker before using it.
    if (m_in.modes.size() > 1) {
        QStringList titles;
        for (CaptureMode offered : m_in.modes)
            titles.append(title(offered));
        m_picker = new KitSegmentedControl(titles);
        m_picker->setAccessibleName(QStringLiteral("Capture"));
        // Set before the signal is connected, so the opening choice isn't announced as a pick by
        // the user.
        m_picker->setCurrentIndex(int(m_in.modes.indexOf(m_mode)));
        connect(m_picker, &KitSegmentedControl::currentIndexChanged, this, [this](int index) {
            // Besides bad indexes this stops the echo of showMode: it moves the picker after
            // storing the mode, so the index that comes back here names the current mode and
            // modeChosen isn't emitted for it.
            if (index < 0 || index >= m_in.modes.size() || m_in.modes[index] == m_mode)
                return;
            showMode(m_in.modes[index]);
            emit modeChosen(m_mode);
        });
        pickerLayout->addWidget(m_picker);
    }
    pickerLayout->addStretch(1);
    m_subtitle = new KitText(subtitle(m_mode), V3Palette::detail(), KitSystemColors::secondaryLabel());
    pickerLayout->addWidget(m_subtitle);
    card->addContent(pickerRow);

    // 2. Targets, rebuilt when the mode or a shortcut changes.
    m_targetHost = new QWidget;
    // The layout stays for the panel's whole life; buildTargets swaps the one grid inside it.
    new QVBoxLayout(m_targetHost);
    m_targetHost->layout()->setContentsMargins(0, 4, 0, 0);
    card->addContent(m_targetHost);

    // 3. Aids of the mode.
    m_screenshotAids = new QWidget;
    new DSFlow(8, std::nullopt, m_screenshotAids);
    // refreshChips finds the chips by position, so the order of these calls is a contract: timer
    // 0, pointer 1, copy 2, editor 3. The timer starts without a title because refreshChips writes
    // one from the preference.
    chip(QString(), QStringLiteral("timer"), false, [](CapturePreferences& p) { p.timer = nextTimer(p.timer); },
         m_chips, m_screenshotAids);
    chip(QStringLiteral("Pointer"), QStringLiteral("cursorarrow"), false, [](CapturePreferences& p) { p.showsCursor = !p.showsCursor; },
         m_chips, m_screenshotAids);
    chip(QStringLiteral("Copy too"), QStringLiteral("doc.on.doc"), false,
         [](CapturePreferences& p) { p.copiesScreenshots = !p.copiesScreenshots; }, m_chips, m_screenshotAids);
    chip(QStringLiteral("Open editor"), QStringLiteral("pencil.tip.crop.circle"), false,
         [](CapturePreferences& p) { p.opensEditor = !p.opensEditor; }, m_chips, m_screenshotAids);
    card->addContent(m_screenshotAids);

    m_recordingAids = new QWidget;
    auto* recordingColumn = new QVBoxLayout(m_recordingAids);
    recordingColumn->setContentsMargins(0, 4, 0, 0);
    recordingColumn->setSpacing(8);
    auto* recordingFlow = new QWidget;
    new DSFlow(8, std::nullopt, recordingFlow);
    // These positions count too: microphone 0, desktop sound 1, camera bubble 2, clicks 3, keys 4,
    // timer 5. A chip put in between shifts the ones behind it and needs the same change in
    // refreshChips.
    chip(QStringLiteral("Microphone"), QStringLiteral("mic.slash"), true, [](CapturePreferences& p) { p.microphone = !p.microphone; },
         m_recordingChips, recordingFlow);
    chip(QStringLiteral("Desktop sound"), QStringLiteral("speaker.slash"), true,
         [](CapturePreferences& p) { p.systemAudio = !p.systemAudio; }, m_recordingChips, recordingFlow);
    chip(QStringLiteral("Camera bubble"), QStringLiteral("person.crop.circle"), true,
         [](CapturePreferences& p) { p.cameraBubble = !p.cameraBubble; }, m_recordingChips, recordingFlow);
    chip(QStringLiteral("Clicks"), QStringLiteral("cursorarrow.click.2"), true, [](CapturePreferences& p) { p.showsClicks = !p.showsClicks; },
         m_recordingChips, recordingFlow);
    chip(QStringLiteral("Keys"), QStringLiteral("keyboard"), true, [](CapturePreferences& p) { p.showsKeystrokes = !p.showsKeystrokes; },
         m_recordingChips, recordingFlow);
    // Steps the same preference as the screenshot timer, so the two chips share one value across
    // the modes.
    chip(QString(), QStringLiteral("timer"), true, [](CapturePreferences& p) { p.timer = nextTimer(p.timer); },
         m_recordingChips, recordingFlow);
    recordingColumn->addWidget(recordingFlow);
    m_summary = new KitText(QString(), V3Palette::caption(), KitSystemColors::secondaryLabel());
    recordingColumn->addWidget(m_summary);
    m_unsupported = new KitText(QStringLiteral("Recording isn't supported on this desktop. Screenshots and text work here."),
                                V3Palette::detail(), KitSystemColors::orange());
    m_unsupported->setMaxLines(0);
    recordingColumn->addWidget(m_unsupported);
    card->addContent(m_recordingAids);

    // 4. The running recording, in every mode.
    m_recordingRow = new QWidget;
    auto* recordingLayout = new QHBoxLayout(m_recordingRow);
    recordingLayout->setContentsMargins(0, 6, 0, 0);
    recordingLayout->setSpacing(12);
    recordingLayout->addWidget(new RecordingDot, 0, Qt::AlignVCenter);
    // The time changes four times a second: the label keeps its widest width so the row stays still.
    m_recordingLabel = new KitText(QString(), KitFont::make(14, QFont::DemiBold), KitSystemColors::label());
    m_recordingLabel->setKeepsWidestWidth(true);
    recordingLayout->addWidget(m_recordingLabel, 0, Qt::AlignVCenter);
    recordingLayout->addStretch(1);
    auto* stop = new V2Button(QStringLiteral("Stop & Save"), QStringLiteral("stop.fill"), V2Button::Role::primary, deepRed());
    m_stop = stop;
    // The controller may be null. The row is hidden then, and the test lets the handler hold
    // without relying on that.
    connect(stop, &QAbstractButton::clicked, this, [this] {
        if (m_in.recording)
            m_in.recording->stop(ScreenRecordingController::StopIntent::save);
    });
    recordingLayout->addWidget(stop);
    card->addContent(m_recordingRow);

    // 5. The coordinator's message, whole.
    m_message = new KitText(QString(), V3Palette::detail(), KitSystemColors::secondaryLabel());
    m_message->setMaxLines(0);
    card->addContent(m_message);

    // Without a controller nothing is connected, and refreshRecording copes with null by hiding
    // both the row and the unsupported note.
    if (m_in.recording)
        connect(m_in.recording, &ScreenRecordingController::stateChanged, this, &CaptureModePanel::refreshRecording);
    // The targets come first because refresh builds them only when the shortcuts differ from the
    // remembered ones. With no shortcuts set, both maps would be empty and refresh alone would
    // leave the panel without a grid; with some set, this call records them and spares a second
    // build.
    buildTargets();
    refresh();
}

// Makes a chip whose click hands `flip` to the coordinator, which holds the preferences; the
// chip's look is set from them in refreshChips. The chip is appended to `into`, and its place
// there is how it is found later.
DSChip* CaptureModePanel::chip(const QString& title, const QString& symbol, bool red,
                               std::function<void(CapturePreferences&)> flip, QList<DSChip*>& into, QWidget* flowHost) {
    auto* made = new DSChip(title, symbol, false);
    made->setTint(red ? deepRed() : deepAccent());
    connect(made, &QAbstractButton::clicked, this, [this, flip = std::move(flip)] { m_in.capture.updatePreferences(flip); });
    flowHost->layout()->addWidget(made);
    into.append(made);
    return made;
}

// Switches the mode from outside or from the picker. It doesn't emit modeChosen itself, so a
// caller that sets the mode isn't told of its own change.
void CaptureModePanel::showMode(CaptureMode mode) {
    if (!m_in.modes.contains(mode) || mode == m_mode)
        return;
    // Stored before the picker moves, since the picker's handler compares against it.
    m_mode = mode;
    if (m_picker)
        m_picker->setCurrentIndex(int(m_in.modes.indexOf(mode)));
    m_subtitle->setText(subtitle(mode));
    // Called outright because refresh looks at shortcuts, not at the mode, and would keep the old
    // mode's targets.
    buildTargets();
    refresh();
}

void CaptureModePanel::buildTargets() {
    const auto& shortcuts = m_in.capture.shortcuts();
    QMap<CaptureShortcutAction, QString> shown;
    for (auto it = shortcuts.begin(); it != shortcuts.end(); ++it)
        shown.insert(it.key(), it.value().displayText());
    // Deleting the grid takes its choices along at once, so the pointers in m_targets are stale
    // until the list is cleared below. The old grid also leaves the host's layout, which then
    // holds just the new one.
    if (m_targetGrid)
        delete m_targetGrid;
    // Records the key texts this grid is built with; refresh compares against them to tell whether
    // it is out of date.
    m_shownShortcuts = shown;
    m_targets.clear();
    const QList<Target> table = targets(m_mode);
    const bool video = m_mode == CaptureMode::video;
    // The kit's choices hold their subtitle on one line: a column is never narrower than the widest
    // subtitle needs, so "Taller than the screen: scroll, then Done" is never cut (the grid stacks instead).
    qreal widest = 150;
    // The text width gets the choice's padding on both sides and 4 to spare, with 150 as the
    // floor. The division below undoes the grid's own scaling: a widest of 301 at a text scale of
    // 1.25 goes in as 240.8, rounded up to 241, which grows back to 301.25 and still fits.
    for (const Target& target : table)
        widest = std::max(widest, QFontMetricsF(V3Palette::detail()).horizontalAdvance(target.subtitle) + 2 * V2BigChoice::padding + 4);
    m_targetGrid = new QWidget;
    // Measured in the fonts as drawn, while the grid grows its minimum with the text scale itself.
    auto* grid = new EqualGrid(std::ceil(widest / KitFont::textScale()), 12, 6, m_targetGrid);
    for (const Target& target : table) {
        // A target may name no shortcut, or one that the coordinator has no keys for; either way
        // the choice is made with an empty key.
        const std::optional<KeyboardShortcut> key = target.shortcut && shortcuts.contains(*target.shortcut)
                                                        ? std::optional(shortcuts.value(*target.shortcut))
                                                        : std::nullopt;
        // Prominent choices take the deeper colour and the others the plain one, red for video and
        // accent for the rest.
        const AdaptiveColor& tint = video ? (target.prominent ? deepRed() : KitSystemColors::red())
                                          : (target.prominent ? deepAccent() : captureAccent());
        auto* choice = new V2BigChoice(target.title, target.symbol, target.subtitle, target.prominent, tint,
                                       KeyCaps::make(key, target.prominent));
        // `start` is copied into the connection because the table ends with this function, while
        // clicks come later. The mode is read from the member at the click.
        connect(choice, &QAbstractButton::clicked, this, [this, start = target.start] { start(m_in.capture, m_mode); });
        grid->addWidget(choice);
        m_targets.append(choice);
    }
    m_targetHost->layout()->addWidget(m_targetGrid);
    // Shown now, not at the next turn of the event loop, and the card above measures it afresh.
    m_targetGrid->show();
    m_targetHost->updateGeometry();
}

void CaptureModePanel::refresh() {
    QMap<CaptureShortcutAction, QString> shortcuts;
    for (auto it = m_in.capture.shortcuts().begin(); it != m_in.capture.shortcuts().end(); ++it)
        shortcuts.insert(it.key(), it.value().displayText());
    // Compares the texts as displayed, so the grid is rebuilt when a key reads differently and
    // otherwise survives repeated calls with its widgets intact.
    if (shortcuts != m_shownShortcuts)
        buildTargets();
    refreshChips();
    refreshRecording();
    const std::optional<QString>& message = m_in.capture.message();
    // Presence decides, not content: a message that is set but empty keeps its line visible.
    m_message->setVisible(message.has_value());
    m_message->setText(message.value_or(QString()));
}

void CaptureModePanel::refreshChips() {
    const CapturePreferences& p = m_in.capture.preferences();
    // Each row of aids belongs to one mode, so text mode shows neither.
    m_screenshotAids->setVisible(m_mode == CaptureMode::screenshot);
    m_recordingAids->setVisible(m_mode == CaptureMode::video);
    // The tooltip is made from the chip's current text, as in "Pointer is on", so a chip whose
    // text changes must get it before this runs.
    const auto set = [](DSChip* chip, bool on) {
        chip->setSelected(on);
        chip->setToolTip(chip->text() + (on ? QStringLiteral(" is on") : QStringLiteral(" is off")));
    };
    // Both timers are updated whichever mode is shown, so the hidden one is right when its row
    // appears. The text goes first, and the name and tooltip follow from it: at 5 they read "5 s
    // timer" and "5 s timer is on", at 0 "Timer" and "Timer is off".
    for (DSChip* timer : {m_chips[0], m_recordingChips[5]}) {
        timer->setText(timerTitle(p.timer));
        timer->setAccessibleName(timer->text());
        set(timer, p.timer > 0);
    }
    set(m_chips[1], p.showsCursor);
    set(m_chips[2], p.copiesScreenshots);
    set(m_chips[3], p.opensEditor);
    // The sound chips change their symbols with their state; the others keep theirs.
    m_recordingChips[0]->setSymbol(p.microphone ? QStringLiteral("mic.fill") : QStringLiteral("mic.slash"));
    set(m_recordingChips[0], p.microphone);
    m_recordingChips[1]->setSymbol(p.systemAudio ? QStringLiteral("speaker.wave.2.fill") : QStringLiteral("speaker.slash"));
    set(m_recordingChips[1], p.systemAudio);
    set(m_recordingChips[2], p.cameraBubble);
    set(m_recordingChips[3], p.showsClicks);
    set(m_recordingChips[4], p.showsKeystrokes);
    m_summary->setText(recordingSummary(p));
}

void CaptureModePanel::refreshRecording() {
    const ScreenRecordingController* recording = m_in.recording;
    // The note needs a controller that reports no support; a null controller shows none. It sits
    // inside the recording aids, so it is seen in video mode alone.
    m_unsupported->setVisible(recording && !recording->capture().isSupported());
    // Just the recording phase counts as running; in any other phase the row is hidden and its
    // label keeps the last time written.
    const bool running = recording && recording->phase() == ScreenRecordingController::Phase::recording;
    m_recordingRow->setVisible(running);
    if (running)
        m_recordingLabel->setText(QStringLiteral("Recording · ") + formatElapsedTime(recording->metrics().seconds));
}

} // namespace talvorn
