/*
 * Builds the task monitor's page and keeps it in step with a TaskMonitorController, which holds
 * the tasks and preferences. The page itself keeps what the user has in hand: selection, search
 * text, state filter, half-typed report and last action error. The constructor lays out the fixed
 * parts once; refresh() then fills them, so it must run after they exist. Buttons and options call
 * the controller, whose changed signal leads back to refresh(), which rebuilds notices, list and
 * record from the controller's present data. Changes of filter, search or selection rebuild just
 * the parts they touch.
 */
#include "TALVORN/automation/tasks/TaskMonitorView.h"

#include "TALVORN/automation/taskbridge/TaskCodexContextView.h"
#include "TALVORN/automation/taskbridge/TaskCommandContextView.h"
#include "TALVORN/automation/taskbridge/TaskNavigationController.h"
#include "TALVORN/automation/taskbridge/TaskNotificationController.h"
#include "TALVORN/automation/taskbridge/TaskNavigationSettingsView.h"
#include "TALVORN/automation/taskbridge/TaskNotificationSettingsView.h"

#include "TALVORN/automation/tasks/TaskMonitorController.h"
#include "TALVORN/automation/tasks/TaskRowCard.h"
#include "TALVORN/automation/tasks/TrackedTaskEditor.h"
#include "TALVORN/kit/DSChip.h"
#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSearchField.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3List.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/vocabulary/KeepAwakeSessions.h"
#include "platform/appearance/Appearance.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

// Serves both as the text of the placeholder that replaces the page body and as the answer of
// emptyText() while the monitor is off.
const QString TaskMonitorView::offText = QStringLiteral("Tasks is off. Turn it on to follow builds, exports and AI agents.");
// Chosen by rebuildList() when the controller's own list is empty, whatever filter or search is
// set.
const QString TaskMonitorView::noTasksText =
    QStringLiteral("Nothing followed yet. Tasks appear here when an AI agent works, a command you marked runs, a "
                   "TALVORN export starts or a script reports one.");
// Chosen when the controller has tasks but the state filter and the search together leave none of
// them.
const QString TaskMonitorView::noMatchText = QStringLiteral("No task matches.");
// Passed to stopTracking() as the note when the Stop Tracking button is pressed.
const QString TaskMonitorView::stoppedNote =
    QStringLiteral("Tracking was stopped in TALVORN. The external task was not cancelled.");

namespace {

// Case, accents and compatibility forms (full-width letters) set aside, as a search box is expected
// to match.
QString folded(const QString& text) {
    // The KD form splits an accented letter into its base letter and combining marks, which makes
    // the marks removable below: "é" becomes "e" plus an accent and ends as "e". Without the
    // split, a single-character "é" would pass the category test whole.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString kept;
    kept.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const auto category = c.category();
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining &&
            category != QChar::Mark_Enclosing)
            kept.append(c);
    }
    // Folding case comes last and is applied to needle and text alike, so "RÉSUMÉ" and "resume"
    // both end as "resume".
    return kept.toCaseFolded();
}

// Empties a layout whose entries are widgets. The caller must also drop its own pointers to those
// widgets, as they are on their way out once this returns.
void clearLayout(QVBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden at once: a repaint before the deferred delete must not show it under its successor.
            widget->hide();
            // Deletion waits for the event loop because the rebuild may have been started by a
            // click on a widget in this very layout, such as a row card or the report button.
            // Deleting it here would destroy the sender while its signal is still being handled.
            widget->deleteLater();
        }
        // takeAt() hands the item over to the caller, and deleting the item does not delete the
        // widget it managed, so both need their own clean-up.
        delete item;
    }
}

KitText* secondaryText(const QString& text, qreal size, QWidget* parent = nullptr) {
    auto* label = new KitText(text, KitFont::make(size, QFont::Normal), KitSystemColors::secondaryLabel(), parent);
    return label;
}

// Converts to local time first, so a date held in UTC still reads as the user's clock, in the
// short format of the default locale.
QString shortDateTime(const QDateTime& date) {
    return QLocale().toString(date.toLocalTime(), QLocale::ShortFormat);
}

} // namespace

// The order is binding: the constructor makes one chip per entry, and rebuildList() matches chip i
// with entry i. A task in a state not listed here shows under All alone, where the filter is
// nullopt.
const QList<std::pair<QString, std::optional<TrackedTaskState>>>& TaskMonitorView::stateFilters() {
    static const QList<std::pair<QString, std::optional<TrackedTaskState>>> filters{
        {QStringLiteral("All"), std::nullopt},
        {QStringLiteral("Running"), TrackedTaskState::running},
        {QStringLiteral("Waiting"), TrackedTaskState::waitingForUser},
        {QStringLiteral("Done"), TrackedTaskState::completed},
        {QStringLiteral("Failed"), TrackedTaskState::failed},
    };
    // The list is a function-local static, built on the first call, so the returned reference
    // stays valid for callers that keep it or index into it.
    return filters;
}

// A task must pass both tests, state first and then text. With the filter on failed and the query
// "build", a running task named "Build" is dropped at the first test, and a failed one named
// "Nightly Build" is kept.
bool TaskMonitorView::matches(const TrackedTask& task, std::optional<TrackedTaskState> filter, const QString& query) {
    if (filter && *filter != task.state)
        return false;
    // No query means the state alone decides, which also spares folding five texts per task.
    if (query.isEmpty())
        return true;
    const QString needle = folded(query);
    // One hit in one field is enough. Kind and state are searched by their displayed titles and
    // the ID by its text form, so what the user reads on the page or pastes from a copied ID can
    // be found.
    for (const QString& text : {task.title, trackedtask::title(task.kind), trackedtask::title(task.state),
                                taskIdText(task.id), task.detail}) {
        if (folded(text).contains(needle))
            return true;
    }
    return false;
}

