/*
 * Answers whether an identifier was seen recently, by linear search of a bounded first-in,
 * first-out queue.
 */
#include "Quorvel/ReplayList.h"

#include <algorithm>

namespace quorvel {

bool ReplayList::contains(const QUuid& id) const { return std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end(); }

void ReplayList::remember(const QUuid& id) {
    if (m_ids.size() >= capacity)
        m_ids.pop_front();
    m_ids.push_back(id);
}

} // namespace quorvel
