/*
 * Reads the selected text of the focused object over AT-SPI, and can put other text in its place.
 * A watcher joins the accessibility bus once, then keeps the last focused object from focus
 * events; a mutex guards that state because reads and replacements copy it from another thread. A
 * read checks process, focus and role before asking for text, and searches the application in
 * front when the known focus is not that application's. A refusal ends the read, while a mere lack
 * of an answer lets it go on to the X selection if the request allows. A replacement checks the
 * object again before it changes anything.
 */
#include "platform/selection/SelectionReaderAtspi.h"

#include "platform/accessibility/AccessibilityBus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <mutex>

namespace talvorn::platform {

namespace {

// Finding the accessibility bus happens once, off the main thread.
constexpr int searchMilliseconds = 2000;
// QtDBus keys connections by name across the whole process. ~Watch disconnects by these two names,
// so they must stay the ones join() hands over.
const QString connectionName = QStringLiteral("talvorn-atspi-selection");
const QString sessionName = QStringLiteral("talvorn-atspi-selection-session");
const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString textInterface = QStringLiteral("org.a11y.atspi.Text");
const QString editableInterface = QStringLiteral("org.a11y.atspi.EditableText");

// AT-SPI's numbers for the password field's role and for the states asked here.
constexpr uint passwordRole = 40;
// Bit positions in the state set, not masks: focused is tested as 1 << 12, which is 4096.
constexpr uint editableState = 7;
constexpr uint focusedState = 12;
constexpr uint showingState = 25;
// Looking for a focus that was never announced walks the application in front; these keep a large
// or stuck tree from using up the read's own time limit.
constexpr int searchNodes = 256;
// Looked at between nodes, not during a call, so the calls made for one slow node can overrun it.
constexpr int searchBudgetMilliseconds = 150;
// ATSPI_COORD_TYPE_SCREEN: root-window pixels, y down, as the bar places itself.
constexpr uint screenCoordinates = 0;

// An object's address on the bus. A path is unique only within its service, so comparisons need
// both; an empty service stands for no focus.
struct Focus {
    QString service;
    QString path;
};

// Puts the per-call time limit on a question. Callers check for no value and also for too few
// arguments before they use the reply.
std::optional<QList<QVariant>> ask(const QDBusConnection& bus, const Focus& focus, const QString& interface,
                                   const QString& method, const QList<QVariant>& arguments = {}) {
    return askAccessible(bus, focus.service, focus.path, interface, method, arguments, SelectionReaderAtspi::callMilliseconds);
}

// The bus daemon answers this, not the application, so it works even when the application itself
// is stuck.
std::optional<qint64> processOf(const QDBusConnection& bus, const QString& service) {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("GetConnectionUnixProcessID"));
    call << service;
    const QDBusMessage reply = bus.call(call, QDBus::Block, SelectionReaderAtspi::callMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const qint64 pid = reply.arguments().first().toLongLong();
    // A reply that is no number converts to 0 and becomes none, which compares unequal to any real
    // process id.
    return pid > 0 ? std::optional(pid) : std::nullopt;
}

// The object's state set as bits; none when it does not answer.
std::optional<quint64> stateOf(const QDBusConnection& bus, const Focus& focus) {
    const auto reply = ask(bus, focus, accessible, QStringLiteral("GetState"));
    if (!reply || reply->isEmpty())
        return std::nullopt;
    QList<uint> words;
    const QDBusArgument argument = reply->first().value<QDBusArgument>();
    argument >> words;
    // The first word holds states 0 to 31, the second 32 to 63. Words {4224, 0} mean bits 7 and
    // 12: editable and focused. Stopping at two words keeps the shift below 64, beyond which it
    // would be undefined.
    quint64 bits = 0;
    for (qsizetype i = 0; i < words.size() && i < 2; ++i)
        bits |= quint64(words.at(i)) << (32 * i);
    return bits;
}

std::optional<uint> roleOf(const QDBusConnection& bus, const Focus& focus) {
    const auto reply = ask(bus, focus, accessible, QStringLiteral("GetRole"));
    if (!reply || reply->isEmpty())
        return std::nullopt;
    return reply->first().toUInt();
}

QList<Focus> childrenOf(const QDBusConnection& bus, const Focus& node) {
    QList<Focus> children;
    for (const auto& [service, path] : accessibleChildren(bus, node.service, node.path, SelectionReaderAtspi::callMilliseconds))
        children.append(Focus{service, path});
    return children;
}

// The focused object of the application `active` runs, found by walking its shown objects. A focus
// given before our event registration reached the application (or before we started at all) was
// never announced to us, so the events alone would leave that application unreadable until the user
// moves the focus.
std::optional<Focus> searchFocus(const QDBusConnection& bus, qint64 active) {
    // Started before the applications are listed, so a slow listing leaves less time for the walk.
    QElapsedTimer spent;
    spent.start();
    const Focus root{QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};
    QList<Focus> pending;
    for (const Focus& application : childrenOf(bus, root)) {
        if (processOf(bus, application.service) == active)
            pending.append(application);
    }
    int visited = 0;
    bool top = true;
    // Goes breadth first: `pending` holds one depth of the tree and `next` gathers the one below.
    while (!pending.isEmpty() && visited < searchNodes && spent.elapsed() < searchBudgetMilliseconds) {
        QList<Focus> next;
        for (const Focus& node : std::as_const(pending)) {
            // Counts nodes over all levels: the 256th is still examined, the 257th ends the search
            // with nothing found.
            if (++visited > searchNodes || spent.elapsed() >= searchBudgetMilliseconds)
                return std::nullopt;
            // The application object itself carries no shown state; below it, hidden parts are skipped.
            if (!top) {
                const std::optional<quint64> state = stateOf(bus, node);
                // An object that gives no state is treated like a hidden one, and its whole
                // subtree is left out.
                if (!state || !(*state & (quint64(1) << showingState)))
                    continue;
                if (*state & (quint64(1) << focusedState))
                    return node;
            }
            next.append(childrenOf(bus, node));
        }
        pending = std::move(next);
        top = false;
    }
    return std::nullopt;
}

// Only the first selection counts. The ends may come in either order: 9 and 4 give 4 to 9. A bare
// caret, such as 5 and 5, is no selection.
std::optional<std::pair<int, int>> selectionOf(const QDBusConnection& bus, const Focus& focus) {
    const auto count = ask(bus, focus, textInterface, QStringLiteral("GetNSelections"));
    if (!count || count->isEmpty() || count->first().toInt() < 1)
        return std::nullopt;
    const auto range = ask(bus, focus, textInterface, QStringLiteral("GetSelection"), {0});
    if (!range || range->size() < 2)
        return std::nullopt;
    const int start = std::min(range->at(0).toInt(), range->at(1).toInt());
    const int end = std::max(range->at(0).toInt(), range->at(1).toInt());
    if (start < 0 || end <= start)
        return std::nullopt;
    return std::pair{start, end};
}

// What the accessible path found: a text, a refusal that the X selection must not overrule (a
// password field, our own window, a selection too long), or nothing it could say.
struct AccessibleRead {
    std::optional<SelectedText> text;
    // Set only without a text. It makes read() return at once, with neither a search nor the X
    // selection tried.
    bool refused = false;
};

} // namespace

// Lives on the thread that runs the event loop, where the join's end and the focus signals arrive;
// the reading thread only calls the locked accessors, adopt() and isListening().
class SelectionReaderAtspi::Watch final : public QObject {
    Q_OBJECT
public:
    explicit Watch(QString sessionBusAddress) : m_sessionBusAddress(std::move(sessionBusAddress)) {}

