/*
 * Turns UDisks2's object tree into the list of the user's mounted volumes, and unmounts one on
 * request. A watch fetches the whole tree when it is made and again after each signal, has
 * volumesFrom filter and name the volumes, then adds their sizes before handing the list on.
 * Ejecting fetches the tree anew, lets ejectPlanFrom pick the objects to call, and chains the
 * calls, each started from the answer to the one before. Method calls don't wait for their
 * replies, so results arrive through the event loop. Both paths read mount points with the same
 * helper, so a mountPoint from a listed volume can be matched as it stands.
 */
#include "platform/disks/DiskVolumesUDisks.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QObject>
#include <QStorageInfo>
#include <algorithm>

namespace talvorn::platform {

namespace {

const QString root = QStringLiteral("/org/freedesktop/UDisks2");
const QString filesystemInterface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString blockInterface = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString loopInterface = QStringLiteral("org.freedesktop.UDisks2.Loop");
const QString partitionInterface = QStringLiteral("org.freedesktop.UDisks2.Partition");
const QString driveInterface = QStringLiteral("org.freedesktop.UDisks2.Drive");

// A missing property or one of another type gives an empty path, which callers test for as "none".
QDBusObjectPath objectPath(const QVariant& value) {
    if (value.canConvert<QDBusObjectPath>())
        return value.value<QDBusObjectPath>();
    return {};
}

// The loop device a block belongs to: itself, or the partitioned device it is a partition of.
std::optional<QDBusObjectPath> loopOf(const DiskVolumesUDisks::ManagedObjects& objects, const QDBusObjectPath& path) {
    const QMap<QString, QVariantMap> interfaces = objects.value(path);
    if (interfaces.contains(loopInterface))
        return path;
    // For a partitioned image, the mounted filesystem sits on a partition such as loop0p1, which
    // has no Loop interface itself. Its Table property leads to loop0, which does, and that is the
    // device to detach.
    const auto partition = interfaces.constFind(partitionInterface);
    if (partition == interfaces.cend())
        return std::nullopt;
    const QDBusObjectPath table = objectPath(partition->value(QStringLiteral("Table")));
    if (!table.path().isEmpty() && objects.value(table).contains(loopInterface))
        return table;
    return std::nullopt;
}

// MountPoints is a list of NUL-terminated byte strings; QtDBus hands it over as a list of byte
// arrays, or still marshalled when it did not know the type.
QStringList mountPoints(const QVariant& value) {
    QList<QByteArray> raw;
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        // The signature is checked before extraction because streaming a differently typed
        // argument into the list would not yield valid data. Any other signature leaves the list
        // empty.
        if (argument.currentSignature() == QLatin1String("aay"))
            argument >> raw;
    } else if (value.metaType() == QMetaType::fromType<QList<QByteArray>>()) {
        raw = value.value<QList<QByteArray>>();
    }
    QStringList points;
    for (QByteArray point : raw) {
        // "/run/media/me/STICK" arrives with a NUL at its end, which must go or the string would
        // not equal the path used elsewhere. An entry with another NUL inside is dropped, as a
        // path cannot contain one.
        if (point.endsWith('\0'))
            point.chop(1);
        if (!point.isEmpty() && !point.contains('\0'))
            points.push_back(QString::fromUtf8(point));
    }
    return points;
}

// The closing slashes matter: "/media/me/STICK" matches, while "/mediastore/x" and "/media" itself
// do not.
bool userMount(const QString& point) {
    return point.startsWith(QLatin1String("/media/")) || point.startsWith(QLatin1String("/run/media/"));
}

class UDisksWatch final : public QObject, public DiskVolumes::Watch {
    Q_OBJECT

public:
    UDisksWatch(QDBusConnection bus, QString service, std::function<void(const QList<DiskVolumes::Volume>&)> changed)
        : m_bus(std::move(bus))
        , m_service(std::move(service))
        , m_changed(std::move(changed)) {
        // Subscribed before the first read, so a change that happens while that read is under way
        // still triggers another. The empty object path matches signals from every object of the
        // service.
        for (const auto& [interface, member] : signalsHeard())
            m_bus.connect(m_service, QString(), interface, member, this, SLOT(somethingChanged()));
        read();
    }
    ~UDisksWatch() override {
        // QtDBus drops a subscription only when the arguments equal those it was made with, so
        // this loop must mirror the one in the constructor.
        for (const auto& [interface, member] : signalsHeard())
            m_bus.disconnect(m_service, QString(), interface, member, this, SLOT(somethingChanged()));
    }

private slots:
    void somethingChanged() { read(); }

private:
    // One list serves both connecting and disconnecting, which keeps the two in step.
    // PropertiesChanged is needed besides the ObjectManager signals because mounting a filesystem
    // already known changes its MountPoints property without adding or removing an object.
    static QList<std::pair<QString, QString>> signalsHeard() {
        return {{QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("InterfacesAdded")},
                {QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("InterfacesRemoved")},
                {QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged")}};
    }

    // Asked without waiting; a burst of signals may ask more than once, and each answer is a whole list.
    void read() {
        const QDBusMessage call = QDBusMessage::createMethodCall(
            m_service, root, QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"));
        // The watcher is a child of this watch, so destroying the watch also destroys the pending
        // watchers and no late answer reaches m_changed.
        auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
            watcher->deleteLater();
            const QDBusPendingReply<DiskVolumesUDisks::ManagedObjects> reply = *watcher;
            // After a failed read the listener keeps the list it last got; the next signal asks
            // again.
            if (reply.isError())
                return;
            QList<DiskVolumes::Volume> volumes = DiskVolumesUDisks::volumesFrom(reply.value());
            for (DiskVolumes::Volume& volume : volumes) {
                const QStorageInfo storage(volume.mountPoint);
                // When the filesystem can't be queried, both sizes stay unset, so the listener can
                // tell "unknown" from zero bytes.
                if (storage.isValid() && storage.isReady()) {
                    volume.available = storage.bytesAvailable();
                    volume.total = storage.bytesTotal();
                }
            }
            m_changed(volumes);
        });
    }

    QDBusConnection m_bus;
    QString m_service;
    std::function<void(const QList<DiskVolumes::Volume>&)> m_changed;
};

} // namespace

DiskVolumesUDisks::DiskVolumesUDisks(QDBusConnection bus, QString service)
    : m_bus(std::move(bus))
    , m_service(std::move(service)) {
    // QtDBus can only unpack the nested reply once its types are registered, so this happens
    // before any call is made. The inner maps are registered as well as the whole, since
    // ManagedObjects is built from them.
    qDBusRegisterMetaType<QVariantMap>();
    qDBusRegisterMetaType<QMap<QString, QVariantMap>>();
    qDBusRegisterMetaType<ManagedObjects>();
}

std::unique_ptr<DiskVolumes::Watch> DiskVolumesUDisks::watch(std::function<void(const QList<Volume>&)> changed) {
    // Only the connection to the bus is checked here. A later failure of the service to answer
    // shows up as no call to `changed`.
    if (!m_bus.isConnected())
        return nullptr;
    return std::make_unique<UDisksWatch>(m_bus, m_service, std::move(changed));
}

QList<DiskVolumes::Volume> DiskVolumesUDisks::volumesFrom(const ManagedObjects& objects) {
    QList<Volume> volumes;
    for (auto object = objects.cbegin(); object != objects.cend(); ++object) {
        const QMap<QString, QVariantMap>& interfaces = object.value();
        const auto filesystem = interfaces.constFind(filesystemInterface);
        // Drives and bare partition tables are objects too, but carry no Filesystem interface.
        if (filesystem == interfaces.cend())
            continue;
        const QVariantMap block = interfaces.value(blockInterface);
        // A hint that is absent reads as false, so a volume is left out only when UDisks2 marks it
        // explicitly.
        if (block.value(QStringLiteral("HintSystem")).toBool() || block.value(QStringLiteral("HintIgnore")).toBool())
            continue;
        // A filesystem mounted at two user folders gives two volumes, each with its own mount
        // point.
        for (const QString& point : mountPoints(filesystem->value(QStringLiteral("MountPoints")))) {
            if (!userMount(point))
                continue;
            const QString label = block.value(QStringLiteral("IdLabel")).toString().trimmed();
            Volume volume;
            const QString folder = QFileInfo(point).fileName();
            // The label is trimmed first, so one made of spaces counts as none and the folder name
            // is used. Labels are cut to 60 characters; the full mount point is the last resort
            // when the path has no final name.
            volume.name = !label.isEmpty() ? label.left(60) : !folder.isEmpty() ? folder : point;
            volume.mountPoint = point;
            volume.isDiskImage = loopOf(objects, object.key()).has_value();
            volumes.push_back(volume);
        }
    }
    // The map is ordered by object path, so without this sort the list would follow device names
    // rather than the promised mount points.
    std::ranges::sort(volumes, {}, &Volume::mountPoint);
    return volumes;
}

std::optional<DiskVolumesUDisks::EjectPlan> DiskVolumesUDisks::ejectPlanFrom(const ManagedObjects& objects,
                                                                           const QString& mountPoint) {
    for (auto object = objects.cbegin(); object != objects.cend(); ++object) {
        const auto filesystem = object.value().constFind(filesystemInterface);
        // The mount point must equal an entry exactly; "/media/me/STICK/" with a closing slash
        // would not be found.
        if (filesystem == object.value().cend() ||
            !mountPoints(filesystem->value(QStringLiteral("MountPoints"))).contains(mountPoint))
            continue;
        EjectPlan plan{object.key(), loopOf(objects, object.key()), std::nullopt};
        // A loop device takes precedence, so a plan never holds both a loop and a drive. A drive
        // path of "/" is D-Bus's way of saying there is none. A drive that isn't Ejectable leaves
        // both empty, and ejecting then ends after the unmount.
        if (!plan.loop) {
            const QDBusObjectPath drive = objectPath(object.value().value(blockInterface).value(QStringLiteral("Drive")));
            if (drive.path() != QLatin1String("/") && !drive.path().isEmpty() &&
                objects.value(drive).value(driveInterface).value(QStringLiteral("Ejectable")).toBool())
                plan.drive = drive;
        }
        return plan;
    }
    return std::nullopt;
}

namespace {

// Calls one method taking only an empty options map and answers whether it worked; `gone` also
// counts an object or method that no longer exists.
void callWithOptions(QDBusConnection bus, const QString& service, const QDBusObjectPath& path, const QString& interface,
                     const QString& method, bool goneCounts, std::function<void(bool)> done) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path.path(), interface, method);
    call << QVariantMap{};
    // Without a parent, the watcher lives until its answer comes and then deletes itself, so the
    // call doesn't depend on the object that started it.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, goneCounts, done] {
        watcher->deleteLater();
        const QDBusPendingReply<> reply = *watcher;
        const QString error = reply.isError() ? reply.error().name() : QString();
        // With goneCounts, deleting a loop device that vanished on unmount fails with
        // UnknownObject and still reports true. Any other error reports false.
        done(!reply.isError() || (goneCounts && (error == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
                                                 error == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))));
    });
}

} // namespace

