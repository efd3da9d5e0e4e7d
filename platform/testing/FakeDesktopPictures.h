#pragma once

#include "platform/desktop/DesktopPictures.h"

#include <QHash>
#include <QSet>

namespace talvorn::platform {

// Desktops in memory: the screens a test lists, what each shows, and displays that refuse pictures.
// Every set is logged, refused or not.
class FakeDesktopPictures final : public DesktopPictures {
public:
    struct Set {
        quint32 display;
        QString path;
        DesktopPictureOptions options;
    };

    QString unsupportedReason() const override { return unsupported; }
    bool setsEachDisplay() const override { return eachDisplay; }
    QList<DesktopScreen> screens() const override { return screenList; }
    std::optional<QString> currentPicture(quint32 display) const override;
    DesktopPictureOptions currentOptions(quint32 display) const override { return options.value(display); }
    std::expected<void, PlatformError> setPicture(quint32 display, const QString& path,
                                                  const DesktopPictureOptions& options) override;

    QList<DesktopScreen> screenList;
    QHash<quint32, QString> shown;
    QHash<quint32, DesktopPictureOptions> options;
    QSet<quint32> refusing;
    // While true, sets succeed but what is shown stays as it was (a desktop that answers late).
    bool keepsShowing = false;
    bool eachDisplay = true;
    QString unsupported;
    QList<Set> sets;
};

} // namespace talvorn::platform
