#pragma once

#include "platform/sysstats/MountChanges.h"

#include <QString>
#include <QTimer>
#include <memory>

class QSocketNotifier;

namespace talvorn::platform {

// The mount table of this process's namespace, which the kernel marks with POLLPRI on every change.
class MountChangesLinux final : public MountChanges {
public:
    static constexpr int settleMilliseconds = 400;

    explicit MountChangesLinux(QString mountinfo = QStringLiteral("/proc/self/mountinfo"));
    ~MountChangesLinux() override;

    void setOnChange(std::function<void()> handler) override;
    void start() override;
    void stop() override;

private:
    QString m_path;
    int m_descriptor = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_settle;
    std::function<void()> m_handler;
};

} // namespace talvorn::platform
