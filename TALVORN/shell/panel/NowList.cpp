/*
 * Builds a list of rows for what is running or waiting for the user, and carries out their
 * buttons. readEffectInputs polls the controllers into a TalvornEffectInputs,
 * TalvornEffect::effects turns that into effects, and redraw makes a DSNowRow with buttons for
 * each one it keeps. Controller signals connected in the constructor pass through a zero-interval
 * timer, so a burst of changes ends in one redraw that reads everything afresh. A click goes to
 * act, which calls a controller or hands over to open for navigation. The effect's id ties the
 * steps together: look, button titles, disabled state, action and object name are all chosen by
 * it.
 */
#include "TALVORN/shell/panel/NowList.h"

#include "TALVORN/apps/uninstaller/UninstallController.h"
#include "TALVORN/automation/agents/AgentActivityController.h"
#include "TALVORN/automation/profiles/TalvornProfileController.h"
#include "TALVORN/automation/tasks/TaskMonitorController.h"
#include "TALVORN/capture/recording/ScreenRecordingController.h"
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/controller/ClipboardPasteSequence.h"
#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/devices/audio/MicrophoneMuteController.h"
#include "TALVORN/devices/camera/CameraController.h"
#include "TALVORN/devices/displays/DisplayInventoryController.h"
#include "TALVORN/devices/displays/SoftwareDimmingController.h"
#include "TALVORN/files/archives/ArchiveController.h"
#include "TALVORN/files/rename/BatchRenameController.h"
#include "TALVORN/files/rules/FileRuleController.h"
#include "TALVORN/kit/DSNowRow.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/output/ArchiveWorkingNames.h"
#include "TALVORN/power/battery/BatteryController.h"
#include "TALVORN/power/battery/BatteryHistoryController.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/power/keepawake/KeepAwakeRemaining.h"
#include "TALVORN/power/rules/KeepAwakeTriggerController.h"
#include "TALVORN/power/sleep/SleepDiagnosticsController.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/statistics/archive/StatisticsArchiveController.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "TALVORN/vocabulary/Navigation.h"
#include "TALVORN/vocabulary/PageSection.h"
#include "TALVORN/vocabulary/TalvornDestination.h"
#include "platform/appearance/Appearance.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// A module for which the model has no state counts as off, so callers need no check of their own.
bool isOn(const AppModel& model, TalvornModule module) {
    const std::optional<ModuleState> state = model.moduleState(module);
    return state && state->isEnabled;
}

