/*
 * Carries a quit from the request to the end of the process and starts the copy that follows it,
 * if one was asked for. Requests go to the coordinator; once it agrees, quitRequested is emitted
 * and a queued call ends the event loop, and Qt's aboutToQuit then leads to
 * applicationWillTerminate(), which launches at most one successor. A successor that failed to
 * start leaves a note, which the next launch shows as a notification. The same object also hands
 * opened files to the tool that reads them and offers to move the application after launch.
 */
#include "TALVORN/shell/delegate/StatisticsTerminationDelegate.h"

#include "TALVORN/shell/delegate/QuitReviewAlerts.h"
#include "TALVORN/shell/entry/scenes/AppMover.h"
#include "TALVORN/shell/entry/scenes/AppMoverAlerts.h"
#include "platform/Platform.h"
#include "platform/defaults/Defaults.h"
#include "platform/instances/RunningApplications.h"
#include "platform/notifications/Notifications.h"
#include "platform/processes/ProcessLauncher.h"
#include "platform/x11/ForeignWindowDestruction.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

namespace talvorn {

namespace {

// The file extensions the archives tool reads.
const QSet<QString>& archiveExtensions() {
    // Entries are lower case and without the dot, as isArchiveFile() looks them up with the
    // lowered last suffix. A name such as "src.tar.gz" is therefore found through "gz", and
    // "tar.gz" would never match as an entry.
    static const QSet<QString> extensions = {
        QStringLiteral("rar"),  QStringLiteral("7z"),   QStringLiteral("iso"),  QStringLiteral("tar"),
        QStringLiteral("tgz"),  QStringLiteral("tbz"),  QStringLiteral("tbz2"), QStringLiteral("txz"),
        QStringLiteral("tzst"), QStringLiteral("tlz"),  QStringLiteral("gz"),   QStringLiteral("bz2"),
        QStringLiteral("xz"),   QStringLiteral("lzma"), QStringLiteral("zst"),  QStringLiteral("lz4"),
        QStringLiteral("lz"),   QStringLiteral("z"),    QStringLiteral("cab"),  QStringLiteral("lha"),
        QStringLiteral("lzh"),  QStringLiteral("cpio"), QStringLiteral("xar"),  QStringLiteral("zip"),
        QStringLiteral("jar"),  QStringLiteral("zipx"), QStringLiteral("cbz"),  QStringLiteral("cbr"),
        QStringLiteral("cb7"),  QStringLiteral("cbt"),  QStringLiteral("warc"),
    };
    return extensions;
}

// The picture formats the image tools read.
const QSet<QString>& pictureExtensions() {
    static const QSet<QString> extensions = {
        QStringLiteral("png"),  QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif"),
        QStringLiteral("bmp"),  QStringLiteral("webp"), QStringLiteral("tif"), QStringLiteral("tiff"),
        QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("avif"), QStringLiteral("svg"),
    };
    return extensions;
}

// Notes whether a quit reached the application object: Qt sends it only while the application's own
// event loop runs.
class QuitSeen final : public QObject {
public:
    bool seen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit)
            seen = true;
        // The event is only watched, so it goes on to the application, which still has to act on
        // it.
        return false;
    }
};

// Ends the application's event loop once the quit routine has decided. `QCoreApplication::quit` first
// asks every window to close, and an open sheet, which never closes from outside, would turn the quit
// into nothing; the loop then ends all the same. Outside the application's event loop (tests) nothing
// happens, as `exit` there would end every later nested loop at once.
void endEventLoop() {
    QuitSeen probe;
    // Qt runs the filter installed last first, so the probe sees the event before an older filter
    // could swallow it.
    QCoreApplication::instance()->installEventFilter(&probe);
    QCoreApplication::quit();
    // Taken off at once, so that only an event delivered during quit() itself counts.
    QCoreApplication::instance()->removeEventFilter(&probe);
    if (probe.seen)
        QCoreApplication::exit(0);
}

// A shown window whose X window another client destroyed is closed as the window manager's close button
// would, and lets go of the dead native window so that showing it again makes a new one. Queued: the
// native event that reports it is still being handled.
void closeDestroyedWindow(WId destroyed) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // internalWinId() only reads the id a widget already has, while winId() could create a new
        // native window during the search.
        if (!widget->isVisible() || !widget->testAttribute(Qt::WA_WState_Created) ||
            widget->internalWinId() != destroyed)
            continue;
        // The widget is also the context of the call, so Qt drops the call if the widget is
        // destroyed before its turn comes.
        QMetaObject::invokeMethod(
            widget,
            [widget = QPointer<QWidget>(widget)] {
                if (widget)
                    widget->close();
                // Tested again because closing runs the widget's own handlers, which may delete
                // it. A widget that refuses to close still gives up its dead native window here.
                if (widget && widget->windowHandle())
                    widget->windowHandle()->destroy();
            },
            Qt::QueuedConnection);
    }
}

} // namespace

