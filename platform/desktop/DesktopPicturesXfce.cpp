/*
 * Reads and writes XFCE's backdrop settings through blocking D-Bus calls to the Xfconf service.
 * The getters and setPicture first have propertyBase turn a display number into a settings folder,
 * then append a property name to it. From there property unwraps what the daemon answers, and
 * setProperty wraps what is sent. No setting is cached here and the screen lister is asked afresh
 * for each lookup, so a read gives what the daemon holds at that moment.
 */
#include "platform/desktop/DesktopPicturesXfce.h"
#include "platform/dbus/SessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace talvorn::platform {

namespace {

// Calls block their thread, so a silent daemon holds the caller for this long. setPicture stops at
// its first failed call and so waits out one timeout, not one per property.
constexpr int replyTimeoutMs = 3000;
const QString channel = QStringLiteral("xfce4-desktop");

// xfdesktop's image styles.
enum ImageStyle { centered = 1, stretched = 3, scaled = 4, zoomed = 5 };

// Clipping matters only for proportional scaling: with it the picture covers the screen (5),
// without it the whole picture fits inside (4).
int imageStyle(const DesktopPictureOptions& options) {
    switch (options.scaling) {
    case DesktopPictureOptions::Scaling::axesIndependently:
        return stretched;
    case DesktopPictureOptions::Scaling::proportional:
        return options.allowsClipping ? zoomed : scaled;
    case DesktopPictureOptions::Scaling::none:
        return centered;
    }
    return zoomed;
}

} // namespace

DesktopPicturesXfce::DesktopPicturesXfce(DesktopScreenLister screens, QString service)
    : m_screens(std::move(screens)), m_service(std::move(service)) {}

QList<DesktopScreen> DesktopPicturesXfce::screens() const {
    return m_screens ? m_screens() : QList<DesktopScreen>{};
}

// A screen named DP-1 gives "/backdrop/screen0/monitorDP-1/workspace0/"; the closing slash lets
// callers append a property name directly. A screen without a name is passed over, since its
// folder would name no monitor.
std::optional<QString> DesktopPicturesXfce::propertyBase(quint32 display) const {
    for (const DesktopScreen& screen : screens())
        if (screen.display == display && !screen.name.isEmpty())
            return QStringLiteral("/backdrop/screen0/monitor%1/workspace0/").arg(screen.name);
    return std::nullopt;
}

std::optional<QVariant> DesktopPicturesXfce::property(const QString& name) const {
    QDBusMessage call = QDBusMessage::createMethodCall(m_service, QStringLiteral("/org/xfce/Xfconf"),
                                                       QStringLiteral("org.xfce.Xfconf"), QStringLiteral("GetProperty"));
    call << channel << name;
    const QDBusMessage reply = SessionBus::of()->connection().call(call, QDBus::Block, replyTimeoutMs);
    // An error, a timeout and an answer without a value all come back as none, so callers can't
    // tell an unset property from an unreachable daemon.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    QVariant value = reply.arguments().constFirst();
    // The value arrives inside a D-Bus variant. Unwrapping it here lets callers use toString() and
    // toInt() directly.
    if (value.canConvert<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

bool DesktopPicturesXfce::setProperty(const QString& name, const QVariant& value) const {
    QDBusMessage call = QDBusMessage::createMethodCall(m_service, QStringLiteral("/org/xfce/Xfconf"),
                                                       QStringLiteral("org.xfce.Xfconf"), QStringLiteral("SetProperty"));
    // SetProperty's third argument is a variant. Without the QDBusVariant wrapper the bare value
    // would be sent and the call's signature would not match.
    call << channel << name << QVariant::fromValue(QDBusVariant(value));
    return SessionBus::of()->connection().call(call, QDBus::Block, replyTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

std::optional<QString> DesktopPicturesXfce::currentPicture(quint32 display) const {
    const auto base = propertyBase(display);
    if (!base)
        return std::nullopt;
    const auto value = property(*base + QStringLiteral("last-image"));
    if (!value || value->toString().isEmpty())
        return std::nullopt;
    return value->toString();
}

DesktopPictureOptions DesktopPicturesXfce::currentOptions(quint32 display) const {
    DesktopPictureOptions options;
    const auto base = propertyBase(display);
    const auto style = base ? property(*base + QStringLiteral("image-style")) : std::nullopt;
    // A display that isn't connected, an unset style and any number other than 1, 3 or 4 all end
    // in the default branch, which keeps the options as DesktopPictureOptions initialises them.
    switch (style ? style->toInt() : zoomed) {
    case centered:
        options = {DesktopPictureOptions::Scaling::none, false, QColor(Qt::black)};
        break;
    case stretched:
        options = {DesktopPictureOptions::Scaling::axesIndependently, true, std::nullopt};
        break;
    case scaled:
        options = {DesktopPictureOptions::Scaling::proportional, false, QColor(Qt::black)};
        break;
    default:
        break;
    }
    return options;
}

std::expected<void, PlatformError> DesktopPicturesXfce::setPicture(quint32 display, const QString& path,
                                                                   const DesktopPictureOptions& options) {
    const auto base = propertyBase(display);
    if (!base)
        return std::unexpected(PlatformError{QStringLiteral("This display is no longer connected."),
                                             PlatformError::Reason::failed});
    bool stored = true;
    if (options.fillColor) {
        // Converted once, so a colour given in another model, such as HSV, is read by its red,
        // green and blue parts. Its alpha is dropped: the fourth part stored is 1.0.
        const QColor color = options.fillColor->toRgb();
        // xfconf keeps colour parts as doubles; Qt's parts are floats, which D-Bus has no type for.
        const QVariantList rgba{QVariant::fromValue(QDBusVariant(double(color.redF()))),
                                QVariant::fromValue(QDBusVariant(double(color.greenF()))),
                                QVariant::fromValue(QDBusVariant(double(color.blueF()))),
                                QVariant::fromValue(QDBusVariant(1.0))};
        stored = setProperty(*base + QStringLiteral("color-style"), 0)
                 && setProperty(*base + QStringLiteral("rgba1"), rgba);
    }
    // The path is written after the colour and style, and the && chain stops at the first failure.
    // So a failed earlier step leaves the old path in place, though properties already written
    // keep their new values.
    stored = stored && setProperty(*base + QStringLiteral("image-style"), imageStyle(options))
             && setProperty(*base + QStringLiteral("last-image"), path);
    if (!stored)
        return std::unexpected(PlatformError{QStringLiteral("The desktop did not take the picture."),
                                             PlatformError::Reason::failed});
    return {};
}

} // namespace talvorn::platform
