#include "platform/files/FileManagerDBus.h"

#include "platform/dbus/SessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <utility>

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

// Each call takes the owner's connection as it is then: the session's bus may have restarted.
struct FileManagerDBus::Bus {
    std::shared_ptr<SessionBus> owner;
    QDBusConnection connection() const { return owner->connection(); }
};

FileManagerDBus::FileManagerDBus(const QString& busAddress, FolderOpener openFolder, QObject* parent)
    : QObject(parent)
    , m_bus(std::make_unique<Bus>(Bus{SessionBus::of(busAddress)}))
    , m_openFolder(std::move(openFolder)) {}

FileManagerDBus::~FileManagerDBus() = default;

void FileManagerDBus::showItems(const QStringList& paths, Done done) {
    QStringList uris;
    for (const QString& path : paths)
        uris.append(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    QDBusMessage call = fileManagerCall(QStringLiteral("ShowItems"));
    call << uris << QString();
    auto* watcher = new QDBusPendingCallWatcher(m_bus->connection().asyncCall(call), this);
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
    auto* watcher = new QDBusPendingCallWatcher(m_bus->connection().asyncCall(call), this);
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
    const PlatformError neither{QStringLiteral("No file manager could be started, and the folder could not be opened.")};
    if (m_openFolder) {
        if (m_openFolder(folder))
            done({});
        else
            done(std::unexpected(neither));
        return;
    }
    // xdg-open says within moments when the desktop has no program for folders (exit 3 or 4); a
    // handler it runs in the foreground keeps it going, and that is taken as opened. Not parented: a
    // handler still running is not killed with this object.
    auto* process = new QProcess;
    process->setProgram(QStringLiteral("xdg-open"));
    process->setArguments({QUrl::fromLocalFile(folder).toString()});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto answered = std::make_shared<bool>(false);
    auto answer = [answered, done](std::expected<void, PlatformError> outcome) {
        if (std::exchange(*answered, true))
            return;
        done(std::move(outcome));
    };
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    connect(process, &QProcess::finished, this, [answer](int code, QProcess::ExitStatus status) {
        if (status == QProcess::NormalExit && code == 0)
            answer({});
        else
            answer(std::unexpected(PlatformError{
                QStringLiteral("No file manager could be started, and the desktop has no program that opens "
                               "folders (xdg-open ended with %1).")
                    .arg(status == QProcess::NormalExit ? QString::number(code) : QStringLiteral("a crash"))}));
    });
    connect(process, &QProcess::errorOccurred, this, [answer](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            answer(std::unexpected(PlatformError{
                QStringLiteral("No file manager could be started, and xdg-open is not installed to open the folder.")}));
    });
    QTimer::singleShot(openerVerdict, this, [answer] { answer({}); });
    process->start();
}

void FileManagerDBus::refreshProcessId(std::function<void()> then) {
    QDBusMessage call = busCall(QStringLiteral("GetConnectionUnixProcessID"));
    call << serviceName;
    auto* watcher = new QDBusPendingCallWatcher(m_bus->connection().asyncCall(call), this);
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