// The all-quiet check. Drawn by its paint from a shape asked for as it is made: a pixmap made with
// the list would read and draw the SVG on the main thread while the first window is still being built.
class QuietCheck final : public QWidget {
public:
    QuietCheck() {
        // The fixed size keeps rect() in paintEvent equal to the side the symbol was prepared for.
        setFixedSize(side, side);
        KitSymbols::prepare(symbol, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The green is resolved at each paint, so a repaint after a change of appearance picks up
        // the new shade.
        KitSymbols::paint(painter, QRectF(rect()), symbol, side,
                          KitSystemColors::green().resolve(KitEnvironment::appearance(this)));
    }

private:
    static constexpr int side = 22;
    static constexpr QStringView symbol = u"checkmark.circle";
};

// How a row is drawn apart from its texts. A null symbol makes redraw use the effect's own symbol,
// and red hands the row an explicit colour, used for the one entry that has no category.
struct Look {
    const char* symbol;
    std::optional<DSCategory> category;
    bool red = false;
};

// Looks the effect up by id in a table built on the first call. An id that is not in the table
// gets a null symbol, no category and no red, so a new effect still gets a row, drawn with the
// symbol it brings itself.
Look lookOf(const TalvornEffect& effect) {
    static const QHash<QString, Look> looks = {
        {QStringLiteral("awake"), {"moon.fill", DSCategory::power}},
        {QStringLiteral("profile"), {"rectangle.stack.fill", DSCategory::automation}},
        {QStringLiteral("dimming"), {"sun.min.fill", DSCategory::devices}},
        {QStringLiteral("microphone"), {"mic.slash.fill", DSCategory::devices}},
        {QStringLiteral("camera"), {"video.fill", DSCategory::devices}},
        {QStringLiteral("recording"), {"record.circle", std::nullopt, true}},
        {QStringLiteral("paste-sequence"), {"doc.on.clipboard.fill", DSCategory::work}},
        {QStringLiteral("clipboard-history"), {"doc.on.clipboard.fill", DSCategory::work}},
        {QStringLiteral("awake-rules"), {"moon.stars.fill", DSCategory::power}},
        {QStringLiteral("sleep-diagnostics"), {"moon.stars.fill", DSCategory::power}},
        {QStringLiteral("file-rule"), {"folder.fill.badge.gearshape", DSCategory::automation}},
        {QStringLiteral("battery-history"), {"battery.75percent", DSCategory::power}},
        {QStringLiteral("statistics-history"), {"chart.xyaxis.line", DSCategory::power}},
        {QStringLiteral("agents"), {"checklist", DSCategory::automation}},
        {QStringLiteral("tasks"), {"checklist", DSCategory::automation}},
        {QStringLiteral("unfinished-outputs"), {"trash.fill", DSCategory::files}},
        {QStringLiteral("interrupted-rename"), {"character.cursor.ibeam", DSCategory::files}},
        {QStringLiteral("file-rule-result"), {"folder.fill.badge.gearshape", DSCategory::automation}},
        {QStringLiteral("removal-record"), {"trash.fill", DSCategory::files}},
    };
    return looks.value(effect.id, Look{nullptr, std::nullopt});
}

} // namespace