// Takes both counts from the caller, which passes the whole list's numbers and not the filtered
// ones: 2 and 5 give "2 running · 5 in the list." even when the search shows one row.
QString TaskMonitorView::summary(int running, int all) {
    return QStringLiteral("%1 running \u00B7 %2 in the list. TALVORN only shows what's reported to it. It never "
                          "guesses from CPU use or a quiet terminal.")
        .arg(running)
        .arg(all);
}

// Actual ownership is tested before the request, because requestedAwake tells merely that the task
// asked for a session. A task that asked but owns none gets the second text, and one that neither
// owns nor asked gets the last.
QString TaskMonitorView::keepAwakeStatus(const TrackedTask& task, bool ownsSession) {
    if (ownsSession)
        return QStringLiteral("Keep Awake: this task owns a system-only session. Display sleep is allowed.");
    if (task.requestedAwake)
        return QStringLiteral("Keep Awake: no active session is owned by this task. Safety, its deadline, manual "
                              "changes, or an outcome may have ended it.");
    return QStringLiteral("Keep Awake: not requested.");
}

// One tint for the filter chips and the row cards, so the selected chip and the selected row
// match.
AdaptiveColor TaskMonitorView::rowTint() { return V3Palette::adaptive(0xE23E78, 0xFF6B9A, 0xC42A62, 0xFF6B9A); }

// m_wasEnabled starts from the controller's present state, so the refresh() at the end of the
// constructor does not mistake a monitor that was already off for one just switched off.
TaskMonitorView::TaskMonitorView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_controller(dependencies.controller)
    , m_pasteboard(dependencies.pasteboard)
    , m_commands(dependencies.commands)
    , m_now(std::move(dependencies.now))
    , m_wasEnabled(m_controller.isEnabled())
    , m_makeAgentSessionButton(std::move(dependencies.makeAgentSessionButton)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // The notices sit outside m_body, so a storage issue or message can still be read while the
    // monitor is off and the body is hidden.
    auto* notices = new QWidget;
    m_notices = new QVBoxLayout(notices);
    m_notices->setContentsMargins(0, 0, 0, 0);
    m_notices->setSpacing(8);
    column->addWidget(notices);

    // The off placeholder and m_body share the column; refresh() shows one of the two, never both.
    m_off = new V2Empty(QStringLiteral("checklist"), offText);
    column->addWidget(m_off);

    m_body = new QWidget;
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(16);
    column->addWidget(m_body);

    // The chips and the actions menu.
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(8);
    for (const auto& [chipTitle, filter] : stateFilters()) {
        auto* chip = new DSChip(chipTitle, std::nullopt, false);
        chip->setTint(rowTint());
        // The click handler carries its own copy of the filter, with nullopt standing for All.
        const std::optional<TrackedTaskState> value = filter;
        connect(chip, &DSChip::clicked, this, [this, value] { setStateFilter(value); });
        m_chips.append(chip);
        toolbar->addWidget(chip);
    }
    toolbar->addStretch(1);
    auto* track = new KitBorderedButton(QStringLiteral("Track a Task\u2026"));
    m_track = track;
    connect(track, &QAbstractButton::clicked, this, &TaskMonitorView::showEditor);
    toolbar->addWidget(track);
    // No Ctrl+N here: the main window already answers it window-wide, and a second binding makes it
    // ambiguous, so neither acts.
    m_actions = new QToolButton;
    m_actions->setAccessibleName(QStringLiteral("Task Actions"));
    m_actions->setAutoRaise(true);
    m_actions->setPopupMode(QToolButton::InstantPopup);
    m_actions->setIcon(QIcon(KitSymbols::pixmap(QStringLiteral("ellipsis.circle"), 18,
                                                KitSystemColors::label().resolve({}), devicePixelRatioF())));
    auto* menu = new QMenu(m_actions);
    // The handler does no refresh of its own: the list follows through the controller's changed
    // signal. rebuildList() enables the action when there is an ended task to clear.
    m_clearAction = menu->addAction(QStringLiteral("Clear Finished Tasks"), this, [this] { m_controller.clearEndedTasks(); });
    // The pasteboard may be null, so the handler tests it as well as rebuildList(), which disables
    // the action without one.
    m_copyAllAction = menu->addAction(QStringLiteral("Copy All"), this, [this] {
        if (m_pasteboard)
            m_controller.copyAllAsJSON(*m_pasteboard);
    });
    m_actions->setMenu(menu);
    toolbar->addWidget(m_actions);
    body->addLayout(toolbar);

    m_search = new KitSearchField(QStringLiteral("Find a task"), QStringLiteral("Find a task"));
    // Typing rebuilds the list and then the record, because the selected task may have just been
    // filtered out or come back. Code that sets the text itself, such as setQuery(), assigns
    // m_query and rebuilds on its own.
    connect(m_search, &KitSearchField::textEdited, this, [this](const QString& text) {
        m_query = text;
        rebuildList();
        rebuildDetail();
    });
    body->addWidget(m_search);
    // The page's own find key, wherever the focus is in it.
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        // With the monitor off the body is hidden and the search field with it, so the key then
        // does nothing instead of sending focus to a field nobody can see.
        if (m_search->isVisible())
            m_search->lineEdit()->setFocus(Qt::ShortcutFocusReason);
    });

    // A lasting holder for a changing child: rebuildList() replaces the widget inside, while the
    // holder keeps the list's place between search field and summary.
    auto* list = new QWidget;
    m_listHolder = new QVBoxLayout(list);
    m_listHolder->setContentsMargins(0, 0, 0, 0);
    body->addWidget(list);

    m_summary = new KitText(QString(), KitFont::make(11, QFont::Normal), KitSystemColors::tertiaryLabel());
    body->addWidget(m_summary);

    auto* detail = new QWidget;
    detail->setObjectName(QStringLiteral("task-notification-details"));
    m_detailHolder = new QVBoxLayout(detail);
    m_detailHolder->setContentsMargins(0, 0, 0, 0);
    body->addWidget(detail);

    body->addWidget(makeOptions());

    // Connected after the option controls, list and detail holders are made, since refresh()
    // writes to them without testing for null.
    connect(&m_controller, &TaskMonitorController::changed, this, &TaskMonitorView::refresh);
    // An agent task's thread link arrives after the task, and an opening under way holds its button.
    connect(m_controller.navigation(), &TaskNavigationController::changed, this, &TaskMonitorView::rebuildDetail);
    // Whether Keep Awake could take an export's session changes with Keep Awake itself.
    if (KeepAwakeSessions* awake = m_controller.awake())
        connect(awake, &KeepAwakeSessions::changed, this, &TaskMonitorView::refreshOptions);
    refresh();
}

