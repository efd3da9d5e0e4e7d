#pragma once

#include "platform/PlatformError.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {

// One display as the desktop pictures know it: its RandR output id, the name shown for it, its
// rectangle in root pixels and whether it is the primary one.
struct DesktopScreen {
    quint32 display = 0;
    QString name;
    QRect frame;
    bool isMain = false;

    friend bool operator==(const DesktopScreen&, const DesktopScreen&) = default;
};

// How a picture is placed on a display. A picture scaled proportionally without clipping, or not
// scaled at all, leaves room around it, which `fillColor` fills.
struct DesktopPictureOptions {
    enum class Scaling { proportional, axesIndependently, none };
    Scaling scaling = Scaling::proportional;
    bool allowsClipping = true;
    std::optional<QColor> fillColor;

    friend bool operator==(const DesktopPictureOptions&, const DesktopPictureOptions&) = default;
};

// Lists the displays now, in the system's order; the main one is marked.
using DesktopScreenLister = std::function<QList<DesktopScreen>()>;

// The picture on each display's desktop. A desktop that can't say what it shows answers with what
// this process last set there. Main thread only; calls may wait briefly for the desktop's answer.
class DesktopPictures {
public:
    virtual ~DesktopPictures() = default;

    // Empty while pictures can be set here; otherwise the sentence that says why not.
    virtual QString unsupportedReason() const = 0;
    // False where the desktop keeps one picture for every display: setting one display sets them all.
    virtual bool setsEachDisplay() const = 0;
    virtual QList<DesktopScreen> screens() const = 0;
    // The picture file the display shows, when it shows one from a file.
    virtual std::optional<QString> currentPicture(quint32 display) const = 0;
    // How the display's current picture is placed (the defaults when the desktop doesn't say).
    virtual DesktopPictureOptions currentOptions(quint32 display) const = 0;
    // Puts the picture file at `path` on the display. The path is handed over as data, never as text of
    // a command or script.
    virtual std::expected<void, PlatformError> setPicture(quint32 display, const QString& path,
                                                          const DesktopPictureOptions& options) = 0;
};

// Where no way to set the desktop picture is known: lists the displays, shows nothing, sets nothing.
class DesktopPicturesUnsupported final : public DesktopPictures {
public:
    explicit DesktopPicturesUnsupported(DesktopScreenLister screens = {});

    QString unsupportedReason() const override;
    bool setsEachDisplay() const override { return false; }
    QList<DesktopScreen> screens() const override;
    std::optional<QString> currentPicture(quint32) const override { return std::nullopt; }
    DesktopPictureOptions currentOptions(quint32) const override { return {}; }
    std::expected<void, PlatformError> setPicture(quint32, const QString&, const DesktopPictureOptions&) override;

private:
    DesktopScreenLister m_screens;
};

// The displays as Qt lists them, numbered from 1 in its order: for sessions without RandR.
QList<DesktopScreen> applicationDesktopScreens();
// The displays as RandR lists its monitors on the X server of `display` (the environment's when
// empty), each numbered by its first output; none when no server answers.
QList<DesktopScreen> randrDesktopScreens(const QByteArray& display = {});

// The backend for the desktop named by `currentDesktop` (XDG_CURRENT_DESKTOP): GNOME's settings,
// Plasma's shell, XFCE's settings daemon, the X root window where an X server runs, else unsupported.
std::unique_ptr<DesktopPictures> makeDesktopPictures(const QString& currentDesktop, bool hasX11);

} // namespace talvorn::platform
