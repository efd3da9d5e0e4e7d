#pragma once

#include "platform/desktop/DesktopPictures.h"

#include <QHash>

namespace talvorn::platform {

// KDE Plasma's desktop picture, per screen, through the shell's scripting call on the session bus
// ("org.kde.PlasmaShell.evaluateScript"). The picture's location and colour enter the script only as
// JSON string literals, so no character of a path can change what the script does. A display is
// Plasma's screen of the same position in the list of displays. What a screen shows is read from the
// shell when it answers, else it is what this object last set there.
class DesktopPicturesPlasma final : public DesktopPictures {
public:
    // `service` is the shell's bus name; tests point it at a stand-in of their own.
    explicit DesktopPicturesPlasma(DesktopScreenLister screens,
                                   QString service = QStringLiteral("org.kde.plasmashell"));

    QString unsupportedReason() const override { return {}; }
    bool setsEachDisplay() const override { return true; }
    QList<DesktopScreen> screens() const override;
    std::optional<QString> currentPicture(quint32 display) const override;
    DesktopPictureOptions currentOptions(quint32 display) const override;
    std::expected<void, PlatformError> setPicture(quint32 display, const QString& path,
                                                  const DesktopPictureOptions& options) override;

    // `text` as a JavaScript string literal: JSON's escaping, and the two line separators JSON leaves
    // bare escaped as well.
    static QString scriptLiteral(const QString& text);

private:
    struct Shown {
        QString path;
        DesktopPictureOptions options;
    };
    std::optional<int> screenIndex(quint32 display) const;

    DesktopScreenLister m_screens;
    QString m_service;
    QHash<quint32, Shown> m_shown;
};

} // namespace talvorn::platform