// Builds the option controls without values; refreshOptions() fills them later. Each control
// follows one pattern: write to the controller, then call refreshOptions(), so the control ends on
// what the controller holds whether the write was taken or refused.
QWidget* TaskMonitorView::makeOptions() {
    auto* area = new QWidget;
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(16);
    auto* heading = new KitText(QStringLiteral("Options"), KitFont::make(17, QFont::Bold, KitFont::Design::rounded),
                                KitSystemColors::label());
    heading->setHeading(true);
    column->addWidget(heading);

    auto* card = new V3Card(16);
    card->addContent(new KitText(QStringLiteral("Following"), KitFont::make(13, QFont::DemiBold), KitSystemColors::label()));
    auto* minutesRow = new QWidget;
    auto* minutesLayout = new QHBoxLayout(minutesRow);
    minutesLayout->setContentsMargins(0, 0, 0, 0);
    minutesLayout->addWidget(new KitText(QStringLiteral("Default maximum minutes"), KitFont::make(13, QFont::Normal),
                                         KitSystemColors::label()));
    m_minutesOption = new QSpinBox;
    m_minutesOption->setAccessibleName(QStringLiteral("Maximum minutes"));
    // Any number is taken: the monitor refuses one out of range and the field shows the saved value again.
    m_minutesOption->setRange(0, 99999);
    m_minutesOption->setGroupSeparatorShown(false);
    // With keyboard tracking off, a typed number is reported when editing ends, not at each digit.
    // Typing 120 would otherwise send 1, 12 and 120 as three separate preferences, and a refused 1
    // would overwrite the field mid-typing.
    m_minutesOption->setKeyboardTracking(false);
    m_minutesOption->setFixedWidth(90);
    minutesLayout->addWidget(m_minutesOption);
    minutesLayout->addStretch(1);
    card->addContent(minutesRow);
    // setPreferences() takes minutes and retention together, so the one not being changed is
    // passed with its present value. Leaving out the policy keeps the current one.
    connect(m_minutesOption, &QSpinBox::valueChanged, this, [this](int minutes) {
        m_controller.setPreferences(minutes, m_controller.preferences().retainsTasks);
        refreshOptions();
    });
    m_retentionOption = new QCheckBox(QStringLiteral("Keep task records across restarts"));
    // Switching this off is more than a preference: the controller deletes the saved records with
    // it.
    connect(m_retentionOption, &QCheckBox::toggled, this, [this](bool retains) {
        m_controller.setPreferences(m_controller.preferences().maximumMinutes, retains);
        refreshOptions();
    });
    card->addContent(m_retentionOption);
    m_policyOption = new QComboBox;
    m_policyOption->setAccessibleName(QStringLiteral("Keep Awake while waiting for user"));
    m_policyOption->setMaximumWidth(520);
    // The enum value travels as item data, so reading and restoring the choice does not depend on
    // the order of the entries.
    m_policyOption->addItem(QStringLiteral("Keep this task's session"), int(TaskWaitingAwakePolicy::keepAwake));
    m_policyOption->addItem(QStringLiteral("End this task's session"), int(TaskWaitingAwakePolicy::endSession));
    // activated comes from a choice by the user and not from setCurrentIndex(), so showing the
    // saved policy cannot write it back.
    connect(m_policyOption, &QComboBox::activated, this, [this](int index) {
        const auto policy = TaskWaitingAwakePolicy(m_policyOption->itemData(index).toInt());
        m_controller.setPreferences(m_controller.preferences().maximumMinutes, m_controller.preferences().retainsTasks, policy);
        refreshOptions();
    });
    auto* policyRow = new QWidget;
    auto* policyLayout = new QHBoxLayout(policyRow);
    policyLayout->setContentsMargins(0, 0, 0, 0);
    policyLayout->addWidget(new KitText(QStringLiteral("Keep Awake while waiting for user"), KitFont::make(13, QFont::Normal),
                                        KitSystemColors::label()));
    policyLayout->addWidget(m_policyOption);
    policyLayout->addStretch(1);
    card->addContent(policyRow);
    card->addContent(secondaryText(
        QStringLiteral("Applies only to tasks explicitly reported Waiting for User, including tasks already waiting. Ending a "
                       "session leaves tracking active. Reporting Running or changing this option back never restarts it; "
                       "Resume Keep Awake is an explicit action with the original deadline. Other sessions are unchanged."),
        11));
    card->addContent(secondaryText(
        QStringLiteral("Off by default. When enabled, up to 128 records, including names and notes, are saved on this "
                       "computer. Running tasks become Unknown after a restart; tracking and Keep Awake never resume "
                       "automatically. Turning retention off removes saved records and keeps the current in-memory list "
                       "until you clear it or quit."),
        11));
    column->addWidget(card);

    auto* exports = new V3Card(16);
    exports->addContent(
        new KitText(QStringLiteral("TALVORN's own exports"), KitFont::make(13, QFont::DemiBold), KitSystemColors::label()));
    m_exportOption = new QCheckBox(QStringLiteral("Track Image Tools and PDF Tools exports"));
    // Export tracking and its keep-awake wish are also set as a pair. Turning tracking off passes
    // the wish on unchanged, so it is still there when tracking is turned on again.
    connect(m_exportOption, &QCheckBox::toggled, this, [this](bool on) {
        m_controller.setExportPreferences(on, m_controller.exportPreferences().keepAwake);
        refreshOptions();
    });
    exports->addContent(m_exportOption);
    m_exportAwakeOption = new QCheckBox(QStringLiteral("Keep the computer awake while tracking exports"));
    connect(m_exportAwakeOption, &QCheckBox::toggled, this, [this](bool on) {
        m_controller.setExportPreferences(m_controller.exportPreferences().enabled, on);
        refreshOptions();
    });
    exports->addContent(m_exportAwakeOption);
    exports->addContent(secondaryText(
        QStringLiteral("Applies to new exports while Task Monitor is on. Each export reports its actual result and uses the "
                       "maximum tracking time above. Cancelling waits for unfinished output to be removed. Stopping "
                       "tracking leaves the export running. File names and paths are not saved in task records."),
        11));
    // Added to the card for good; refreshOptions() decides when it shows.
    m_exportAwakeWarning = new KitText(QStringLiteral("Enable Keep Awake and review its safety status, or turn off Keep the "
                                                      "computer awake. Until then, exports can run but cannot be tracked with "
                                                      "a Keep Awake session."),
                                       KitFont::make(12, QFont::Normal), KitSystemColors::orange());
    exports->addContent(m_exportAwakeWarning);
    column->addWidget(exports);

    // How a script reports its work: the command-line verbs, which the running copy performs.
    auto* connectToggle = new QToolButton;
    connectToggle->setText(QStringLiteral("Connect a script"));
    connectToggle->setCheckable(true);
    connectToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connectToggle->setArrowType(Qt::RightArrow);
    connectToggle->setAutoRaise(true);
    auto* connectBody = new QWidget;
    auto* connectColumn = new QVBoxLayout(connectBody);
    connectColumn->setContentsMargins(0, 8, 0, 0);
    connectColumn->setSpacing(8);
    for (const QString& line :
         {QStringLiteral("1. Run TALVORN --task-start \"name\" [--kind build] [--minutes 60] [--keep-awake] before your work. "
                         "Save the Task ID it prints in a variable."),
          QStringLiteral("2. Pass that same ID to TALVORN --task-report ID --state running or --state waitingForUser whenever "
                         "your script knows it is running or waiting for input."),
          QStringLiteral("3. Report --state completed, failed or cancelled only from the matching outcome branch. TALVORN "
                         "--task-get ID prints the latest report."),
          QStringLiteral("A script that stops before reporting an outcome remains unconfirmed. The maximum tracking time ends "
                         "it as Unknown and releases only its own Keep Awake session. The commands never bring TALVORN to "
                         "the foreground. Existing --keep-awake-start tasks remain separate."),
          QStringLiteral("Build, Render, Terminal, and Export are labels for work your script reports. These labels do not "
                         "connect to Codex or inspect a terminal.")})
        connectColumn->addWidget(new KitText(line, KitFont::make(12, QFont::Normal), KitSystemColors::label()));
    auto* copyScript = new KitBorderedButton(QStringLiteral("Copy Example Script"));
    // A missing pasteboard counts as a failed copy and gives the same message. Success passes
    // nullopt, which also clears an error left by an earlier action.
    connect(copyScript, &QAbstractButton::clicked, this, [this] {
        const bool copied = m_pasteboard && m_pasteboard->write(platform::Pasteboard::plainTextItem(exampleScript()));
        setActionError(copied ? std::nullopt : std::optional(QStringLiteral("The example script could not be copied.")));
    });
    connectColumn->addWidget(copyScript, 0, Qt::AlignLeft);
    // Starts closed, in line with the unchecked toggle and its right-pointing arrow; from then on
    // the toggled handler changes arrow and body together.
    connectBody->setVisible(false);
    connect(connectToggle, &QToolButton::toggled, this, [connectToggle, connectBody](bool open) {
        connectToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        connectBody->setVisible(open);
    });
    column->addWidget(connectToggle, 0, Qt::AlignLeft);
    column->addWidget(connectBody);
    // Task notifications, and right below them where a click on a linked Codex task's leads.
    if (TaskNotificationController* notifications = m_controller.notifications())
        column->addWidget(new TaskNotificationSettingsView(*notifications));
    // navigation() makes its controller on first use, so building the options is what brings it
    // into being if nothing has asked for it before.
    column->addWidget(new TaskNavigationSettingsView(*m_controller.navigation()));
    return area;
}

