/*
 * Runs one install as a chain of callbacks on the main thread, with the copy and the image lookup
 * on the thread pool. A shared Job passes from step to step: questions, waiting for running copies
 * to quit, copying, looking up the image file, ejecting, finishing. Two flags keep a second
 * install out: m_asking while a question is open, m_busy from start() until the completion has
 * returned. A declined question, a copy that won't quit or a failed copy ends the chain early,
 * before anything is ejected.
 */
#include "TALVORN/maintenance/diskimage/DiskImageInstaller.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>
#include <algorithm>
#include <sys/stat.h>

namespace talvorn {

// Held by shared_ptr because each step's lambda keeps it alive after install() has returned.
struct DiskImageInstaller::Job {
    QString app;
    QString volume;
    QString name;
    QString destination;
    bool trashesImage = false;
    Completion completion;
    QList<std::shared_ptr<RunningCopy>> copies;
};

DiskImageInstaller::DiskImageInstaller(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services)) {}

DiskImageInstaller::~DiskImageInstaller() = default;

void DiskImageInstaller::install(const QString& app, const QString& volume, bool trashesImage, Completion completion) {
    if (m_busy || m_asking)
        return;
    auto job = std::make_shared<Job>();
    job->app = app;
    job->volume = volume;
    job->name = DiskImageInstall::name(app);
    job->trashesImage = trashesImage;
    job->completion = std::move(completion);
    const std::optional<QString> destination = DiskImageInstall::destination(m_services.applicationsFolder, app);
    if (!destination || !DiskImageInstall::isApplication(app)) {
        job->completion(Outcome::failed(QStringLiteral("The app couldn't be copied to Applications: it is no longer on the disk image.")));
        return;
    }
    job->destination = *destination;
    struct stat info {};
    std::optional<DiskImageInstall::VersionPair> installed;
    // lstat() also counts a dangling link as something installed. The pair is then present even if
    // neither version can be read, which plan() must tell apart from an empty destination.
    if (::lstat(QFile::encodeName(job->destination).constData(), &info) == 0)
        installed = DiskImageInstall::versions(job->destination);
    const DiskImageInstall::Plan plan = DiskImageInstall::plan(installed, DiskImageInstall::versions(app));
    if (const std::optional<DiskImageInstall::Question> question = DiskImageInstall::prompt(plan, job->name))
        ask(*question, [this, job] { askToQuit(job); }, job->completion);
    else
        askToQuit(job);
}

void DiskImageInstaller::ask(const DiskImageInstall::Question& question, std::function<void()> accepted,
                             Completion completion) {
    // With nobody to ask, the question counts as declined, so nothing is replaced unasked.
    if (!m_services.confirm) {
        completion(Outcome::cancelled());
        return;
    }
    m_asking = true;
    // The answer may come after the installer is destroyed; then neither accepted nor completion
    // runs.
    m_services.confirm(question, [self = QPointer(this), accepted = std::move(accepted),
                                  completion = std::move(completion)](bool yes) {
        if (!self)
            return;
        // Cleared before accepted(), which may open the quit question and set the flag again;
        // clearing it afterwards would wipe that.
        self->m_asking = false;
        if (yes)
            accepted();
        else
            completion(Outcome::cancelled());
    });
}

void DiskImageInstaller::askToQuit(std::shared_ptr<Job> job) {
    if (m_services.runningCopies)
        job->copies = m_services.runningCopies(job->destination);
    if (job->copies.isEmpty()) {
        start(std::move(job));
        return;
    }
    ask(DiskImageInstall::quitQuestion(job->name), [this, job] { start(job); }, job->completion);
}

void DiskImageInstaller::start(std::shared_ptr<Job> job) {
    m_busy = true;
    for (const std::shared_ptr<RunningCopy>& copy : job->copies)
        copy->requestQuit();
    waitForQuit(std::move(job), 0);
}

void DiskImageInstaller::waitForQuit(std::shared_ptr<Job> job, int pass) {
    // True for an empty list too, so a job without running copies goes straight on to copying.
    const bool allGone = std::ranges::all_of(job->copies, [](const auto& copy) { return copy->hasExited(); });
    if (allGone) {
        copy(std::move(job));
        return;
    }
    // With the defaults, passes 0 to 39 each schedule a 250 ms pause and pass 40 gives up, about
    // 10 seconds after the requests.
    if (pass >= m_services.quitPasses) {
        finish(std::move(job), Outcome::failed(job->name + QStringLiteral(" didn't quit, so nothing was replaced.")));
        return;
    }
    QTimer::singleShot(m_services.quitPause, this, [this, job, pass] { waitForQuit(job, pass + 1); });
}

void DiskImageInstaller::copy(std::shared_ptr<Job> job) {
    auto* watcher = new QFutureWatcher<std::optional<QString>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, job] {
        watcher->deleteLater();
        if (const std::optional<QString> failure = watcher->result()) {
            finish(job, Outcome::failed(*failure));
            return;
        }
        lookUpImage(job);
    });
    // The signal is connected before the future is set, so a quick finish can't be missed. The
    // worker gets its own copies of the function and paths and never touches this object.
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), m_services.copy, job->app, job->destination));
}

void DiskImageInstaller::lookUpImage(std::shared_ptr<Job> job) {
    // Looked up while the image is still attached: once ejected, no loop device names its file.
    if (!job->trashesImage || !m_services.imageFile) {
        ejectVolume(std::move(job), std::nullopt);
        return;
    }
    auto* watcher = new QFutureWatcher<std::optional<QString>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, job] {
        watcher->deleteLater();
        ejectVolume(job, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), m_services.imageFile, job->volume));
}

void DiskImageInstaller::ejectVolume(std::shared_ptr<Job> job, std::optional<QString> image) {
    const Outcome installed = Outcome::installed(job->destination);
    if (!m_services.eject) {
        finish(std::move(job), installed);
        return;
    }
    // The application is already in place, so a failed eject still finishes as installed and only
    // keeps the image file out of the Trash.
    m_services.eject(job->volume, [self = QPointer(this), job, image, installed](bool ejected) {
        if (!self)
            return;
        // Only a file of the user's own, and only once nothing holds it mounted.
        const QString home = QDir::cleanPath(self->m_services.homeFolder);
        // The added slash keeps "/home/user2/a.img" from matching "/home/user". An empty home
        // folder would make the prefix "/", which matches any absolute path.
        if (ejected && image && !home.isEmpty() && QDir::cleanPath(*image).startsWith(home + QLatin1Char('/')) &&
            self->m_services.moveToTrash)
            self->m_services.moveToTrash(*image);
        self->finish(job, installed);
    });
}

void DiskImageInstaller::finish(std::shared_ptr<Job> job, const Outcome& outcome) {
    // The completion may delete the installer, so m_busy is touched only if it still exists.
    // Clearing it last means an install() called from inside the completion is ignored.
    const QPointer self(this);
    if (job->completion)
        job->completion(outcome);
    if (self)
        m_busy = false;
}

} // namespace talvorn
