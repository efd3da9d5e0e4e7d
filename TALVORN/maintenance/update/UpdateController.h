#pragma once

#include "TALVORN/maintenance/update/Release.h"
#include "TALVORN/maintenance/update/UpdateFailure.h"
#include "TALVORN/maintenance/update/UpdateInstaller.h"
#include "platform/power/ContinuousClock.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {
class ContinuousClock;
class Defaults;
class HttpExchange;
class HttpSession;
}

namespace talvorn {

class UpdateDownload;

// Keeps TALVORN up to date with its own releases: asks the release service for the newest one on a
// schedule (20 s after start, then hourly when more than 3,300 s have passed, and after a wake), on the
// user's request, offers a newer build with skip and remind-later, and downloads, verifies and stages
// it when the user installs. A staged update is handed to the quit path (`pending`) and the
// application is asked to quit; it is swapped in when the process really ends. Main thread only.
class UpdateController final : public QObject {
    Q_OBJECT

public:
    static inline const QString automaticKey = QStringLiteral("talvorn.updates.automatic");
    static inline const QString lastCheckKey = QStringLiteral("talvorn.updates.lastCheck");
    static inline const QString skippedBuildKey = QStringLiteral("talvorn.updates.skippedBuild");
    static inline const QString remindBuildKey = QStringLiteral("talvorn.updates.remindBuild");
    static inline const QString remindUntilKey = QStringLiteral("talvorn.updates.remindUntil");

    static constexpr std::chrono::seconds firstCheckDelay{20};
    static constexpr std::chrono::seconds checkInterval{3600};
    static constexpr double checkGateSeconds = 3300;
    static constexpr qint64 remindSeconds = 86400;
    static constexpr qint64 largestDownload = qint64(1) << 30;

    struct Phase {
        enum class Kind { idle, checking, upToDate, available, downloading, verifying, ready, failed };
        Kind kind = Kind::idle;
        QDateTime date;
        std::optional<Release> release;
        double fraction = 0;
        std::optional<UpdateInstaller::Staged> staged;
        QString message;
        // A failure of the check for an update, not of an update's download or installation.
        bool duringCheck = false;
        friend bool operator==(const Phase&, const Phase&) = default;
    };

    struct Dependencies {
        std::shared_ptr<platform::Defaults> defaults;
        // Waits that count time asleep; without one there is no schedule.
        platform::ContinuousClock* clock = nullptr;
        bool enabled = true;
        // The release service: https, or http on this computer only (a test's server).
        QUrl base;
        UpdateInstaller installer = {};
        // The running copy's folder; empty for a copy that is not a portable build (never replaced).
        QString application;
        // Where an AppImage of this program is mounted, when it runs from one.
        QString appImageMount;
        // The private update folder ("<caches>/app.talvorn.mac/Update").
        QString updateFolder;
        qint64 currentBuild = 0;
        QString currentVersion = QStringLiteral("0");
        // The running C library ("2.36"), compared with a release's minimum.
        QString systemVersion;
        // Opens or brings forward the update window.
        std::function<void()> showWindow;
        // Closes the update window without counting as the user closing it.
        std::function<void()> closeWindow;
        // Asks the application to quit the coordinated way.
        std::function<void()> terminate;
        // Certificates (PEM) trusted besides the system's: a test trusts its own server's authority.
        QList<QByteArray> extraAuthorities = {};
        std::chrono::milliseconds transferTimeout{60000};
    };

    explicit UpdateController(Dependencies dependencies, QObject* parent = nullptr);
    ~UpdateController() override;

    // Installed by the shell once its windows and its quit exist.
    void setWindowActions(std::function<void()> show, std::function<void()> close);
    void setTerminate(std::function<void()> terminate) { m_dependencies.terminate = std::move(terminate); }
    // The offer to move the running copy where it can update itself (the views' "Move to
    // Applications…" and "Fix and Reopen…"); none before the shell installs it.
    void setOfferMove(std::function<void()> offer) { m_offerMove = std::move(offer); }
    const std::function<void()>& offerMove() const { return m_offerMove; }

    const Phase& phase() const { return m_phase; }
    bool checksAutomatically() const { return m_checksAutomatically; }
    void setChecksAutomatically(bool on);
    const QString& currentVersion() const { return m_dependencies.currentVersion; }
    // The running copy's folder; empty when it is no portable build.
    const QString& application() const { return m_dependencies.application; }
    qint64 currentBuild() const { return m_dependencies.currentBuild; }
    // Where the running copy lies, for the settings' notice: nothing when it can replace itself.
    std::optional<UpdateFailure> locationProblem() const;

    // Once at start-up: the schedule and the wake gate.
    void start();
    void restartSchedule();
    void checkIfDue(bool force);
    void check(bool userInitiated);
    // The machine woke from sleep: the same gated check as the schedule's.
    void systemDidWake();

    void showWindow();
    // The update window was closed by the user: as remind-me-later.
    void windowWillClose();
    void dismiss();
    void skipThisVersion();
    void remindLater();
    void install();
    void cancelDownload();

    // The staged update the quit path swaps in; set just before the application is asked to quit.
    const std::optional<UpdateInstaller::Staged>& pending() const { return m_pending; }
    // The quit was called off: nothing is swapped in at a later quit, and the release is offered again.
    void quitCalledOff();

    // Whether an automatic check may open the window for this build.
    bool shouldOffer(qint64 build) const;
    // A missing minimum is accepted; otherwise the running version must be at least its first three
    // numbers.
    static bool supportsSystem(const std::optional<QString>& minimum, const QString& running);
    // The release service may be reached at `base`: https, or plain http only on this computer.
    static bool isAcceptableBase(const QUrl& base);
    // A download address is accepted only with the service's own scheme and host, exactly.
    static bool isAcceptableDownload(const QUrl& base, const QString& address);
    // Why a check at `base` found no answer: `cause` is a whole sentence.
    static QString checkFailedMessage(const QUrl& base, const QString& cause);

signals:
    void phaseChanged();
    void checksAutomaticallyChanged();

private:
    void setPhase(Phase phase);
    void scheduleNext(std::chrono::milliseconds delay, bool force);
    void finishCheck(bool userInitiated, const std::optional<Release>& release, bool notFound, const QString& cause = {});
    void finishDownload(const std::expected<UpdateInstaller::Staged, UpdateFailure>& outcome, const Release& release);
    QDateTime now() const;
    std::optional<QDateTime> storedDate(const QString& key) const;
    void checkReadable(bool userInitiated);
    void checkFinished(bool userInitiated);

    Dependencies m_dependencies;
    Phase m_phase;
    bool m_checksAutomatically = true;
    bool m_userWaiting = false;
    bool m_started = false;
    // The controller is closing the window itself: that close is no user's remind-me-later.
    bool m_closingWindow = false;
    // The update window is on screen, opened by `showWindow` and not closed since.
    bool m_windowOpen = false;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_dailyWakeup;
    std::unique_ptr<platform::HttpSession> m_checkNetwork;
    std::unique_ptr<platform::HttpExchange> m_checkReply;
    std::unique_ptr<UpdateDownload> m_download;
    std::optional<UpdateInstaller::Staged> m_pending;
    std::function<void()> m_offerMove;
};

} // namespace talvorn
