/*
 * Runs a reveal as a chain of steps with a pause after each request: select, select again, launch
 * the file manager and select a third time, then report failure. After each pause the chain goes
 * on only if the task is not cancelled, is the newest, and the focus is still where a waiting user
 * would leave it. `m_generation` names the newest reveal. Every path that ends while the service
 * lives goes through `finish`.
 */
#include "TALVORN/files/favorites/FinderRevealService.h"

#include <QDir>
#include <QPointer>
#include <QTimer>

namespace talvorn {

FinderRevealService::FinderRevealService(FinderRevealDriving& driver, Pause pause, QObject* parent)
    : QObject(parent), m_driver(driver), m_pause(std::move(pause)) {
    if (!m_pause)
        m_pause = [](std::chrono::milliseconds delay, QObject* context, std::function<void()> then) {
            QTimer::singleShot(delay, context, std::move(then));
        };
}

FinderRevealService::~FinderRevealService() {
    // Callers may still hold the task, so it is marked as ended for them too.
    if (m_pending) {
        m_pending->cancel();
        m_pending->finished = true;
    }
}

QStringList FinderRevealService::revealTargets(const QList<QUrl>& urls) {
    QStringList targets;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        // Cleaning comes before the duplicate test, so "/a/./b" and "/a/b" count as one target.
        const QString path = QDir::cleanPath(url.toLocalFile());
        if (!path.startsWith(QLatin1Char('/')) || targets.contains(path))
            continue;
        targets.append(path);
    }
    return targets;
}

std::shared_ptr<FinderRevealService::Task> FinderRevealService::revealPaths(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    return reveal(urls);
}

std::shared_ptr<FinderRevealService::Task> FinderRevealService::reveal(const QList<QUrl>& urls) {
    const QStringList targets = revealTargets(urls);
    if (targets.isEmpty())
        return nullptr;
    // The older task's pause still fires; its next step sees the flag and only finishes.
    if (m_pending)
        m_pending->cancel();
    m_generation = QUuid::createUuid();
    // Must be read before the selection, which may bring the file manager to the front and hide
    // which application the user came from.
    const std::optional<qint64> noted = m_driver.frontmostProcessID();
    m_driver.selectItems(targets, 1);
    m_driver.activateFinder();
    auto task = std::make_shared<Task>(Task{m_generation});
    m_pending = task;
    QPointer<FinderRevealService> self(this);
    m_pause(standardPause, this, [self, task, noted, targets] {
        if (self)
            self->afterFirstPause(task, noted, targets);
    });
    return task;
}

bool FinderRevealService::focusHolds(const std::optional<qint64>& noted) const {
    const auto front = m_driver.frontmostProcessID();
    // When the front application is unknown, the focus counts as lost and the reveal ends quietly.
    if (!front)
        return false;
    // With this process 100, noted 500 and file manager 700, a front of 900 means the user went
    // elsewhere. `front` has a value here, so a file manager that is not running cannot match it.
    return *front == m_driver.currentProcessID() || (noted && *front == *noted) || m_driver.finderProcessID() == front;
}

bool FinderRevealService::finderFrontmost() const {
    const auto finder = m_driver.finderProcessID();
    const auto front = m_driver.frontmostProcessID();
    return finder && front && *finder == *front;
}

void FinderRevealService::afterFirstPause(std::shared_ptr<Task> task, std::optional<qint64> noted, QStringList targets) {
    if (task->cancelled || !isCurrent(*task) || !focusHolds(noted))
        return finish(task);
    // The items are already selected, so only the window is raised again and no second request is
    // made.
    if (m_driver.itemsShown()) {
        m_driver.activateFinder();
        return finish(task);
    }
    m_driver.selectItems(targets, 2);
    m_driver.activateFinder();
    QPointer<FinderRevealService> self(this);
    m_pause(standardPause, this, [self, task, noted, targets] {
        if (self)
            self->afterSecondPause(task, noted, targets);
    });
}

void FinderRevealService::afterSecondPause(std::shared_ptr<Task> task, std::optional<qint64> noted, QStringList targets) {
    if (task->cancelled || !isCurrent(*task) || !focusHolds(noted) || finderFrontmost() || m_driver.itemsShown())
        return finish(task);
    QPointer<FinderRevealService> self(this);
    m_driver.openFinder(targets, [self, task, noted, targets](std::expected<void, QString> opened) {
        // The launch may answer much later, so the service, the task and the generation are all
        // tested again.
        if (!self || task->finished)
            return;
        if (task->cancelled)
            return self->finish(task);
        if (!opened) {
            if (self->isCurrent(*task) && self->focusHolds(noted))
                self->m_driver.reportFailure();
            // `reportFailure` returns only after the user dismisses the alert, and the service may
            // be destroyed in that time, so `self` is tested a second time.
            if (self)
                self->finish(task);
            return;
        }
        if (!self->isCurrent(*task))
            return self->finish(task);
        self->m_driver.selectItems(targets, 3);
        self->m_driver.activateFinder();
        self->m_pause(standardPause, self, [self, task, noted] {
            if (self)
                self->afterThirdPause(task, noted);
        });
    });
}

void FinderRevealService::afterThirdPause(std::shared_ptr<Task> task, std::optional<qint64> noted) {
    // The last step asks nothing more: either some sign of success or a lost focus keeps it
    // silent, or the user is told.
    if (!task->cancelled && isCurrent(*task) && focusHolds(noted) && !finderFrontmost() && !m_driver.itemsShown())
        m_driver.reportFailure();
    finish(task);
}

void FinderRevealService::finish(const std::shared_ptr<Task>& task) {
    task->finished = true;
    // A replaced task must not clear `m_pending`, which by then holds the newer reveal.
    if (isCurrent(*task) && m_pending == task)
        m_pending.reset();
}

} // namespace talvorn
