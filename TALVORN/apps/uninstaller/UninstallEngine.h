#pragma once

#include "TALVORN/apps/uninstaller/UninstallJournaling.h"
#include "TALVORN/apps/uninstaller/UninstallLocations.h"
#include "TALVORN/apps/uninstaller/UninstallMeasurer.h"
#include "TALVORN/apps/uninstaller/UninstallRunningChecking.h"
#include "TALVORN/apps/uninstaller/UninstallServicing.h"
#include "TALVORN/apps/uninstaller/UninstallTrashMoving.h"

#include <QThreadPool>
#include <atomic>
#include <memory>

namespace talvorn {

// Scans an application's known places and moves reviewed ones to the Trash, one operation at a
// time on its own serial worker. Nothing is moved on the strength of a name: the application and each
// item are read and measured again, and compared with the scan, just before they move; the removal
// record is written before the first move and before and after each one.
class UninstallEngine final : public UninstallServicing {
public:
    static constexpr int candidateLimit = 80;
    static constexpr qint64 deadlineNanoseconds = 30'000'000'000;

    // One place to look at, before it is checked.
    struct Location {
        // The checked folder it hangs from and its path below it; both empty for places outside home.
        QString root;
        QByteArray relative;
        QString path;
        UninstallCategory category = UninstallCategory::application;
        QString evidence;
        bool uncertain = false;
    };

    struct Dependencies {
        UninstallLocations locations;
        std::shared_ptr<UninstallRunningChecking> running;
        // Made over `locations` when none is given.
        std::shared_ptr<UninstallTrashMoving> trash;
        std::shared_ptr<UninstallJournaling> journal;
        // The clock and mount test of every measurement; the cancel flag is set per operation.
        UninstallMeasurer::Environment measuring = {};
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    };

    explicit UninstallEngine(Dependencies dependencies);
    ~UninstallEngine() override;

    const UninstallLocations& locations() const { return m_deps.locations; }
    QList<Location> locations(const UninstallApplication& app) const;

    QFuture<std::expected<UninstallSnapshot, UninstallError>> scan(QString application, Cancel cancelled) override;
    QFuture<std::expected<UninstallReport, UninstallError>> move(UninstallReview review, Cancel cancelled,
                                                                 Reporter reporter) override;

    // The blocking forms, on the caller's thread.
    std::expected<UninstallSnapshot, UninstallError> scanNow(const QString& application, const std::atomic<bool>* cancelled);
    std::expected<UninstallReport, UninstallError> moveNow(const UninstallReview& review,
                                                           const std::atomic<bool>* cancelled, const Reporter& reporter);

    static QString scopeNote();
    static QString servicesNote();
    // The evidence of a location other installed apps start or read, naming them.
    static QString sharedEvidence(const QStringList& users);

private:
    UninstallMeasurer measurer(const std::atomic<bool>* cancelled) const;
    std::expected<void, UninstallError> checkAnchor(const UninstallApplication& app) const;

    Dependencies m_deps;
    std::atomic<bool> m_busy = false;
    QThreadPool m_worker;
};

} // namespace talvorn
