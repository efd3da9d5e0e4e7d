#include "platform/capture/ScreenCapturePortal.h"

#include <QAtomicInteger>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QImageReader>
#include <QTimer>
#include <QUrl>

namespace talvorn::platform {

namespace {

// The desktop may ask the user first; past this, nobody is answering.
constexpr int answerWaitMilliseconds = 5 * 60 * 1000;

QAtomicInteger<quint64> requestCounter;

QString refusedMessage() {
    return QStringLiteral("The desktop did not allow TALVORN to take a screenshot. Allow it in the desktop's "
                          "privacy settings.");
}

} // namespace

// Receives the portal's one answer to a request.
class PortalAnswer final : public QObject {
    Q_OBJECT
public:
    std::optional<uint> response;
    QVariantMap results;
    QEventLoop loop;

public slots:
    void answered(uint code, const QVariantMap& values) {
        response = code;
        results = values;
        loop.quit();
    }
};

std::function<QList<ScreenCapture::Display>()> ScreenCapturePortal::followApplicationScreens() {
    struct Shared {
        QMutex mutex;
        QList<Display> displays;
    };
    auto shared = std::make_shared<Shared>();
    const auto refresh = [shared] {
        QList<Display> displays;
        quint32 number = 0;
        for (const QScreen* screen : QGuiApplication::screens())
            displays.append(Display{++number, screen->geometry(), 1.0, screen->name()});
        QMutexLocker lock(&shared->mutex);
        shared->displays = std::move(displays);
    };
    if (qGuiApp) {
        refresh();
        const auto watch = [refresh](QScreen* screen) {
            QObject::connect(screen, &QScreen::geometryChanged, qGuiApp, refresh);
        };
        for (QScreen* screen : QGuiApplication::screens())
            watch(screen);
        QObject::connect(qGuiApp, &QGuiApplication::screenAdded, qGuiApp, [refresh, watch](QScreen* screen) {
            watch(screen);
            refresh();
        });
        QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, qGuiApp, refresh);
    }
    return [shared] {
        QMutexLocker lock(&shared->mutex);
        return shared->displays;
    };
}

ScreenCapturePortal::ScreenCapturePortal(std::function<QList<Display>()> screens, QString busAddress)
    : m_screens(std::move(screens))
    , m_busAddress(std::move(busAddress)) {}

std::expected<QList<ScreenCapture::Display>, PlatformError> ScreenCapturePortal::displays() const {
    QList<Display> displays = m_screens ? m_screens() : QList<Display>();
    if (displays.isEmpty())
        return std::unexpected(PlatformError{QStringLiteral("No display was found to capture.")});
    return displays;
}

std::expected<QImage, PlatformError> ScreenCapturePortal::grabWindow(quint32, bool) const {
    return std::unexpected(PlatformError{QStringLiteral(
        "A single window cannot be captured in this session; capture an area or the whole screen instead.")});
}

std::expected<void, PlatformError> ScreenCapturePortal::scrollDown(const QPoint&, int) const {
    return std::unexpected(PlatformError{QStringLiteral(
        "Scrolling capture needs an X11 session; in this one TALVORN cannot scroll other applications.")});
}

