/*
 * Runs display reads on request and turns their results into a snapshot, a message and flags that
 * listeners are told about. A read starts in refresh, runs in the reader and comes back through
 * landed. Two ids guard that path: m_generation names the read whose result is still wanted, and
 * m_topologyRevision names the screen configuration, so a change during a read can be noticed.
 * Dimming is switched and cleared along with this state, and its changes are passed on as the
 * controller's own.
 */
#include "TALVORN/devices/displays/DisplayInventoryController.h"

#include "TALVORN/devices/displays/DisplayInventoryReport.h"
#include "TALVORN/devices/displays/SoftwareDimmingController.h"
#include "TALVORN/kit/QueuedContinuation.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace talvorn {

namespace {

const QString cancelledMessage = QStringLiteral("Refresh cancelled. The last snapshot is unchanged.");

} // namespace

DisplayInventoryController::DisplayInventoryController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
    , m_generation(QUuid::createUuid())
    , m_topologyRevision(QUuid::createUuid()) {
    QPointer<DisplayInventoryController> self(this);
    // Dimming feeds into runtimeState, so its changes are announced like this controller's. The
    // QPointer turns the callback into a no-op once the controller is gone.
    m_dependencies.dimming.onStateChanged = [self] {
        if (!self)
            return;
        emit self->changed();
        if (self->onStateChanged)
            self->onStateChanged();
    };
    if (m_dependencies.observeScreens)
        observeScreens();
}

DisplayInventoryController::~DisplayInventoryController() {
    // The dimming controller is held by reference and isn't destroyed here, so the callback is
    // taken back from it.
    m_dependencies.dimming.onStateChanged = {};
    // The flag is shared with the running read, which stops at its next check.
    if (m_cancel)
        m_cancel->store(true);
}

void DisplayInventoryController::observeScreens() {
    // A change of mode, arrangement or screens reaches Qt as several signals in one turn of the event
    // loop; they count as one change.
    const auto queue = [this] {
        // The first signal finds false and schedules the call; later ones in the same turn find
        // true and leave. Three signals thus give one displayConfigurationChanged.
        if (std::exchange(m_changeQueued, true))
            return;
        QTimer::singleShot(0, this, [this] {
            // Lowered before the call, so a change signalled while this one is handled queues
            // another pass.
            m_changeQueued = false;
            displayConfigurationChanged();
        });
    };
    const auto watch = [this, queue](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, queue);
        connect(screen, &QScreen::refreshRateChanged, this, queue);
        connect(screen, &QScreen::orientationChanged, this, queue);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    connect(app, &QGuiApplication::screenAdded, this, [queue, watch](QScreen* screen) {
        // A screen that arrives later needs its own connections, or its later mode changes would
        // go unnoticed.
        watch(screen);
        queue();
    });
    connect(app, &QGuiApplication::screenRemoved, this, queue);
    connect(app, &QGuiApplication::primaryScreenChanged, this, queue);
}

void DisplayInventoryController::stateChanged() {
    emit changed();
    if (onStateChanged)
        onStateChanged();
}

void DisplayInventoryController::setEnabled(bool on) {
    m_isEnabled = on;
    m_dependencies.dimming.setEnabled(on);
    if (!on) {
        // Comes before the resets because it may set the cancelled message, which the reset below
        // wipes. It also publishes by itself, so listeners hear once while the old snapshot is
        // still there and again at the end.
        cancelRefresh();
        m_snapshot.reset();
        m_isStale = false;
        m_failed = false;
        m_message.reset();
    }
    stateChanged();
}

// The order sets the precedence: a running read or active dimming hides a failure, and being
// disabled hides everything else.
ModuleRuntimeState DisplayInventoryController::runtimeState() const {
    if (!m_isEnabled)
        return ModuleRuntimeState::disabled;
    if (m_isReading || m_dependencies.dimming.hasActiveDimming())
        return ModuleRuntimeState::active;
    if (m_failed || m_dependencies.dimming.failed())
        return ModuleRuntimeState::failed;
    return ModuleRuntimeState::ready;
}

bool DisplayInventoryController::refresh() {
    if (!m_isEnabled || m_isReading)
        return false;
    const QUuid read = QUuid::createUuid();
    // Taken before the read, so that landed can tell whether the screens changed since.
    const QUuid revision = m_topologyRevision;
    DisplayInventoryReader::Desktop desktop =
        m_dependencies.context ? m_dependencies.context() : DisplayInventoryReader::Desktop{};
    m_generation = read;
    m_isReading = true;
    m_failed = false;
    m_message.reset();
    m_cancel = std::make_shared<std::atomic_bool>(false);
    stateChanged();
    // Queued: a read that ends at once still lands after this call, so a refresh asked meanwhile is
    // told one runs, whatever the machine's speed.
    static_cast<void>(thenQueued(m_dependencies.reader.read(std::move(desktop), m_cancel), qApp,
                                 [this, alive = QPointer(this), read, revision](const DisplayInventoryReader::Result& result) {
                                     // The continuation is tied to qApp, not to this object, so it
                                     // can run after the controller is destroyed.
                                     if (!alive)
                                         return;
                                     landed(read, revision, result);
                                 }));
    return true;
}

