/*
 * Picks the backend that sets the desktop picture in this session and builds the display lists
 * that backends work from. The factory matches the desktop's names against the known ones, and
 * chooses RandR to list displays when an X server runs and Qt otherwise. It passes on a function
 * rather than a finished list, so a display plugged in later is still found. A desktop that no
 * branch recognises gets a backend that still lists the displays but refuses to set a picture.
 */
#include "platform/desktop/DesktopPictures.h"

#include "platform/desktop/DesktopPicturesGnome.h"
#include "platform/desktop/DesktopPicturesPlasma.h"
#include "platform/desktop/DesktopPicturesX11.h"
#include "platform/desktop/DesktopPicturesXfce.h"
#include "platform/x11/XcbConnection.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <xcb/randr.h>

namespace talvorn::platform {

DesktopPicturesUnsupported::DesktopPicturesUnsupported(DesktopScreenLister screens) : m_screens(std::move(screens)) {}

QString DesktopPicturesUnsupported::unsupportedReason() const {
    return QStringLiteral("Setting the desktop picture is not supported here.");
}

QList<DesktopScreen> DesktopPicturesUnsupported::screens() const {
    // Calling an empty std::function throws, so a backend built without a lister answers with no
    // displays.
    return m_screens ? m_screens() : QList<DesktopScreen>{};
}

std::expected<void, PlatformError> DesktopPicturesUnsupported::setPicture(quint32, const QString&,
                                                                          const DesktopPictureOptions&) {
    return std::unexpected(PlatformError{unsupportedReason(), PlatformError::Reason::failed});
}

QList<DesktopScreen> applicationDesktopScreens() {
    QList<DesktopScreen> screens;
    // Without a QGuiApplication (no application yet, or only a QCoreApplication) Qt has no screens
    // to give, so the list stays empty.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return screens;
    const QScreen* primary = QGuiApplication::primaryScreen();
    quint32 number = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        // Qt reports sizes in device-independent pixels, while a frame is in root pixels: a screen
        // of 1280 by 720 at ratio 1.5 gets a frame of 1920 by 1080.
        const qreal ratio = screen->devicePixelRatio();
        const QRect logical = screen->geometry();
        screens.append(DesktopScreen{++number, screen->name(),
                                     QRect(logical.topLeft() * ratio, logical.size() * ratio), screen == primary});
    }
    return screens;
}

QList<DesktopScreen> randrDesktopScreens(const QByteArray& display) {
    QList<DesktopScreen> screens;
    auto connection = XcbConnection::open(QString::fromLocal8Bit(display));
    if (!connection)
        return screens;
    xcb_connection_t* c = connection->get();
    // The 1 asks for active monitors only. XCB allocates the reply and the caller must free it. No
    // error slot is passed, so a failed request shows only as a null reply and ends in an empty
    // list.
    std::unique_ptr<xcb_randr_get_monitors_reply_t, decltype(&std::free)> reply(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, connection->root(), 1), nullptr), &std::free);
    if (!reply)
        return screens;
    // The iterator points into the reply, which must stay alive until the loop ends.
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* monitor = it.data;
        // A monitor made of no output has no number to be known by.
        if (xcb_randr_monitor_info_outputs_length(monitor) < 1)
            continue;
        DesktopScreen screen;
        screen.display = xcb_randr_monitor_info_outputs(monitor)[0];
        screen.frame = QRect(monitor->x, monitor->y, monitor->width, monitor->height);
        screen.isMain = monitor->primary != 0;
        // The monitor carries only an atom for its name, so each name costs another round trip.
        // Without an answer the monitor is still listed, with an empty name.
        std::unique_ptr<xcb_get_atom_name_reply_t, decltype(&std::free)> name(
            xcb_get_atom_name_reply(c, xcb_get_atom_name(c, monitor->name), nullptr), &std::free);
        if (name)
            screen.name = QString::fromUtf8(xcb_get_atom_name_name(name.get()),
                                            xcb_get_atom_name_name_length(name.get()));
        screens.append(screen);
    }
    // With no monitor marked primary, the first one is the main display.
    if (!screens.isEmpty() && std::ranges::none_of(screens, &DesktopScreen::isMain))
        screens.first().isMain = true;
    return screens;
}

std::unique_ptr<DesktopPictures> makeDesktopPictures(const QString& currentDesktop, bool hasX11) {
    // The variable may hold several names: "ubuntu:GNOME" becomes UBUNTU and GNOME, and one match
    // is enough. Dropping empty parts makes an unset variable an empty list, which the bare X11
    // branch below tests for.
    const QStringList names = currentDesktop.toUpper().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    DesktopScreenLister screens = hasX11 ? DesktopScreenLister([] { return randrDesktopScreens(); })
                                         : DesktopScreenLister(&applicationDesktopScreens);
    // When GIO or the schema is missing, open returns null and control falls through to the later
    // checks, so the caller still gets a backend.
    if (names.contains(QStringLiteral("GNOME")) || names.contains(QStringLiteral("UNITY"))
        || names.contains(QStringLiteral("BUDGIE")))
        if (auto gnome = DesktopPicturesGnome::open(screens))
            return gnome;
    if (names.contains(QStringLiteral("KDE")))
        return std::make_unique<DesktopPicturesPlasma>(screens);
    if (names.contains(QStringLiteral("XFCE")))
        return std::make_unique<DesktopPicturesXfce>(screens);
    // This backend takes no lister: it lists through RandR itself, on the same X server it draws
    // to.
    if (hasX11 && names.isEmpty())
        return std::make_unique<DesktopPicturesX11>();
    // A desktop we don't know draws its own background over the root window, where a picture would
    // never be seen; saying so is better than reporting a change nobody sees. Bare window managers
    // (openbox, i3) leave XDG_CURRENT_DESKTOP unset or name themselves.
    if (hasX11 && (names.contains(QStringLiteral("OPENBOX")) || names.contains(QStringLiteral("I3"))
                   || names.contains(QStringLiteral("FLUXBOX")) || names.contains(QStringLiteral("BSPWM"))
                   || names.contains(QStringLiteral("AWESOME")) || names.contains(QStringLiteral("DWM"))))
        return std::make_unique<DesktopPicturesX11>();
    return std::make_unique<DesktopPicturesUnsupported>(screens);
}

} // namespace talvorn::platform
