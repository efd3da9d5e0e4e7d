/*
 * Builds one row for each kind of background work and keeps the rows in step with the controllers
 * that own that work. A switch handler passes the wish to its owner and then calls refresh(),
 * which reads the owner's state back, so a refused change shows as the switch returning. The
 * owners' change signals lead to the same refresh(). Rows for optional controllers are made only
 * if the model has that controller at construction; their pointers otherwise stay null, and
 * refresh() skips them. The connections use the tab as context, so they end when it is destroyed.
 */
#include "TALVORN/shell/settings/BackgroundActivitySettings.h"

#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/settings/SettingsPage.h"
#include "TALVORN/power/sleep/SleepDiagnosticsController.h"
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/power/rules/KeepAwakeTriggerController.h"
#include "TALVORN/devices/media/MediaControlsController.h"
#include "TALVORN/automation/agents/AgentActivityController.h"
#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/files/rules/FileRuleController.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"

#include <QAbstractButton>
#include <tuple>

#include <QVBoxLayout>

namespace talvorn {

namespace {

// Appended to the hints in monitoringRows(), whose table is built on its first call. That call has
// to come after this file's static objects are initialised.
const QString needsAccessibility = QStringLiteral(" · Needs an X11 session");

} // namespace

// The order of the tests is the priority. An issue wins even while waiting. Without one, waiting
// true and taskMonitorOn false give the Task Monitor text; waiting true with the monitor on falls
// through to the general description, as does not waiting at all.
QString BackgroundActivitySettings::followAgentsHint(const std::optional<QString>& issue, bool waiting,
                                                    bool taskMonitorOn) {
    if (issue)
        return *issue;
    if (waiting && !taskMonitorOn)
        return QStringLiteral("Starts once the Task Monitor is on; it is off now.");
    return followAgentsAbout;
}

// The table is built once and then shared. Its order matters: the constructor makes one row per
// entry, and refresh() matches rows to entries by index.
const std::vector<BackgroundActivitySettings::ModuleRow>& BackgroundActivitySettings::monitoringRows() {
    static const std::vector<ModuleRow> rows = {
        {QStringLiteral("Battery monitoring"),
         QStringLiteral("Reads the battery every 15 seconds, or with each System sample."),
         TalvornModule::battery},
        {QStringLiteral("System sampling"),
         QStringLiteral("Measures CPU, memory, network and sensors every few seconds."),
         TalvornModule::statistics},
        {QStringLiteral("Window controls"),
         QStringLiteral("Listens for window shortcuts and edge snapping.") + needsAccessibility,
         TalvornModule::windows},
        {QStringLiteral("Window Switcher"),
         QStringLiteral("Listens for the switcher shortcut.") + needsAccessibility, TalvornModule::switcher},
    };
    return rows;
}

// Groups are filled top to bottom in the order they appear. Controllers are captured as plain
// pointers in the handlers, so they must live as long as the tab does.
BackgroundActivitySettings::BackgroundActivitySettings(AppModel& model, std::function<void()> showMainWindow,
                                                       QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_page(new SettingsPage(this))
    , m_showMainWindow(std::move(showMainWindow)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);

    m_intro = new KitText(
        QStringLiteral("Everything that works without being asked, and how. Switch off what you don't need."),
        KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    m_page->addContent(m_intro);

    m_monitoring = new V3OptionGroup(QStringLiteral("Monitoring"), std::nullopt);
    for (const ModuleRow& row : monitoringRows()) {
        // m_moduleRows is still empty for the first entry, so dividers fall only between rows:
        // four entries get three.
        if (!m_moduleRows.empty())
            m_monitoring->addContent(new KitDivider);
        // A module the model has no state for is shown as off.
        const std::optional<ModuleState> state = m_model.moduleState(row.module);
        auto* view = V3OptionRow::withSwitch(row.title, row.hint, state && state->isEnabled);
        connect(view, &V3OptionRow::toggled, this, [this, module = row.module](bool on) {
            m_model.setModuleEnabled(module, on);
            // A switch the model did not take shows the module's state again.
            refresh();
        });
        m_monitoring->addContent(view);
        m_moduleRows.push_back(view);
    }
    m_page->addContent(m_monitoring);

    m_recording = new V3OptionGroup(QStringLiteral("Recording and watching"), std::nullopt);
    // Which rows exist depends on the controllers, so the divider is decided by looking for an
    // option row already in the group. The first row gets none and the result is null. Call it
    // before adding the new row, or that row would count as its own predecessor.
    const auto divideFromPrevious = [this]() -> QWidget* {
        if (m_recording->findChildren<V3OptionRow*>().isEmpty())
            return nullptr;
        auto* divider = new KitDivider;
        m_recording->addContent(divider);
        return divider;
    };
    if (ClipboardController* clipboard = m_model.clipboard()) {
        m_clipboardHistory = V3OptionRow::withSwitch(QStringLiteral("Clipboard history"),
                                                     QStringLiteral("Keeps new copies on this computer"),
                                                     clipboard->isMonitoring());
        // The switch shows isMonitoring(), not the position the user left it in, so a start that
        // did not take effect is shown as off by the refresh that follows.
        connect(m_clipboardHistory, &V3OptionRow::toggled, this, [this, clipboard](bool on) {
            if (on)
                clipboard->startMonitoring(true);
            else
                // Stored as off with no resume pending, so no running job switches it back on.
                clipboard->pauseHistoryByUser();
            refresh();
        });
        // The list needs signals of one common type. Besides the monitoring state it covers the
        // signals that can change whether the switch may be used, which refresh() also sets.
        for (const auto signal : {&ClipboardController::isMonitoringChanged, &ClipboardController::isBusyChanged,
                                  &ClipboardController::needsRecoveryChanged, &ClipboardController::phaseChanged,
                                  &ClipboardController::isEnabledChanged})
            connect(clipboard, signal, this, &BackgroundActivitySettings::refresh);
        m_recording->addContent(m_clipboardHistory);
    }
    if (KeepAwakeTriggerController* triggers = m_model.keepAwakeTriggers()) {
        // Kept because this row can be hidden later and its divider must go with it. Null when the
        // row is the first in the group.
        m_rulesDivider = divideFromPrevious();
        m_keepAwakeRules = V3OptionRow::withSwitch(QStringLiteral("Keep Awake rules"),
                                                   QStringLiteral("Watches your rules' apps, times and conditions"),
                                                   !triggers->configuration().isPaused);
        // The switch and the stored flag are opposites: on means isPaused is false, so the value
        // is inverted here and again wherever it is read.
        connect(m_keepAwakeRules, &V3OptionRow::toggled, this, [this, triggers](bool on) {
            triggers->setPaused(!on);
            refresh();
        });
        connect(triggers, &KeepAwakeTriggerController::configurationChanged, this, &BackgroundActivitySettings::refresh);
        connect(triggers, &KeepAwakeTriggerController::hasLoadFailureChanged, this,
                &BackgroundActivitySettings::refresh);
        m_recording->addContent(m_keepAwakeRules);
    }
    if (files::FileRuleController* rules = m_model.fileRules()) {
        divideFromPrevious();
        auto* button = new KitBorderedButton(QStringLiteral("Open Rules"));
        button->setObjectName(QStringLiteral("folderRulesButton"));
        m_folderRules = new V3OptionRow(QStringLiteral("Folder rules"), QStringLiteral("Not watching a folder"), button);
        // One button has two jobs, chosen by the state at the time of the click: with a rule being
        // watched it stops the watching, otherwise it leads to the rules page. refresh() picks the
        // label from the same watching() value, so both must change together.
        connect(button, &QAbstractButton::clicked, this, [this, rules] {
            if (rules->watching()) {
                rules->stopWatching();
                refresh();
                return;
            }
            // The page is chosen before the window is brought forward, so the window comes up
            // already showing the rules.
            m_model.router().showDestination(TalvornDestination::rules, std::nullopt);
            if (m_showMainWindow)
                m_showMainWindow();
        });
        connect(rules, &files::FileRuleController::stateChanged, this, &BackgroundActivitySettings::refresh);
        m_recording->addContent(m_folderRules);
    }
    if (AgentActivityController* agents = m_model.agentActivity()) {
        divideFromPrevious();
        m_followAgents = V3OptionRow::withSwitch(QStringLiteral("Follow Claude Code and Codex"),
                                                 followAgentsAbout, agents->isFollowing());
        // Only the follows field is changed in a copy of the current preferences, so the other
        // fields are saved as they were. Following is updated only after the save succeeded; after
        // a failed save the running state stays untouched and refresh() shows it.
        connect(m_followAgents, &V3OptionRow::toggled, this, [this, agents](bool on) {
            AgentActivityController::Preferences preferences = agents->preferences();
            preferences.follows = on;
            if (agents->savePreferences(preferences))
                agents->updateFollowing();
            refresh();
        });
        connect(agents, &AgentActivityController::changed, this, &BackgroundActivitySettings::refresh);
        m_recording->addContent(m_followAgents);
    }
    if (SleepDiagnosticsController* sleep = m_model.sleepDiagnostics()) {
        divideFromPrevious();
        m_sleepHistory = V3OptionRow::withSwitch(QStringLiteral("Sleep history"),
                                                 QStringLiteral("Records when your computer sleeps and wakes"),
                                                 sleep->isRecording());
        // When the diary needs recovery the request is dropped, and the refresh puts the switch
        // back to the recording state.
        connect(m_sleepHistory, &V3OptionRow::toggled, this, [this, sleep](bool on) {
            // An unreadable diary changes nothing until it is recovered on its page.
            if (!sleep->needsRecovery())
                sleep->setRecording(on);
            refresh();
        });
        connect(sleep, &SleepDiagnosticsController::isRecordingChanged, this, &BackgroundActivitySettings::refresh);
        m_recording->addContent(m_sleepHistory);
    }
    m_page->addContent(m_recording);

    m_surfaces = new V3OptionGroup(
        QStringLiteral("Devices and surfaces"),
        QStringLiteral("Tools you open yourself (capture, file tools, storage, apps) do nothing in the background."));
    InterfaceSettings& interface = m_model.interfaceSettings();
    if (AudioDeviceController* audio = m_model.audioDevices()) {
        // Always read back from the stored preferences: a switch the controller refused (Sound is
        // off) shows off again.
        for (const auto& [role, title, hint] :
             {std::tuple{AudioDeviceRole::output, QStringLiteral("Switch to my speakers automatically"),
                         QStringLiteral("Uses your favourite output when it connects")},
              std::tuple{AudioDeviceRole::input, QStringLiteral("Switch to my microphone automatically"),
                         QStringLiteral("Uses your favourite input when it connects")}}) {
            V3OptionRow* row = V3OptionRow::withSwitch(title, hint, audio->preferences().automatic(role));
            // The role is captured by value, since the list the loop runs over is gone by the time
            // the switch is used.
            connect(row, &V3OptionRow::toggled, this, [this, audio, role](bool on) {
                audio->setAutomaticSwitching(on, role);
                refresh();
            });
            m_surfaces->addContent(row);
            // A divider can follow each row without a check, because the island row is always
            // added last and closes the group.
            m_surfaces->addContent(new KitDivider);
            m_automaticSwitching.push_back({role, row});
        }
        connect(audio, &AudioDeviceController::changed, this, &BackgroundActivitySettings::refresh);
    }
    if (MediaControlsController* media = m_model.media()) {
        m_nowPlaying = V3OptionRow::withSwitch(QStringLiteral("Show what's playing"),
                                               QStringLiteral("Reads Now Playing only while it's on screen"),
                                               media->preferences().showsNowPlaying);
        connect(m_nowPlaying, &V3OptionRow::toggled, this, [this, media](bool on) {
            // A toggle that already matches the stored preference writes nothing.
            if (on != media->preferences().showsNowPlaying)
                media->setShowsNowPlaying(on);
            refresh();
        });
        connect(media, &MediaControlsController::preferencesChanged, this, &BackgroundActivitySettings::refresh);
        // Needed besides the preference signal, because refresh() also enables or disables this
        // row by the controller's isEnabled().
        connect(media, &MediaControlsController::enabledChanged, this, &BackgroundActivitySettings::refresh);
        m_surfaces->addContent(m_nowPlaying);
        m_surfaces->addContent(new KitDivider);
    }
    // Named for what shows, the island at the top of the screen: these displays have no notch.
    m_notch = V3OptionRow::withSwitch(QStringLiteral("Island"),
                                      QStringLiteral("Music, quick controls and the Shelf at the top of the screen"),
                                      interface.preferences().notchEnabled);
    // The results of both calls are dropped on purpose: refresh() reads the stored preference
    // again, so the row shows what was really kept.
    connect(m_notch, &V3OptionRow::toggled, this, [this, &interface](bool on) {
        // No display here has a notch: switching the island on also shows it on displays without one,
        // or it would stay out of sight.
        if (on)
            (void)interface.turnOnNotch(false);
        else
            (void)interface.setNotchEnabled(false);
        refresh();
    });
    connect(&interface, &InterfaceSettings::preferencesChanged, this, &BackgroundActivitySettings::refresh);
    m_surfaces->addContent(m_notch);
    m_page->addContent(m_surfaces);

    // Serves the monitoring rows and also the agents row, whose hint depends on whether the Task
    // Monitor module is on.
    connect(&m_model, &AppModel::moduleStatesChanged, this, &BackgroundActivitySettings::refresh);
    // Rows start with their switch positions only; this first pass sets the hints, the visibility
    // and which rows can be used. It must come after the island row is made, because refresh()
    // uses m_notch without a null test.
    refresh();
}

// Copies the owners' present state into the rows and changes nothing in the owners. It redraws
// everything whichever signal called it, so it can run at any time after construction and in any
// number.
void BackgroundActivitySettings::refresh() {
    for (std::size_t index = 0; index < m_moduleRows.size(); ++index) {
        const std::optional<ModuleState> state = m_model.moduleState(monitoringRows().at(index).module);
        m_moduleRows.at(index)->setChecked(state && state->isEnabled);
    }
    // The row exists only if the sleep controller did at construction, so the row's pointer stands
    // in for a test of the controller.
    if (m_sleepHistory)
        m_sleepHistory->setChecked(m_model.sleepDiagnostics()->isRecording());
    // With a rule named "Invoices" being watched, the hint reads: Checking “Invoices” every 10
    // seconds, and the button says "Pause". With none, both go back to the texts the row was built
    // with.
    if (const files::FileRuleController* rules = m_model.fileRules(); rules && m_folderRules) {
        const std::optional<files::FileRule>& watching = rules->watching();
        if (KitText* hint = m_folderRules->hintText())
            hint->setText(watching ? QStringLiteral("Checking “%1” every 10 seconds").arg(watching->name)
                                   : QStringLiteral("Not watching a folder"));
        if (auto* button = qobject_cast<QAbstractButton*>(m_folderRules->control()))
            button->setText(watching ? QStringLiteral("Pause") : QStringLiteral("Open Rules"));
    }
    if (const AgentActivityController* agents = m_model.agentActivity(); agents && m_followAgents) {
        m_followAgents->setChecked(agents->isFollowing());
        // A switch that springs back says why on its own row: no logs yet, a folder that can't be
        // watched, a save that failed, or the Task Monitor it reports to being off.
        const std::optional<ModuleState> tasks = m_model.moduleState(TalvornModule::tasks);
        // Waiting means the preference is on but following has not begun. With follows true,
        // isFollowing() false and the Task Monitor off, the switch shows off and the hint says
        // what it waits for. A missing module state counts as off.
        if (KitText* hint = m_followAgents->hintText())
            hint->setText(followAgentsHint(agents->issue(), agents->preferences().follows && !agents->isFollowing(),
                                           tasks && tasks->isEnabled));
    }
    // Without the audio controller the list of rows is empty, so there is nothing to set.
    if (const AudioDeviceController* audio = m_model.audioDevices()) {
        for (const auto& [role, row] : m_automaticSwitching)
            row->setChecked(audio->preferences().automatic(role));
    }
    m_notch->setChecked(m_model.interfaceSettings().preferences().notchEnabled);
    if (const MediaControlsController* media = m_model.media(); media && m_nowPlaying) {
        m_nowPlaying->setChecked(media->preferences().showsNowPlaying);
        // Off with Audio Devices: nothing would read it.
        m_nowPlaying->setEnabled(media->isEnabled());
    }
    if (const ClipboardController* clipboard = m_model.clipboard(); clipboard && m_clipboardHistory) {
        m_clipboardHistory->setChecked(clipboard->isMonitoring());
        // Busy, loading or waiting for recovery: the switch cannot be changed.
        m_clipboardHistory->setEnabled(clipboard->isReady());
    }
    // With no rules the row is hidden, and the first rule added brings it back through
    // configurationChanged. A load failure leaves the row visible but locks its switch.
    if (const KeepAwakeTriggerController* triggers = m_model.keepAwakeTriggers(); triggers && m_keepAwakeRules) {
        // Shown from the first rule on, with the divider above it.
        const bool shown = !triggers->configuration().rules.isEmpty();
        m_keepAwakeRules->setVisible(shown);
        // There is no divider when this row came first in its group.
        if (m_rulesDivider)
            m_rulesDivider->setVisible(shown);
        m_keepAwakeRules->setChecked(!triggers->configuration().isPaused);
        m_keepAwakeRules->setEnabled(!triggers->hasLoadFailure());
    }
}

} // namespace talvorn
