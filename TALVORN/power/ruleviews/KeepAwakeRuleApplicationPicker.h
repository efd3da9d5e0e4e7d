#pragma once

#include "TALVORN/power/awakerules/KeepAwakeRuleApplication.h"

#include <QList>
#include <QUrl>
#include <QWidget>
#include <expected>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;

namespace talvorn {

// Where an application rule's target is chosen: among the running applications, or from a desktop
// entry picked in an open panel. The target belongs to the rule editor; the picker reports every
// change through selectionChanged. Main thread only.
class KeepAwakeRuleApplicationPicker final : public QWidget {
    Q_OBJECT

public:
    // The running applications as targets, in the platform's order.
    using RunningApplications = std::function<QList<KeepAwakeRuleApplication>()>;
    enum class PanelFailure { cancelled, failed };

    KeepAwakeRuleApplicationPicker(std::optional<KeepAwakeRuleApplication> selection,
                                   RunningApplications runningApplications, QWidget* parent = nullptr);

    const std::optional<KeepAwakeRuleApplication>& selection() const { return m_selection; }
    const QList<KeepAwakeRuleApplication>& applications() const { return m_applications; }
    const std::optional<QString>& message() const { return m_message; }

    // The entries after "Choose an app": the running applications with the selection listed exactly
    // once, in name order.
    QList<KeepAwakeRuleApplication> choices() const;
    void refreshRunningApplications();
    // The open panel's result.
    void applyImport(const std::expected<QList<QUrl>, PanelFailure>& result);
    // Sets the target as the rule editor does; none clears it.
    void setSelection(const std::optional<KeepAwakeRuleApplication>& selection);

signals:
    void selectionChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void chooseApplication();
    void rebuild();

    std::optional<KeepAwakeRuleApplication> m_selection;
    RunningApplications m_runningApplications;
    QList<KeepAwakeRuleApplication> m_applications;
    bool m_choosesApplication = false;
    std::optional<QString> m_message;
    bool m_rebuilding = false;

    QComboBox* m_picker;
    QLabel* m_path;
    QLabel* m_messageLabel;
};

} // namespace talvorn
