#pragma once

#include "TALVORN/power/keepawake/AwakeProcess.h"

#include <QFutureWatcher>
#include <QList>
#include <QThreadPool>
#include <QWidget>
#include <atomic>
#include <memory>
#include <optional>

class QComboBox;
class QProgressBar;
class QToolButton;

namespace talvorn {

class AwakeProcessReader;
class KitText;
class KitSearchField;

namespace platform {
class UserProcesses;
} // namespace platform

// The view in which the user chooses one running process for a session that lasts while it lives:
// a search by name or pid, Refresh, and the list of the user's processes as "name · PID n". Each
// load is keyed by a new generation: a refresh, or the picker leaving the view, cancels the running
// load, whose result then changes nothing. The processes are read on a reader executor of the
// picker's own. Main thread only.
class AwakeProcessPicker final : public QWidget {
    Q_OBJECT

public:
    AwakeProcessPicker(std::shared_ptr<const platform::UserProcesses> processes,
                       std::optional<AwakeProcess> selection, QWidget* parent = nullptr);
    ~AwakeProcessPicker() override;

    const std::optional<AwakeProcess>& selection() const { return m_selection; }
    const QList<AwakeProcess>& processes() const { return m_processes; }
    const std::optional<QString>& message() const { return m_message; }
    bool isLoading() const { return m_loading; }
    QString query() const;
    void setQuery(const QString& query);

    // The loaded processes the picker lists for `query`, in their order: all for an empty query,
    // those whose name contains it (case and accents aside) or whose pid contains it, and the
    // selected one always.
    static QList<AwakeProcess> shown(const QList<AwakeProcess>& processes, const QString& query,
                                     const std::optional<AwakeProcess>& selection);
    // "name · PID n".
    static QString label(const AwakeProcess& process);

    // Starts a new load, cancelling the running one.
    void refresh();
    // Chooses a listed process; none clears the selection.
    void choose(const std::optional<AwakeProcess>& process);

    QComboBox* pickerBox() const { return m_picker; }
    QToolButton* refreshButton() const { return m_refresh; }

signals:
    void selectionChanged(const std::optional<talvorn::AwakeProcess>& selection);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void loaded(quint64 generation, const std::optional<QList<AwakeProcess>>& processes);
    void fillPicker();
    void setSelection(const std::optional<AwakeProcess>& selection);

    std::shared_ptr<AwakeProcessReader> m_reader;
    std::optional<AwakeProcess> m_selection;
    QList<AwakeProcess> m_processes;
    std::optional<QString> m_message;
    // The generation of the current load; the running load reads it on the executor and stops once
    // it changed.
    std::shared_ptr<std::atomic<quint64>> m_generation;
    bool m_loading = false;
    QThreadPool m_executor;

    KitSearchField* m_search;
    QToolButton* m_refresh;
    QComboBox* m_picker;
    QProgressBar* m_progress;
    KitText* m_messageLabel;
};

} // namespace talvorn
