#pragma once

#include "TALVORN/shell/delegate/QuitCoordinator.h"
#include "TALVORN/shell/delegate/QuitReview.h"
#include "TALVORN/shell/entry/LaunchGuard.h"
#include "TALVORN/shell/entry/RelaunchCommand.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <vector>

namespace talvorn {

class AppMover;
class TaskNotificationDelegate;

namespace platform {
class ForeignWindowDestruction;
struct Platform;
} // namespace platform

// The application's own work around launching, opening files and ending:
// - when launching has finished, it reports a restart that failed on the previous way out, and offers
//   once to move a portable build into Applications;
// - when files are handed to the application, it passes the first archive among them on;
// - when the application is asked to quit, its quit coordinator decides whether and when it ends;
// - when the application is about to end (QCoreApplication::aboutToQuit), it removes the unfinished
//   launch counter and then starts at most one detached process that opens TALVORN again; one that
//   cannot be started is kept in the settings for the next launch to report.
// It also keeps the status-bar surfaces alive until the process ends, and takes a window of the
// application that another X client destroyed as closed, so the last one leads to the quit routine as a
// close does (or, with the item in a tray, leaves the application running there).
//
// Start-up creates it first, before the model, and fills its fields while it builds the rest; the
// platform must outlive it. Main thread only.
class StatisticsTerminationDelegate final : public QObject {
    Q_OBJECT

public:
    // A sentence saying which restart could not be started on the way out, and why; removed once
    // the next launch has reported it.
    static inline const QString restartFailureKey = QStringLiteral("talvorn.restartFailure.v1");
    // The title of the notification that reports it.
    static inline const QString restartFailureTitle = QStringLiteral("TALVORN didn't restart");
    // The file the detached restart writes when it could not open TALVORN once this process had
    // ended; read and removed at the next launch like the sentence above. None without a config
    // folder.
    QString restartNotePath() const;
    // The sentence reported for what that file says; empty for anything else.
    static QString restartNoteSentence(const QString& note);

    explicit StatisticsTerminationDelegate(platform::Platform& platform, QObject* parent = nullptr);
    ~StatisticsTerminationDelegate() override;

    // The launch guard of this launch; its defaults hold the unfinished-launch counter.
    void setLaunchGuard(LaunchGuard guard);

    // Set by the model's relaunch action: the arguments for the new process. An empty list still asks
    // for a relaunch; none means no relaunch was asked for. A later request replaces an earlier one.
    void setRelaunchArguments(const QStringList& arguments);
    const std::optional<QStringList>& relaunchArguments() const { return m_relaunchArguments; }

    // The program of a copy that was moved into Applications, opened at termination instead of this
    // one; set at most once.
    const std::optional<QString>& relaunchApplication() const { return m_relaunchApplication; }

    // The update views' "Move to Applications…": asks without the "Don't ask again" checkbox. Does
    // nothing before launching finished.
    void offerMove();

    // The swap of a staged update, the first way out when it answers a command: it wins over a moved
    // copy and a requested relaunch. Installed by start-up.
    void setUpdateSwap(std::function<std::optional<RelaunchCommand>()> swap) { m_updateSwap = std::move(swap); }

    // The tools a file handed to the application opens in, by its type.
    enum class FileTool { archives, images, pdf };
    // The tool for a file by its name: an archive or a volume of one (isArchiveFile), a picture, a PDF;
    // nothing for any other file.
    static std::optional<FileTool> toolForFile(const QString& path);
    // Hands one file to its tool; absent until start-up installs it.
    void setOpenFile(FileTool tool, std::function<void(const QString& path)> handler);
    void setOpenArchive(std::function<void(const QString& path)> handler) {
        setOpenFile(FileTool::archives, std::move(handler));
    }
    bool opensArchives() const { return m_openFile.contains(FileTool::archives); }
    // The sentence for a file that no tool here opens, for the command line and the notification.
    static QString cannotOpenSentence(const QString& path);

