/*
 * Keeps a table from generated identifiers to X windows and uses it to list, focus and command
 * windows of other processes. A listing or a focus report goes through identifier(), which finds
 * or creates the entry; a listing also drops the entries it did not meet, so an identifier handed
 * out earlier works in activate() and perform() until then. Both of those read the window again
 * and compare its process before acting. An activation continues as a chain of timed checks, and
 * the generation counter ends that chain once a newer activation or a cancel has raised it.
 */
#include "TALVORN/windows/switcher/SwitcherWindowInventory.h"

#include "TALVORN/windows/switcher/SwitcherWindowFilter.h"
#include "platform/windows/WindowSystem.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace talvorn {

namespace {

Q_LOGGING_CATEGORY(lcWindowActivation, "talvorn.WindowActivation")

// The checks at which the window is asked to come forward again.
bool raisesAgainAt(int check) {
    // With 50 ms between checks, these fall about 150, 250, 600 and 1200 ms after the first check.
    return check == 3 || check == 5 || check == 12 || check == 24;
}

QString idText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

// The state one activation carries from check to check. It holds its own copy of the window and
// process ids, so the checks go on even if a listing erases the entry meanwhile.
struct SwitcherWindowInventory::Activation {
    quint64 generation = 0;
    QUuid id;
    quint32 window = 0;
    qint64 pid = 0;
    int check = 0;
    QPointer<QObject> context;
    std::function<void(std::optional<QString>)> done;
};

SwitcherWindowInventory::SwitcherWindowInventory(platform::WindowSystem& windows, std::function<quint64()> uptime,
                                                 qint64 ownPid)
    : m_windows(windows)
    , m_uptime(std::move(uptime))
    , m_ownPid(ownPid) {}

SwitcherWindowInventory::~SwitcherWindowInventory() = default;

// A window never seen focused has recency 0 and therefore sorts after all focused ones. The
// identifier's text settles ties within one application, so two different windows do not compare
// as equal there and the order stays the same between calls.
bool SwitcherWindowInventory::comesBefore(const SwitcherWindow& a, const SwitcherWindow& b) {
    if (a.recency != b.recency)
        return a.recency > b.recency;
    if (a.stackingOrder != b.stackingOrder)
        return a.stackingOrder < b.stackingOrder;
    if (a.appName == b.appName)
        return idText(a.id) < idText(b.id);
    return switcherCompareNames(a.appName, b.appName) < 0;
}

// Finds the entry by a linear search on window and process id, or inserts a new one with recency
// 0. Calling it can therefore change the table, and a returned identifier has an entry.
QUuid SwitcherWindowInventory::identifier(quint32 window, qint64 pid, const std::optional<QDateTime>& launchDate) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->window != window || it->pid != pid)
            continue;
        // The same id under a relaunched process is another window.
        if (it->launchDate && launchDate && *it->launchDate != *launchDate) {
            // Erasing invalidates the iterator, so the loop must end here; the code below then
            // creates a new identifier without the old focus time.
            m_entries.erase(it);
            break;
        }
        // A start time that could not be read earlier is filled in now. An unknown time on either
        // side does not count as a relaunch.
        if (!it->launchDate)
            it->launchDate = launchDate;
        return it.key();
    }
    const QUuid id = QUuid::createUuid();
    m_entries.insert(id, Entry{window, pid, 0, launchDate});
    return id;
}

