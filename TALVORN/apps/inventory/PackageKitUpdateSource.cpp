/*
 * Runs one PackageKit transaction over D-Bus and blocks the calling thread until it ends.
 * updates() opens a connection of its own, creates the transaction, subscribes a
 * TransactionListener to its signals and then starts GetUpdates. A local event loop delivers those
 * signals while the deadline and the cancel flag are polled. The packages gathered are then
 * narrowed to the wanted names, and failures come back as a sentence to show.
 */
#include "TALVORN/apps/inventory/PackageKitUpdateSource.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QUuid>

namespace talvorn {

namespace {

const QString kService = QStringLiteral("org.freedesktop.PackageKit");
const QString kTransaction = QStringLiteral("org.freedesktop.PackageKit.Transaction");

// Gathers one transaction's Package signals until Finished or ErrorCode.
class TransactionListener final : public QObject {
    Q_OBJECT
public:
    QHash<QString, QString> packages;
    std::optional<QString> error;
    bool finished = false;

public Q_SLOTS:
    void package(uint, const QString& id, const QString&) {
        // "name;version;arch;data"
        const QStringList parts = id.split(QLatin1Char(';'));
        // "bash;5.2;amd64;repo" is stored as bash → 5.2. An id without a version part or with an
        // empty name is skipped, and a repeated name keeps the last version received.
        if (parts.size() >= 2 && !parts[0].isEmpty())
            packages.insert(parts[0], parts[1].left(1024));
    }
    // Recording an error does not end the wait in updates(), which watches finished; the error is
    // looked at after that.
    void errorCode(uint, const QString& details) { error = details.left(300); }
    void done(uint, uint) { finished = true; }
};

} // namespace

std::expected<QHash<QString, QString>, QString> PackageKitUpdateSource::updates(const QStringList& wanted,
                                                                               const std::atomic<bool>& cancelled) const {
    // A fresh name gives each call its own connection, so closing it cannot cut off another call
    // running at the same time.
    const QString name = QStringLiteral("talvorn-packagekit-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDBusConnection bus = m_address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, name)
                                              : QDBusConnection::connectToBus(m_address, name);
    // Closes the named connection on every return path below, early failures included.
    struct Disconnect {
        QString name;
        ~Disconnect() { QDBusConnection::disconnectFromBus(name); }
    } disconnect{name};
    const QString unavailable = QStringLiteral("The system's package cache couldn't be read through PackageKit.");
    if (!bus.isConnected())
        return std::unexpected(unavailable);
    QDBusMessage create = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/PackageKit"), kService,
                                                         QStringLiteral("CreateTransaction"));
    const QDBusReply<QDBusObjectPath> path = bus.call(create, QDBus::Block, 10000);
    if (!path.isValid())
        return std::unexpected(unavailable);
    TransactionListener listener;
    const QString transaction = path.value().path();
    // The signals are subscribed to before GetUpdates is sent, because Package signals emitted
    // before a subscription would be lost.
    bus.connect(kService, transaction, kTransaction, QStringLiteral("Package"), &listener, SLOT(package(uint,QString,QString)));
    bus.connect(kService, transaction, kTransaction, QStringLiteral("ErrorCode"), &listener, SLOT(errorCode(uint,QString)));
    bus.connect(kService, transaction, kTransaction, QStringLiteral("Finished"), &listener, SLOT(done(uint,uint)));
    QDBusMessage get = QDBusMessage::createMethodCall(kService, transaction, kTransaction, QStringLiteral("GetUpdates"));
    get << QVariant::fromValue<qulonglong>(0);
    const QDBusMessage started = bus.call(get, QDBus::Block, 10000);
    if (started.type() == QDBusMessage::ErrorMessage)
        return std::unexpected(unavailable);
    QDeadlineTimer deadline(60000);
    QEventLoop loop;
    // The listener's slots run from this thread's event loop, so sleeping here would hold the
    // signals back. Each turn lasts at most about 50 ms, which bounds how late a cancellation is
    // noticed.
    while (!listener.finished && !deadline.hasExpired() && !cancelled.load()) {
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Cancellation is tested first, so it wins even over a transaction that finished in the same
    // turn.
    if (cancelled.load())
        return std::unexpected(QStringLiteral("The check was cancelled."));
    if (!listener.finished)
        return std::unexpected(QStringLiteral("PackageKit took too long to answer."));
    if (listener.error)
        return std::unexpected(unavailable);
    // Wanted packages without a listed update are left out, so an empty hash is a valid answer and
    // not a failure.
    QHash<QString, QString> found;
    for (const QString& package : wanted)
        if (listener.packages.contains(package))
            found.insert(package, listener.packages.value(package));
    return found;
}

} // namespace talvorn

#include "PackageKitUpdateSource.moc"
