#pragma once

#include "platform/power/PowerAssertions.h"

#include <QHash>
#include <QMutex>
#include <atomic>
#include <functional>

namespace talvorn::platform {

// Answers with the holders and names a test set; `onList` runs inside each list call (on the reading
// thread), so a test can hold a read there.
class FakePowerAssertions final : public PowerAssertions {
public:
    std::expected<QList<Holder>, PlatformError> list() const override {
        ++m_lists;
        if (onList)
            onList();
        QMutexLocker lock(&m_mutex);
        if (m_failure)
            return std::unexpected(*m_failure);
        return m_holders;
    }
    std::optional<QByteArray> processName(qint32 pid) const override {
        QMutexLocker lock(&m_mutex);
        const auto found = m_names.constFind(pid);
        if (found == m_names.constEnd())
            return std::nullopt;
        return *found;
    }

    void setHolders(QList<Holder> holders) {
        QMutexLocker lock(&m_mutex);
        m_holders = std::move(holders);
        m_failure.reset();
    }
    void setName(qint32 pid, QByteArray name) {
        QMutexLocker lock(&m_mutex);
        m_names.insert(pid, std::move(name));
    }
    void setFailure(PlatformError failure) {
        QMutexLocker lock(&m_mutex);
        m_failure = std::move(failure);
    }
    int listCount() const { return m_lists; }

    std::function<void()> onList;

private:
    mutable QMutex m_mutex;
    QList<Holder> m_holders;
    QHash<qint32, QByteArray> m_names;
    std::optional<PlatformError> m_failure;
    mutable std::atomic<int> m_lists = 0;
};

} // namespace talvorn::platform