QList<SwitcherWindow> SwitcherWindowInventory::listWindows() {
    if (!m_windows.canManageWindows()) {
        // Without window management the table is emptied, so identifiers are new once it returns.
        // A failed read just below leaves the table alone, and identifiers and focus times survive
        // it.
        m_entries.clear();
        return {};
    }
    const auto listed = m_windows.clientWindows();
    if (!listed)
        return {};
    // Start times are kept per process for this one listing, so an application with ten windows is
    // looked up once. An unknown time is stored too and not asked for again.
    QHash<qint64, std::optional<QDateTime>> launchDates;
    QSet<QUuid> seen;
    QList<SwitcherWindow> result;
    qint64 stacking = 0;
    for (const platform::WindowDescription& description : *listed) {
        // The position is counted before own windows are skipped, so gaps are possible: with an
        // own window first, the next two get 1 and 2. Only the relative order matters to the sort.
        const qint64 position = stacking++;
        if (description.pid == m_ownPid)
            continue;
        if (!launchDates.contains(description.pid)) {
            const auto process = description.pid > 0 ? m_windows.process(description.pid) : std::nullopt;
            launchDates.insert(description.pid, process ? process->launchDate : std::nullopt);
        }
        SwitcherWindow window;
        window.id = identifier(description.id, description.pid, launchDates.value(description.pid));
        seen.insert(window.id);
        window.processID = qint32(description.pid);
        window.appName = description.ownerName;
        window.bundleID = description.applicationId;
        window.title = description.title.trimmed();
        window.bounds = QRectF(description.frame);
        window.windowID = description.id;
        window.isMinimized = description.minimized;
        // identifier() has just made sure of the entry, so this gives the last focus time, or 0
        // for a window not focused yet.
        window.recency = m_entries.value(window.id).recency;
        window.stackingOrder = position;
        window.isOnScreen = description.onScreen;
        window.isFullScreen = description.fullScreen;
        window.isDialog = description.dialog;
        window.canClose = description.canClose;
        window.canMinimize = description.canMinimize;
        window.canFullScreen = description.canFullScreen;
        result.append(window);
    }
    // Entries not met in this listing belong to windows that are gone; erase() returns the next
    // iterator, so the loop advances only when it keeps an entry.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (seen.contains(it.key()))
            ++it;
        else
            it = m_entries.erase(it);
    }
    std::ranges::sort(result, &SwitcherWindowInventory::comesBefore);
    return result;
}

std::optional<QUuid> SwitcherWindowInventory::recordFocus(quint32 window) {
    if (window == 0 || !m_windows.canManageWindows())
        return std::nullopt;
    const std::optional<platform::WindowDescription> description = m_windows.window(window);
    if (!description)
        return std::nullopt;
    return recordFocus(*description);
}

std::optional<QUuid> SwitcherWindowInventory::recordFocus(const platform::WindowDescription& window) {
    if (window.pid == m_ownPid)
        return std::nullopt;
    const auto process = window.pid > 0 ? m_windows.process(window.pid) : std::nullopt;
    const QUuid id = identifier(window.id, window.pid, process ? process->launchDate : std::nullopt);
    // The entry exists because identifier() ran just before, so the subscript does not add an
    // empty one.
    m_entries[id].recency = m_uptime();
    return id;
}

void SwitcherWindowInventory::forget() {
    m_entries.clear();
}

std::optional<quint32> SwitcherWindowInventory::windowID(const QUuid& id) const {
    const auto found = m_entries.constFind(id);
    if (found == m_entries.cend())
        return std::nullopt;
    return found->window;
}

void SwitcherWindowInventory::cancelActivation() {
    // Nothing is stopped here: the pending check finds a different generation and returns without
    // calling `done`.
    ++m_activationGeneration;
}

QString SwitcherWindowInventory::unmanageable() const {
    const QString reason = m_windows.unsupportedReason();
    return reason.isEmpty() ? QStringLiteral("Switching windows needs an X11 session with an EWMH window manager.")
                            : reason;
}

void SwitcherWindowInventory::activate(const QUuid& id, QObject* context,
                                       std::function<void(std::optional<QString>)> done) {
    // Raised before the early returns, so even a request that fails at once ends the activation
    // before it.
    const quint64 generation = ++m_activationGeneration;
    // Takes a copy of `done`, because the original is moved into the activation further down; the
    // guarded pointer drops the message if the context is gone.
    auto finish = [context = QPointer<QObject>(context), done](std::optional<QString> message) {
        if (context)
            done(std::move(message));
    };
    if (!m_windows.canManageWindows())
        return finish(unmanageable());
    const auto entry = m_entries.constFind(id);
    if (entry == m_entries.cend())
        return finish(QStringLiteral("This window is no longer available. Open the switcher to choose another window."));
    const std::optional<platform::WindowDescription> description = m_windows.window(entry->window);
    // X can give a closed window's id to a new one, so the process must match as well.
    if (!description || description->pid != entry->pid)
        return finish(QStringLiteral("This window has closed. Open the switcher to choose another window."));
    if (description->minimized && !m_windows.restore(entry->window))
        return finish(QStringLiteral("This window could not be restored from the taskbar."));
    // When the request fails, the process is looked up to tell an application that has quit from a
    // refusal, which brings its own message.
    if (const auto activated = m_windows.activate(entry->window); !activated) {
        const auto process = m_windows.process(entry->pid);
        if (!process || process->terminated)
            return finish(QStringLiteral("This application has quit. Choose another window."));
        return finish(activated.error().message);
    }
    auto activation = std::make_shared<Activation>();
    activation->generation = generation;
    activation->id = id;
    activation->window = entry->window;
    activation->pid = entry->pid;
    activation->context = context;
    activation->done = std::move(done);
    // The first check runs at once, so `done` can be called before activate() returns.
    check(activation);
}