    // Keeps a status-bar surface (status item, panel host, value items) alive until the process ends.
    void keepSurface(std::unique_ptr<QObject> surface);

    // The one receiver of clicks on the application's notifications, for the life of the process;
    // made at start-up.
    std::shared_ptr<TaskNotificationDelegate> taskNotificationDelegate;

    // Files handed to the application: each goes to the tool for its type that has a handler, but only
    // the first archive (the archives tool opens one at a time). Answers the files that none took, so
    // the caller says so rather than doing nothing.
    QStringList openFiles(const QStringList& paths);
    // An archive by its extension, or a volume of a multi-part archive (".r00" … ".r99", ".000" …
    // ".999").
    static bool isArchiveFile(const QString& path);

    // The mover that offers the move into Applications. The default one looks at the running process;
    // tests give one over their own folders.
    void setAppMover(std::unique_ptr<AppMover> mover);
    // Once per process: reports (and forgets) a restart the previous way out could not start or open,
    // then offers the move into Applications. When the user moved TALVORN, the copy's program becomes
    // the relaunch target and the application is asked to quit through the quit coordinator.
    void applicationDidFinishLaunching();

    // Where every component that may have work to finish before quitting takes its place.
    QuitCoordinator& quitCoordinator() { return *m_quitCoordinator; }
    // The alerts the quit coordinator shows before the application ends.
    QuitReview& quitReview() { return *m_quitReview; }
    // Asks to quit through the quit coordinator: the application ends (quitRequested) at once, once a
    // held routine decided to, or on the request a deferred routine makes again; a refused quit
    // forgets a requested relaunch.
    void requestQuit();
    // A quit nobody can answer (a termination signal at logout or shutdown): the tools finish or cancel
    // as for any quit but no review is shown, and the application ends after `limit` at the latest,
    // since the session waits only a few seconds before it kills the process.
    void requestUnattendedQuit(std::chrono::milliseconds limit);

    // The last work before the process ends; runs once, from aboutToQuit or a direct call: removes the
    // unfinished-launch counter, then starts the first way out that applies (the moved copy, else the
    // requested relaunch). The application ends even when that cannot be started; the failure is
    // kept under restartFailureKey for the next launch, as the restart's own failure to open TALVORN
    // is kept in restartNotePath().
    void applicationWillTerminate();

signals:
    // The delegate asked the application to end (QCoreApplication::quit, on the next turn).
    void quitRequested();

private:
    // One way to open TALVORN again after this process: `command` answers what to start, or nothing
    // when this way does not apply; `failure` is the sentence kept when it cannot be started. A later
    // way that starts a detached process (installing a staged update) takes its row in departures(),
    // first when it must win over the others.
    struct Departure {
        QString failure;
        std::function<std::optional<RelaunchCommand>()> command;
    };
    std::vector<Departure> departures() const;
    // Reports, once each, a restart this process's predecessor could not start and one its detached
    // restart could not open.
    void reportRestartFailure();

    platform::Platform& m_platform;
    // Captured at creation: after an update replaced the program, the running process's own path
    // names a deleted file.
    QString m_applicationPath;
    qint64 m_processID = 0;
    std::optional<LaunchGuard> m_launchGuard;
    std::optional<QStringList> m_relaunchArguments;
    std::optional<QString> m_relaunchApplication;
    std::map<FileTool, std::function<void(const QString&)>> m_openFile;
    std::function<std::optional<RelaunchCommand>()> m_updateSwap;
    std::vector<std::unique_ptr<QObject>> m_surfaces;
    std::unique_ptr<AppMover> m_appMover;
    std::unique_ptr<QuitReview> m_quitReview;
    std::unique_ptr<QuitCoordinator> m_quitCoordinator;
    std::unique_ptr<platform::ForeignWindowDestruction> m_foreignDestruction;
    bool m_launchFinished = false;
    bool m_terminated = false;
};

} // namespace talvorn
