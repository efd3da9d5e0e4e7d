#pragma once

#include "TALVORN/files/diskactivity/DiskSpaceScanner.h"
#include "TALVORN/output/FolderScanRun.h"
#include "TALVORN/vocabulary/ModuleEnums.h"

#include <QObject>
#include <QThreadPool>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace talvorn {

namespace platform {
class Defaults;
}

// The Disk Space module: the chosen folder, the running scan, the last completed result, its progress,
// the metric sizes are ranked by (kept in the settings) and a one-line status. Main thread; scans run
// on the scanner's own worker, and a late outcome of a replaced, cancelled or cleared request is
// dropped by its generation.
class DiskSpaceController final : public QObject {
    Q_OBJECT
public:
    static inline const QString metricKey = QStringLiteral("talvorn.diskSpace.metric");

    struct Dependencies {
        platform::Defaults& defaults;
        std::shared_ptr<DiskSpaceScanner> scanner;
        std::shared_ptr<FolderAccessing> access;
        // Shows one existing item selected in the file manager.
        std::function<void(const QString& path)> reveal = {};
        // Puts text on the clipboard; answers whether the clipboard took it.
        std::function<bool(const QString& text)> copyText = {};
    };

    explicit DiskSpaceController(Dependencies dependencies, QObject* parent = nullptr);
    ~DiskSpaceController() override;

    bool isEnabled() const { return m_enabled; }
    bool isScanning() const { return m_scan.isRunning(); }
    const std::optional<DiskSpaceSnapshot>& snapshot() const { return m_snapshot; }
    const DiskSpaceProgress& progress() const { return m_progress; }
    const std::optional<SavedFolderReference>& selectedFolder() const { return m_selectedFolder; }
    const std::optional<QString>& message() const { return m_message; }
    bool failed() const { return m_failed; }
    DiskSpaceMetric metric() const { return m_metric; }
    void setMetric(DiskSpaceMetric metric);

    std::function<void()> onStateChanged;

    void setEnabled(bool enabled);
    ModuleRuntimeState runtimeState() const;
    void scan(const std::optional<QString>& folder, const std::optional<SavedFolderReference>& reference);
    void cancelScan();
    void clear();
    void copyPath(const DiskSpaceEntry& entry);
    void reveal(const DiskSpaceEntry& entry);
    std::optional<QString> scannedPath(const DiskSpaceEntry& entry) const;
    static QString failureText(const DiskSpaceFailure& failure);

Q_SIGNALS:
    void changed();

private:
    // Stops a reveal under way and forgets the last scan, its sentence and its progress.
    void dropResults();
    void stateChanged();
    bool holds(const DiskSpaceEntry& entry) const;
    void finish(QUuid generation, std::expected<DiskSpaceSnapshot, DiskSpaceFailure> result);

    Dependencies m_deps;
    bool m_enabled = false;
    std::optional<DiskSpaceSnapshot> m_snapshot;
    DiskSpaceProgress m_progress;
    std::optional<SavedFolderReference> m_selectedFolder;
    std::optional<QString> m_message;
    bool m_failed = false;
    DiskSpaceMetric m_metric = DiskSpaceMetric::logical;
    FolderScanRun m_scan;
    std::stop_source m_revealStop;
    QThreadPool m_scanWorker;
    QThreadPool m_revealWorker;
};

} // namespace talvorn
