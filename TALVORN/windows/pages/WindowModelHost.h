#pragma once

#include "TALVORN/windows/inventory/ManagedWindowHost.h"

namespace talvorn {

class WindowManagementModel;

// Window management as the host of managed-window rows: its running window action, its saved
// regions, its own test of each arrangement, and its actions. Main thread.
class WindowModelHost final : public ManagedWindowHost {
    Q_OBJECT
public:
    // `model` must outlive the host.
    explicit WindowModelHost(WindowManagementModel& model, QObject* parent = nullptr);

    std::optional<quint32> windowActionInProgressID() const override;
    QList<SavedWindowRegion> regions() const override;
    std::optional<QString> windowActionBlocker(WindowArrangement arrangement,
                                               const WindowSnapshot& window) const override;
    bool hasPreviousFrame(const WindowSnapshot& window) const override;

    void arrange(WindowArrangement arrangement, const WindowSnapshot& window) override;
    void applyRegion(const SavedWindowRegion& region, const WindowSnapshot& window) override;
    void activateWindow(const WindowSnapshot& window) override;

private:
    WindowManagementModel& m_model;
};

} // namespace talvorn
