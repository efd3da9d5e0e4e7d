#pragma once

#include "TALVORN/automation/aiscanner/FolderTreeWatch.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>

namespace talvorn {

// What changed below the agents' log folders since the scanner last asked.
struct AIUsageLogChanges {
    // Session logs (names ending in ".jsonl") that were made, written, moved or removed.
    QSet<QString> files;
    // Folders that were made, removed or moved: the scanner walks them again.
    QSet<QString> folders;
    // Events were lost, a watch could not be added or a watched root went away: walk everything.
    bool needsWalk = false;
    friend bool operator==(const AIUsageLogChanges&, const AIUsageLogChanges&) = default;
};

// The scanner's view of a watcher, so tests can hand it a scripted one.
class AIUsageLogChangeSource {
public:
    virtual ~AIUsageLogChangeSource() = default;
    // Stops an earlier watch, forgets what it gathered and watches `folders` (resolved paths, each
    // with everything below it). False when nothing is watched now; an empty list watches nothing.
    virtual bool watch(const QStringList& folders) = 0;
    virtual void stop() = 0;
    // Everything the kernel has queued so far is classified first, so nothing that happened before
    // the call is missed; the gathered changes are then handed over and forgotten.
    virtual AIUsageLogChanges takeChanges() = 0;
};

// The scanner's change source: bursts of appends are gathered for 30 seconds (or until the scanner
// asks) and kept as the set of logs and folders that changed.
class AIUsageLogWatcher final : public AIUsageLogChangeSource {
public:
    AIUsageLogWatcher();
    ~AIUsageLogWatcher() override;

    bool watch(const QStringList& folders) override;
    void stop() override;
    AIUsageLogChanges takeChanges() override;

    // Folders watched now (for tests).
    int watchedFolders() const;

    static constexpr int latencyMs = 30000;

private:
    struct Pending {
        std::mutex lock;
        AIUsageLogChanges changes;
    };
    std::shared_ptr<Pending> m_pending;
    FolderTreeWatch m_watch;
};

} // namespace talvorn