// Fields are filled in three ways: behind isOn for most running work, without it for a profile,
// sleep recording and leftovers, and for the rename, file rule and removal leftovers only while
// their controller is not at work. A field that is not reached keeps its default, so a null
// controller adds nothing.
TalvornEffectInputs readEffectInputs(AppModel& model) {
    TalvornEffectInputs in;
    if (isOn(model, TalvornModule::awake)) {
        if (KeepAwakeController* awake = model.keepAwakeController()) {
            in.awakeSessions = int(awake->sessions().size());
            in.awakeKeepsDisplayOn = awake->keepsDisplayAwake();
        }
        if (KeepAwakeTriggerController* triggers = model.keepAwakeTriggers())
            in.awakeRules = triggers->isMonitoring();
    }
    // A running profile is listed whatever is switched on: it changes routes and Keep Awake until it ends.
    if (TalvornProfileController* profiles = model.profiles(); profiles && profiles->active())
        in.profileName = profiles->active()->name;
    if (isOn(model, TalvornModule::displays))
        if (DisplayInventoryController* displays = model.displays()) {
            in.dimmedDisplays = int(displays->dimming().levels().size());
            // The preview is a flag of its own beside the count of levels, so the effects can take
            // both into account.
            in.previewingDimming = displays->dimming().preview().has_value();
        }
    if (isOn(model, TalvornModule::audioDevices))
        if (AudioDeviceController* audio = model.audioDevices())
            if (MicrophoneMuteController* microphone = audio->microphone())
                if (const auto& state = microphone->state(); state && state->muted == true)
                    in.mutedMicrophone = state->name;
    // Starting counts as a preview, so the effect can be listed and stopped before the phase has
    // reached previewing.
    if (isOn(model, TalvornModule::camera))
        if (CameraController* camera = model.camera())
            in.cameraPreview = camera->phase() == CameraController::Phase::starting ||
                               camera->phase() == CameraController::Phase::previewing;
    if (isOn(model, TalvornModule::screenRecording))
        if (ScreenRecordingController* recording = model.screenRecording()) {
            using Phase = ScreenRecordingController::Phase;
            // The phase is read once, so at most one of the two flags below is true. Starting
            // counts as recording here, although isDisabled keeps Stop greyed until the phase
            // really is recording.
            const Phase phase = recording->phase();
            in.recordingScreen = phase == Phase::starting || phase == Phase::recording;
            in.finishingRecording = phase == Phase::saving || phase == Phase::cancelling;
        }
    if (isOn(model, TalvornModule::clipboard))
        if (ClipboardController* clipboard = model.clipboard()) {
            // Without a position the paste sequence stays unset and adds nothing.
            if (const auto& position = clipboard->pasteSequence().position())
                in.pasteSequence = TalvornEffectInputs::PastePosition{position->item, position->total};
            in.clipboardHistory = clipboard->isMonitoring();
            // This is the preference turned round: keepsHistoryAfterRestart false gives true here.
            // It is filled in even while the history is not being monitored.
            in.clipboardHistoryClearedAtQuit = !clipboard->preferences().keepsHistoryAfterRestart;
        }
    if (isOn(model, TalvornModule::battery))
        if (BatteryController* battery = model.batteryController())
            in.batteryHistory = battery->history().isRecording();
    if (isOn(model, TalvornModule::statistics))
        if (StatisticsController* statistics = model.statistics())
            if (StatisticsArchiveController* archive = statistics->archive())
                in.statisticsHistory = archive->isRecording();
    // There is no isOn test here, so sleep recording is reported whichever modules are switched
    // on.
    if (SleepDiagnosticsController* sleep = model.sleepDiagnostics())
        in.sleepEvents = sleep->isRecording();
    // Followed agents and running tasks hang on the same module switch. Tasks in other states are
    // passed over: three tracked tasks of which two run add 2.
    if (isOn(model, TalvornModule::tasks)) {
        if (AgentActivityController* agents = model.agentActivity())
            in.followsAgents = agents->isFollowing();
        if (TaskMonitorController* tasks = model.taskMonitor())
            for (const TrackedTask& task : tasks->tasks())
                in.runningTasks += task.state == TrackedTaskState::running ? 1 : 0;
    }
    if (isOn(model, TalvornModule::fileRules))
        if (files::FileRuleController* rules = model.fileRules(); rules && rules->watching())
            in.fileRuleName = rules->watching()->name;
    // What was left from before is listed whatever is switched on now: it waits for the user either way.
    if (ArchiveController* archives = model.archives())
        for (const QString& path : archives->movedUnfinishedOutputs())
            in.movedUnfinishedOutputs.append(ArchiveWorkingNames::finalNameOf(QFileInfo(path).fileName()));
    // A record without its closing message is one the program did not live to finish.
    if (files::BatchRenameController* rename = model.rename(); rename && !rename->isBusy())
        if (const std::optional<files::RenameReceipt>& receipt = rename->receipt();
            receipt && !receipt->message && receipt->hasOpenItems())
            in.interruptedRename = receipt->counts();
    // The report is taken only while the controller is not busy, and one that needs no review adds
    // nothing.
    if (files::FileRuleController* rules = model.fileRules(); rules && !rules->isBusy())
        if (const std::optional<files::FileRuleReport>& report = rules->book().report; report && report->needsReview())
            in.fileRuleToReview = report->rule;
    // A removal report counts only in the idle phase, so an uninstall in progress does not list
    // its report as something left over.
    if (UninstallController* uninstaller = model.uninstaller();
        uninstaller && uninstaller->phase() == UninstallController::Phase::idle)
        if (const std::optional<UninstallReport>& report = uninstaller->report(); report && report->needsAttention())
            in.removalToReview = report->application;
    return in;
}

