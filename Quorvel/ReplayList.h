#pragma once

#include <QUuid>
#include <deque>

namespace quorvel {

// The identifiers of the last requests a daemon took up, oldest first, so a request sent twice is
// carried out once. Memory only: a restarted helper forgets them.
class ReplayList final {
public:
    static constexpr size_t capacity = 128;

    bool contains(const QUuid& id) const;
    // Remembers `id`, dropping the oldest identifier once `capacity` are held.
    void remember(const QUuid& id);

private:
    std::deque<QUuid> m_ids;
};

} // namespace quorvel
