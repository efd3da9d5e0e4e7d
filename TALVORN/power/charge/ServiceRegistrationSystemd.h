#pragma once

#include "TALVORN/power/charge/ServiceRegistration.h"

#include <QDBusConnection>
#include <QObject>
#include <optional>

namespace talvorn {

// Quorvel's registration as a systemd unit. The status comes from systemd's manager on the system bus
// (the unit file's state and the unit's load state); changes run the root setup tool through pkexec
// with a fixed verb and no path ("enable" to install, "repair" to restart, "disable" to remove), so the
// user confirms them in the desktop's administrator prompt and the packaged units are only enabled,
// restarted or disabled. The desktop has no
// place where background services are allowed, so there are no approval settings to open.
class ServiceRegistrationSystemd final : public QObject, public ServiceRegistration {
    Q_OBJECT

public:
    struct Options {
        QString unit = QStringLiteral("quorvel.service");
        QString pkexec = QStringLiteral("/usr/bin/pkexec");
        // The root-owned setup tool; an empty path makes every change fail with a sentence.
        QString setupTool;
        int callMilliseconds = 2000;
    };

    ServiceRegistrationSystemd(QDBusConnection bus, Options options, QObject* parent = nullptr);

    // The registration status for what systemd said: the unit file's state and the unit's load state,
    // each none when systemd did not say (no such unit, or no answer).
    static Status statusFrom(const std::optional<QString>& unitFileState, const std::optional<QString>& loadState,
                             bool answered);
    // The sentence for how the setup tool ended under pkexec.
    static QString failureText(int exitCode, bool started);

    Status status() const override { return m_status; }
    void refresh(std::function<void(Status)> done) override;
    void registerService(std::function<void(std::expected<void, Error>)> done) override;
    void unregisterService(std::function<void(std::expected<void, Error>)> done) override;
    void repairService(std::function<void(std::expected<void, Error>)> done) override;
    void checkGone(std::function<void(bool)> done) override;
    bool canOpenApprovalSettings() const override { return false; }
    void openApprovalSettings() override {}

private:
    void loadState(std::function<void(std::optional<QString>, bool answered)> done);
    void runSetup(const QStringList& arguments, std::function<void(std::expected<void, Error>)> done);

    QDBusConnection m_bus;
    Options m_options;
    Status m_status = Status::notRegistered;
};

} // namespace talvorn