    void join() {
        // A plain flag without a lock, so join() must be called from one thread only.
        if (std::exchange(m_joinBegun, true))
            return;
        // The address is captured by value, so the searching thread touches no member of this
        // object.
        m_joining = QtConcurrent::run([sessionBusAddress = m_sessionBusAddress]() -> std::optional<QDBusConnection> {
            return joinAccessibilityBus(sessionBusAddress, connectionName, sessionName, searchMilliseconds);
        });
        connect(&m_joined, &QFutureWatcherBase::finished, this, [this] {
            // Without a bus nothing is set: focus() and bus() stay empty, and reads are left with
            // the X selection.
            if (std::optional<QDBusConnection> bus = m_joining.result()) {
                {
                    // Held for the assignment alone, so that a reader need not wait while the
                    // events are registered.
                    std::lock_guard lock(m_mutex);
                    m_bus = *bus;
                }
                registerAccessibilityEvent(*bus, QStringLiteral("object:state-changed:focused"));
                // QtDBus offers only the named-slot form for bus signals.
                bus->connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                             QStringLiteral("StateChanged"), this, SLOT(stateChanged(QDBusMessage)));
                // Set last, so that whoever sees true can count on the subscription having been
                // requested.
                m_listening = true;
            }
        });
        // Set after the connection above; otherwise a search that ends quickly could finish
        // unnoticed.
        m_joined.setFuture(m_joining);
    }
    ~Watch() override {
        // The search must be over first, or it could open the named connections after they were
        // dropped here.
        m_joining.waitForFinished();
        QDBusConnection::disconnectFromBus(connectionName);
        QDBusConnection::disconnectFromBus(sessionName);
    }