void SwitcherWindowInventory::check(const std::shared_ptr<Activation>& activation) {
    if (activation->generation != m_activationGeneration || !activation->context)
        return;
    if (m_windows.activeWindow() == activation->window) {
        qCInfo(lcWindowActivation, "Window focus confirmed for pid %lld", activation->pid);
        // Uses find() and not the subscript: a listing may have removed the entry during the wait,
        // and it must not come back empty.
        if (const auto entry = m_entries.find(activation->id); entry != m_entries.end())
            entry->recency = m_uptime();
        activation->done(std::nullopt);
        return;
    }
    if (raisesAgainAt(activation->check) && m_windows.window(activation->window))
        (void)m_windows.activate(activation->window);
    // Checks count from 0, so the fortieth is number 39, about 39 x 50 = 1950 ms after the first.
    if (activation->check == activationChecks - 1) {
        qCWarning(lcWindowActivation, "Window focus unconfirmed for pid %lld", activation->pid);
        activation->done(
            QStringLiteral("This window did not come forward. Close any open dialog, then choose the window again."));
        return;
    }
    ++activation->check;
    // The timer is tied to the context and is dropped with it. The inventory must still exist when
    // it fires, because the callback runs on it.
    QTimer::singleShot(activationInterval, activation->context.data(), [this, activation] { check(activation); });
}

std::optional<QString> SwitcherWindowInventory::perform(SwitcherWindowCommand command, const QUuid& id) {
    if (!m_windows.canManageWindows())
        return unmanageable();
    const auto entry = m_entries.constFind(id);
    if (entry == m_entries.cend())
        return QStringLiteral("This window is no longer available.");
    const std::optional<platform::WindowDescription> window = m_windows.window(entry->window);
    if (!window || window->pid != entry->pid)
        return QStringLiteral("This window has closed. Choose another window.");
    switch (command) {
    case SwitcherWindowCommand::minimize:
    case SwitcherWindowCommand::restore: {
        const bool minimize = command == SwitcherWindowCommand::minimize;
        // Both directions depend on canMinimize; a missing ability and a refused request give the
        // same message.
        if (window->canMinimize && (minimize ? m_windows.minimize(window->id) : m_windows.restore(window->id)))
            return std::nullopt;
        return QStringLiteral("This window does not support the requested taskbar action.");
    }
    case SwitcherWindowCommand::close:
        if (window->canClose && m_windows.close(window->id))
            return std::nullopt;
        return QStringLiteral("This window cannot be closed from the switcher.");
    case SwitcherWindowCommand::fullScreen:
        // Toggles from the state read a moment ago: a full-screen window is asked to leave it,
        // another to enter it.
        if (window->canFullScreen && m_windows.setFullScreen(window->id, !window->fullScreen))
            return std::nullopt;
        return QStringLiteral("This window can't go full screen.");
    case SwitcherWindowCommand::quitApp: {
        // A polite quit: each of the application's windows is asked to close, as its own close button
        // would; no signal is sent to a process that may have been replaced meanwhile.
        const auto listed = m_windows.clientWindows();
        bool asked = false;
        if (listed) {
            for (const platform::WindowDescription& other : *listed) {
                // The loop does not stop at the first success, so all listed windows of the
                // process are asked; one accepted request out of three is enough to report
                // success.
                if (other.pid == entry->pid && m_windows.close(other.id))
                    asked = true;
            }
        }
        if (asked)
            return std::nullopt;
        return QStringLiteral("This app didn't accept the request to quit.");
    }
    }
    return std::nullopt;
}

} // namespace talvorn
