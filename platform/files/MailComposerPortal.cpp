#include "platform/files/MailComposerPortal.h"
#include "platform/dbus/SessionBus.h"

#include <QCoreApplication>
#include <QFile>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QUuid>
#include <QVariantMap>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn::platform {

namespace {

PlatformError notSetUp() {
    return PlatformError{QStringLiteral("No mail program is set up. Choose one in the desktop's settings and try "
                                        "again.")};
}

// Opened without following a FIFO's wait, and taken only when it is a regular file.
std::expected<QDBusUnixFileDescriptor, PlatformError> openAttachment(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::unexpected(PlatformError{QStringLiteral("“%1” can't be opened.").arg(path)});
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::unexpected(PlatformError{QStringLiteral("“%1” isn't a file that can be attached.").arg(path)});
    }
    QDBusUnixFileDescriptor descriptor(fd);
    // The descriptor object holds its own copy.
    ::close(fd);
    return descriptor;
}

} // namespace

MailComposerPortal::MailComposerPortal(QString busAddress)
    : m_busAddress(std::move(busAddress)) {
    if (!m_busAddress.isEmpty()) {
        m_connectionName = QStringLiteral("talvorn-mail-") + QUuid::createUuid().toString(QUuid::Id128);
        QDBusConnection::connectToBus(m_busAddress, m_connectionName);
    }
}

MailComposerPortal::~MailComposerPortal() {
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
}

void MailComposerPortal::compose(const QStringList& files, const QList<QUrl>& links, Done done) {
    const QDBusConnection bus =
        m_connectionName.isEmpty() ? SessionBus::of()->connection() : QDBusConnection(m_connectionName);
    if (!bus.isConnected()) {
        done(std::unexpected(notSetUp()));
        return;
    }
    QList<QDBusUnixFileDescriptor> attachments;
    for (const QString& path : files) {
        auto attachment = openAttachment(path);
        if (!attachment) {
            done(std::unexpected(attachment.error()));
            return;
        }
        attachments.push_back(std::move(*attachment));
    }
    QVariantMap options;
    if (!attachments.isEmpty())
        options.insert(QStringLiteral("attachment_fds"), QVariant::fromValue(attachments));
    if (!links.isEmpty()) {
        QStringList lines;
        for (const QUrl& link : links)
            lines.push_back(link.toString());
        options.insert(QStringLiteral("body"), lines.join(QLatin1Char('\n')));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Email"), QStringLiteral("ComposeEmail"));
    call << QString() << options;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, qApp, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            // No portal, or one without an e-mail backend.
            done(std::unexpected(notSetUp()));
            return;
        }
        done({});
    });
}

} // namespace talvorn::platform
