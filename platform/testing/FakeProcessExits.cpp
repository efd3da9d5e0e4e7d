#include "platform/testing/FakeProcessExits.h"

namespace talvorn::platform {

class FakeProcessExits::FakeWatch final : public ProcessExits::Watch {
public:
    FakeWatch(FakeProcessExits* owner, quint64 serial)
        : m_owner(owner)
        , m_serial(serial) {}
    ~FakeWatch() override { m_owner->m_watches.erase(m_serial); }

private:
    FakeProcessExits* m_owner;
    quint64 m_serial;
};

std::expected<std::unique_ptr<ProcessExits::Watch>, PlatformError>
FakeProcessExits::watch(qint64 pid, std::function<void()> exited) {
    if (!m_live.contains(pid))
        return std::unexpected(PlatformError{QStringLiteral("There is no process %1 to watch.").arg(pid)});
    const quint64 serial = ++m_nextSerial;
    m_watches.emplace(serial, std::make_pair(pid, std::move(exited)));
    return std::make_unique<FakeWatch>(this, serial);
}

void FakeProcessExits::exit(qint64 pid) {
    m_live.remove(pid);
    std::vector<std::function<void()>> due;
    for (auto& [serial, watch] : m_watches) {
        if (watch.first == pid && watch.second)
            due.push_back(std::exchange(watch.second, nullptr));
    }
    for (auto& exited : due)
        exited();
}

} // namespace talvorn::platform
