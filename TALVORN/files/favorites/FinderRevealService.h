#pragma once

#include "TALVORN/files/favorites/FinderRevealDriving.h"

#include <QList>
#include <QObject>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>

namespace talvorn {

// Shows files and folders selected in the file manager and brings it forward, for every tool. The
// selection is asked again after a short pause while the user still waits, the file manager is
// launched when it did not come forward, and the user is told once when it cannot be opened; a
// reveal stops at once when the user turned to another application or asked for another reveal.
// Main thread.
class FinderRevealService final : public QObject {
public:
    // Runs `then` after `delay`, on the main thread; the service's standard pause is a timer.
    using Pause = std::function<void(std::chrono::milliseconds delay, QObject* context, std::function<void()> then)>;
    static constexpr std::chrono::milliseconds standardPause{150};

    // One reveal in flight. Cancelling ends it at its next step without any further call or alert.
    struct Task {
        QUuid token;
        bool cancelled = false;
        bool finished = false;
        void cancel() { cancelled = true; }
    };

    explicit FinderRevealService(FinderRevealDriving& driver, Pause pause = {}, QObject* parent = nullptr);
    ~FinderRevealService() override;

    // Nothing when `urls` hold no local file; callers may ignore the task.
    std::shared_ptr<Task> reveal(const QList<QUrl>& urls);
    std::shared_ptr<Task> revealPaths(const QStringList& paths);
    std::shared_ptr<Task> pending() const { return m_pending; }

    // Local files only, each cleaned of "." and ".." parts, each once, in their first place.
    static QStringList revealTargets(const QList<QUrl>& urls);

private:
    bool focusHolds(const std::optional<qint64>& noted) const;
    bool finderFrontmost() const;
    bool isCurrent(const Task& task) const { return task.token == m_generation; }
    void afterFirstPause(std::shared_ptr<Task> task, std::optional<qint64> noted, QStringList targets);
    void afterSecondPause(std::shared_ptr<Task> task, std::optional<qint64> noted, QStringList targets);
    void afterThirdPause(std::shared_ptr<Task> task, std::optional<qint64> noted);
    void finish(const std::shared_ptr<Task>& task);

    FinderRevealDriving& m_driver;
    Pause m_pause;
    std::shared_ptr<Task> m_pending;
    QUuid m_generation = QUuid::createUuid();
};

} // namespace talvorn
