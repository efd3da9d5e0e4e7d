/*
 * Reads the machine's state on the spot: the clock, files under proc and sys beneath a root, the
 * interface list, D-Bus services and, as the last resort for idle time, the X server. The readings
 * filter and parse what they get; a source that cannot be used at all gives nullopt, while a
 * single unusable mount, address or USB entry is just left out. The parsers for processor ticks
 * and mounts take plain bytes, so they need no files. What lasts from call to call and changes is
 * the X connection with its flags, guarded by a mutex.
 */
#include "platform/power/SystemReadingsLinux.h"
#include "platform/dbus/SessionBus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <cctype>
#include <limits>
#include <arpa/inet.h>
#include <ctime>
#include <ifaddrs.h>
#include <memory>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <mutex>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

namespace talvorn::platform {
namespace {

// Milliseconds a method call may block its thread before it counts as failed.
constexpr int busTimeout = 1000;

// A file that cannot be opened and an empty one look the same to the caller; where the difference
// matters, as in volumes(), the file is opened directly.
QByteArray readFile(const QString& path, qint64 limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(limit);
}

QString readLine(const QString& path) {
    return QString::fromUtf8(readFile(path, 4096)).trimmed();
}

// A bus for one reading: the session's own, or the one a test gave (a connection of this call only).
class Bus final {
public:
    // An empty m_name marks a shared connection. A given address gets its own connection under a
    // fresh UUID name, so two readings at once never close each other's. The initializer of
    // m_connection uses m_name, which is why m_name has to be declared first.
    Bus(const QString& address, QDBusConnection::BusType type)
        : m_name(address.isEmpty() ? QString()
                                   : QStringLiteral("talvorn-readings-") + QUuid::createUuid().toString(QUuid::Id128))
        , m_connection(address.isEmpty() ? (type == QDBusConnection::SystemBus ? QDBusConnection::systemBus()
                                                                              : SessionBus::of()->connection())
                                         : QDBusConnection::connectToBus(address, m_name)) {}
    // Only the private connection is closed; the shared ones serve other users in the process.
    ~Bus() {
        if (!m_name.isEmpty())
            QDBusConnection::disconnectFromBus(m_name);
    }
    // A copy would carry the same name and close the connection while the other still uses it.
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    // Asks nothing of a service that is not on the bus, so a missing one costs no timeout.
    std::optional<QDBusMessage> call(const QString& service, const QString& path, const QString& interface,
                                     const QString& method) const {
        if (!m_connection.isConnected() || !m_connection.interface() ||
            !m_connection.interface()->isServiceRegistered(service).value())
            return std::nullopt;
        const QDBusMessage reply = m_connection.call(
            QDBusMessage::createMethodCall(service, path, interface, method), QDBus::Block, busTimeout);
        // Callers take arguments().first() without a check of their own, so a reply without
        // arguments has to be turned away here.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return std::nullopt;
        return reply;
    }

private:
    QString m_name;
    QDBusConnection m_connection;
};

// Both results carry the deleter, but unique_ptr does not call it on null, so callers only need to
// test the pointer.
std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> interfaceAddresses() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return {nullptr, ::freeifaddrs};
    return {list, ::freeifaddrs};
}

// Mount paths in mountinfo escape blanks, tabs, new lines and backslashes as octal.
QString unescapeMountPath(const QByteArray& field) {
    QByteArray path;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // "/media/My\040Disk" becomes "/media/My Disk": 040 in octal is 32, a blank, and the added
        // 3 plus the loop's own step pass all four characters. A backslash without three valid
        // octal digits, or with a code above 255, is copied as it stands. Bytes are collected
        // first and decoded at the end, since one UTF-8 character can span several of them.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && code < 256) {
                path.append(char(code));
                i += 3;
                continue;
            }
        }
        path.append(field[i]);
    }
    return QString::fromUtf8(path);
}

} // namespace

// The X server's idle counter, through one connection opened on first use and again after it broke.
// Readings run on the samplers' threads, one at a time or not: the mutex keeps the connection whole.
struct SystemReadingsLinux::XIdle {
    struct Disconnect {
        void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
    };

