#pragma once

#include "TALVORN/launcher/panel/QuickAction.h"

#include <QFuture>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QToolButton;

namespace talvorn {

class KitPicker;

// The command palette's content: the search field, the window that arrangements act on, the actions
// grouped by section in the order the source lists them, and the status line. It runs one action at
// a time; an action that outlives the palette finishes without touching it. Main thread.
class QuickActionPalette final : public QWidget {
    Q_OBJECT

public:
    // A window that arrangements may act on.
    struct Target {
        quint32 id = 0;
        QString title;
        bool operator==(const Target&) const = default;
    };
    // How a run ended: the palette closes, or stays and shows the feedback, or waits for a task whose
    // result is the feedback (none: none shown).
    struct Outcome {
        bool closes = false;
        std::optional<QString> feedback;
        // Whether the feedback shown before is dropped when the run starts.
        bool clearsFeedback = false;
        std::optional<QFuture<std::optional<QString>>> task;
    };
    struct Source {
        // The actions offered now, in order; asked again at every change.
        std::function<QList<QuickAction>()> catalogue;
        // Why the action cannot run now, with `target` as the arrangements' window; none: it can.
        std::function<std::optional<QString>(const QuickAction& action, std::optional<quint32> target)>
            unavailableReason;
        std::function<Outcome(const QuickAction& action, std::optional<quint32> target)> run;
        // The windows arrangements may act on, front to back; the first is chosen at first.
        std::function<QList<Target>()> targets;
        // Calls `changed`, while `context` lives, whenever what the catalogue reads may have changed.
        std::function<void(QObject* context, std::function<void()> changed)> watch;
    };

    static constexpr QSize size{680, 460};

    // Why the palette asks to close: the user dismissed it (Escape, Ctrl+.), or an action ran that
    // leaves it (and may have brought another window forward).
    enum class CloseReason { dismissed, actionRan };

    QuickActionPalette(Source source, std::function<void(CloseReason reason)> close, QWidget* parent = nullptr);
    ~QuickActionPalette() override;

    // The catalogue filtered by the query, in catalogue order.
    QList<QuickAction> matchingActions() const;
    // The matching actions grouped by section, sections in the order their names first occur.
    QList<std::pair<QString, QList<QuickAction>>> sections() const;
    // The rows in screen order.
    QList<QuickAction> visibleActions() const;

    QString query() const;
    void setQuery(const QString& query);
    const std::optional<QuickAction>& selectedAction() const { return m_selected; }
    void moveSelection(int step);
    std::optional<quint32> targetID() const { return m_targetID; }
    void setTargetID(std::optional<quint32> target);
    bool isRunning() const { return m_task.has_value(); }
    // Runs `action` when it is listed, can run and nothing else runs.
    void run(const QuickAction& action);
    QString statusText() const;
    // The row's context-menu entry "Run " + title, added to `menu`; disabled while the action cannot
    // run or another runs.
    QAction* runMenuEntry(QMenu& menu, const QuickAction& action) const;

    QLineEdit* searchField() const { return m_search; }
    QListWidget* list() const { return m_list; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void refreshStatus();
    void refreshTargets();
    void select(const std::optional<QuickAction>& action);

    Source m_source;
    std::function<void(CloseReason)> m_close;
    QLineEdit* m_search = nullptr;
    QLabel* m_busy = nullptr;
    QToolButton* m_clear = nullptr;
    QWidget* m_targetRow = nullptr;
    KitPicker* m_targetPicker = nullptr;
    QList<Target> m_targets;
    QListWidget* m_list = nullptr;
    QLabel* m_status = nullptr;
    // Stands in for the list while nothing matches.
    QLabel* m_empty = nullptr;
    std::optional<QuickAction> m_selected;
    std::optional<quint32> m_targetID;
    std::optional<QString> m_feedback;
    std::optional<QFuture<std::optional<QString>>> m_task;
    bool m_rebuilding = false;
};

} // namespace talvorn