StatisticsTerminationDelegate::StatisticsTerminationDelegate(platform::Platform& platform, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
    , m_quitReview(std::make_unique<QuitReview>(std::make_unique<QuitReviewAlerts>())) {
    // The coordinator's callback holds a bare pointer to the review, so m_quitReview must stay the
    // same object for as long as a quit can run.
    m_quitCoordinator = std::make_unique<QuitCoordinator>(
        [review = m_quitReview.get()](const std::vector<QuitFinding>& findings) {
            return review->run(findings);
        });
    // A refused quit forgets the relaunch asked for, so that a later ordinary quit does not relaunch.
    connect(m_quitCoordinator.get(), &QuitCoordinator::quitRefused, this,
            [this] { m_relaunchArguments.reset(); });
    // The answer to a request that was held. On false nothing is left to do here, as the
    // coordinator has already put its components back to normal running.
    connect(m_quitCoordinator.get(), &QuitCoordinator::terminateReplied, this, [this](bool terminate) {
        if (terminate)
            emit quitRequested();
    });
    // A deferred quit takes the whole way through requestQuit() again, and this time the
    // coordinator answers `now`.
    connect(m_quitCoordinator.get(), &QuitCoordinator::terminationRequested, this,
            &StatisticsTerminationDelegate::requestQuit);
    if (m_platform.runningApplications) {
        const platform::RunningApplication current = m_platform.runningApplications->current();
        m_applicationPath = current.executable;
        m_processID = current.pid;
    }
    m_foreignDestruction = std::make_unique<platform::ForeignWindowDestruction>(&closeDestroyedWindow);
    // Fills in what the platform did not report: an empty path or a process id of 0 counts as
    // unknown. departures() needs both to build the relaunch commands.
    if (m_applicationPath.isEmpty())
        m_applicationPath = QCoreApplication::applicationFilePath();
    if (m_processID == 0)
        m_processID = QCoreApplication::applicationPid();
    if (QCoreApplication* application = QCoreApplication::instance()) {
        // Tied to the end of the loop rather than to quitRequested, so the successor is also
        // started when something else makes the application quit.
        connect(application, &QCoreApplication::aboutToQuit, this,
                &StatisticsTerminationDelegate::applicationWillTerminate);
        // Queued, so that whoever asked returns first.
        connect(this, &StatisticsTerminationDelegate::quitRequested, application, &endEventLoop,
                Qt::QueuedConnection);
    }
}

StatisticsTerminationDelegate::~StatisticsTerminationDelegate() = default;

void StatisticsTerminationDelegate::setLaunchGuard(LaunchGuard guard) {
    m_launchGuard = std::move(guard);
}

// An empty list is still a request to relaunch, because departures() tests whether the optional is
// set and not how long the list is. A refused quit clears it again.
void StatisticsTerminationDelegate::setRelaunchArguments(const QStringList& arguments) {
    m_relaunchArguments = arguments;
}

void StatisticsTerminationDelegate::setOpenFile(FileTool tool, std::function<void(const QString&)> handler) {
    // An empty handler takes the tool out of the map, and openFiles() then reports its files as
    // unopened.
    if (handler)
        m_openFile[tool] = std::move(handler);
    else
        m_openFile.erase(tool);
}

// Goes by the name alone and never opens the file. "Report.PDF" gives pdf, "src.tar.gz" gives
// archives, "photo.JPG" gives images, and "notes.txt" gives nothing.
std::optional<StatisticsTerminationDelegate::FileTool> StatisticsTerminationDelegate::toolForFile(const QString& path) {
    if (isArchiveFile(path))
        return FileTool::archives;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        return FileTool::pdf;
    if (pictureExtensions().contains(suffix))
        return FileTool::images;
    return std::nullopt;
}

QString StatisticsTerminationDelegate::cannotOpenSentence(const QString& path) {
    return QStringLiteral("TALVORN has no tool that opens “%1”: it opens archives, pictures and PDF documents.")
        .arg(QFileInfo(path).fileName());
}

// Takes ownership: the surface lives until the delegate is destroyed. A null one is ignored.
void StatisticsTerminationDelegate::keepSurface(std::unique_ptr<QObject> surface) {
    if (surface)
        m_surfaces.push_back(std::move(surface));
}

bool StatisticsTerminationDelegate::isArchiveFile(const QString& path) {
    // Matches the parts of a split archive, whose last suffix is a number: "film.r00" and
    // "backup.7z.001" both match. "film.part2.rar" needs no pattern, as "rar" is in the list.
    // Three digits after the last dot are enough, whatever stands before them.
    static const QRegularExpression volumeSuffix(QStringLiteral("\\.(r\\d{2}|\\d{3})$"));
    const QFileInfo file(path);
    if (archiveExtensions().contains(file.suffix().toLower()))
        return true;
    return volumeSuffix.match(file.fileName().toLower()).hasMatch();
}

// Returns the paths no tool was given, in the order they came. At most one archive is opened per
// call: with every tool set, "a.zip", "b.png", "c.7z", "d.txt" opens the first two and returns
// "c.7z" and "d.txt".
QStringList StatisticsTerminationDelegate::openFiles(const QStringList& paths) {
    QStringList unopened;
    bool archiveOpened = false;
    for (const QString& path : paths) {
        const auto tool = toolForFile(path);
        const auto handler = tool ? m_openFile.find(*tool) : m_openFile.end();
        // The end iterator also stands for a file without a tool, so the first test must stay in
        // front: it keeps `*tool` from being read when there is none.
        if (handler == m_openFile.end() || (*tool == FileTool::archives && archiveOpened)) {
            unopened.append(path);
            continue;
        }
        // Set only once a handler was found, so an archive that could not be opened does not use
        // up the one place.
        archiveOpened = archiveOpened || *tool == FileTool::archives;
        handler->second(path);
    }
    return unopened;
}

void StatisticsTerminationDelegate::requestQuit() {
    // The other two replies need nothing here: the coordinator's signals, connected in the
    // constructor, bring the decision later.
    if (m_quitCoordinator->applicationShouldTerminate() == QuitCoordinator::Reply::now)
        emit quitRequested();
}

void StatisticsTerminationDelegate::requestUnattendedQuit(std::chrono::milliseconds limit) {
    // Set before the request, so that the routine it starts already knows that nobody can answer
    // and leaves out the review.
    m_quitCoordinator->setUnattended(true);
    auto* deadline = new QTimer(this);
    deadline->setSingleShot(true);
    // Ends the application even while the quit routine is still running. The signal it emits also
    // deletes the timer through the connection below.
    connect(deadline, &QTimer::timeout, this, [this] {
        qWarning("TALVORN ends without waiting further: its tools did not finish within the time the "
                 "session allows.");
        emit quitRequested();
    });
    // A quit that came in time needs no deadline any more.
    connect(this, &StatisticsTerminationDelegate::quitRequested, deadline, &QObject::deleteLater);
    // Started before the request, so that time spent inside requestQuit() counts against the
    // limit. If the answer is `now`, quitRequested is emitted during that call and the timer is
    // dropped.
    deadline->start(limit);
    requestQuit();
}

void StatisticsTerminationDelegate::setAppMover(std::unique_ptr<AppMover> mover) {
    m_appMover = std::move(mover);
}

void StatisticsTerminationDelegate::applicationDidFinishLaunching() {
    if (m_launchFinished)
        return;
    m_launchFinished = true;
    reportRestartFailure();
    if (!m_platform.defaults)
        return;
    // A mover given through setAppMover() before this point is kept; otherwise the real one is
    // made.
    if (!m_appMover)
        m_appMover = std::make_unique<AppMover>(AppMover::forRunningProcess(m_platform),
                                                std::make_unique<AppMoverAlerts>());
    m_appMover->offerMoveIfNeeded(*m_platform.defaults, [this](const QString& program) {
        // Stored before the quit is requested, because departures() reads it at the very end to
        // know which program to open.
        m_relaunchApplication = program;
        requestQuit();
    });
}

// Does nothing while there is no mover, which is normally the case until launching has finished.
void StatisticsTerminationDelegate::offerMove() {
    if (m_appMover && m_platform.defaults)
        m_appMover->prompt(*m_platform.defaults, false);
}

QString StatisticsTerminationDelegate::restartNotePath() const {
    // An empty result means there is no place for a note, and reportRestartFailure() then skips
    // the file.
    if (m_platform.paths.config.isEmpty())
        return {};
    return m_platform.paths.config + QStringLiteral("/restart-failure");
}

// Turns the word in the note file into a sentence for the user. Any other content gives an empty
// string, which the caller treats as unreadable. The 30 seconds and the three tries are plain text
// here and are not taken from RelaunchCommand.
QString StatisticsTerminationDelegate::restartNoteSentence(const QString& note) {
    if (note == RelaunchCommand::failureWaited)
        return QStringLiteral("TALVORN didn't open again after quitting: it gave up after waiting 30 seconds "
                              "for the previous copy to end.");
    if (note == RelaunchCommand::failureStart)
        return QStringLiteral("TALVORN didn't open again after quitting: the new copy ended right after "
                              "starting, three times in a row. If it keeps ending, hold Shift while it "
                              "opens to start it in safe mode.");
    return {};
}

// Collects failures from two places: the sentence applicationWillTerminate() stored when the
// successor could not be started, and the file written after this process had ended. Both can be
// present, and each then gets its own notification.
void StatisticsTerminationDelegate::reportRestartFailure() {
    // Without a place to say it, the failure waits for a launch that has one.
    if (!m_platform.notifications)
        return;
    QStringList sentences;
    // Each is forgotten before the desktop even answers, so a slow or failing notification service
    // cannot make every later launch repeat it.
    if (m_platform.defaults) {
        if (const std::optional<QVariant> stored = m_platform.defaults->value(restartFailureKey)) {
            m_platform.defaults->remove(restartFailureKey);
            // A stored value that is not a string is treated like an empty one: it is already
            // removed, and only a warning is logged.
            const QString sentence = stored->typeId() == QMetaType::QString ? stored->toString() : QString();
            if (sentence.isEmpty())
                qWarning("The note of a failed restart could not be read and was removed.");
            else
                sentences.append(sentence);
        }
    }
    // What the detached restart found once this process had ended.
    if (const QString path = restartNotePath(); !path.isEmpty() && QFileInfo::exists(path)) {
        QFile file(path);
        // A file that cannot be opened gives an empty note, so it is still removed below and
        // logged as unreadable. Trimming lets a note that ends in a line break match, and at most
        // 64 bytes are read however large the file is.
        const QString note =
            file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.read(64)).trimmed() : QString();
        file.close();
        if (!QFile::remove(path))
            qWarning("The note of a failed restart at %s could not be removed.", qUtf8Printable(path));
        const QString sentence = restartNoteSentence(note);
        if (sentence.isEmpty())
            qWarning("The note of a failed restart could not be read and was removed.");
        else
            sentences.append(sentence);
    }
    for (const QString& sentence : sentences)
        m_platform.notifications->post({restartFailureTitle, sentence, {}},
                                       [](const platform::Notifications::Outcome& posted) {
                                           if (!posted)
                                               qWarning("%s", qUtf8Printable(posted.error().message));
                                       });
}

