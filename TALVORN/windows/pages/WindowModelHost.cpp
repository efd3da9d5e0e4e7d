/*
 * Adapts the window management model to the interface that window rows talk to. Queries and
 * actions are forwarded to the model and two of its signals are passed on, so the host holds no
 * state that could go stale.
 */
#include "TALVORN/windows/pages/WindowModelHost.h"

#include "TALVORN/windows/core/WindowManagementModel.h"
#include "TALVORN/windows/actions/WindowActionManaging.h"

namespace talvorn {

WindowModelHost::WindowModelHost(WindowManagementModel& model, QObject* parent)
    : ManagedWindowHost(parent)
    , m_model(model) {
    // Signals are connected to signals, so listeners of the host hear a change without knowing the
    // model. Without this, they would miss a starting or finished action and edited regions.
    connect(&m_model, &WindowManagementModel::windowActionInProgressIDChanged, this,
            &ManagedWindowHost::windowActionInProgressIDChanged);
    connect(&m_model, &WindowManagementModel::windowBehaviorChanged, this, &ManagedWindowHost::windowBehaviorChanged);
}

std::optional<quint32> WindowModelHost::windowActionInProgressID() const {
    return m_model.windowActionInProgressID();
}

QList<SavedWindowRegion> WindowModelHost::regions() const {
    return m_model.windowBehavior().regions;
}

// Asks the model for each pair of arrangement and window, so the rule stays in one place.
std::optional<QString> WindowModelHost::windowActionBlocker(WindowArrangement arrangement,
                                                               const WindowSnapshot& window) const {
    return m_model.windowActionBlocker(arrangement, window);
}

// The one query answered by the model's action service instead of the model itself.
bool WindowModelHost::hasPreviousFrame(const WindowSnapshot& window) const {
    return m_model.windowActionService().hasPreviousFrame(window);
}

// The outcome of each action reaches the user through the model's published feedback.
void WindowModelHost::arrange(WindowArrangement arrangement, const WindowSnapshot& window) {
    m_model.arrange(arrangement, window);
}

void WindowModelHost::applyRegion(const SavedWindowRegion& region, const WindowSnapshot& window) {
    m_model.applyRegion(region, window);
}

void WindowModelHost::activateWindow(const WindowSnapshot& window) {
    m_model.activateWindow(window);
}

} // namespace talvorn
