/*
 * Adapts the application model to the window host interface: each query and each action goes
 * straight to the model, and nothing is cached here, so a caller gets the model's current values.
 * Two of the model's signals are passed on as the host's own, so listeners need to know the host
 * alone. The model is held by reference and must outlive this object.
 */
#include "TALVORN/windows/pages/AppModelWindowHost.h"

#include "TALVORN/app/model/AppModel.h"
#include "TALVORN/windows/actions/WindowActionManaging.h"

namespace talvorn {

AppModelWindowHost::AppModelWindowHost(AppModel& model, QObject* parent)
    : ManagedWindowHost(parent)
    , m_model(model) {
    // Connected signal to signal, so no slot is needed; Qt drops both connections when either
    // object is destroyed.
    connect(&m_model, &AppModel::windowActionInProgressIDChanged, this,
            &ManagedWindowHost::windowActionInProgressIDChanged);
    connect(&m_model, &AppModel::windowBehaviorChanged, this, &ManagedWindowHost::windowBehaviorChanged);
}

std::optional<quint32> AppModelWindowHost::windowActionInProgressID() const {
    return m_model.windowActionInProgressID();
}

QList<SavedWindowRegion> AppModelWindowHost::regions() const {
    return m_model.windowBehavior().regions;
}

std::optional<QString> AppModelWindowHost::windowActionBlocker(WindowArrangement arrangement,
                                                               const WindowSnapshot& window) const {
    return m_model.windowActionBlocker(arrangement, window);
}

bool AppModelWindowHost::hasPreviousFrame(const WindowSnapshot& window) const {
    return m_model.windowActionService().hasPreviousFrame(window);
}

// The outcome of each action reaches the user through the model's published feedback.
void AppModelWindowHost::arrange(WindowArrangement arrangement, const WindowSnapshot& window) {
    m_model.arrange(arrangement, window);
}

void AppModelWindowHost::applyRegion(const SavedWindowRegion& region, const WindowSnapshot& window) {
    m_model.applyRegion(region, window);
}

void AppModelWindowHost::activateWindow(const WindowSnapshot& window) {
    m_model.activateWindow(window);
}

} // namespace talvorn