void DiskVolumesUDisks::eject(const QString& mountPoint, std::function<void(bool)> done) {
    if (!m_bus.isConnected()) {
        done(false);
        return;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(
        m_service, root, QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call));
    // The lambda captures copies of the bus and service name, not `this`, so the chain runs on and
    // answers even if this object is destroyed meanwhile.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, bus = m_bus, service = m_service, mountPoint, done] {
        watcher->deleteLater();
        const QDBusPendingReply<ManagedObjects> reply = *watcher;
        const std::optional<EjectPlan> plan = reply.isError() ? std::nullopt : ejectPlanFrom(reply.value(), mountPoint);
        // Reached when the tree could not be read, or when nothing is mounted there any more, such
        // as after the disk was unmounted elsewhere.
        if (!plan) {
            done(false);
            return;
        }
        // goneCounts is false here: a filesystem that has disappeared was not unmounted by this
        // call, so the answer is false and the loop or drive is left alone.
        callWithOptions(bus, service, plan->filesystem, filesystemInterface, QStringLiteral("Unmount"), false,
                        [bus, service, plan = *plan, done](bool unmounted) {
            if (!unmounted) {
                done(false);
                return;
            }
            if (plan.loop) {
                // For a disk image the outcome of Delete is the final answer, so an image that was
                // unmounted but not detached reports false.
                callWithOptions(bus, service, *plan.loop, loopInterface, QStringLiteral("Delete"), true, done);
            } else if (plan.drive) {
                callWithOptions(bus, service, *plan.drive, driveInterface, QStringLiteral("Eject"), true,
                                [done](bool) { done(true); });
            } else {
                done(true);
            }
        });
    });
}

} // namespace talvorn::platform

#include "DiskVolumesUDisks.moc"
