#pragma once

// The real program driven and read as an assistive technology does it: over AT-SPI on an accessibility
// bus of the test's own, started on the test's session bus as a desktop session does it.

#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QThread>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace talvorn::testing {

inline const QString launcherPath = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
inline const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
inline const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

// One accessible object: the bus name of its application and its object path.
struct Node {
    QString service;
    QString path;
};

// The accessibility bus as a screen reader sees it: every application's tree, names and roles, and the
// press action.
class AccessibilityBus final {
public:
    explicit AccessibilityBus(const QString& address)
        : m_name(QStringLiteral("atspi-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
        m_bus = QDBusConnection::connectToBus(address, m_name);
    }
    ~AccessibilityBus() { QDBusConnection::disconnectFromBus(m_name); }

    bool isConnected() const { return m_bus.isConnected(); }

    QList<Node> children(const Node& node) const {
        return childrenIn(call(node, accessibleInterface, QStringLiteral("GetChildren")));
    }

    // The children a GetChildren reply lists; none for an error or an empty reply.
    static QList<Node> childrenIn(const QDBusMessage& reply) {
        QList<Node> result;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return result;
        const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString service;
            QDBusObjectPath path;
            list.beginStructure();
            list >> service >> path;
            list.endStructure();
            result.append({service, path.path()});
        }
        list.endArray();
        return result;
    }

