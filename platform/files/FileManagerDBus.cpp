#include "platform/files/FileManagerDBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QProcess>
#include <QUrl>
#include <QUuid>

namespace talvorn::platform {

namespace {

const QString serviceName = QStringLiteral("org.freedesktop.FileManager1");

QDBusMessage fileManagerCall(const QString& method) {
    return QDBusMessage::createMethodCall(serviceName, QStringLiteral("/org/freedesktop/FileManager1"), serviceName, method);
}

QDBusMessage busCall(const QString& method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("org.freedesktop.DBus"), method);
}

} // namespace

struct FileManagerDBus::Bus {
    QDBusConnection connection;
    QString privateName;
};

FileManagerDBus::FileManagerDBus(const QString& busAddress, FolderOpener openFolder, QObject* parent)
    : QObject(parent), m_openFolder(std::move(openFolder)) {
    if (busAddress.isEmpty()) {
        m_bus = std::make_unique<Bus>(Bus{QDBusConnection::sessionBus(), {}});
    } else {
        const QString name = QStringLiteral("talvorn-file-manager-") + QUuid::createUuid().toString(QUuid::Id128);
        m_bus = std::make_unique<Bus>(Bus{QDBusConnection::connectToBus(busAddress, name), name});
    }
    if (!m_openFolder)
        m_openFolder = [](const QString& folder) {
            return QProcess::startDetached(QStringLiteral("xdg-open"), {QUrl::fromLocalFile(folder).toString()});
        };
}

FileManagerDBus::~FileManagerDBus() {
    if (!m_bus->privateName.isEmpty())
        QDBusConnection::disconnectFromBus(m_bus->privateName);
}

void FileManagerDBus::showItems(const QStringList& paths, Done done) {
    QStringList uris;
    for (const QString& path : paths)
        uris.append(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    QDBusMessage call = fileManagerCall(QStringLiteral("ShowItems"));
    call << uris << QString();
    auto* watcher = new QDBusPendingCallWatcher(m_bus->connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, done = std::move(done)] {
        watcher->deleteLater();
        if (watcher->isError()) {
            m_processId.reset();
            done(std::unexpected(PlatformError{QStringLiteral("No file manager answered: %1").arg(watcher->error().message())}));
            return;
        }
        refreshProcessId([done] { done({}); });
    });
}

void FileManagerDBus::launch(const QString& folder, Done done) {
    QDBusMessage call = busCall(QStringLiteral("StartServiceByName"));
    call << serviceName << quint32(0);
    auto* watcher = new QDBusPendingCallWatcher(m_bus->connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, folder, done = std::move(done)] {
        watcher->deleteLater();
        if (watcher->isError()) {
            openFallback(folder, done);
            return;
        }
        refreshProcessId([done] { done({}); });
    });
}

void FileManagerDBus::openFallback(const QString& folder, const Done& done) {
    if (m_openFolder(folder))
        done({});
    else
        done(std::unexpected(PlatformError{QStringLiteral("No file manager could be started, and the folder could not be opened.")}));
}

void FileManagerDBus::refreshProcessId(std::function<void()> then) {
    QDBusMessage call = busCall(QStringLiteral("GetConnectionUnixProcessID"));
    call << serviceName;
    auto* watcher = new QDBusPendingCallWatcher(m_bus->connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, then = std::move(then)] {
        watcher->deleteLater();
        QDBusPendingReply<quint32> reply = *watcher;
        if (reply.isError())
            m_processId.reset();
        else
            m_processId = qint64(reply.value());
        then();
    });
}

} // namespace talvorn::platform