// The order is the priority, as applicationWillTerminate() stops at the first entry that yields a
// command. The commands are functions so that they are built only when their turn comes, from the
// state at the end of the run.
std::vector<StatisticsTerminationDelegate::Departure> StatisticsTerminationDelegate::departures() const {
    return {
        // A staged update replaces this copy and opens in its place.
        {QStringLiteral("TALVORN couldn't start installing its update after quitting."),
         [this]() -> std::optional<RelaunchCommand> {
             if (!m_updateSwap)
                 return std::nullopt;
             // The swap may itself yield nothing, and the next entry is then tried.
             return m_updateSwap();
         }},
        // A moved copy opens instead of this one, without arguments.
        {QStringLiteral("TALVORN couldn't open its moved copy after quitting."),
         [this]() -> std::optional<RelaunchCommand> {
             if (!m_relaunchApplication)
                 return std::nullopt;
             return makeRelaunchCommand(*m_relaunchApplication, m_processID, {}, restartNotePath());
         }},
        {QStringLiteral("TALVORN couldn't start again after quitting."),
         [this]() -> std::optional<RelaunchCommand> {
             if (!m_relaunchArguments)
                 return std::nullopt;
             return makeRelaunchCommand(m_applicationPath, m_processID, *m_relaunchArguments,
                                        restartNotePath());
         }},
    };
}

