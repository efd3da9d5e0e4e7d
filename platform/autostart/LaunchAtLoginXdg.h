#pragma once

#include "platform/autostart/LaunchAtLogin.h"

#include <QByteArray>
#include <QString>
#include <expected>

namespace talvorn::platform {

// Launch at login as the freedesktop autostart rules have it: a desktop entry named talvorn.desktop in
// the user's autostart folder. The entry counts as on unless the desktop's own settings switched it off
// in the file (Hidden=true, or GNOME's X-GNOME-Autostart-enabled=false); switching it on writes the
// whole entry again, switching it off removes it.
class LaunchAtLoginXdg final : public LaunchAtLogin {
public:
    static constexpr const char* fileName = "talvorn.desktop";

    // `autostartFolder` is created when the entry is first written; `executable` is the absolute path
    // the desktop starts.
    LaunchAtLoginXdg(QString autostartFolder, QString executable);

    bool isEnabled() const override;
    std::expected<void, PlatformError> setEnabled(bool enabled) override;

    QString entryPath() const;

    // The entry that starts `executable`; refused for a path that is not absolute or holds a line break,
    // which no desktop entry can carry.
    static std::expected<QByteArray, PlatformError> entryFor(const QString& executable);
    // Whether an entry's content leaves it switched on.
    static bool entryIsOn(const QByteArray& content);

private:
    QString m_folder;
    QString m_executable;
};

} // namespace talvorn::platform
