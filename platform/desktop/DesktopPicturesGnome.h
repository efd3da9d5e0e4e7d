#pragma once

#include "platform/desktop/DesktopPictures.h"

#include <QHash>

namespace talvorn::platform {

// GNOME's desktop picture: the "org.gnome.desktop.background" settings through GIO (opened on first
// use), "picture-uri" and "picture-uri-dark", "picture-options" and "primary-color". GNOME keeps one
// picture for every display, so setting one display sets them all.
class DesktopPicturesGnome final : public DesktopPictures {
public:
    // None when GIO or the schema is missing here. `inMemory` keeps the settings in this process only
    // (GSettings' memory backend), for tests.
    static std::unique_ptr<DesktopPicturesGnome> open(DesktopScreenLister screens, bool inMemory = false);
    ~DesktopPicturesGnome() override;

    QString unsupportedReason() const override { return {}; }
    bool setsEachDisplay() const override { return false; }
    QList<DesktopScreen> screens() const override;
    std::optional<QString> currentPicture(quint32 display) const override;
    DesktopPictureOptions currentOptions(quint32 display) const override;
    std::expected<void, PlatformError> setPicture(quint32 display, const QString& path,
                                                  const DesktopPictureOptions& options) override;

    // What the settings hold now, for tests: key → text.
    QString settingText(const char* key) const;

    struct Settings;

private:
    DesktopPicturesGnome(DesktopScreenLister screens, std::unique_ptr<Settings> settings);

    DesktopScreenLister m_screens;
    std::unique_ptr<Settings> m_settings;
};

} // namespace talvorn::platform
