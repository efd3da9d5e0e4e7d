#pragma once

#include "platform/power/PowerProfiles.h"

#include <QString>
#include <atomic>
#include <memory>

namespace talvorn::platform {

// power-profiles-daemon on the system bus: its "ActiveProfile" under org.freedesktop.UPower.PowerProfiles
// (the name since version 0.20) or, where only that answers, net.hadess.PowerProfiles (older daemons,
// Debian 12's among them). The profile is asked for once at construction and again whenever a daemon
// takes one of the names, and followed through its PropertiesChanged; a daemon that leaves the bus
// takes its word with it. Every call is asynchronous and never starts a daemon that is not running.
// Built, followed and destroyed on the main thread; powerSaver from any thread.
class PowerProfilesDBus final : public PowerProfiles {
public:
    static constexpr const char* powerSaverProfile = "power-saver";

    // An empty address means the system bus; tests point it at a private bus.
    explicit PowerProfilesDBus(const QString& busAddress = {});
    ~PowerProfilesDBus() override;

    PowerProfilesDBus(const PowerProfilesDBus&) = delete;
    PowerProfilesDBus& operator=(const PowerProfilesDBus&) = delete;

    std::optional<bool> powerSaver() const override;

private:
    friend class PowerProfilesFollower;
    void publish(std::optional<bool> powerSaver);

    static constexpr int silent = 0;
    static constexpr int other = 1;
    static constexpr int saver = 2;
    std::atomic_int m_state = silent;
    QString m_privateConnection;
    std::unique_ptr<class PowerProfilesFollower> m_follower;
};

} // namespace talvorn::platform
