#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QImage>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

namespace talvorn::platform {

// The desktop's screenshot portal as a test plays it, on a bus of the test's own: each request is
// answered with `picture` written to a file (a colour request with `colour`), as cancelled or as
// refused, like the real portal after its dialog. Main thread; the caller's blocking request runs on another.
class StandInScreenshotPortal final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")

public:
    enum class Answer : uint { picture = 0, cancelled = 1, refused = 2 };

    StandInScreenshotPortal(const QString& busAddress, QString folder)
        : m_bus(QDBusConnection::connectToBus(busAddress, QStringLiteral("stand-in-portal")))
        , m_folder(std::move(folder)) {
        m_bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this, QDBusConnection::ExportAllSlots);
        registered = m_bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    ~StandInScreenshotPortal() override { QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-portal")); }

    bool registered = false;
    Answer answer = Answer::picture;
    QImage picture;
    // The sRGB components a PickColor request answers with.
    double colour[3] = {0, 0, 0};
    int requests = 0;

public slots:
    QDBusObjectPath Screenshot(const QString& parent, const QVariantMap& options, const QDBusMessage& message) {
        Q_UNUSED(parent);
        ++requests;
        QVariantMap results;
        if (answer == Answer::picture) {
            const QString file = QDir(m_folder).filePath(QStringLiteral("Screenshot-%1.png").arg(requests));
            picture.save(file, "PNG");
            results.insert(QStringLiteral("uri"), QUrl::fromLocalFile(file).toString());
        }
        return respond(options, message, results);
    }
    QDBusObjectPath PickColor(const QString& parent, const QVariantMap& options, const QDBusMessage& message) {
        Q_UNUSED(parent);
        ++requests;
        QVariantMap results;
        if (answer == Answer::picture) {
            QDBusArgument value;
            value.beginStructure();
            value << colour[0] << colour[1] << colour[2];
            value.endStructure();
            results.insert(QStringLiteral("color"), QVariant::fromValue(value));
        }
        return respond(options, message, results);
    }

private:
    // The request's handle, as the portal names it, and its Response once the call has returned.
    QDBusObjectPath respond(const QVariantMap& options, const QDBusMessage& message, const QVariantMap& results) {
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                    .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        const uint code = uint(answer);
        QTimer::singleShot(0, this, [this, request, code, results] {
            QDBusMessage response =
                QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            response << code << results;
            m_bus.send(response);
        });
        return QDBusObjectPath(request);
    }

private:
    QDBusConnection m_bus;
    QString m_folder;
};

} // namespace talvorn::platform
