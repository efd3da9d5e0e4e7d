/*
 * Sets and reads the wallpaper of one Plasma screen by sending small scripts to the running shell
 * over D-Bus. Both directions first turn the display's id into its position in a freshly fetched
 * list, because the scripts pick a desktop by screen number. Each call blocks until the shell
 * answers or the time limit passes. A successful set is remembered per display: that memory is the
 * only source for the options, and the fallback for the picture when the shell gives no usable
 * answer.
 */
#include "platform/desktop/DesktopPicturesPlasma.h"
#include "platform/dbus/SessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace talvorn::platform {

namespace {

// The shell answers at once when it runs; a hung one must not hold the window for long.
constexpr int replyTimeoutMs = 3000;

// Plasma's FillMode for each placement (Qt's Image.fillMode numbers).
int fillMode(const DesktopPictureOptions& options) {
    switch (options.scaling) {
    case DesktopPictureOptions::Scaling::axesIndependently:
        return 0;
    case DesktopPictureOptions::Scaling::proportional:
        // With clipping allowed the picture covers the screen and is cropped (2); without, it is
        // fitted inside whole (1).
        return options.allowsClipping ? 2 : 1;
    case DesktopPictureOptions::Scaling::none:
        return 6;
    }
    // Reached only by a value outside the enumeration; it gets the same mode as the default
    // options.
    return 2;
}

} // namespace

DesktopPicturesPlasma::DesktopPicturesPlasma(DesktopScreenLister screens, QString service)
    : m_screens(std::move(screens)), m_service(std::move(service)) {}

QList<DesktopScreen> DesktopPicturesPlasma::screens() const {
    return m_screens ? m_screens() : QList<DesktopScreen>{};
}

QString DesktopPicturesPlasma::scriptLiteral(const QString& text) {
    // A QJsonDocument holds only an array or an object, so the text is wrapped in an array and the
    // brackets are cut off again: ab becomes ["ab"], six bytes, and the middle four are the quoted
    // literal.
    QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    json = json.mid(1, json.size() - 2);
    QString literal = QString::fromUtf8(json);
    // Done after the JSON step, since JSON would escape the backslash added here a second time.
    literal.replace(QChar(0x2028), QLatin1String("\\u2028"));
    literal.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return literal;
}

std::optional<int> DesktopPicturesPlasma::screenIndex(quint32 display) const {
    const QList<DesktopScreen> list = screens();
    // With displays 66 and 70 listed in that order, 70 gives 1, and the scripts look for the
    // desktop whose screen is 1. The lister's order therefore matters as much as its contents.
    for (int index = 0; index < list.size(); ++index)
        if (list[index].display == display)
            return index;
    return std::nullopt;
}

std::optional<QString> DesktopPicturesPlasma::currentPicture(quint32 display) const {
    // A display that is gone has no picture, even if one is still remembered for it.
    const auto index = screenIndex(display);
    if (!index)
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(m_service, QStringLiteral("/PlasmaShell"),
                                                       QStringLiteral("org.kde.PlasmaShell"),
                                                       QStringLiteral("evaluateScript"));
    call << QStringLiteral(
                "var d = desktops(); for (var i = 0; i < d.length; i++) { if (d[i].screen != %1) continue; "
                "d[i].currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General']; "
                "print(d[i].readConfig('Image')); break; }")
                .arg(*index);
    // A timeout or a missing shell comes back as an error message rather than a reply, which leads
    // to the remembered picture below.
    const QDBusMessage reply = SessionBus::of()->connection().call(call, QDBus::Block, replyTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        // The script's printed text arrives as the first argument; trimming removes whitespace
        // around it, such as a line end, that would spoil the URL.
        const QUrl url(reply.arguments().constFirst().toString().trimmed());
        if (url.isLocalFile())
            return url.toLocalFile();
        if (url.scheme().isEmpty() && url.path().startsWith(QLatin1Char('/')))
            return url.path();
    }
    const auto shown = m_shown.constFind(display);
    return shown == m_shown.constEnd() ? std::nullopt : std::optional<QString>(shown->path);
}

DesktopPictureOptions DesktopPicturesPlasma::currentOptions(quint32 display) const {
    // The shell isn't asked. A display not set through this object gets a default entry, and with
    // it the default options.
    return m_shown.value(display).options;
}

std::expected<void, PlatformError> DesktopPicturesPlasma::setPicture(quint32 display, const QString& path,
                                                                     const DesktopPictureOptions& options) {
    const auto index = screenIndex(display);
    if (!index)
        return std::unexpected(PlatformError{QStringLiteral("This display is no longer connected."),
                                             PlatformError::Reason::failed});
    // Encoding as a file URL turns a space into %20, and currentPicture decodes it again through
    // toLocalFile.
    const QString url = QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
    // A colour is written on every call, black when none is given, so one left from an earlier
    // picture can't show around this one.
    const QString color = options.fillColor.value_or(Qt::black).name(QColor::HexRgb).toUpper();
    QDBusMessage call = QDBusMessage::createMethodCall(m_service, QStringLiteral("/PlasmaShell"),
                                                       QStringLiteral("org.kde.PlasmaShell"),
                                                       QStringLiteral("evaluateScript"));
    // Joined, not filled in with arg(): a picture's percent-encoded location holds "%20" and the like,
    // which a later arg() would take for its own places.
    const QString script = QStringLiteral("var image = ") + scriptLiteral(url) + QStringLiteral("; var color = ")
                           + scriptLiteral(color)
                           + QStringLiteral("; var found = false; var d = desktops(); "
                                            "for (var i = 0; i < d.length; i++) { if (d[i].screen != ")
                           + QString::number(*index)
                           + QStringLiteral(") continue; found = true; d[i].wallpaperPlugin = 'org.kde.image'; "
                                            "d[i].currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General']; "
                                            "d[i].writeConfig('Image', image); d[i].writeConfig('FillMode', ")
                           + QString::number(fillMode(options))
                           + QStringLiteral("); d[i].writeConfig('Color', color); } "
                                            "if (!found) throw new Error('no desktop on this screen');");
    // The script selects the image plugin and then writes into that plugin's configuration group.
    // It throws when no desktop matches the screen number, so that a change that reached nothing
    // doesn't pass for success.
    call << script;
    const QDBusMessage reply = SessionBus::of()->connection().call(call, QDBus::Block, replyTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::unexpected(PlatformError{QStringLiteral("The desktop did not take the picture."),
                                             PlatformError::Reason::failed});
    // Stored only after the shell has replied, so a refused picture doesn't replace the one
    // remembered before.
    m_shown.insert(display, Shown{path, options});
    return {};
}

} // namespace talvorn::platform