    QString name(const Node& node) const {
        QDBusMessage get = QDBusMessage::createMethodCall(node.service, node.path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get.setArguments({accessibleInterface, QStringLiteral("Name")});
        const QDBusMessage reply = m_bus.call(get, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().value<QDBusVariant>().variant().toString();
    }

    QString role(const Node& node) const {
        const QDBusMessage reply = call(node, accessibleInterface, QStringLiteral("GetRoleName"));
        return reply.arguments().isEmpty() ? QString() : reply.arguments().first().toString();
    }

    // Sets the current value of an object with a value (a slider), as a screen reader's user does.
    bool setValue(const Node& node, double value) const {
        QDBusMessage set = QDBusMessage::createMethodCall(node.service, node.path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Set"));
        set.setArguments({QStringLiteral("org.a11y.atspi.Value"), QStringLiteral("CurrentValue"),
                          QVariant::fromValue(QDBusVariant(value))});
        return m_bus.call(set, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    }

    // The AT-SPI state numbers set on the object (4 checked, 11 focusable, 23 selected, 25 showing …);
    // none when it does not answer.
    QList<int> states(const Node& node) const { return statesIn(call(node, accessibleInterface, QStringLiteral("GetState"))); }

    // The state numbers a GetState reply sets; none when it is no answer.
    static QList<int> statesIn(const QDBusMessage& reply) {
        QList<int> set;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return set;
        const QDBusArgument words = reply.arguments().first().value<QDBusArgument>();
        QList<uint> bits;
        words.beginArray();
        while (!words.atEnd()) {
            uint word = 0;
            words >> word;
            bits.append(word);
        }
        words.endArray();
        for (qsizetype word = 0; word < bits.size(); ++word)
            for (int bit = 0; bit < 32; ++bit)
                if (bits[word] & (1u << bit))
                    set.append(int(word) * 32 + bit);
        return set;
    }

    // Where a GetExtents reply says the object is drawn (in root-window pixels when asked with 0); an
    // empty box when it is no answer.
    static QRect extentsIn(const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        const QDBusArgument box = reply.arguments().first().value<QDBusArgument>();
        int x = 0, y = 0, width = 0, height = 0;
        box.beginStructure();
        box >> x >> y >> width >> height;
        box.endStructure();
        return {x, y, width, height};
    }

    bool press(const Node& node) const {
        const QDBusMessage reply = call(node, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"), {0});
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() && reply.arguments().first().toBool();
    }

    // The first object, in any application on the bus (or under `within`), whose name and role satisfy
    // `wanted`; shown objects only, as Qt lists them.
    std::optional<Node> find(const std::function<bool(const QString& name, const QString& role)>& wanted,
                             const std::optional<Node>& within = std::nullopt) const {
        QList<Node> queue;
        if (within)
            queue = children(*within);
        else
            for (const QString& service : m_bus.interface()->registeredServiceNames().value())
                if (service.startsWith(QLatin1Char(':')))
                    queue.append({service, rootPath});
        for (qsizetype index = 0; index < queue.size() && index < 20'000; ++index) {
            const Node node = queue[index];
            if (wanted(name(node), role(node)))
                return node;
            queue.append(children(node));
        }
        return std::nullopt;
    }

private:
    QDBusMessage call(const Node& node, const QString& interface, const QString& method, const QVariantList& arguments = {}) const {
        QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
        message.setArguments(arguments);
        return m_bus.call(message, QDBus::Block, 5000);
    }

    QString m_name;
    QDBusConnection m_bus{QString()};
};

// Waits, with the program running on its own, until `found` gives a value or the time is up.
template <typename T> T waitFor(const std::function<T()>& found, int milliseconds = 30'000) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (T value = found(); value || timer.elapsed() > milliseconds)
            return value;
        QThread::msleep(200);
    }
}

inline void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(15'000)) {
        process.kill();
        process.waitForFinished(5'000);
    }
}

// at-spi-bus-launcher on the session bus at `address`; `accessibilityAddress` is its bus, empty when none
// came up. Stopped when the object goes, a failed assertion included, so it takes its bus down.
class AccessibilityLauncher final {
public:
    explicit AccessibilityLauncher(const QString& address) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        // Its bus socket goes under the runtime folder: one of the test's own.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), temporaryFolder());
        m_launcher.setProcessEnvironment(environment);
        // The bus daemon it starts outlives a launcher that is killed: it must not hold the test's output
        // open, or the test's runner waits for it long after the test has ended.
        m_launcher.setStandardOutputFile(QProcess::nullDevice());
        m_launcher.setStandardErrorFile(QProcess::nullDevice());
        m_launcher.start(launcherPath, {QStringLiteral("--launch-immediately"), QStringLiteral("--a11y=1")});
        const QString driverName = QStringLiteral("e2e-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        {
            QDBusConnection bus = QDBusConnection::connectToBus(address, driverName);
            accessibilityAddress = waitFor<std::optional<QString>>([&bus]() -> std::optional<QString> {
                                       QDBusMessage get = QDBusMessage::createMethodCall(
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
                                       const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
                                       if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                                           return std::nullopt;
                                       return reply.arguments().first().toString();
                                   }).value_or(QString());
        }
        QDBusConnection::disconnectFromBus(driverName);
    }
    ~AccessibilityLauncher() { stop(m_launcher); }

    QString accessibilityAddress;

private:
    QProcess m_launcher;
};

// The program's environment on the session bus at `address`, in a home of its own with every XDG folder
// under it, its accessibility on and the X11 platform; empty when a folder could not be made.
inline QProcessEnvironment programEnvironment(const QString& address) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    const QString home = temporaryFolder();
    for (const auto& [variable, folder] : {std::pair{"HOME", "home"}, std::pair{"XDG_CONFIG_HOME", "config"},
                                          std::pair{"XDG_DATA_HOME", "data"}, std::pair{"XDG_CACHE_HOME", "cache"},
                                          std::pair{"XDG_STATE_HOME", "state"}, std::pair{"XDG_RUNTIME_DIR", "runtime"}}) {
        const QString path = home + QLatin1Char('/') + QLatin1String(folder);
        if (!QDir().mkpath(path))
            return {};
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QString::fromLatin1(variable), path);
    }
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("TALVORN_SHOTS_DIR"));
    return environment;
}

// A session bus of the test's own, an accessibility bus on it and the program's environment there, as
// a desktop session starts them. Skips the test (fails it under make test) without dbus-daemon; the
// caller returns when the test HasFatalFailure() or IsSkipped().
inline void startProgramSession(std::unique_ptr<PrivateSessionBus>& session, std::unique_ptr<AccessibilityLauncher>& launcher,
                                QProcessEnvironment& environment) {
    session = std::make_unique<PrivateSessionBus>();
    if (session->address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start; scripts/install-deps installs it.");
    launcher = std::make_unique<AccessibilityLauncher>(session->address);
    ASSERT_FALSE(launcher->accessibilityAddress.isEmpty()) << "at-spi-bus-launcher gave no accessibility bus";
    environment = programEnvironment(session->address);
    ASSERT_FALSE(environment.isEmpty()) << "the program's home could not be made";
}

} // namespace talvorn::testing
