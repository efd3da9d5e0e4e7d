#pragma once

#include "TALVORN/vocabulary/WindowArrangement.h"
#include "TALVORN/vocabulary/SavedWindowRegion.h"
#include "TALVORN/windows/core/WindowSnapshot.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace talvorn {

// What a managed-window row needs of the application model: the window action running now, the saved
// regions, the model's own test of each arrangement, and the actions it runs, checks again and reports
// itself. The model implements it (or an adapter over it does). Main thread.
class ManagedWindowHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The window whose action runs now; none while no window action runs.
    virtual std::optional<quint32> windowActionInProgressID() const = 0;
    virtual QList<SavedWindowRegion> regions() const = 0;
    // Why the arrangement cannot run for the window now; none when it can.
    virtual std::optional<QString> windowActionBlocker(WindowArrangement arrangement,
                                                       const WindowSnapshot& window) const = 0;
    virtual bool hasPreviousFrame(const WindowSnapshot& window) const = 0;

    virtual void arrange(WindowArrangement arrangement, const WindowSnapshot& window) = 0;
    virtual void applyRegion(const SavedWindowRegion& region, const WindowSnapshot& window) = 0;
    virtual void activateWindow(const WindowSnapshot& window) = 0;

Q_SIGNALS:
    void windowActionInProgressIDChanged();
    void windowBehaviorChanged();
};

} // namespace talvorn