    // Empty means no X server to ask: seconds() then answers absent without trying to connect.
    QByteArray display;
    std::mutex mutex;
    std::unique_ptr<xcb_connection_t, Disconnect> connection;
    // The window the idle query is made against; XCB_NONE when the server listed no screen with
    // the wanted number.
    xcb_window_t root = XCB_NONE;
    // Once cleared it stays so. A server that cannot be reached leaves it true, so the next call
    // tries again.
    bool supported = true;

    std::optional<double> seconds() {
        // Held over the whole round trip, so a second caller waits and cannot replace the
        // connection while a query is using it.
        std::lock_guard lock(mutex);
        if (display.isEmpty() || !supported)
            return std::nullopt;
        // A connection that breaks during a query makes that reading absent; the next call finds
        // the error here and connects anew.
        if (!connection || xcb_connection_has_error(connection.get())) {
            int screenNumber = 0;
            connection.reset(xcb_connect(display.constData(), &screenNumber));
            // xcb_connect returns an object even when it fails, so only the error check tells
            // whether there is a connection.
            if (xcb_connection_has_error(connection.get())) {
                connection.reset();
                return std::nullopt;
            }
            // xcb keeps this reply in its own cache and frees it with the connection; it must not
            // be freed here.
            const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection.get(), &xcb_screensaver_id);
            if (!extension || !extension->present) {
                // A server without the extension will not grow it.
                supported = false;
                connection.reset();
                return std::nullopt;
            }
            xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
            // The display string chooses the screen: ":0.1" sets screenNumber to 1, so the
            // iterator moves one step. It stops early if the server has fewer screens.
            for (int i = 0; i < screenNumber && screens.rem; ++i)
                xcb_screen_next(&screens);
            root = screens.rem ? screens.data->root : XCB_NONE;
        }
        if (root == XCB_NONE)
            return std::nullopt;
        // xcb allocates the reply with malloc and leaves it to the caller, hence std::free. A
        // failed query comes back as null.
        const std::unique_ptr<xcb_screensaver_query_info_reply_t, decltype(&std::free)> info(
            xcb_screensaver_query_info_reply(connection.get(), xcb_screensaver_query_info(connection.get(), root),
                                             nullptr),
            &std::free);
        if (!info)
            return std::nullopt;
        return double(info->ms_since_user_input) / 1000.0;
    }
};

SystemReadingsLinux::SystemReadingsLinux(PowerBuses buses, QString root, QByteArray display)
    : m_buses(std::move(buses))
    , m_root(std::move(root))
    , m_xIdle(std::make_unique<XIdle>()) {
    // Paths are joined as m_root + "proc/stat", so the root must end in a slash: "/tmp/tree"
    // becomes "/tmp/tree/", and "/" stays as it is.
    if (!m_root.endsWith(QLatin1Char('/')))
        m_root.append(QLatin1Char('/'));
    m_xIdle->display = std::move(display);
}

SystemReadingsLinux::~SystemReadingsLinux() = default;

std::optional<double> SystemReadingsLinux::xIdleSeconds() const {
    return m_xIdle->seconds();
}