void DisplayInventoryController::landed(const QUuid& read, const QUuid& revision,
                                        const DisplayInventoryReader::Result& result) {
    // Drops the result of a read that was cancelled or replaced. Flags are left alone, since
    // cancelRefresh has already reset them or they belong to a newer read.
    if (!m_isEnabled || m_generation != read)
        return;
    if (result) {
        m_snapshot = *result;
        // If the read began at revision A and a change made it B, the snapshot is kept but marked
        // stale. That message wins over the ones about issues or an empty list.
        m_isStale = m_topologyRevision != revision;
        if (m_isStale)
            m_message = QStringLiteral(
                "Display configuration changed during the read. Refresh to update this snapshot.");
        else if (result->hasIssues())
            m_message = QStringLiteral(
                "Display information refreshed with some details unavailable. Review the notes below.");
        else if (result->displays.isEmpty())
            m_message = QStringLiteral("The X server reported no online displays.");
        else
            m_message = QStringLiteral("Display information refreshed.");
    } else if (result.error().kind == DisplayInventoryError::Kind::cancelled) {
        // Cancelling isn't a failure, so runtimeState doesn't report one.
        m_failed = false;
        m_message = cancelledMessage;
    } else {
        m_failed = true;
        m_message = QStringLiteral("Refresh failed. ") + result.error().message() +
                    QStringLiteral(" The last snapshot is unchanged.");
    }
    m_isReading = false;
    m_cancel.reset();
    stateChanged();
}

void DisplayInventoryController::cancelRefresh() {
    // A fresh id matches no read in flight, so a result that arrives despite the flag is ignored
    // by landed.
    m_generation = QUuid::createUuid();
    if (m_cancel)
        m_cancel->store(true);
    m_cancel.reset();
    // Must be tested before m_isReading is cleared; with no read running, the message stays as it
    // was.
    if (m_isReading)
        m_message = cancelledMessage;
    m_isReading = false;
    stateChanged();
}

void DisplayInventoryController::displayConfigurationChanged() {
    // Renewed even while disabled or without a snapshot, ahead of the early return below, as is
    // the clearing of dimming.
    m_topologyRevision = QUuid::createUuid();
    if (m_dependencies.dimming.hasActiveDimming())
        m_dependencies.dimming.clearAll(QStringLiteral("The display configuration changed. Software dimming "
                                                       "was cleared; refresh before applying it again."));
    if (!m_isEnabled || (!m_snapshot && !m_isReading))
        return;
    m_isStale = true;
    m_message = QStringLiteral("Display configuration changed. Refresh to read its current settings.");
    // Staleness plays no part in runtimeState, so the signal is sent without onStateChanged.
    emit changed();
}

void DisplayInventoryController::clear() {
    if (m_isReading)
        return;
    m_dependencies.dimming.clearAll(QStringLiteral("All TALVORN software dimming is cleared."));
    m_generation = QUuid::createUuid();
    m_snapshot.reset();
    m_isStale = false;
    m_failed = false;
    m_message.reset();
    stateChanged();
}

void DisplayInventoryController::copyDetails(const DisplayInventoryRecord& record,
                                             const std::function<bool(const QString&)>& put) {
    // The record is compared by value with the current snapshot, so one left over from an older
    // snapshot is ignored unless an equal one is still listed.
    if (!m_isEnabled || !m_snapshot || !m_snapshot->displays.contains(record))
        return;
    const QString text = DisplayInventoryReport::detailsText(record, m_snapshot->capturedAt, m_isStale);
    // A missing `put` counts as a failed copy.
    m_message = put && put(text) ? QStringLiteral("Display details copied.")
                                 : QStringLiteral("The details could not be copied. Try again.");
    emit changed();
}

std::optional<std::expected<QByteArray, DisplayInventoryError>>
DisplayInventoryController::exportData() const {
    // The outer optional means there is nothing to export; the inner expected tells whether making
    // the report worked.
    if (!m_isEnabled || !m_snapshot)
        return std::nullopt;
    return DisplayInventoryReport::makeData(*m_snapshot, m_isStale);
}

} // namespace talvorn
