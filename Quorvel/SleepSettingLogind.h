#pragma once

#include "Quorvel/SleepSettingAccess.h"

#include <QString>

namespace quorvel {

// The lid-sleep setting through logind: the helper's change is a "handle-lid-switch:sleep" block
// inhibitor held as a descriptor (closing it gives the change back, and it dies with the process, so a
// crash never leaves sleep disabled). Sleep counts as disabled by others while another process holds a
// blocking lock that includes "sleep", or while logind ignores the lid both on battery and on external
// power. Calls are plain D-Bus calls with a time-out; no child process. The bus address is injectable so
// tests can serve a fake login1 on a private bus; empty means the system bus.
class SleepSettingLogind final : public SleepSettingAccess {
public:
    explicit SleepSettingLogind(QString busAddress = {});
    ~SleepSettingLogind() override;
    SleepSettingLogind(const SleepSettingLogind&) = delete;
    SleepSettingLogind& operator=(const SleepSettingLogind&) = delete;

    std::optional<SleepSettingState> read() override;
    bool write(bool sleepDisabled) override;

private:
    bool connected();

    QString m_address;
    QString m_connectionName;
    int m_lock = -1;
};

} // namespace quorvel
