#pragma once

#include "platform/backlight/Backlight.h"

#include <QStringList>

namespace talvorn::platform {

// Backlights under <root>/sys/class/backlight; changes heard from the kernel's device events (the
// backlight core announces every new brightness, whoever set it), on a netlink socket of our own.
class BacklightSysfs final : public Backlight {
public:
    explicit BacklightSysfs(QString root = QStringLiteral("/"));

    std::optional<QString> builtIn() const override;
    std::expected<double, PlatformError> level(const QString& name) const override;
    std::unique_ptr<Watch> watch(std::function<void(const QString& name)> changed) override;

    // The backlight a kernel device event names when it is a backlight's change ("change@…" with
    // SUBSYSTEM=backlight); none for any other event. The event is NUL-separated text.
    static std::optional<QString> changedBacklight(const QByteArray& event);

private:
    QString directory() const;
    QString m_root;
};

} // namespace talvorn::platform
