#pragma once

#include "platform/desktop/DesktopPictures.h"

#include <QByteArray>
#include <QHash>

namespace talvorn::platform {

// A bare X server's desktop: the root window's background, one pixmap the size of the root with each
// display's picture drawn in its RandR monitor's rectangle, published as _XROOTPMAP_ID and
// ESETROOT_PMAP_ID for programs that draw over the root. Each set composes on a connection of its own
// that the server keeps after it closes (so the picture outlives the call), and frees the pixmap of the
// set before it, so repeated sets leave the server's pixmaps as they were. The root holds only pixels:
// what a display shows is what this object last set there.
class DesktopPicturesX11 final : public DesktopPictures {
public:
    // `display` names the X server (the environment's when empty).
    explicit DesktopPicturesX11(QByteArray display = {});

    QString unsupportedReason() const override { return {}; }
    bool setsEachDisplay() const override { return true; }
    QList<DesktopScreen> screens() const override;
    std::optional<QString> currentPicture(quint32 display) const override;
    DesktopPictureOptions currentOptions(quint32 display) const override;
    std::expected<void, PlatformError> setPicture(quint32 display, const QString& path,
                                                  const DesktopPictureOptions& options) override;

private:
    struct Shown {
        QString path;
        DesktopPictureOptions options;
    };

    QByteArray m_display;
    QHash<quint32, Shown> m_shown;
};

} // namespace talvorn::platform
