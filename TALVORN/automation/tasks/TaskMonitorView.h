#pragma once

#include "TALVORN/automation/tasks/TrackedTask.h"
#include "TALVORN/automation/tasks/TrackedTaskEditor.h"
#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/kit/KitAnnouncement.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QSpinBox;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace talvorn {

namespace platform {
class Pasteboard;
}

class DSChip;
class KitSearchField;
class KitText;
class TaskCodexContextView;
class TaskCommandController;
class TaskCommandContextView;
class TaskMonitorController;
class TaskRowCard;


// The body of the Tasks page: the monitor's notices, the state chips and actions, the search, the
// list of tracked tasks newest first, the summary and the selected task's record with its actions.
// The search, the chip, the selection and the report inputs live here and are never saved; they stay
// consistent as tasks come and go and when the monitor is switched off.
class TaskMonitorView final : public QWidget {
    Q_OBJECT
public:
    static const QString offText;
    static const QString noTasksText;
    static const QString noMatchText;
    static const QString stoppedNote;

    struct Dependencies {
        TaskMonitorController& controller;
        // Null: nothing can be copied.
        platform::Pasteboard* pasteboard = nullptr;
        // The clock the rows' times are read against (tests); none reads the system's.
        std::function<QDateTime()> now = {};
        // The terminal connection, whose context a terminal command's record shows; null: none shown.
        TaskCommandController* commands = nullptr;
        // The "Go to Terminal" control of a task the agent follower reports; none: not offered.
        std::function<QWidget*(const QUuid& taskID)> makeAgentSessionButton = {};
    };

    explicit TaskMonitorView(Dependencies dependencies, QWidget* parent = nullptr);

    // The chips, in order, with the state each one keeps (none: All).
    static const QList<std::pair<QString, std::optional<TrackedTaskState>>>& stateFilters();
    // Whether `task` passes the chip and the search typed (untrimmed; case, accents and width ignored).
    static bool matches(const TrackedTask& task, std::optional<TrackedTaskState> filter, const QString& query);
    static QString summary(int running, int all);
    static QString keepAwakeStatus(const TrackedTask& task, bool ownsSession);
    // The list's tint for running tasks and the selection.
    static AdaptiveColor rowTint();

    QString query() const { return m_query; }
    void setQuery(const QString& query);
    std::optional<TrackedTaskState> stateFilter() const { return m_stateFilter; }
    void setStateFilter(std::optional<TrackedTaskState> filter);
    std::optional<QUuid> selection() const { return m_selection; }
    // A row's click: selects its task, or clears the selection when it was already selected.
    void toggleSelection(const QUuid& id);
    // Selects the task and shows its record, clearing the chip and the search that would hide it;
    // nothing for a task the monitor does not hold.
    void showTask(const QUuid& id);
    // The selected record's Codex box or terminal context; null when it shows neither.
    TaskCodexContextView* codexContext() const;
    TaskCommandContextView* commandContext() const { return m_commandContext; }
    // The selected agent task's "Open in Codex", while its thread is linked; null otherwise.
    QAbstractButton* openInCodexButton() const { return m_openInCodex; }
    const std::optional<QString>& actionError() const { return m_actionError; }

    // The parts, for tests.
    QList<TaskRowCard*> rows() const;
    QList<DSChip*> chips() const { return m_chips; }
    KitSearchField* searchField() const { return m_search; }
    QToolButton* actionsButton() const { return m_actions; }
    QAbstractButton* trackButton() const { return m_track; }
    // The open "Track a Task" sheet, or null.
    TrackedTaskEditor* editor() const { return m_editor; }
    void showEditor();
    QAction* clearAction() const { return m_clearAction; }
    QAction* copyAllAction() const { return m_copyAllAction; }
    // The text of the empty list or the off state, empty while rows show.
    QString emptyText() const;
    QString summaryText() const;
    // The record of the selected task; null without one.
    QWidget* detail() const { return m_detailCard; }
    QStringList noticeTexts() const;
    QComboBox* reportStatePicker() const { return m_reportPicker; }
    // The Following card of the options.
    QSpinBox* minutesOption() const { return m_minutesOption; }
    QCheckBox* retentionOption() const { return m_retentionOption; }
    QComboBox* waitingPolicyOption() const { return m_policyOption; }
    QCheckBox* exportTrackingOption() const { return m_exportOption; }
    QCheckBox* exportAwakeOption() const { return m_exportAwakeOption; }
    // Shown while exports would keep the computer awake but Keep Awake cannot take a session.
    QWidget* exportAwakeWarning() const { return m_exportAwakeWarning; }
    // The shell script that "Copy Example Script" puts on the clipboard.
    static QString exampleScript();
    QLineEdit* reportNoteField() const { return m_reportNote; }

private:
    void refresh();
    void rebuildNotices();
    void rebuildList();
    void rebuildDetail();
    QWidget* makeOptions();
    void refreshOptions();
    void selectionChanged();
    void setActionError(std::optional<QString> error);
    QList<TrackedTask> filteredTasks() const;

    TaskMonitorController& m_controller;
    platform::Pasteboard* m_pasteboard;
    TaskCommandController* m_commands;
    std::function<QDateTime()> m_now;

    QString m_query;
    std::optional<QUuid> m_selection;
    std::optional<TrackedTaskState> m_stateFilter;
    std::optional<QString> m_actionError;
    // The action that failed and the controller's result, each told to a screen reader as it appears.
    KitAnnouncement m_errorTold;
    KitAnnouncement m_messageTold;
    bool m_wasEnabled = false;

    QVBoxLayout* m_notices = nullptr;
    QWidget* m_off = nullptr;
    QWidget* m_body = nullptr;
    QList<DSChip*> m_chips;
    KitSearchField* m_search = nullptr;
    QToolButton* m_actions = nullptr;
    QAbstractButton* m_track = nullptr;
    QPointer<TrackedTaskEditor> m_editor;
    QAction* m_clearAction = nullptr;
    QAction* m_copyAllAction = nullptr;
    QVBoxLayout* m_listHolder = nullptr;
    QWidget* m_list = nullptr;
    KitText* m_summary = nullptr;
    QVBoxLayout* m_detailHolder = nullptr;
    QWidget* m_detailCard = nullptr;
    QPointer<TaskCodexContextView> m_codexContext;
    TaskCommandContextView* m_commandContext = nullptr;
    QAbstractButton* m_openInCodex = nullptr;
    std::function<QWidget*(const QUuid&)> m_makeAgentSessionButton;
    QComboBox* m_reportPicker = nullptr;
    QLineEdit* m_reportNote = nullptr;
    // The task the report controls are for, and the one whose report is being sent: what is typed
    // into them outlives the monitor's changes, but not a report it sent.
    std::optional<QUuid> m_reportFor;
    std::optional<QUuid> m_reportSending;
    QSpinBox* m_minutesOption = nullptr;
    QCheckBox* m_retentionOption = nullptr;
    QComboBox* m_policyOption = nullptr;
    QCheckBox* m_exportOption = nullptr;
    QCheckBox* m_exportAwakeOption = nullptr;
    QWidget* m_exportAwakeWarning = nullptr;
};

} // namespace talvorn