std::expected<QImage, PlatformError> ScreenCapturePortal::grabArea(const QRect& rect, bool) const {
    auto all = displays();
    if (!all)
        return std::unexpected(all.error());
    QRect desktop;
    for (const Display& display : *all)
        desktop |= display.frame;
    const QRect wanted = rect & desktop;
    if (wanted.isEmpty())
        return std::unexpected(PlatformError{QStringLiteral("The area to capture lies outside every display.")});

    QImage picture;
    {
        QMutexLocker lock(&m_mutex);
        const bool fresh = !m_held.isNull() && m_heldAt.secsTo(QDateTime::currentDateTimeUtc()) < holdSeconds;
        // A grab of the whole desktop is the start of a capture: it asks anew and holds the picture for the
        // grab that follows it; that grab uses the held picture up.
        if (rect != desktop && fresh)
            picture = std::exchange(m_held, QImage());
    }
    if (picture.isNull()) {
        auto asked = askPortal();
        if (!asked)
            return std::unexpected(asked.error());
        picture = std::move(*asked);
        // The portal answers in device pixels; the rectangles here are in root points.
        if (picture.size() != desktop.size())
            picture = picture.scaled(desktop.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (rect == desktop) {
            QMutexLocker lock(&m_mutex);
            m_held = picture;
            m_heldAt = QDateTime::currentDateTimeUtc();
        }
    }
    return picture.copy(wanted.translated(-desktop.topLeft())).convertToFormat(QImage::Format_RGB32);
}

void ScreenCapturePortal::releaseHeldPicture() const {
    QMutexLocker lock(&m_mutex);
    m_held = QImage();
}

std::expected<QImage, PlatformError> ScreenCapturePortal::askPortal() const {
    const QString connectionName = QStringLiteral("talvorn-screenshot-%1").arg(++requestCounter);
    std::expected<QImage, PlatformError> result = std::unexpected(PlatformError{});
    {
        QDBusConnection bus = m_busAddress.isEmpty()
                                  ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)
                                  : QDBusConnection::connectToBus(m_busAddress, connectionName);
        const auto noService = [](const QString& detail) {
            return std::unexpected(PlatformError{
                QStringLiteral("The desktop's screenshot service did not answer (%1). Screen capture in this "
                               "session needs xdg-desktop-portal.")
                    .arg(detail)});
        };
        if (!bus.isConnected()) {
            result = noService(bus.lastError().message());
        } else {
            const QString token = QStringLiteral("talvorn%1").arg(requestCounter.loadRelaxed());
            QString sender = bus.baseService().mid(1);
            sender.replace(QLatin1Char('.'), QLatin1Char('_'));
            QString request = QStringLiteral("%1/request/%2/%3").arg(path, sender, token);
            PortalAnswer answer;
            const auto listen = [&](const QString& at) {
                return bus.connect(service, at, QStringLiteral("org.freedesktop.portal.Request"),
                                   QStringLiteral("Response"), &answer, SLOT(answered(uint, QVariantMap)));
            };
            // Listening before asking: the answer may come before the call returns.
            listen(request);
            QDBusMessage call = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.portal.Screenshot"),
                                                               QStringLiteral("Screenshot"));
            call << QString() << QVariantMap{{QStringLiteral("handle_token"), token},
                                             {QStringLiteral("interactive"), false},
                                             {QStringLiteral("modal"), true}};
            const QDBusReply<QDBusObjectPath> handle = bus.call(call, QDBus::Block, 30000);
            if (!handle.isValid()) {
                result = noService(handle.error().message());
            } else {
                if (handle.value().path() != request) {
                    // An older portal names the request its own way.
                    bus.disconnect(service, request, QStringLiteral("org.freedesktop.portal.Request"),
                                   QStringLiteral("Response"), &answer, SLOT(answered(uint, QVariantMap)));
                    request = handle.value().path();
                    listen(request);
                }
                if (!answer.response) {
                    QTimer::singleShot(answerWaitMilliseconds, &answer.loop, &QEventLoop::quit);
                    answer.loop.exec();
                }
                if (!answer.response) {
                    result = std::unexpected(PlatformError{
                        QStringLiteral("The desktop did not answer the screenshot request. Try again.")});
                } else if (*answer.response == 1) {
                    result = std::unexpected(PlatformError{QStringLiteral("The screenshot was cancelled."),
                                                           PlatformError::Reason::cancelled});
                } else if (*answer.response != 0) {
                    m_refused = true;
                    result = std::unexpected(PlatformError{refusedMessage(), PlatformError::Reason::refused});
                } else {
                    const QUrl uri(answer.results.value(QStringLiteral("uri")).toString());
                    QImageReader reader(uri.toLocalFile());
                    reader.setAllocationLimit(512);
                    const QSize size = reader.size();
                    QImage image;
                    if (uri.isLocalFile() && size.isValid() && size.width() <= 24000 && size.height() <= 24000)
                        image = reader.read();
                    if (image.isNull())
                        result = std::unexpected(PlatformError{
                            QStringLiteral("The desktop's screenshot could not be read. Try again.")});
                    else
                        result = image;
                }
            }
        }
    }
    QDBusConnection::disconnectFromBus(connectionName);
    return result;
}

} // namespace talvorn::platform

#include "ScreenCapturePortal.moc"
