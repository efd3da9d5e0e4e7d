#pragma once

#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/power/editor/KeepAwakeSessionDraft.h"

#include <QWidget>
#include <functional>
#include <memory>

namespace talvorn {

class KeepAwakeController;
class AwakeProcessReader;

namespace platform {
class UserProcesses;
} // namespace platform

// The form of one new keep-awake session in three numbered steps (how long, the details of that
// choice, extras) over the host's draft, with its own start button when `showsStart`. It holds no
// state of its own: every redraw reads the draft and the controller. Main thread only.
class KeepAwakeSessionEditor final : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        KeepAwakeController& controller;
        // The host's draft; must outlive the editor.
        KeepAwakeSessionDraft& draft;
        bool showsStart = false;
        AdaptiveColor tint;
        AdaptiveColor fill;
        std::function<QList<AwakeApplication>()> applications;
        // Read on the main thread at every redraw; only where `userProcesses` is null.
        std::function<QList<AwakeProcess>()> processes;
        std::function<QDateTime()> now;
        // Where the process step's picker reads the user's processes, off the main thread, with search
        // and Refresh; supersedes `processes`.
        std::shared_ptr<const platform::UserProcesses> userProcesses = nullptr;
    };

    // The six kinds in the editor's order.
    static const QList<KeepAwakeSessionKind>& kindOrder();
    static QString kindTitle(KeepAwakeSessionKind kind);
    static QString kindSymbol(KeepAwakeSessionKind kind);
    static QString kindQuestion(KeepAwakeSessionKind kind);
    static constexpr int presetMinutes[] = {15, 30, 60, 120, 240};

    explicit KeepAwakeSessionEditor(Inputs inputs, QWidget* parent = nullptr);

    // Whether a start is possible: the controller may start a session and the draft is complete.
    bool canStart() const;
    void chooseKind(KeepAwakeSessionKind kind);
    // Reads the draft and the controller again.
    void rebuild();

signals:
    // The draft changed through the editor.
    void draftChanged();

private:
    QWidget* details();
    QWidget* extras();

    Inputs m_inputs;
};

} // namespace talvorn
