/*
 * Reads other programs' windows over AT-SPI into trees of elements and presses their buttons. A
 * process is found by listing the connections on the accessibility bus and asking the bus for each
 * one's process id; its windows are the children of that application's root object. Reading a
 * window gives each element a handle and remembers the object behind it, and perform looks the
 * object up again by that handle, so windows has to run before perform. The connection, the
 * application list and the handles are shared under one mutex, which is held during the blocking
 * calls.
 */
#include "platform/accessibility/AccessibilityTreeAtspi.h"

#include "platform/accessibility/AccessibilityBus.h"

#include <QAtomicInteger>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariantMap>

namespace talvorn::platform {

namespace {

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString actionInterface = QStringLiteral("org.a11y.atspi.Action");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

// AT-SPI's numbers for the roles and the state read here.
constexpr uint labelRole = 29;
constexpr uint pushButtonRole = 43;
constexpr uint toggleButtonRole = 62;
constexpr uint staticRole = 116;
constexpr uint enabledState = 8;
// A bus that was missing is looked for again at most this often: a read comes every second or so.
constexpr qint64 searchAgainMilliseconds = 10'000;
// The applications on the bus are listed again for a read after this long, not for each program asked.
constexpr qint64 listAgainMilliseconds = 500;

// Qt's connection names are shared by the whole process, so each tree takes its own number; two
// trees under one name would share, and close, one connection.
QAtomicInteger<quint64> connections;

std::optional<QList<QVariant>> ask(const QDBusConnection& bus, const QString& service, const QString& path,
                                   const QString& interface, const QString& method, const QList<QVariant>& arguments = {}) {
    return askAccessible(bus, service, path, interface, method, arguments, AccessibilityTreeAtspi::callMilliseconds);
}

QList<std::pair<QString, QString>> childrenOf(const QDBusConnection& bus, const QString& service, const QString& path) {
    return accessibleChildren(bus, service, path, AccessibilityTreeAtspi::callMilliseconds);
}

// One property of the Accessible interface, asked by name: Qt 6.4's bridge reads a second argument of
// every Properties call without checking that it is there, so a GetAll ends the program asked.
QVariant property(const QDBusConnection& bus, const QString& service, const QString& path, const QString& name) {
    const auto reply = ask(bus, service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                           QStringLiteral("Get"), {accessibleInterface, name});
    if (!reply || reply->isEmpty())
        return {};
    // Get wraps its answer in a variant. A reply of another type unwraps to an invalid QVariant,
    // which nonEmpty then turns into none, just like a failed call.
    return reply->first().value<QDBusVariant>().variant();
}

std::optional<QString> nonEmpty(const QVariant& value) {
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    QString text = value.toString();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

AccessibilityTreeAtspi::AccessibilityTreeAtspi(ProgramOf programOf, QString sessionBusAddress)
    : m_programOf(std::move(programOf))
    , m_sessionBusAddress(std::move(sessionBusAddress)) {
    const quint64 serial = connections.fetchAndAddRelaxed(1);
    m_connectionName = QStringLiteral("talvorn-atspi-tree-%1").arg(serial);
    m_sessionConnectionName = QStringLiteral("talvorn-atspi-tree-session-%1").arg(serial);
}

AccessibilityTreeAtspi::~AccessibilityTreeAtspi() {
    if (m_bus)
        QDBusConnection::disconnectFromBus(m_connectionName);
    // With an empty address the join used the application's shared session connection, which is
    // not this object's to close.
    if (!m_sessionBusAddress.isEmpty())
        QDBusConnection::disconnectFromBus(m_sessionConnectionName);
}

// Gives the live connection, joining the bus again when needed, so it may block. The callers
// windows, perform and applications already hold m_mutex when they get here, so the mutex has to
// be a recursive one.
std::optional<QDBusConnection> AccessibilityTreeAtspi::bus() const {
    std::lock_guard guard(m_mutex);
    if (m_bus && m_bus->isConnected())
        return m_bus;
    if (m_bus) {
        // The bus went away (the session's accessibility launcher ended): what it named is gone too.
        QDBusConnection::disconnectFromBus(m_connectionName);
        m_bus.reset();
        // Unique names such as ":1.5" count from the start on a new bus and may then mean another
        // application, so nothing keyed by them may outlive the old bus.
        m_known.clear();
        m_listed.clear();
        m_handles.clear();
    }
    // The timer is invalid before the first search, which therefore runs at once. After a search
    // at 0 s finds no bus, a call at 4 s returns none without blocking, and one at 10 s searches
    // again.
    if (m_lastSearch.isValid() && m_lastSearch.elapsed() < searchAgainMilliseconds)
        return std::nullopt;
    m_lastSearch.start();
    m_bus = joinAccessibilityBus(m_sessionBusAddress, m_connectionName, m_sessionConnectionName, callMilliseconds * 10);
    return m_bus;
}

bool AccessibilityTreeAtspi::isTrusted() const { return bus().has_value(); }

QList<AccessibilityTreeAtspi::Application> AccessibilityTreeAtspi::applications() const {
    std::lock_guard guard(m_mutex);
    const std::optional<QDBusConnection> connection = bus();
    if (!connection)
        return {};
    // Checked after bus(), which empties m_listed when the connection was lost. After a listing at
    // 0 ms, a call at 300 ms gets the same list and one at 600 ms asks the bus again.
    if (m_listedAt.isValid() && m_listedAt.elapsed() < listAgainMilliseconds)
        return m_listed;
    QList<Application> listed;
    QHash<QString, Application> still;
    // Every application on the bus, by its unique name: the registry's list of them leaves out those
    // that joined before it started.
    QStringList services;
    {
        QDBusMessage names = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
        const QDBusMessage reply = connection->call(names, QDBus::Block, callMilliseconds);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            for (const QString& name : reply.arguments().first().toStringList())
                if (name.startsWith(QLatin1Char(':')) && name != connection->baseService())
                    services.append(name);
    }
    for (const QString& service : std::as_const(services)) {
        // A bus does not reuse a unique name while it runs, so the process id and program found
        // for a service stay valid, and only newcomers cost a call and a lookup.
        Application application = m_known.value(service, Application{{service, rootPath}, std::nullopt, std::nullopt});
        if (!m_known.contains(service)) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
            call << service;
            const QDBusMessage reply = connection->call(call, QDBus::Block, callMilliseconds);
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                const qint64 pid = reply.arguments().first().toLongLong();
                // Without a process id the application stays listed, but neither instances nor
                // windows will match it.
                if (pid > 0) {
                    application.pid = pid;
                    if (m_programOf)
                        application.program = m_programOf(pid);
                }
            }
        }
        still.insert(service, application);
        listed.append(application);
    }
    // Replaced rather than added to, so services that left the bus are forgotten.
    m_known = std::move(still);
    m_listed = listed;
    m_listedAt.start();
    return listed;
}

QList<qint64> AccessibilityTreeAtspi::instances(const QString& program) const {
    QList<qint64> pids;
    for (const Application& application : applications()) {
        // One process may hold several connections to the bus; its id is given once.
        if (application.program == program && application.pid && !pids.contains(*application.pid))
            pids.append(*application.pid);
    }
    return pids;
}

// Reads the element and then its children, depth first. The budget is shared by the whole window
// through the reference: with 3 left, a window takes one, its first child one and that child's own
// child the last, so a second child is not read. This bounds the number of blocking calls a large
// window can cost.
AccessibleElement AccessibilityTreeAtspi::read(const QDBusConnection& connection, const Reference& object, qint64 pid,
                                               int depth, int& budget) const {
    --budget;
    AccessibleElement element;
    // Handles count upwards and are not reused, so one from an earlier read finds nothing instead
    // of a different element.
    element.handle = m_nextHandle++;
    m_handles[pid].insert(element.handle, object);

    if (const auto role = ask(connection, object.service, object.path, accessibleInterface, QStringLiteral("GetRole"));
        role && !role->isEmpty()) {
        const uint number = role->first().toUInt();
        if (number == pushButtonRole || number == toggleButtonRole)
            element.role = QStringLiteral("AXButton");
        else if (number == labelRole || number == staticRole)
            element.role = QStringLiteral("AXStaticText");
        else
            element.role = QStringLiteral("atspi:%1").arg(number);
    }
    const std::optional<QString> name = nonEmpty(property(connection, object.service, object.path, QStringLiteral("Name")));
    // A label's text is its name; a button's or a window's name is its title.
    if (element.role == QLatin1String("AXStaticText"))
        element.value = name;
    else
        element.title = name;
    element.description = nonEmpty(property(connection, object.service, object.path, QStringLiteral("Description")));
    element.identifier = nonEmpty(property(connection, object.service, object.path, QStringLiteral("AccessibleId")));
    // Only buttons are asked for their state, which saves a call on the others; their enabled
    // stays absent.
    if (element.role == QLatin1String("AXButton")) {
        if (const auto state = ask(connection, object.service, object.path, accessibleInterface, QStringLiteral("GetState"));
            state && !state->isEmpty() && state->first().canConvert<QDBusArgument>()) {
            QList<uint> words;
            state->first().value<QDBusArgument>() >> words;
            if (!words.isEmpty())
                element.enabled = (words.first() & (1u << enabledState)) != 0;
        }
    }
    // The window itself is at depth 0. An element at the deepest level is still read, but its
    // children are not asked for.
    if (depth >= deepest)
        return element;
    const auto children = childrenOf(connection, object.service, object.path);
    for (qsizetype index = 0; index < children.size() && index < childrenRead && budget > 0; ++index)
        element.children.push_back(read(connection, {children[index].first, children[index].second}, pid, depth + 1, budget));
    return element;
}

std::vector<AccessibleElement> AccessibilityTreeAtspi::windows(qint64 pid) const {
    std::lock_guard guard(m_mutex);
    std::vector<AccessibleElement> found;
    const std::optional<QDBusConnection> connection = bus();
    if (!connection)
        return found;
    // A new read replaces the process's handles, so perform accepts just those from the latest one
    // and the map does not grow with each read.
    m_handles.remove(pid);
    for (const Application& application : applications()) {
        if (application.pid != pid)
            continue;
        for (const auto& [service, path] : childrenOf(*connection, application.root.service, application.root.path)) {
            if (int(found.size()) >= windowsRead)
                return found;
            // Each window starts with a full budget, so a large one does not leave the next
            // unread.
            int budget = elementsPerWindow;
            found.push_back(read(*connection, {service, path}, pid, 0, budget));
        }
    }
    return found;
}

bool AccessibilityTreeAtspi::perform(qint64 pid, quint64 element, const QString& action) {
    std::lock_guard guard(m_mutex);
    const std::optional<QDBusConnection> connection = bus();
    if (!connection || action != QLatin1String("AXPress"))
        return false;
    const auto handles = m_handles.constFind(pid);
    if (handles == m_handles.cend())
        return false;
    // The iterators point into m_handles, which windows changes under the same mutex; the lock
    // must be held until the last use of object.
    const auto object = handles->constFind(element);
    if (object == handles->cend())
        return false;
    // A button's press is the action its toolkit names "click" (GTK, Qt) or "press"/"activate"; the
    // first of its actions when it names none of them.
    const auto actions = ask(*connection, object->service, object->path, actionInterface, QStringLiteral("GetActions"));
    if (!actions || actions->isEmpty() || !actions->first().canConvert<QDBusArgument>())
        return false;
    const QDBusArgument list = actions->first().value<QDBusArgument>();
    QStringList names;
    list.beginArray();
    while (!list.atEnd()) {
        QString name;
        QString description;
        QString keys;
        list.beginStructure();
        list >> name >> description >> keys;
        list.endStructure();
        // Each action is kept, even one without a name, because its position here is the index
        // DoAction takes. Lower case lets "Click" match too.
        names.append(name.toLower());
    }
    list.endArray();
    if (names.isEmpty())
        return false;
    int index = 0;
    // The order of these words decides, not the order of the actions: for "activate", "click" the
    // index is 1, and for a lone "expand" it stays 0.
    for (const char* press : {"click", "press", "activate"}) {
        if (const qsizetype at = names.indexOf(QLatin1String(press)); at >= 0) {
            index = int(at);
            break;
        }
    }
    const auto done = ask(*connection, object->service, object->path, actionInterface, QStringLiteral("DoAction"), {index});
    // False also covers an answer that did not come in time, so it does not prove that the button
    // was not pressed.
    return done && !done->isEmpty() && done->first().toBool();
}

} // namespace talvorn::platform
