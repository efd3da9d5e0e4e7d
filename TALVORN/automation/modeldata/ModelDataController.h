#pragma once

#include "TALVORN/automation/modeldata/ModelDataExport.h"
#include "TALVORN/automation/modeldata/ModelDataReport.h"
#include "TALVORN/vocabulary/ModuleEnums.h"

#include <QObject>
#include <functional>
#include <memory>
#include <stop_token>

namespace talvorn {

namespace platform {
class Defaults;
}

class DiskSpaceScanning;
class FolderAccessing;
class ModelStoreLocator;

// The Local Model Data module: checks the three conventional stores, measures one of them or a chosen
// folder, and keeps the labelled report of the last completed scan. The checks and scans run off the
// main thread; a result that comes back after a cancel, a newer request or the module going off is
// dropped. Nothing but the size metric is remembered across launches. Main thread.
class ModelDataController final : public QObject {
    Q_OBJECT
public:
    static inline const QString metricKey = QStringLiteral("talvorn.modelData.metric");

    struct Dependencies {
        platform::Defaults& defaults;
        std::shared_ptr<DiskSpaceScanning> scanner;
        std::shared_ptr<FolderAccessing> access;
        std::shared_ptr<ModelStoreLocator> locator;
        // Shows a file in the file manager.
        std::function<void(const QString& path)> reveal = {};
        // Puts text on the clipboard; false when it wasn't taken.
        std::function<bool(const QString& text)> copyText = {};
    };

    explicit ModelDataController(Dependencies dependencies, QObject* parent = nullptr);
    ~ModelDataController() override;

    bool isEnabled() const { return m_enabled; }
    bool isBusy() const { return m_busy; }
    bool isCheckingLocations() const { return m_checking; }
    const QList<ModelStoreLocation>& locations() const { return m_locations; }
    const std::optional<ModelDataReport>& report() const { return m_report; }
    const std::optional<SavedFolderReference>& selectedFolder() const { return m_selectedFolder; }
    std::optional<ModelStoreKind> selectedKind() const { return m_selectedKind; }
    const DiskSpaceProgress& progress() const { return m_progress; }
    const std::optional<QString>& message() const { return m_message; }
    bool hasFailed() const { return m_failed; }
    DiskSpaceMetric metric() const { return m_metric; }
    // Stored at once, also when it is the value it had.
    void setMetric(DiskSpaceMetric metric);

    void setEnabled(bool enabled);
    ModuleRuntimeState runtimeState() const;
    // Each answers whether it started work.
    bool checkLocations();
    bool scanLocation(ModelStoreKind kind);
    // A reference wins over a path; with neither the scan fails at once.
    bool scan(const std::optional<QString>& folder, const std::optional<SavedFolderReference>& reference,
              std::optional<ModelStoreKind> kind);
    void cancelScan();
    void clearResults();
    void reveal(const ModelDataItem& item);
    void copyPath(const ModelDataItem& item);
    std::expected<QByteArray, ModelDataExportError> exportReportData() const;
    // The saved file's path, or the sentence of what went wrong.
    void finishExport(const std::expected<QString, QString>& saved);

    // Called after every change that can alter the run state.
    std::function<void()> onStateChanged;

signals:
    void stateChanged();
    void progressChanged();
    void messageChanged();
    void metricChanged();

private:
    quint64 beginWork(bool checking);
    void finishWork(const std::optional<QString>& message);
    void finishWithFailure(const QString& reason, bool cancelled, quint64 token);
    bool isCurrent(quint64 token) const { return token == m_generation && m_enabled; }
    bool holds(const ModelDataItem& item) const;
    void setMessage(const std::optional<QString>& message);
    void stopWork();
    void changed();

    Dependencies m_deps;
    bool m_enabled = false;
    bool m_busy = false;
    bool m_checking = false;
    QList<ModelStoreLocation> m_locations;
    std::optional<ModelDataReport> m_report;
    std::optional<SavedFolderReference> m_selectedFolder;
    std::optional<ModelStoreKind> m_selectedKind;
    DiskSpaceProgress m_progress;
    std::optional<QString> m_message;
    bool m_failed = false;
    DiskSpaceMetric m_metric = DiskSpaceMetric::logical;
    quint64 m_generation = 0;
    std::stop_source m_stop;
    std::stop_source m_revealStop;
};

} // namespace talvorn
