/*
 * Reads, sets and watches panel brightness through the kernel's backlight directory. The name that
 * builtIn() picks is the key for level() and setLevel(), and a watch reports the same kind of
 * name. Callers deal in fractions from 0 to 1 while the kernel counts raw steps, so both
 * directions scale by max_brightness, read anew on each call. A watch passes on only the name, so
 * the listener calls level() to learn the new value.
 */
#include "platform/backlight/BacklightSysfs.h"

#include "platform/sensors/SysfsText.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QUuid>
#include <cmath>
#include <QFileInfo>
#include <QSocketNotifier>
#include <algorithm>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace talvorn::platform {

namespace {

// Firmware interfaces know the panel best; a raw driver's is the panel's only when it drives a
// built-in connector.
int typeRank(const QByteArray& type) {
    if (type == "firmware")
        return 0;
    if (type == "platform")
        return 1;
    // An unreadable type arrives here as empty text and ranks last too, so builtIn() puts that
    // backlight through the connector test as well.
    return 2;
}

bool drivesBuiltInConnector(const QString& backlightPath) {
    // The device link of a raw backlight names its DRM connector ("card0-eDP-1").
    const QString connector = QFileInfo(QFileInfo(backlightPath + QStringLiteral("/device")).symLinkTarget()).fileName();
    // The dashes are part of the match: "card0-eDP-1" passes, while an external "card0-DP-2" does
    // not. A missing device link gives an empty name, which matches nothing.
    for (const char* kind : {"-eDP-", "-LVDS-", "-DSI-"}) {
        if (connector.contains(QLatin1String(kind)))
            return true;
    }
    return false;
}

class UeventWatch final : public Backlight::Watch {
public:
    UeventWatch(int fd, std::function<void(const QString&)> changed)
        : m_fd(fd)
        , m_notifier(fd, QSocketNotifier::Read) {
        QObject::connect(&m_notifier, &QSocketNotifier::activated, &m_notifier, [this, changed = std::move(changed)] {
            QByteArray buffer(8192, Qt::Uninitialized);
            // One wake-up can stand for several queued events, and each recv takes one, so the
            // loop drains the socket until nothing is left.
            for (;;) {
                const ssize_t got = ::recv(m_fd, buffer.data(), size_t(buffer.size()), MSG_DONTWAIT);
                if (got <= 0)
                    return;
                if (const auto name = BacklightSysfs::changedBacklight(buffer.left(got)))
                    changed(*name);
            }
        });
    }
    ~UeventWatch() override {
        // The notifier must stop before the descriptor closes, because the number may be reused at
        // once; as a member it is destroyed only after this body.
        m_notifier.setEnabled(false);
        ::close(m_fd);
    }

private:
    int m_fd;
    QSocketNotifier m_notifier;
};

} // namespace

BacklightSysfs::BacklightSysfs(QString root, QString loginBus)
    : m_root(std::move(root)) {
    if (!loginBus.isEmpty()) {
        // Qt keeps connections by name for the whole process, so the random part keeps two
        // instances from sharing, and closing, one connection.
        m_loginConnection = QStringLiteral("talvorn-backlight-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QDBusConnection::connectToBus(loginBus, m_loginConnection);
    }
}

BacklightSysfs::~BacklightSysfs() {
    if (!m_loginConnection.isEmpty())
        QDBusConnection::disconnectFromBus(m_loginConnection);
}

std::expected<void, PlatformError> BacklightSysfs::setLevel(const QString& name, double level) {
    const PlatformError failed{QStringLiteral("The display's brightness can't be changed from this session.")};
    const QString path = QDir(directory()).filePath(name);
    const std::optional<qint64> max = sysfs::readInteger(path + QStringLiteral("/max_brightness"));
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')) || !max || *max <= 0)
        return std::unexpected(failed);
    // With a maximum of 19200, level 0.5 becomes 9600 and 1.7 is clamped to 19200. SetBrightness
    // takes an unsigned 32-bit value, hence the uint.
    const auto value = uint(std::llround(std::clamp(level, 0.0, 1.0) * double(*max)));
    QDBusConnection bus = m_loginConnection.isEmpty() ? QDBusConnection::systemBus() : QDBusConnection(m_loginConnection);
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1/session/auto"),
            QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("SetBrightness"));
        call << QStringLiteral("backlight") << name << value;
        // An error reply or two seconds without an answer falls through to the file below.
        if (bus.call(call, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage)
            return {};
    }
    // Without logind, the file itself where a rule lets this user write it.
    QFile file(path + QStringLiteral("/brightness"));
    if (file.open(QIODevice::WriteOnly) && file.write(QByteArray::number(value)) > 0)
        return {};
    return std::unexpected(failed);
}

