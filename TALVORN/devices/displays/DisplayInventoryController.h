#pragma once

#include "TALVORN/devices/displays/DisplayInventoryReader.h"
#include "TALVORN/vocabulary/ModuleEnums.h"

#include <QObject>
#include <QUuid>
#include <functional>
#include <optional>

namespace talvorn {

class SoftwareDimmingController;

// The Display Inventory module: reads the displays on request, publishes the last snapshot, marks it
// stale when the screens change, and owns software dimming, which it switches and clears with itself.
// Main thread.
class DisplayInventoryController final : public QObject {
    Q_OBJECT

public:
    struct Dependencies {
        DisplayInventoryReader& reader;
        // The desktop's screens now; called on the main thread just before a read.
        std::function<DisplayInventoryReader::Desktop()> context;
        SoftwareDimmingController& dimming;
        // Follow Qt's screen changes (the application does; tests call displayConfigurationChanged).
        bool observeScreens = true;
    };

    explicit DisplayInventoryController(Dependencies dependencies, QObject* parent = nullptr);
    ~DisplayInventoryController() override;

    bool isEnabled() const { return m_isEnabled; }
    bool isReading() const { return m_isReading; }
    bool isStale() const { return m_isStale; }
    bool failed() const { return m_failed; }
    const std::optional<DisplayInventorySnapshot>& snapshot() const { return m_snapshot; }
    const std::optional<QString>& message() const { return m_message; }
    SoftwareDimmingController& dimming() const { return m_dependencies.dimming; }

    void setEnabled(bool on);
    ModuleRuntimeState runtimeState() const;
    // Starts a read; false when it was ignored (off, or a read runs).
    bool refresh();
    void clear();
    void displayConfigurationChanged();
    // Puts one display of the current snapshot on the clipboard through `put` (true when it took
    // the text); a record of an older snapshot does nothing.
    void copyDetails(const DisplayInventoryRecord& record, const std::function<bool(const QString&)>& put);
    // The report of the current snapshot; none while off or without one.
    std::optional<std::expected<QByteArray, DisplayInventoryError>> exportData() const;

    std::function<void()> onStateChanged;

signals:
    void changed();

private:
    void cancelRefresh();
    void landed(const QUuid& read, const QUuid& revision, const DisplayInventoryReader::Result& result);
    void stateChanged();
    void observeScreens();

    Dependencies m_dependencies;
    bool m_isEnabled = false;
    bool m_isReading = false;
    bool m_isStale = false;
    bool m_failed = false;
    std::optional<DisplayInventorySnapshot> m_snapshot;
    std::optional<QString> m_message;
    QUuid m_generation;
    QUuid m_topologyRevision;
    DisplayInventoryReader::Cancel m_cancel;
    bool m_changeQueued = false;
};

} // namespace talvorn