// The script stops if the task cannot be started, because the later calls need the ID. Each branch
// of the job then reports its own outcome under that ID: completed when make succeeds, failed with
// a note when it does not.
QString TaskMonitorView::exampleScript() {
    return QStringLiteral(
        "#!/bin/sh\n"
        "# Reports a long job to TALVORN's Task Monitor; TALVORN must be running.\n"
        "id=$(TALVORN --task-start \"Nightly build\" --kind build --minutes 90) || exit 1\n"
        "if make all; then\n"
        "    TALVORN --task-report \"$id\" --state completed\n"
        "else\n"
        "    TALVORN --task-report \"$id\" --state failed --note \"make all failed\"\n"
        "fi\n"
        "TALVORN --task-get \"$id\"\n");
}

void TaskMonitorView::refreshOptions() {
    // The controls show what the monitor holds: a refused value goes back at once.
    const TaskMonitorPreferences& preferences = m_controller.preferences();
    // The blockers live to the end of the function. Without them setValue() and setChecked() would
    // fire the handlers from makeOptions(), which write to the controller and call this function
    // again.
    const QSignalBlocker minutes(m_minutesOption);
    const QSignalBlocker retention(m_retentionOption);
    const QSignalBlocker policy(m_policyOption);
    m_minutesOption->setValue(preferences.maximumMinutes);
    m_retentionOption->setChecked(preferences.retainsTasks);
    // Looks the entry up by its stored enum value, the counterpart of the itemData() read in the
    // activated handler.
    m_policyOption->setCurrentIndex(m_policyOption->findData(int(preferences.waitingAwakePolicy)));
    const TaskExportPreferences& exports = m_controller.exportPreferences();
    const QSignalBlocker exportOption(m_exportOption);
    const QSignalBlocker exportAwake(m_exportAwakeOption);
    m_exportOption->setChecked(exports.enabled);
    m_exportAwakeOption->setChecked(exports.keepAwake);
    // The keep-awake box is greyed out while export tracking is off but keeps showing the saved
    // wish.
    m_exportAwakeOption->setEnabled(exports.enabled);
    const KeepAwakeSessions* awake = m_controller.awake();
    // Shown just when the present options ask for something Keep Awake cannot give: exports
    // tracked, a session wanted, and either no Keep Awake at all or one that cannot start a
    // session now. Dropping either wish hides it.
    m_exportAwakeWarning->setVisible(exports.enabled && exports.keepAwake && (!awake || !awake->canStartSession()));
}

