#pragma once

#include "TALVORN/vocabulary/TalvornModule.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;

namespace talvorn {

class WindowManagementModel;
class TalvornSurface;

// Whether a window module is on and whether the permission both window modules share is granted, with
// the action that fixes each: switching the module on, asking for the permission, checking again. It
// changes nothing itself except through the model, and follows the model's module states. Main thread.
class WindowAccessView final : public QWidget {
    Q_OBJECT

public:
    enum class State { off, needsAccess, ready };

    // `model` must outlive the view.
    WindowAccessView(WindowManagementModel& model, TalvornModule module, QWidget* parent = nullptr);

    static State state(const WindowManagementModel& model, TalvornModule module);
    State shownState() const { return m_shown; }
    // The surface of the off and needs-access states; null while ready.
    TalvornSurface* surface() const;
    // The buttons of the state shown, left to right.
    QList<QAbstractButton*> buttons() const { return m_buttons; }

private:
    void rebuild();

    WindowManagementModel& m_model;
    TalvornModule m_module;
    State m_shown = State::off;
    QPointer<QWidget> m_content;
    QPointer<TalvornSurface> m_surface;
    QList<QAbstractButton*> m_buttons;
};

} // namespace talvorn
