#pragma once

#include "platform/desktop/DesktopPictures.h"

namespace talvorn::platform {

// XFCE's desktop picture, per monitor, in the "xfce4-desktop" channel of its settings daemon
// (xfconf) on the session bus: "/backdrop/screen0/monitor<connector>/workspace0/" with "last-image",
// "image-style" and the fill colour "rgba1". The path travels as a string value of the call, never as
// part of a command line.
class DesktopPicturesXfce final : public DesktopPictures {
public:
    // `service` is the daemon's bus name; tests point it at a stand-in of their own.
    explicit DesktopPicturesXfce(DesktopScreenLister screens, QString service = QStringLiteral("org.xfce.Xfconf"));

    QString unsupportedReason() const override { return {}; }
    bool setsEachDisplay() const override { return true; }
    QList<DesktopScreen> screens() const override;
    std::optional<QString> currentPicture(quint32 display) const override;
    DesktopPictureOptions currentOptions(quint32 display) const override;
    std::expected<void, PlatformError> setPicture(quint32 display, const QString& path,
                                                  const DesktopPictureOptions& options) override;

    // The settings folder of the display's monitor, or none when it isn't connected.
    std::optional<QString> propertyBase(quint32 display) const;

private:
    std::optional<QVariant> property(const QString& name) const;
    bool setProperty(const QString& name, const QVariant& value) const;

    DesktopScreenLister m_screens;
    QString m_service;
};

} // namespace talvorn::platform