// The model and the router are held by reference and must outlive the list. A negative limit
// becomes 0, which lists nothing in the compact form; the full form ignores the limit. The
// controllers are looked up for their signals once, here, so one that is to trigger redraws has to
// exist before the list is made.
NowList::NowList(AppModel& model, Navigation& router, bool compact, int limit, std::function<void()> onNavigate,
                 QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_router(router)
    , m_compact(compact)
    , m_limit(std::max(0, limit))
    , m_onNavigate(std::move(onNavigate)) {
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(6);
    m_coalesce.setSingleShot(true);
    // With an interval of 0 the timer fires once control is back in the event loop, after the code
    // that sent the signals has finished its changes.
    m_coalesce.setInterval(0);
    connect(&m_coalesce, &QTimer::timeout, this, &NowList::redraw);
    // Takes a null sender and skips it, so controllers that may be absent can be passed straight
    // in. Using this as the context ends each connection together with the list.
    const auto follow = [this](auto* sender, auto signal) {
        if (sender)
            connect(sender, signal, this, &NowList::scheduleRedraw);
    };
    // The switches that isOn reads belong to the model, so turning a module on or off redraws even
    // when its controller announces nothing.
    follow(&model, &ModuleDirectory::moduleStatesChanged);
    follow(model.keepAwakeController(), &KeepAwakeController::changed);
    follow(model.keepAwakeTriggers(), &KeepAwakeTriggerController::isMonitoringChanged);
    follow(model.profiles(), &TalvornProfileController::changed);
    // The check has to be out here, because dimming() is called on the controller before follow
    // could see a null.
    if (DisplayInventoryController* displays = model.displays())
        follow(&displays->dimming(), &SoftwareDimmingController::changed);
    if (AudioDeviceController* audio = model.audioDevices())
        follow(audio->microphone(), &MicrophoneMuteController::changed);
    follow(model.camera(), &CameraController::stateChanged);
    follow(model.screenRecording(), &ScreenRecordingController::stateChanged);
    // Three signals, since three things are read from the clipboard: whether history is monitored,
    // whether it is kept after a restart, and the position in the paste sequence.
    if (ClipboardController* clipboard = model.clipboard()) {
        follow(clipboard, &ClipboardController::isMonitoringChanged);
        follow(clipboard, &ClipboardController::preferencesChanged);
        follow(&clipboard->pasteSequence(), &ClipboardPasteSequence::positionChanged);
    }
    if (BatteryController* battery = model.batteryController())
        follow(&battery->history(), &BatteryHistoryController::historyChanged);
    if (StatisticsController* statistics = model.statistics())
        follow(statistics->archive(), &StatisticsArchiveController::archiveChanged);
    follow(model.sleepDiagnostics(), &SleepDiagnosticsController::isRecordingChanged);
    follow(model.taskMonitor(), &TaskMonitorController::changed);
    follow(model.agentActivity(), &AgentActivityController::changed);
    follow(model.fileRules(), &files::FileRuleController::stateChanged);
    follow(model.archives(), &ArchiveController::stateChanged);
    follow(model.rename(), &files::BatchRenameController::stateChanged);
    follow(model.uninstaller(), &UninstallController::changed);
    // The first fill is done directly, so effects() and row() already answer when the constructor
    // returns.
    redraw();
}

// Starting a timer that is already running only restarts it, so ten signals in one turn of the
// event loop still give one redraw.
void NowList::scheduleRedraw() {
    m_coalesce.start();
}

// The titles are also commands: act compares the clicked title with "Skip", and redraw compares it
// with "Open". Changing a text here therefore means changing it there too. An id given a title
// other than "Open" needs its own branch in act, or its button would just navigate.
QStringList NowList::buttonTitles(const QString& id) {
    if (id == QStringLiteral("awake") || id == QStringLiteral("profile"))
        return {QStringLiteral("End")};
    if (id == QStringLiteral("dimming"))
        return {QStringLiteral("Clear")};
    if (id == QStringLiteral("microphone"))
        return {QStringLiteral("Unmute")};
    if (id == QStringLiteral("camera") || id == QStringLiteral("recording"))
        return {QStringLiteral("Stop")};
    // The order given here is the order in which redraw adds the buttons to the row.
    if (id == QStringLiteral("paste-sequence"))
        return {QStringLiteral("Skip"), QStringLiteral("Stop")};
    if (id == QStringLiteral("clipboard-history"))
        return {QStringLiteral("Turn Off")};
    if (id == QStringLiteral("file-rule"))
        return {QStringLiteral("Pause")};
    if (id == QStringLiteral("unfinished-outputs"))
        return {QStringLiteral("Dismiss")};
    // Ids not named above, such as "battery-history" or "interrupted-rename", get the one button
    // that act passes on to open.
    return {QStringLiteral("Open")};
}

// Just two ids can have their button greyed, and for both a missing controller counts as disabled.
// The answer holds for the moment of the redraw, which is why act asks the controllers again.
bool NowList::isDisabled(const QString& id) const {
    if (id == QStringLiteral("microphone")) {
        AudioDeviceController* audio = m_model.audioDevices();
        MicrophoneMuteController* microphone = audio ? audio->microphone() : nullptr;
        return !microphone || !microphone->canToggleMute();
    }
    if (id == QStringLiteral("recording")) {
        ScreenRecordingController* recording = m_model.screenRecording();
        // Starting, saving and cancelling all disable Stop; only a recording under way can be
        // stopped from here.
        return !recording || recording->phase() != ScreenRecordingController::Phase::recording;
    }
    return false;
}

// Finds a row by the object name redraw gave it, which is the effect's id, or "all-quiet" for the
// empty state.
QWidget* NowList::row(const QString& id) const {
    // Only what the layout holds now: a row taken out by the last redraw stays a child until its
    // deferred delete runs, and must not count as still listed.
    for (int i = 0; i < m_rows->count(); ++i)
        if (QWidget* child = m_rows->itemAt(i)->widget(); child && child->objectName() == id)
            return child;
    return nullptr;
}

// Gathers the end of each session, with an empty entry for a session that has none. When
// keepAwakeRemaining gives no value for them there is no time to show, and the text says that the
// user has to end it.
QString NowList::compactAwakeDetail(const KeepAwakeController& awake) {
    std::vector<std::optional<QDateTime>> ends;
    for (const KeepAwakeSession& session : awake.sessions())
        ends.push_back(session.endsAt);
    // The time comes from the controller and is read once, so the test and the text below judge
    // the same moment.
    const QDateTime now = awake.now();
    if (!keepAwakeRemaining(ends, now))
        return QStringLiteral("Until you end it");
    return keepAwakeRemainingText(ends, now) + QStringLiteral(" left");
}

// The "all-quiet" widget is made in the full form only, so this is false for a compact list even
// when it has no rows.
bool NowList::showsEmptyState() const {
    return row(QStringLiteral("all-quiet")) != nullptr;
}

// Rebuilds the list from nothing instead of comparing old and new rows: read the state, filter it
// for the compact form, take out the old widgets, then add new ones. Nothing kept in a row widget
// survives this.
void NowList::redraw() {
    // A redraw still waiting in the timer would read the same state again, so this one replaces
    // it.
    m_coalesce.stop();
    QList<TalvornEffect> effects = TalvornEffect::effects(readEffectInputs(m_model));
    // Keeps the first m_limit effects of the changing kind, in the order they came. With a limit
    // of 2, five effects of which three are changing leave the first two of those three.
    if (m_compact) {
        QList<TalvornEffect> changing;
        for (const TalvornEffect& effect : std::as_const(effects))
            if (effect.kind == TalvornEffect::Kind::changing && changing.size() < m_limit)
                changing.append(effect);
        effects = changing;
    }
    // Stored after the filter, so effects() reports what is listed and not what was left out.
    m_effects = effects;
    // takeAt(0) moves the remaining items up and returns null once the layout is empty, which ends
    // the loop.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The old widget remains a child until its deferred delete runs, and unless hidden it
            // would be drawn together with the new rows until then.
            widget->hide();
            // Deleting later keeps a clicked button alive while its signal is still being handled,
            // should that handling lead to a redraw.
            widget->deleteLater();
        }
        // takeAt hands over ownership of the layout item, which is separate from the widget it
        // held and has to be deleted here.
        delete item;
    }
    // The compact form takes no room at all while nothing is listed.
    if (m_compact)
        setVisible(!m_effects.isEmpty());
    if (m_effects.isEmpty()) {
        if (m_compact)
            return;
        auto* empty = new QWidget(this);
        // showsEmptyState finds the widget by this name.
        empty->setObjectName(QStringLiteral("all-quiet"));
        auto* layout = new QHBoxLayout(empty);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(12);
        layout->addWidget(new QuietCheck);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title = new KitText(QStringLiteral("All quiet"), KitFont::make(13, QFont::DemiBold),
                                  KitSystemColors::label());
        title->setMaxLines(1);
        // The kit's text keeps the height it laid out for each width: Qt's word-wrapped label laid the
        // sentence out again each of the dozens of times Home's layouts asked while they settled.
        auto* detail = new KitText(QStringLiteral("TALVORN isn't changing or watching anything right now."),
                                   KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
        texts->addWidget(title);
        texts->addWidget(detail);
        // The stretch of 1 gives the texts all the width that the fixed-size check leaves.
        layout->addLayout(texts, 1);
        m_rows->addWidget(empty);
        // A child added to a parent already on screen does not appear at once by itself, so it is
        // shown explicitly.
        empty->show();
        return;
    }
    for (const TalvornEffect& effect : std::as_const(m_effects)) {
        const Look look = lookOf(effect);
        auto* actions = new QWidget;
        auto* buttons = new QHBoxLayout(actions);
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setSpacing(6);
        for (const QString& title : buttonTitles(effect.id)) {
            auto* button = new QPushButton(title);
            // Set once for the life of the row: a recording that is being saved gets a greyed
            // Stop, and the redraw after the next change decides anew. "Open" is exempt from
            // isDisabled.
            button->setEnabled(!isDisabled(effect.id) || title == QStringLiteral("Open"));
            // The effect and the title are captured as copies, because m_effects is replaced by
            // the next redraw and a reference into it would dangle.
            connect(button, &QPushButton::clicked, this, [this, effect, title] { act(effect, title); });
            buttons->addWidget(button);
        }
        // The compact form drops the effect's own detail and sets a short one for two ids only.
        // For item 2 of a sequence of 5 it reads "Item 2 of 5"; other compact rows have no detail.
        std::optional<QString> detail = effect.detail;
        if (m_compact) {
            detail.reset();
            if (effect.id == QStringLiteral("awake") && m_model.keepAwakeController())
                detail = compactAwakeDetail(*m_model.keepAwakeController());
            if (effect.id == QStringLiteral("paste-sequence") && m_model.clipboard())
                if (const auto& position = m_model.clipboard()->pasteSequence().position())
                    detail = QStringLiteral("Item %1 of %2").arg(position->item).arg(position->total);
        }
        // The symbol from the table wins over the effect's own. Inside this loop the local name
        // hides the row method.
        auto* row = new DSNowRow(look.symbol ? QString::fromLatin1(look.symbol) : effect.symbol, look.category,
                                 look.red ? std::optional<AdaptiveColor>(KitSystemColors::red()) : std::nullopt,
                                 effect.title, detail, actions, this);
        row->setObjectName(effect.id);
        m_rows->addWidget(row);
        row->show();
    }
}

