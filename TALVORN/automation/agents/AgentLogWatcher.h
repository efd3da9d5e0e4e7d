#pragma once

#include "TALVORN/automation/aiscanner/FolderTreeWatch.h"

#include <QStringList>
#include <functional>

namespace talvorn {

// What the agent controller asks of a folder watcher, so tests can drive it by hand.
class AgentLogWatching {
public:
    using OnChange = std::function<void(const QStringList& paths)>;
    virtual ~AgentLogWatching() = default;
    // Stops an earlier watch; false, with nothing watched, for an empty list or folders that cannot be
    // watched. `onChange` gets the changed paths about a second after the first change, on the
    // watcher's own thread (never on the main thread), never twice at once.
    virtual bool start(const QStringList& folders, OnChange onChange) = 0;
    virtual void stop() = 0;
};

// The agents' log folders and the hook's signal folder, watched with one recursive inotify watch.
class AgentLogWatcher final : public AgentLogWatching {
public:
    static constexpr int latencyMs = 1000;

    ~AgentLogWatcher() override;
    bool start(const QStringList& folders, OnChange onChange) override;
    void stop() override;

private:
    FolderTreeWatch m_watch;
};

} // namespace talvorn
