#pragma once

#include "TALVORN/power/editor/KeepAwakeSessionDraft.h"
#include "TALVORN/power/keepawake/KeepAwakeSessionKind.h"

#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace talvorn {

class KeepAwakeController;
class KeepAwakeSessionEditor;
class KeepAwakeSessionsView;

// The keep-awake module's own card: the sessions list while any session runs or waits, why nothing may
// start or what just happened, an editor on a draft of its own, and a note on what keeping awake does.
// It holds no session logic; it follows the controller and applies a kind that other parts of the
// application request to its draft. Main thread only.
class KeepAwakeControls final : public QWidget {
    Q_OBJECT

public:
    static constexpr int rowSpacing = 20;

    struct Inputs {
        KeepAwakeController& controller;
        std::function<QList<AwakeApplication>()> applications;
        std::function<QList<AwakeProcess>()> processes;
        std::function<QDateTime()> now;
    };

    explicit KeepAwakeControls(Inputs inputs, QWidget* parent = nullptr);

    KeepAwakeSessionDraft& draft() { return m_draft; }
    KeepAwakeSessionsView* sessionsView() const { return m_sessions; }
    KeepAwakeSessionEditor* editor() const { return m_editor; }
    // The object names of the rows shown now, top to bottom.
    QStringList rowNames() const;
    // Draws the rows again from the controller.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void controllerChanged();
    void applyRequestedKind();

    Inputs m_inputs;
    KeepAwakeSessionDraft m_draft;
    QVBoxLayout* m_stack = nullptr;
    KeepAwakeSessionsView* m_sessions = nullptr;
    KeepAwakeSessionEditor* m_editor = nullptr;
    std::optional<KeepAwakeSessionKind> m_seenRequest;
};

} // namespace talvorn