void StatisticsTerminationDelegate::applicationWillTerminate() {
    // Lets the work below happen once, so that a second call cannot start a second copy.
    if (m_terminated)
        return;
    m_terminated = true;
    // Cleared before any successor is started.
    if (m_launchGuard)
        m_launchGuard->clear();

    for (const Departure& departure : departures()) {
        const std::optional<RelaunchCommand> command = departure.command();
        if (!command)
            continue;
        // Starts out as a failure, so a session without a launcher takes the same path as a launch
        // that went wrong. For a plain relaunch the user later reads "TALVORN couldn't start again
        // after quitting. There is no way to start programs in this session."
        std::expected<qint64, platform::PlatformError> started = std::unexpected(
            platform::PlatformError{QStringLiteral("There is no way to start programs in this session.")});
        if (m_platform.processLauncher)
            started = m_platform.processLauncher->spawnDetached(command->program, command->arguments);
        if (!started) {
            const QString sentence = departure.failure + u' ' + started.error().message;
            qWarning("%s", qUtf8Printable(sentence));
            // Kept for the next launch, where reportRestartFailure() shows it; without defaults
            // the warning in the log is all that remains.
            if (m_platform.defaults)
                m_platform.defaults->setValue(restartFailureKey, sentence);
        }
        // Leaves after the first command even when it failed. With an update staged and a relaunch
        // asked for, only the update's command runs, so two copies are never started together.
        return;
    }
}

} // namespace talvorn