// Carries out a click. Controllers are looked up and checked again, since state may have changed
// between the redraw that made the button and the click; a click that comes too late then does
// nothing. The title matters only for the paste sequence, the one row with two buttons.
void NowList::act(const TalvornEffect& effect, const QString& button) {
    const QString& id = effect.id;
    if (id == QStringLiteral("awake")) {
        if (KeepAwakeController* awake = m_model.keepAwakeController())
            awake->endAllSessions();
    } else if (id == QStringLiteral("profile")) {
        if (TalvornProfileController* profiles = m_model.profiles(); profiles && profiles->active())
            profiles->end(TalvornProfileController::endedReason);
    } else if (id == QStringLiteral("dimming")) {
        if (DisplayInventoryController* displays = m_model.displays())
            displays->dimming().clearAll(QStringLiteral("All TALVORN software dimming is cleared."));
    } else if (id == QStringLiteral("microphone")) {
        if (AudioDeviceController* audio = m_model.audioDevices())
            if (MicrophoneMuteController* microphone = audio->microphone(); microphone && microphone->canToggleMute())
                microphone->toggleMute();
    } else if (id == QStringLiteral("camera")) {
        if (CameraController* camera = m_model.camera())
            camera->stop(QStringLiteral("Camera stopped."), false);
    } else if (id == QStringLiteral("recording")) {
        // Stop asks for the recording to be saved, and only while the phase is still recording.
        if (ScreenRecordingController* recording = m_model.screenRecording();
            recording && recording->phase() == ScreenRecordingController::Phase::recording)
            recording->stop(ScreenRecordingController::StopIntent::save);
    } else if (id == QStringLiteral("paste-sequence")) {
        if (ClipboardController* clipboard = m_model.clipboard()) {
            // Only "Skip" is compared; the other title falls to the else branch and ends the
            // sequence.
            ClipboardPasteSequence& sequence = clipboard->pasteSequence();
            // Stop leaves the current item on the clipboard only while the clipboard is still the
            // sequence's; after another copy it ends as replaced and keeps the user's copy.
            if (button == QStringLiteral("Skip"))
                sequence.next();
            else
                sequence.stop();
        }
    } else if (id == QStringLiteral("clipboard-history")) {
        if (ClipboardController* clipboard = m_model.clipboard())
            clipboard->pauseHistoryByUser();
    } else if (id == QStringLiteral("file-rule")) {
        if (files::FileRuleController* rules = m_model.fileRules())
            rules->stopWatching();
    } else if (id == QStringLiteral("unfinished-outputs")) {
        if (ArchiveController* archives = m_model.archives())
            archives->dismissMovedUnfinishedOutputs();
    } else {
        // The counterpart of the "Open" fallback in buttonTitles: ids without a branch above lead
        // to a page.
        open(effect);
    }
    // Redraws even if the controller announces no change. It also runs after open, so m_onNavigate
    // must leave the list alive until act has returned.
    scheduleRedraw();
}

