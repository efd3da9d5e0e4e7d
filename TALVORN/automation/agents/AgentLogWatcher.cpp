#include "TALVORN/automation/agents/AgentLogWatcher.h"

namespace talvorn {

AgentLogWatcher::~AgentLogWatcher() {
    m_watch.stop();
}

bool AgentLogWatcher::start(const QStringList& folders, OnChange onChange) {
    return m_watch.start(
        folders,
        [onChange = std::move(onChange)](const QList<FolderTreeWatch::Event>& events, bool) {
            QStringList paths;
            paths.reserve(events.size());
            for (const auto& event : events)
                paths.append(event.path);
            if (onChange)
                onChange(paths);
        },
        latencyMs);
}

void AgentLogWatcher::stop() {
    m_watch.stop();
}

} // namespace talvorn