// Does nothing while an editor is already open or the monitor is off, so a second press cannot
// stack two sheets.
void TaskMonitorView::showEditor() {
    if (m_editor || !m_controller.isEnabled())
        return;
    // The editor hands back the ID of a task, which becomes the selection. Filter and search stay
    // as they are, unlike in showTask(), so a task they exclude is selected without its record
    // showing.
    m_editor = new TrackedTaskEditor(m_controller, [this](const QUuid& id) {
        m_selection = id;
        selectionChanged();
    }, this);
    // A fresh sheet every time: whichever way it ends, it goes.
    connect(m_editor, &QDialog::finished, m_editor, &QObject::deleteLater);
    // The sheet blocks its own window, but open() returns at once. The controller can therefore
    // change while the sheet is up, and refresh() rejects it if the monitor goes off.
    m_editor->setWindowModality(Qt::WindowModal);
    m_editor->open();
}

// Sets the query from code: stores it, shows it in the field and rebuilds, without relying on the
// field to signal the change.
void TaskMonitorView::setQuery(const QString& query) {
    m_query = query;
    m_search->setText(query);
    rebuildList();
    rebuildDetail();
}

// The selection is left alone: a selected task outside the new filter loses its record for now and
// gets it back when the filter admits it again.
void TaskMonitorView::setStateFilter(std::optional<TrackedTaskState> filter) {
    m_stateFilter = filter;
    rebuildList();
    rebuildDetail();
}

// A second click on the selected row closes its record; a click on another row moves the selection
// there directly.
void TaskMonitorView::toggleSelection(const QUuid& id) {
    if (m_selection == id)
        m_selection.reset();
    else
        m_selection = id;
    selectionChanged();
}

// The action error goes with the old selection, since it speaks of an action on the task shown
// before. That is why the notices are rebuilt here too.
void TaskMonitorView::selectionChanged() {
    m_actionError.reset();
    rebuildNotices();
    rebuildList();
    rebuildDetail();
}

// Replaces the previous error, so nullopt after a successful action removes it. List and record
// are not touched, which leaves a refused note in its field.
void TaskMonitorView::setActionError(std::optional<QString> error) {
    m_actionError = std::move(error);
    rebuildNotices();
}

// Keeps the controller's order, newest first, and returns copies, so the result does not change
// under a caller if the controller's list does.
QList<TrackedTask> TaskMonitorView::filteredTasks() const {
    QList<TrackedTask> kept;
    for (const TrackedTask& task : m_controller.tasks())
        if (matches(task, m_stateFilter, m_query))
            kept.append(task);
    return kept;
}

// Brings the whole page up to date, on each changed signal and once at construction. Stale
// selection and errors are dropped first, because the rebuilds below draw from them.
void TaskMonitorView::refresh() {
    const bool enabled = m_controller.isEnabled();
    // Runs on the step from on to off, not on each refresh while off.
    if (m_wasEnabled && !enabled) {
        // Off forgets everything the user had in hand here.
        m_selection.reset();
        m_query.clear();
        m_search->setText(QString());
        m_actionError.reset();
        if (m_editor)
            m_editor->reject();
    }
    m_wasEnabled = enabled;
    // A selected task can leave the list, for example through Clear Finished Tasks. Its selection
    // and the error beside it must go, or they would refer to a record that no longer exists. A
    // task hidden by the filter is still in tasks() and keeps its selection.
    if (m_selection && std::ranges::none_of(m_controller.tasks(), [&](const TrackedTask& t) { return t.id == *m_selection; })) {
        m_selection.reset();
        m_actionError.reset();
    }
    refreshOptions();
    m_off->setVisible(!enabled);
    m_body->setVisible(enabled);
    rebuildNotices();
    rebuildList();
    rebuildDetail();
}

