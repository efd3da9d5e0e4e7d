#pragma once

#include "platform/backlight/Backlight.h"

#include "platform/libraries/GSettingsBoolean.h"

#include <QStringList>
#include <memory>

namespace talvorn::platform {

// Backlights under <root>/sys/class/backlight; changes heard from the kernel's device events (the
// backlight core announces every new brightness, whoever set it), on a netlink socket of our own.
// Brightness is set through logind's SetBrightness on this session, else by writing the file where
// that is allowed; the automatic setting is GNOME's "ambient-enabled".
class BacklightSysfs final : public Backlight {
public:
    // `loginBus`: where logind answers; empty means the system bus.
    explicit BacklightSysfs(QString root = QStringLiteral("/"), QString loginBus = {});
    ~BacklightSysfs() override;
    BacklightSysfs(const BacklightSysfs&) = delete;
    BacklightSysfs& operator=(const BacklightSysfs&) = delete;

    std::optional<QString> builtIn() const override;
    std::expected<double, PlatformError> level(const QString& name) const override;
    std::unique_ptr<Watch> watch(std::function<void(const QString& name)> changed) override;
    std::expected<void, PlatformError> setLevel(const QString& name, double level) override;
    std::optional<bool> automaticBrightness() const override;

    // The backlight a kernel device event names when it is a backlight's change ("change@…" with
    // SUBSYSTEM=backlight); none for any other event. The event is NUL-separated text.
    static std::optional<QString> changedBacklight(const QByteArray& event);

private:
    QString directory() const;
    QString m_root;
    QString m_loginConnection;
    mutable std::unique_ptr<GSettingsBoolean> m_ambient;
};

} // namespace talvorn::platform
