#pragma once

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
// answered with `picture` written to a file, as cancelled or as refused, like the real portal after
// its dialog. Main thread; the caller's blocking request runs on another.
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
    int requests = 0;

public slots:
    QDBusObjectPath Screenshot(const QString& parent, const QVariantMap& options, const QDBusMessage& message) {
        Q_UNUSED(parent);
        ++requests;
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                    .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        QVariantMap results;
        if (answer == Answer::picture) {
            const QString file = QDir(m_folder).filePath(QStringLiteral("Screenshot-%1.png").arg(requests));
            picture.save(file, "PNG");
            results.insert(QStringLiteral("uri"), QUrl::fromLocalFile(file).toString());
        }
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