// Rebuilds the notices from three independent sources in fixed order: storage issue and action
// error as warning strips, then the controller's message as plain text. One, several or none may
// show.
void TaskMonitorView::rebuildNotices() {
    clearLayout(m_notices);
    if (const auto& issue = m_controller.storageIssue())
        m_notices->addWidget(new DSStatusStrip(DSStatusStrip::Tone::warning, *issue));
    if (m_actionError)
        m_notices->addWidget(new DSStatusStrip(DSStatusStrip::Tone::warning, *m_actionError));
    if (const auto& message = m_controller.message())
        m_notices->addWidget(secondaryText(*message, 12));
    // An empty holder is hidden, as a visible one would still cost the column its 16-pixel spacing
    // above the page.
    m_notices->parentWidget()->setVisible(m_notices->count() > 0);
    m_errorTold.tell(this, m_actionError);
    m_messageTold.tell(this, m_controller.message());
}

// Updates the chips, actions and summary as well as the rows. The actions and counts follow the
// controller's full list, while the rows follow filteredTasks(), so narrowing the view does not
// disable Copy All or alter the counts.
void TaskMonitorView::rebuildList() {
    // Relies on m_chips having the same order and length as stateFilters(). Comparing the
    // optionals makes All the selected chip when no filter is set.
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setSelected(stateFilters()[i].second == m_stateFilter);
    const QList<TrackedTask>& all = m_controller.tasks();
    // Goes by trackingEnded, not by the reported state, and needs just one ended task.
    m_clearAction->setEnabled(std::ranges::any_of(all, [](const TrackedTask& t) { return t.trackingEnded; }));
    m_copyAllAction->setEnabled(!all.isEmpty() && m_pasteboard);
    // With the limit at 32, the button works at 31 open tasks and is disabled at 32. Ended tasks
    // do not count towards it.
    m_track->setEnabled(m_controller.runningTasks() < TaskMonitorController::maxOpenTasks);
    m_summary->setText(summary(m_controller.runningTasks(), int(all.size())));

    clearLayout(m_listHolder);
    // The old list is only queued for deletion, so the pointer is dropped before the new widget
    // takes its place.
    m_list = nullptr;
    const QList<TrackedTask> shown = filteredTasks();
    if (shown.isEmpty()) {
        m_list = new V2Empty(QStringLiteral("checklist"), all.isEmpty() ? noTasksText : noMatchText);
    } else {
        auto* list = new V3List;
        for (const TrackedTask& task : shown) {
            // Without a clock function the row gets nullopt for the present time. The clock is
            // read per row, at the moment the row is built.
            auto* row = new TaskRowCard(task, m_selection == task.id, rowTint(), m_now ? std::optional(m_now()) : std::nullopt);
            // The handler keeps a copy of the ID because `task` refers into `shown`, which is gone
            // when this function returns.
            const QUuid id = task.id;
            connect(row, &TaskRowCard::clicked, this, [this, id] { toggleSelection(id); });
            list->addRow(row);
        }
        m_list = list;
    }
    m_listHolder->addWidget(m_list);
}

