#pragma once

#include "platform/windows/FrameExtents.h"

#include <QtGlobal>
#include <array>
#include <map>
#include <optional>

namespace talvorn::platform {

// The decorations window managers gave back to windows they took out of the maximised state, by
// the manager (its check window, new for each manager that starts) and the decorations the window
// had while maximised, so that the next such window needs no wait for them. Main thread only.
class RestoredFrameExtents final {
public:
    // What a window so decorated gets back under this manager, when a restore has shown it. Unchanged
    // decorations are told only once two restores showed them: a manager that was slow to publish its
    // restored ones once would otherwise be taken for one that keeps them (icewm keeps its borders).
    std::optional<FrameExtents> known(quint32 manager, const FrameExtents& maximised) const;
    // A restore under this manager showed these.
    void observed(quint32 manager, const FrameExtents& maximised, const FrameExtents& restored);

private:
    struct Seen {
        FrameExtents extents;
        int times = 0;
    };
    static std::array<int, 5> keyOf(quint32 manager, const FrameExtents& maximised);

    std::map<std::array<int, 5>, Seen> m_seen;
};

} // namespace talvorn::platform
