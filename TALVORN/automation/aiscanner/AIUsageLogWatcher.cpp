#include "TALVORN/automation/aiscanner/AIUsageLogWatcher.h"

namespace talvorn {

AIUsageLogWatcher::AIUsageLogWatcher() : m_pending(std::make_shared<Pending>()) {}

AIUsageLogWatcher::~AIUsageLogWatcher() {
    m_watch.stop();
}

int AIUsageLogWatcher::watchedFolders() const {
    return m_watch.watchedFolders();
}

bool AIUsageLogWatcher::watch(const QStringList& folders) {
    m_watch.stop();
    {
        std::lock_guard lock(m_pending->lock);
        m_pending->changes = {};
    }
    // The handler holds the accumulator, not the watcher, so it never reaches a watcher being torn down.
    return m_watch.start(
        folders,
        [pending = m_pending](const QList<FolderTreeWatch::Event>& events, bool lost) {
            AIUsageLogChanges batch;
            batch.needsWalk = lost;
            for (const auto& event : events) {
                if (event.isFolder) {
                    // A folder whose contents or attributes changed tells nothing its files do not.
                    if (event.moved)
                        batch.folders.insert(event.path);
                } else if (event.path.endsWith(QLatin1String(".jsonl"))) {
                    batch.files.insert(event.path);
                }
            }
            std::lock_guard lock(pending->lock);
            pending->changes.files.unite(batch.files);
            pending->changes.folders.unite(batch.folders);
            pending->changes.needsWalk = pending->changes.needsWalk || batch.needsWalk;
        },
        latencyMs);
}

void AIUsageLogWatcher::stop() {
    m_watch.stop();
}

AIUsageLogChanges AIUsageLogWatcher::takeChanges() {
    m_watch.flush();
    std::lock_guard lock(m_pending->lock);
    return std::exchange(m_pending->changes, {});
}

} // namespace talvorn