// Works in a fixed order: save the draft, take the Codex box out of the layout, clear the rest,
// find the selected task, then build its card and put draft and box back. With no selected task,
// one that is filtered out, or the monitor off, it stops after clearing.
void TaskMonitorView::rebuildDetail() {
    // The record is built again on every change of the monitor (a tick, another task's report): a note
    // being typed and the state chosen beside it are carried over to the same task's new record.
    struct Draft {
        QUuid task;
        QString note;
        int cursor = 0;
        int state = 0;
        bool focused = false;
    };
    std::optional<Draft> draft;
    // No draft is taken while this same task's report is being sent. The controller's change
    // signal can lead here from inside report(), and the note just sent would otherwise be
    // restored into the new record as if it were still to be sent.
    if (m_reportNote && m_reportPicker && m_reportFor && m_reportSending != m_reportFor)
        draft = Draft{*m_reportFor, m_reportNote->text(), m_reportNote->cursorPosition(), m_reportPicker->currentIndex(),
                      m_reportNote->hasFocus()};
    m_reportFor.reset();
    // The Codex box outlives a rebuild, so a link being typed survives the monitor's changes.
    QPointer<TaskCodexContextView> codex = m_codexContext;
    // Taken out of the layout first, because clearLayout() would delete the box along with the old
    // card.
    if (codex)
        m_detailHolder->removeWidget(codex);
    clearLayout(m_detailHolder);
    // These pointers refer to widgets that were just queued for deletion. They stay null unless
    // the new record has such a part, so code reading them never meets the old card's.
    m_detailCard = nullptr;
    m_reportPicker = nullptr;
    m_reportNote = nullptr;
    m_commandContext = nullptr;
    m_openInCodex = nullptr;
    // Searches the filtered tasks, so record and list agree on what is visible.
    const QList<TrackedTask> shown = filteredTasks();
    const auto found = m_selection && m_controller.isEnabled()
                           ? std::ranges::find_if(shown, [&](const TrackedTask& t) { return t.id == *m_selection; })
                           : shown.end();
    // A task filtered out keeps its selection; only its record goes until it shows again.
    const bool codexTask = found != shown.end() && found->kind == TrackedTaskKind::codex &&
                           found->reporter == TrackedTask::Reporter::manual;
    // The box survives just for a Codex task reported by hand. For another record, or none, it
    // would be left in the holder without a place in the layout, so it is deleted and its pointer
    // cleared.
    if (!codexTask && codex) {
        delete codex.data();
        m_codexContext = nullptr;
    }
    if (found == shown.end())
        return;
    const TrackedTask task = *found;
    // The button handlers below capture this ID and not the task, whose state may have changed by
    // the time of a click; the controller looks the task up afresh.
    const QUuid id = task.id;

    auto* card = new V3Card(16);
    card->contentLayout()->setSpacing(10);
    auto* heading = new KitText(task.title, KitFont::make(17, QFont::Bold, KitFont::Design::rounded), KitSystemColors::label());
    heading->setHeading(true);
    card->addContent(heading);
    card->addContent(secondaryText(QStringLiteral("%1 \u00B7 %2 \u00B7 %3")
                                       .arg(TrackedTask::reporterText(task.reporter), trackedtask::title(task.kind),
                                            trackedtask::title(task.state)),
                                   13));
    card->addContent(secondaryText(QStringLiteral("Started %1. Maximum tracking deadline: %2.")
                                       .arg(shortDateTime(task.startedAt), shortDateTime(task.deadline)),
                                   11));
    if (!task.detail.isEmpty())
        card->addContent(new KitText(task.detail, KitFont::make(13, QFont::Normal), KitSystemColors::label()));
    // The controller's owner map, not the task's own request, decides whether a session is live
    // for this task.
    const bool owns = m_controller.awakeOwners().contains(id);
    card->addContent(new KitText(keepAwakeStatus(task, owns), KitFont::make(12, QFont::Normal), KitSystemColors::label()));
    // Offered when there is something to resume: the task is running, still tracked, asked for a
    // session and owns none. A waiting task does not get the button, even if its session was ended
    // by the waiting policy, until it is reported running again.
    if (task.state == TrackedTaskState::running && task.requestedAwake && !task.trackingEnded && !owns) {
        auto* resume = new KitBorderedButton(QStringLiteral("Resume Keep Awake"));
        connect(resume, &QAbstractButton::clicked, this, [this, id] {
            const auto resumed = m_controller.resumeKeepAwake(id);
            setActionError(resumed ? std::nullopt : std::optional(errorDescription(resumed.error())));
        });
        // The holder and its trailing stretch keep the button at its natural width on the left
        // instead of across the card.
        auto* holder = new QWidget;
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(resume);
        row->addStretch(1);
        card->addContent(holder);
    }

    auto* actions = new QWidget;
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    auto* copyId = new KitBorderedButton(QStringLiteral("Copy Task ID"));
    auto* copyDetails = new KitBorderedButton(QStringLiteral("Copy Details"));
    auto* stop = new KitBorderedButton(QStringLiteral("Stop Tracking"));
    // The copy buttons are disabled without a pasteboard, and their handlers test it again before
    // dereferencing it.
    copyId->setEnabled(m_pasteboard);
    copyDetails->setEnabled(m_pasteboard);
    stop->setEnabled(!task.trackingEnded);
    connect(copyId, &QAbstractButton::clicked, this, [this, id] {
        if (m_pasteboard)
            m_controller.copyTask(id, true, *m_pasteboard);
    });
    connect(copyDetails, &QAbstractButton::clicked, this, [this, id] {
        if (m_pasteboard)
            m_controller.copyTask(id, false, *m_pasteboard);
    });
    // stopTracking() returns nothing, so there is no error to show here; the record changes
    // through the controller's signal.
    connect(stop, &QAbstractButton::clicked, this, [this, id] { m_controller.stopTracking(id, stoppedNote); });
    actionRow->addWidget(copyId);
    actionRow->addWidget(copyDetails);
    actionRow->addStretch(1);
    actionRow->addWidget(stop);
    card->addContent(actions);

    // A task started by hand is reported by hand.
    if (task.reporter == TrackedTask::Reporter::manual && !task.trackingEnded) {
        card->addContent(new KitText(QStringLiteral("Tell TALVORN how it's going"), KitFont::make(13, QFont::DemiBold),
                                     KitSystemColors::label()));
        auto* controls = new QWidget;
        auto* controlRow = new QHBoxLayout(controls);
        controlRow->setContentsMargins(6, 6, 6, 6);
        m_reportPicker = new QComboBox;
        m_reportPicker->setAccessibleName(QStringLiteral("Reported State"));
        m_reportPicker->setMaximumWidth(300);
        // Lists the states from trackedtask::allStates(), each with its enum value as data, which
        // the report handler turns back into a state.
        for (const TrackedTaskState state : trackedtask::allStates())
            m_reportPicker->addItem(trackedtask::title(state), int(state));
        m_reportNote = new QLineEdit;
        m_reportNote->setPlaceholderText(QStringLiteral("Note (optional)"));
        m_reportNote->setAccessibleName(QStringLiteral("Note (optional)"));
        auto* report = new KitBorderedButton(QStringLiteral("Report State"));
        // The handler uses guarded pointers to this card's own fields instead of the members,
        // because report() can rebuild the record while it runs. The members would then point at
        // the new card's fields, and clearing the note there would hit the wrong one.
        QPointer<QComboBox> picker = m_reportPicker;
        QPointer<QLineEdit> note = m_reportNote;
        connect(report, &QAbstractButton::clicked, this, [this, id, picker, note] {
            if (!picker || !note)
                return;
            const auto state = TrackedTaskState(picker->currentData().toInt());
            // Set just around the report() call and read by rebuildDetail() to tell a sent note
            // from a draft. It must be reset right after, or later rebuilds would lose what the
            // user types for this task.
            m_reportSending = id;
            const auto reported = m_controller.report(id, state, note->text(), TrackedTask::Reporter::manual);
            m_reportSending.reset();
            // A sent note is not typed again into the next report; a refused one stays to be mended.
            if (reported && note)
                note->clear();
            // Rebuilds the notices alone, so after a refusal the state and note fields stay on
            // screen next to the reason.
            setActionError(reported ? std::nullopt : std::optional(errorDescription(reported.error())));
        });
        controlRow->addWidget(m_reportPicker);
        controlRow->addWidget(m_reportNote, 1);
        controlRow->addWidget(report);
        card->addContent(controls);
        // Marks whose draft these fields hold. Records without report fields leave it empty, so
        // nothing is carried over from them.
        m_reportFor = id;
        // The draft returns just to the task it was typed for. If the selection moved from task A
        // to task B in between, A's half-written note is discarded and not offered for B.
        if (draft && draft->task == id) {
            m_reportPicker->setCurrentIndex(draft->state);
            m_reportNote->setText(draft->note);
            // Follows setText(), which moves the cursor to the end; in the other order the saved
            // position would be lost.
            m_reportNote->setCursorPosition(draft->cursor);
            if (draft->focused)
                m_reportNote->setFocus();
        }
    }
    m_detailCard = card;
    m_detailHolder->addWidget(card);
    // What follows the card depends on who reports the task: the link box for a Codex task
    // reported by hand, the command's context for one from a terminal command, the session row for
    // one read from an agent's log. Other tasks get nothing more.
    if (codexTask) {
        if (!m_codexContext)
            m_codexContext = new TaskCodexContextView(*m_controller.navigation(), id);
        // One box serves successive Codex tasks: it is made for the first and pointed at the
        // present ID on each rebuild. It sits in the holder below the card, not inside it, because
        // the card is thrown away each time.
        m_codexContext->setTask(id);
        m_detailHolder->addWidget(m_codexContext);
    } else if (task.reporter == TrackedTask::Reporter::terminalCommand && m_commands) {
        // Made anew with each record and owned by the card, unlike the Codex box, and built just
        // when the page was given a commands object.
        m_commandContext = new TaskCommandContextView(*m_commands, id);
        card->addContent(m_commandContext);
    } else if (task.reporter == TrackedTask::Reporter::agentLog) {
        // The agent's own terminal, and for Codex the thread its session id names.
        auto* holder = new QWidget;
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        // Both the factory and the button it returns are optional; when either is missing the row
        // simply starts without that button.
        if (m_makeAgentSessionButton)
            if (QWidget* button = m_makeAgentSessionButton(id))
                row->addWidget(button);
        TaskNavigationController* navigation = m_controller.navigation();
        // Needs a destination already known for this task. One that arrives later emits the
        // navigation controller's changed signal, which runs this function again and adds the
        // button.
        if (task.kind == TrackedTaskKind::codex && navigation->destinations().contains(id)) {
            auto* open = new KitBorderedButton(QStringLiteral("Open in Codex"));
            // Disabled while an opening is under way for whichever task, not just this one. The
            // rebuild on the navigation controller's next change sets it again.
            open->setEnabled(!navigation->openingTaskID());
            connect(open, &QAbstractButton::clicked, this, [navigation, id] { navigation->openCodexThread(id, false); });
            m_openInCodex = open;
            row->addWidget(open);
        }
        row->addStretch(1);
        card->addContent(holder);
    }
}