// Four ids are tested before the destination, so they land on a section and not on the page their
// destination names. The rest follow the variant: a module goes to its own page, the window
// "talvorn-profiles" to the profiles, and another window to Home. std::get throws if the
// destination holds neither a module nor a Window, so a new alternative needs a branch before it.
void NowList::open(const TalvornEffect& effect) {
    const QString& id = effect.id;
    if (id == QStringLiteral("awake-rules"))
        m_router.showSection(PageSection::awakeRules);
    else if (id == QStringLiteral("sleep-diagnostics"))
        m_router.showSection(PageSection::awakeSleep);
    else if (id == QStringLiteral("battery-history"))
        m_router.showSection(PageSection::batteryHistory);
    else if (id == QStringLiteral("statistics-history"))
        m_router.showSection(PageSection::systemHistory);
    else if (const auto* module = std::get_if<TalvornModule>(&effect.destination))
        m_router.showDestination(destinationForModule(*module), *module);
    else if (std::get<TalvornEffect::Window>(effect.destination).name == QStringLiteral("talvorn-profiles"))
        m_router.showDestination(TalvornDestination::profiles);
    else
        m_router.showDestination(TalvornDestination::home);
    // Called after the router has been told, so the callback finds the navigation already
    // requested. It may be empty.
    if (m_onNavigate)
        m_onNavigate();
}

} // namespace talvorn