double SystemReadingsLinux::uptime() const {
    // On Linux CLOCK_MONOTONIC stands still during suspend, which leaves the time asleep out;
    // CLOCK_BOOTTIME would count it.
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// All or nothing: a malformed processor line makes the whole reading absent, because dropping it
// would shift the later processors to other positions in the list.
std::optional<QList<SystemReadings::ProcessorTicks>> SystemReadingsLinux::parseProcessorTicks(const QByteArray& stat) {
    QList<ProcessorTicks> processors;
    for (const QByteArray& line : stat.split('\n')) {
        // The line of totals begins with "cpu" and a blank, so asking for a digit in fourth place
        // keeps "cpu0" and "cpu1" but not the sum. The size test must come before line[3] is read.
        if (!line.startsWith("cpu") || line.size() < 4 || !std::isdigit(static_cast<unsigned char>(line[3])))
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        // The label and the first four counters are required. Later columns that are missing stay
        // 0, and those past the eighth are ignored: they hold guest time, which the kernel already
        // counts in user and nice.
        if (fields.size() < 5)
            return std::nullopt;
        // For "cpu0 10 1 5 100 2 0 3 0" the entry gets user 10, system 5 + 0 + 3 + 0 = 8, idle 100
        // + 2 = 102 and nice 1.
        quint64 values[8] = {};
        for (qsizetype i = 1; i < fields.size() && i <= 8; ++i) {
            bool ok = false;
            values[i - 1] = fields[i].toULongLong(&ok);
            if (!ok)
                return std::nullopt;
        }
        // user nice system idle iowait irq softirq steal
        processors.append({quint32(values[0]), quint32(values[2] + values[5] + values[6] + values[7]),
                           quint32(values[3] + values[4]), quint32(values[1])});
    }
    // An unreadable stat file arrives as empty text and turns into an absent reading here.
    if (processors.isEmpty() || processors.size() > 4096)
        return std::nullopt;
    return processors;
}

std::optional<QList<SystemReadings::ProcessorTicks>> SystemReadingsLinux::processorTicks() const {
    return parseProcessorTicks(readFile(m_root + QStringLiteral("proc/stat"), 1 << 20));
}

// The sources are tried in order, and the next one is asked only when the one before is not on the
// bus, fails or returns no number. Their units differ: the first answer is taken as milliseconds,
// the second as seconds, and both leave here as seconds.
std::optional<double> SystemReadingsLinux::idleSeconds() const {
    const Bus bus(m_buses.session, QDBusConnection::SessionBus);
    if (const auto mutter = bus.call(QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                                     QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
                                     QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("GetIdletime"))) {
        bool ok = false;
        const qulonglong milliseconds = mutter->arguments().first().toULongLong(&ok);
        if (ok)
            return double(milliseconds) / 1000.0;
    }
    if (const auto saver = bus.call(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/ScreenSaver"),
                                    QStringLiteral("org.freedesktop.ScreenSaver"),
                                    QStringLiteral("GetSessionIdleTime"))) {
        bool ok = false;
        const uint seconds = saver->arguments().first().toUInt(&ok);
        if (ok)
            return double(seconds);
    }
    return xIdleSeconds();
}

QList<SystemReadingsLinux::Mount> SystemReadingsLinux::parseVolumes(const QByteArray& mountinfo) {
    // Disk images of type squashfs or iso9660 can be mounted from a /dev/ node, so the test of the
    // source alone would let them through.
    static const QSet<QString> skipped{QStringLiteral("squashfs"), QStringLiteral("overlay"), QStringLiteral("tmpfs"),
                                       QStringLiteral("devtmpfs"), QStringLiteral("ramfs"), QStringLiteral("iso9660")};
    QList<Mount> mounts;
    QSet<QString> seen;
    for (const QByteArray& line : mountinfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The number of optional fields before the lone "-" varies, so type and source are counted
        // from it. In "36 35 8:1 / /mnt/data rw shared:1 - ext4 /dev/sdb1 rw" it has index 7,
        // which puts the type at 8 and the source at 9, while the mount path is at 4 in either
        // case.
        const qsizetype separator = fields.indexOf("-");
        // A line without the separator gives -1 and is dropped by the same test that keeps the
        // reads of fields 4, separator + 1 and separator + 2 within the list.
        if (fields.size() < 10 || separator < 6 || separator + 2 >= fields.size())
            continue;
        Mount mount{unescapeMountPath(fields[4]), unescapeMountPath(fields[separator + 2]),
                    QString::fromUtf8(fields[separator + 1])};
        const bool shown = mount.path == QStringLiteral("/") || mount.path.startsWith(QStringLiteral("/media/")) ||
                           mount.path.startsWith(QStringLiteral("/run/media/")) ||
                           mount.path.startsWith(QStringLiteral("/mnt/"));
        // The source must be a device node, which leaves out network shares and virtual file
        // systems. Of several mounts on one path the first listed is kept.
        if (!shown || !mount.source.startsWith(QStringLiteral("/dev/")) || skipped.contains(mount.type) ||
            seen.contains(mount.path))
            continue;
        seen.insert(mount.path);
        mounts.append(mount);
    }
    std::sort(mounts.begin(), mounts.end(), [](const Mount& a, const Mount& b) { return a.path < b.path; });
    return mounts;
}

std::optional<QList<SystemReadings::Device>> SystemReadingsLinux::volumes() const {
    QFile file(m_root + QStringLiteral("proc/self/mountinfo"));
    // A file that cannot be opened makes the reading absent; one that opens but lists no fitting
    // mount gives an empty list.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QList<Device> volumes;
    for (const Mount& mount : parseVolumes(file.read(4 << 20))) {
        struct statvfs info {};
        // The root already ends in a slash, so the mount path gives up its first one; for "/" the
        // result is the root itself.
        const QString at = m_root + mount.path.mid(1);
        if (::statvfs(QFile::encodeName(at).constData(), &info) != 0)
            continue;
        // The product of two 64-bit numbers may not fit in 64 bits, so it is formed in 128 and its
        // range checked afterwards.
        const unsigned __int128 total = static_cast<unsigned __int128>(info.f_blocks) * info.f_frsize;
        const unsigned __int128 available = static_cast<unsigned __int128>(info.f_bavail) * info.f_frsize;
        // The sizes serve only as a test: a mount with no blocks, or with more space available
        // than it has in total, is not listed.
        if (total == 0 || total > std::numeric_limits<quint64>::max() || total < available)
            continue;
        volumes.append({mount.path, mount.path == QStringLiteral("/") ? QStringLiteral("System Disk")
                                                                      : QFileInfo(mount.path).fileName()});
    }
    return volumes;
}

std::optional<QSet<QString>> SystemReadingsLinux::activeInterfaces() const {
    const auto list = interfaceAddresses();
    if (!list)
        return std::nullopt;
    // getifaddrs gives an interface one entry per address, so the same name comes up repeatedly;
    // the set merges them.
    QSet<QString> names;
    for (const ifaddrs* entry = list.get(); entry; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        // IFF_UP only says that the interface was switched on; IFF_RUNNING adds that it is
        // operational, which a port without a cable usually is not.
        if (entry->ifa_name && (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK))
            names.insert(QString::fromUtf8(entry->ifa_name));
    }
    return names;
}

std::optional<QSet<QString>> SystemReadingsLinux::localAddresses() const {
    const auto list = interfaceAddresses();
    if (!list)
        return std::nullopt;
    QSet<QString> addresses;
    for (const ifaddrs* entry = list.get(); entry; entry = entry->ifa_next) {
        // An entry may come without an address, so the pointer is tested before its family is
        // read. Unlike activeInterfaces(), this does not ask for IFF_RUNNING.
        if (!entry->ifa_addr || !(entry->ifa_flags & IFF_UP))
            continue;
        const int family = entry->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6)
            continue;
        char host[1025] = {};
        // getnameinfo expects the length of the structure that belongs to the family, and
        // NI_NUMERICHOST keeps it from asking a name server.
        const socklen_t length = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
        if (::getnameinfo(entry->ifa_addr, length, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0)
            continue;
        // "fe80::1%eth0" is stored as "fe80::1", so the same link-local address on two interfaces
        // becomes one entry.
        addresses.insert(QString::fromUtf8(host).section(QLatin1Char('%'), 0, 0));
    }
    return addresses;
}

std::optional<QList<SystemReadings::Device>> SystemReadingsLinux::usbDevices(const Cancelled& cancelled) const {
    const QDir folder(m_root + QStringLiteral("sys/bus/usb/devices"));
    if (!folder.exists())
        return std::nullopt;
    QList<Device> devices;
    const QStringList entries = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    int looked = 0;
    for (const QString& entry : entries) {
        // "1-2:1.0" names an interface of a device; "usb1" a root hub of the machine itself.
        if (entry.contains(QLatin1Char(':')) || entry.startsWith(QStringLiteral("usb")))
            continue;
        // Entries count here before their ids are read, so unreadable and duplicate ones use up
        // the limit too. Reaching it keeps what was found so far.
        if (looked++ >= mostUsbDevices)
            break;
        // Asked before each device's files are read. What was gathered is dropped, so a partial
        // list cannot pass for a complete one.
        if (cancelled && cancelled())
            return std::nullopt;
        const QString device = folder.filePath(entry) + QLatin1Char('/');
        bool vendorOk = false;
        bool productOk = false;
        const uint vendor = readLine(device + QStringLiteral("idVendor")).toUInt(&vendorOk, 16);
        const uint product = readLine(device + QStringLiteral("idProduct")).toUInt(&productOk, 16);
        // A missing id file reads as empty text, fails the conversion and drops the entry. The
        // upper bound keeps both halves of the id at four digits.
        if (!vendorOk || !productOk || vendor > 0xFFFF || product > 0xFFFF)
            continue;
        // Padded with zeros to four lower-case digits: 0x1a2 and 0x3f give "01a2:003f".
        const QString id = QStringLiteral("%1:%2").arg(vendor, 4, 16, QLatin1Char('0')).arg(product, 4, 16, QLatin1Char('0'));
        if (std::any_of(devices.begin(), devices.end(), [&id](const Device& known) { return known.id == id; }))
            continue;
        const QString name = readLine(device + QStringLiteral("product"));
        devices.append({id, name.isEmpty() ? QStringLiteral("USB Device") : name});
    }
    return devices;
}

std::optional<QList<SystemReadings::Device>> SystemReadingsLinux::bluetoothDevices() const {
    const Bus bus(m_buses.system, QDBusConnection::SystemBus);
    const auto reply = bus.call(QStringLiteral("org.bluez"), QStringLiteral("/"),
                                QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"));
    if (!reply)
        return std::nullopt;
    const QVariant first = reply->arguments().first();
    // Qt D-Bus hands over a nested map it has no registered type for as a QDBusArgument, which has
    // to be walked by hand.
    if (!first.canConvert<QDBusArgument>())
        return std::nullopt;
    // Must be const: beginMapEntry() and its kind have a const overload for reading and another
    // for writing, and a non-const object would pick the latter.
    const QDBusArgument objects = first.value<QDBusArgument>();
    if (objects.currentType() != QDBusArgument::MapType)
        return std::nullopt;
    QList<Device> devices;
    // The outer map goes from object path to interfaces, the inner one from interface name to
    // properties. Each begin needs its matching end, or the cursor is wrong for what follows.
    objects.beginMap();
    while (!objects.atEnd()) {
        objects.beginMapEntry();
        QDBusObjectPath path;
        objects >> path;
        objects.beginMap();
        while (!objects.atEnd()) {
            objects.beginMapEntry();
            QString interface;
            QVariantMap properties;
            objects >> interface >> properties;
            // Closed before the filters below, so that their continue leaves the cursor at the
            // next interface.
            objects.endMapEntry();
            // A property that is missing reads as false, so a device must state both to be listed.
            if (interface != QStringLiteral("org.bluez.Device1") ||
                !properties.value(QStringLiteral("Paired")).toBool() ||
                !properties.value(QStringLiteral("Connected")).toBool())
                continue;
            const QString address = properties.value(QStringLiteral("Address")).toString();
            if (address.isEmpty())
                continue;
            // The name falls back to the alias, then to a fixed text, so the user never sees an
            // empty one.
            QString name = properties.value(QStringLiteral("Name")).toString();
            if (name.isEmpty())
                name = properties.value(QStringLiteral("Alias")).toString();
            devices.append({address.toLower(), name.isEmpty() ? QStringLiteral("Bluetooth Device") : name});
        }
        objects.endMap();
        objects.endMapEntry();
    }
    objects.endMap();
    return devices;
}

std::optional<SystemReadings::Device> SystemReadingsLinux::audioOutput() const {
    return std::nullopt;
}

} // namespace talvorn::platform