// Null unless the record shown is a Codex task reported by hand.
TaskCodexContextView* TaskMonitorView::codexContext() const {
    return m_codexContext;
}

// Brings a given task's record into view from outside the page. An ID that is not in the list
// changes nothing, neither the filter nor the selection.
void TaskMonitorView::showTask(const QUuid& id) {
    if (std::ranges::none_of(m_controller.tasks(), [&](const TrackedTask& t) { return t.id == id; }))
        return;
    // Whatever the list was narrowed to, the asked-for record shows.
    m_stateFilter.reset();
    m_query.clear();
    m_search->setText(QString());
    // Assigned rather than toggled, so asking for the task that is already selected keeps its
    // record open.
    m_selection = id;
    selectionChanged();
}

// Searches the present list widget alone, so rows of an old list still waiting for deletion are
// not returned. The result is empty when the placeholder is shown.
QList<TaskRowCard*> TaskMonitorView::rows() const {
    return m_list ? m_list->findChildren<TaskRowCard*>() : QList<TaskRowCard*>{};
}

// The off state is tested first because m_list is rebuilt even while the body is hidden and could
// give the wrong text. After that, a placeholder in m_list gives its own text, and a list of rows
// gives an empty string.
QString TaskMonitorView::emptyText() const {
    if (!m_controller.isEnabled())
        return offText;
    if (auto* empty = dynamic_cast<V2Empty*>(m_list))
        return empty->textView()->text();
    return {};
}

QString TaskMonitorView::summaryText() const { return m_summary->text(); }

// Reads the texts back from the labels under the notices holder, not from the controller, and
// leaves out labels without text.
QStringList TaskMonitorView::noticeTexts() const {
    QStringList texts;
    for (KitText* text : m_notices->parentWidget()->findChildren<KitText*>())
        if (!text->text().isEmpty())
            texts.append(text->text());
    return texts;
}

} // namespace talvorn