    bool isListening() const { return m_listening; }
    // Hands out copies, so the caller makes its slow bus calls without holding the lock and
    // keeping focus events waiting.
    std::optional<std::pair<QDBusConnection, Focus>> focus() const {
        std::lock_guard lock(m_mutex);
        if (!m_bus || m_focus.service.isEmpty())
            return std::nullopt;
        return std::pair{*m_bus, m_focus};
    }
    // Apart from focus() because a search needs the bus just when no focus is known.
    std::optional<QDBusConnection> bus() const {
        std::lock_guard lock(m_mutex);
        return m_bus;
    }
    // A focus found by searching stands until an event says otherwise; one heard meanwhile wins.
    void adopt(const Focus& found, const Focus& before) {
        std::lock_guard lock(m_mutex);
        // `before` is the focus the reader copied ahead of its search. If that was empty and an
        // event has since named an object, the services differ and `found` is dropped.
        if (m_focus.service == before.service && m_focus.path == before.path)
            m_focus = found;
    }

private slots:
    // Connected by its name and signature as text, so a rename here must be repeated in SLOT(),
    // where the compiler does not notice a mismatch.
    void stateChanged(const QDBusMessage& message) {
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() < 2 || arguments.at(0).toString() != QStringLiteral("focused"))
            return;
        std::lock_guard lock(m_mutex);
        // 1 means focus gained, anything else lost. A loss clears only the object it names: if B's
        // gain arrives before A's loss, B stays.
        if (arguments.at(1).toInt() == 1)
            m_focus = Focus{message.service(), message.path()};
        else if (m_focus.service == message.service() && m_focus.path == message.path())
            m_focus = {};
    }

private:
    QString m_sessionBusAddress;
    bool m_joinBegun = false;
    QFuture<std::optional<QDBusConnection>> m_joining;
    QFutureWatcher<std::optional<QDBusConnection>> m_joined;
    // Guards m_bus and m_focus, which the event thread writes and the reading thread copies.
    mutable std::mutex m_mutex;
    std::optional<QDBusConnection> m_bus;
    Focus m_focus;
    // Atomic because it is read from other threads without the mutex.
    std::atomic<bool> m_listening{false};
};

SelectionReaderAtspi::SelectionReaderAtspi(std::shared_ptr<SelectionReader> primary,
                                           std::function<std::optional<qint64>()> activeProcess,
                                           QString sessionBusAddress, AccessibilityBusJoin when)
    : m_primary(std::move(primary))
    , m_activeProcess(std::move(activeProcess))
    , m_watch(std::make_unique<Watch>(std::move(sessionBusAddress))) {
    // With any other value the X selection is the only source until join() is called.
    if (when == AccessibilityBusJoin::now)
        join();
}

void SelectionReaderAtspi::join() {
    m_watch->join();
}

// Defined here because Watch is incomplete in the header, and unique_ptr needs the full type to
// delete it.
SelectionReaderAtspi::~SelectionReaderAtspi() = default;

bool SelectionReaderAtspi::isAvailable() const {
    return m_primary && m_primary->isAvailable();
}

QString SelectionReaderAtspi::unavailableReason() const {
    return m_primary ? m_primary->unavailableReason() : QString();
}

bool SelectionReaderAtspi::isSessionLocked() const {
    return m_primary && m_primary->isSessionLocked();
}

void SelectionReaderAtspi::watchLock(std::function<void()> locked) {
    if (m_primary)
        m_primary->watchLock(std::move(locked));
}

bool SelectionReaderAtspi::isListening() const {
    return m_watch->isListening();
}

bool SelectionReaderAtspi::readsAccessibleText() const {
    // Tells that the bus was joined, not that the application now in front answers on it.
    return m_watch->isListening();
}

namespace {

// Each check must pass before the next question is asked. An empty result means "cannot say" and
// lets read() try elsewhere; `refused` closes the matter.
AccessibleRead readAccessible(const QDBusConnection& bus, const Focus& focus, const SelectionReader::Request& request,
                              const std::optional<qint64>& active) {
    const std::optional<qint64> owner = processOf(bus, focus.service);
    if (!owner)
        return {};
    if (*owner == request.ownProcess)
        return {std::nullopt, true};
    // The focus last heard of may be another application's, when the one in front tells nothing.
    if (!active || *active != *owner)
        return {};
    // Asked afresh, since the recorded focus may be out of date by now.
    const std::optional<quint64> state = stateOf(bus, focus);
    if (!state || !(*state & (quint64(1) << focusedState)))
        return {};
    // The role before any text: a password field's selection is never asked for.
    const std::optional<uint> role = roleOf(bus, focus);
    // An unknown role stops before any text is requested, yet is no refusal.
    if (!role)
        return {};
    if (*role == passwordRole)
        return {std::nullopt, true};
    const auto range = selectionOf(bus, focus);
    if (!range)
        return {};
    const auto [start, end] = *range;
    // Judged from the range alone, so an overlong text is never fetched: with a limit of 10000, 0
    // to 10000 passes and 0 to 10001 is refused.
    if (end - start > request.longest)
        return {std::nullopt, true};
    const auto text = ask(bus, focus, textInterface, QStringLiteral("GetText"), {start, end});
    if (!text || text->isEmpty())
        return {};
    SelectedText read{text->first().toString(), std::nullopt, *owner,
                      SelectedText::Place{focus.service, focus.path, start, end, bool(*state & (quint64(1) << editableState))}};
    if (read.text.isEmpty())
        return {};
    // The position is optional: without an answer, or with an empty rectangle, the text is still
    // returned and `bounds` stays absent.
    if (const auto extents = ask(bus, focus, textInterface, QStringLiteral("GetRangeExtents"),
                                 {start, end, screenCoordinates});
        extents && extents->size() >= 4) {
        const QRect bounds(extents->at(0).toInt(), extents->at(1).toInt(), extents->at(2).toInt(), extents->at(3).toInt());
        if (bounds.width() > 0 && bounds.height() > 0)
            read.bounds = bounds;
    }
    return {std::move(read), false};
}

} // namespace

