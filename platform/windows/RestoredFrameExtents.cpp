/*
 * Keeps the latest restored decorations for each pair of manager and maximised decorations, with a
 * count of the restores in a row that showed them; known() reads what observed() records.
 */
#include "platform/windows/RestoredFrameExtents.h"

namespace talvorn::platform {

std::array<int, 5> RestoredFrameExtents::keyOf(quint32 manager, const FrameExtents& maximised) {
    return {int(manager), maximised.left, maximised.right, maximised.top, maximised.bottom};
}

std::optional<FrameExtents> RestoredFrameExtents::known(quint32 manager, const FrameExtents& maximised) const {
    const auto found = m_seen.find(keyOf(manager, maximised));
    if (found == m_seen.end())
        return std::nullopt;
    if (found->second.extents == maximised && found->second.times < 2)
        return std::nullopt;
    return found->second.extents;
}

void RestoredFrameExtents::observed(quint32 manager, const FrameExtents& maximised, const FrameExtents& restored) {
    Seen& seen = m_seen[keyOf(manager, maximised)];
    // Compared before extents is overwritten: a repeat adds one, while a new entry or a different
    // result starts again at 1.
    seen.times = seen.times > 0 && seen.extents == restored ? seen.times + 1 : 1;
    seen.extents = restored;
}

} // namespace talvorn::platform