std::optional<bool> BacklightSysfs::automaticBrightness() const {
    if (!m_ambient)
        m_ambient = std::make_unique<GSettingsBoolean>("org.gnome.settings-daemon.plugins.power", "ambient-enabled",
                                                       QStringLiteral("the desktop's automatic brightness"));
    return m_ambient->read();
}

QString BacklightSysfs::directory() const {
    // The path stays relative, since filePath() would return an absolute one unchanged and drop
    // the root.
    return QDir(m_root).filePath(QStringLiteral("sys/class/backlight"));
}

std::optional<QString> BacklightSysfs::builtIn() const {
    const QDir dir(directory());
    std::optional<std::pair<int, QString>> best;
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        const QString path = dir.filePath(name);
        const int rank = typeRank(sysfs::readText(path + QStringLiteral("/type")).value_or(QByteArray()));
        if (rank == 2 && !drivesBuiltInConnector(path))
            continue;
        if (!sysfs::readInteger(path + QStringLiteral("/max_brightness")).value_or(0))
            continue;
        // The strict comparison lets the first name win a tie: ranks 2, 0, 0 in name order choose
        // the second entry.
        if (!best || rank < best->first)
            best = std::pair(rank, name);
    }
    if (!best)
        return std::nullopt;
    return best->second;
}

std::expected<double, PlatformError> BacklightSysfs::level(const QString& name) const {
    const QString path = QDir(directory()).filePath(name);
    const std::optional<qint64> max = sysfs::readInteger(path + QStringLiteral("/max_brightness"));
    std::optional<qint64> now = sysfs::readInteger(path + QStringLiteral("/actual_brightness"));
    // The driver may not report what the hardware shows; the last requested value then stands in.
    if (!now)
        now = sysfs::readInteger(path + QStringLiteral("/brightness"));
    if (name.contains(QLatin1Char('/')) || !max || *max <= 0 || !now)
        return std::unexpected(PlatformError{QStringLiteral("The display's brightness can't be read.")});
    return std::clamp(double(*now) / double(*max), 0.0, 1.0);
}

std::unique_ptr<Backlight::Watch> BacklightSysfs::watch(std::function<void(const QString& name)> changed) {
    // The kernel's own events, not udev's rebroadcast: no udev daemon or library is needed.
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
    if (fd < 0)
        return nullptr;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    // Group 1 carries the kernel's own uevents; the port id left at zero lets the kernel assign a
    // free one.
    address.nl_groups = 1;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<UeventWatch>(fd, std::move(changed));
}

std::optional<QString> BacklightSysfs::changedBacklight(const QByteArray& event) {
    const QList<QByteArray> fields = event.split('\0');
    if (fields.isEmpty() || !fields.first().startsWith("change@"))
        return std::nullopt;
    bool backlight = false;
    QByteArray devicePath;
    for (const QByteArray& field : fields) {
        if (field == "SUBSYSTEM=backlight")
            backlight = true;
        else if (field.startsWith("DEVPATH="))
            devicePath = field.mid(8);
    }
    // A DEVPATH ending in "/backlight/intel_backlight" yields "intel_backlight", the directory
    // name level() expects. Without a DEVPATH the name stays empty and the event is dropped.
    const QByteArray name = devicePath.mid(devicePath.lastIndexOf('/') + 1);
    if (!backlight || name.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(name);
}

} // namespace talvorn::platform