std::optional<SelectedText> SelectionReaderAtspi::read(const Request& request) {
    // Asked once, so that both attempts below are held against the same process.
    const std::optional<qint64> active = m_activeProcess ? m_activeProcess() : std::nullopt;
    std::optional<std::pair<QDBusConnection, Focus>> focused = m_watch->focus();
    if (focused) {
        AccessibleRead found = readAccessible(focused->first, focused->second, request, active);
        if (found.refused)
            return std::nullopt;
        if (found.text)
            return found.text;
    }
    // No focus heard of, or the one heard of is not the application in front: ask that application.
    const std::optional<QDBusConnection> bus = m_watch->bus();
    if (bus && active && *active != request.ownProcess) {
        const std::optional<qint64> heard = focused ? processOf(*bus, focused->second.service) : std::nullopt;
        // If the focus heard of already belongs to the process in front, that object has had its
        // say and no search follows. With 4100 in front, a search runs for a focus of 5200 or for
        // none.
        if (heard != active) {
            if (const std::optional<Focus> found = searchFocus(*bus, *active)) {
                // Recorded before the read because replace() accepts only the object that is the
                // current focus.
                m_watch->adopt(*found, focused ? focused->second : Focus{});
                AccessibleRead read = readAccessible(*bus, *found, request, active);
                if (read.refused)
                    return std::nullopt;
                if (read.text)
                    return read.text;
            }
        }
    }
    if (request.primaryFallback && m_primary)
        return m_primary->read(request);
    return std::nullopt;
}

void SelectionReaderAtspi::notePress(const Request& request) {
    // The same condition as the fallback in read(): a press is noted only where the X selection
    // could be used.
    if (request.primaryFallback && m_primary)
        m_primary->notePress(request);
}

bool SelectionReaderAtspi::replace(const SelectedText& read, const QString& text) {
    if (!read.place || !read.place->editable)
        return false;
    const std::optional<QDBusConnection> bus = m_watch->bus();
    if (!bus)
        return false;
    const Focus focus{read.place->service, read.place->path};
    // Still the same field, focused and editable, and still the same range selected: the user may
    // have moved on while the text was changed.
    const auto current = m_watch->focus();
    // Compared with the focus kept here first, which costs no call to the application.
    if (!current || current->second.service != focus.service || current->second.path != focus.path)
        return false;
    const std::optional<quint64> state = stateOf(*bus, focus);
    if (!state || !(*state & (quint64(1) << focusedState)) || !(*state & (quint64(1) << editableState)))
        return false;
    const std::optional<uint> role = roleOf(*bus, focus);
    if (!role || *role == passwordRole)
        return false;
    const auto range = selectionOf(*bus, focus);
    // Both ends must match: a text read at 4 to 9 is not replaced once the selection runs from 4
    // to 12.
    if (!range || range->first != read.place->start || range->second != read.place->end)
        return false;
    // Deleting comes first, so that the new text goes in at the old start. For 6 to 11 in "hello
    // world", "world" is removed and the insertion happens at 6. If the deletion is not confirmed,
    // nothing is inserted.
    const auto removed = ask(*bus, focus, editableInterface, QStringLiteral("DeleteText"), {read.place->start, read.place->end});
    if (!removed || removed->isEmpty() || !removed->first().toBool())
        return false;
    // Counts code points, not UTF-16 units: a letter and one emoji outside the basic plane give 2,
    // where text.size() gives 3.
    const int length = int(text.toUcs4().size());
    const auto inserted = ask(*bus, focus, editableInterface, QStringLiteral("InsertText"), {read.place->start, text, length});
    return inserted && !inserted->isEmpty() && inserted->first().toBool();
}

} // namespace talvorn::platform

#include "SelectionReaderAtspi.moc"
