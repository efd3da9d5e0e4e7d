/*
 * Decides from the stored preferences how the mice's wheels are turned, and whether the driver or
 * MouseScrollTap does it. A change enters through update(), is stored and announced, and is then
 * brought about by apply(). That restores the wheels, sets the driver's flag through
 * reverseWheels(), or hands the mice to the tap through applyTakeover(). Driver and tap must not
 * both reverse, so each way first undoes the other. Original flags go into the journal before a
 * write, and restoreWheels() puts them back from there. After a failed or ended takeover a timer
 * leads back to apply().
 */
#include "TALVORN/devices/input/MouseScrollController.h"

#include "TALVORN/devices/input/PointerSettingChange.h"
#include "TALVORN/vocabulary/peerchanges/PeerChangeJournal.h"
#include "platform/defaults/Defaults.h"
#include "platform/input/PointerDevices.h"
#include "platform/input/WheelDevices.h"

#include <QCoreApplication>
#include <QPointer>
#include <QLoggingCategory>

namespace talvorn {

namespace {

Q_LOGGING_CATEGORY(scrollLog, "talvorn.input.scrolling")

const QList<quint8> natural{1};

// `none` gives an empty set, which MouseScrollTap::transform() takes as never sideways.
platform::KeyModifiers modifiersOf(SidewaysKey key) {
    switch (key) {
    case SidewaysKey::none:
        return {};
    case SidewaysKey::option:
        return platform::KeyModifier::alt;
    case SidewaysKey::control:
        return platform::KeyModifier::control;
    case SidewaysKey::command:
        return platform::KeyModifier::super;
    }
    return {};
}

} // namespace

MouseScrollController::MouseScrollController(Dependencies dependencies)
    : m_deps(std::move(dependencies))
    , m_tap(m_deps.wheelDevices) {
    m_accessPoll.setInterval(accessPollInterval);
    // Started when a takeover fails or ends. While accessProblem() still reports something a tick
    // does nothing; once it is clear, apply() stops the timer and tries again, and a new failure
    // starts it anew.
    connect(&m_accessPoll, &QTimer::timeout, this, [this] {
        if (!m_deps.wheelDevices || !m_deps.wheelDevices->accessProblem())
            apply();
    });
    // Data too large, undecodable or of another version is left in place; the defaults apply.
    if (const auto stored = m_deps.defaults.data(MouseScrollPreferences::defaultsKey))
        if (auto decoded = MouseScrollPreferences::fromJson(*stored))
            m_preferences = *decoded;
    if (!m_deps.peerChanges)
        m_ownJournal = std::make_unique<PeerChangeJournal>(&m_deps.defaults);
    m_journal = m_deps.peerChanges ? m_deps.peerChanges : m_ownJournal.get();
    // Added before the first apply: what an older build noted of the wheels is in the journal by then.
    if (m_deps.pointerDevices) {
        m_naturalChange = std::make_shared<PointerSettingChange>(PointerSettingChange::Setting::naturalScrolling,
                                                                 *m_deps.pointerDevices);
        m_journal->addAdapter(m_naturalChange);
    }
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &MouseScrollController::restoreAtQuit);
    // Wheels an earlier run left turned around and the record no longer wants go back here too.
    apply();
}

MouseScrollController::~MouseScrollController() {
    m_tap.stop();
}

void MouseScrollController::update(const MouseScrollPreferences& preferences) {
    if (m_preferences.version != 1)
        return;
    // The version is forced to 1 before comparing and storing, since fromJson() refuses a record
    // with any other number.
    MouseScrollPreferences next = preferences;
    next.version = 1;
    if (next == m_preferences)
        return;
    static_cast<void>(m_deps.defaults.setValue(MouseScrollPreferences::defaultsKey, next.toJson()));
    m_preferences = next;
    // Listeners run before apply(), so they see the new preferences but still the old state;
    // stateChanged() follows if the state or its message differs.
    emit preferencesChanged();
    apply();
}

void MouseScrollController::setEnabled(bool enabled) {
    MouseScrollPreferences next = m_preferences;
    next.enabled = enabled;
    update(next);
}

// The driver has a single flag for both directions, so reversing up and down but not left and
// right needs the tap. The sideways key counts even with `enabled` off.
bool MouseScrollController::needsTakeover() const {
    const MouseScrollPreferences& p = m_preferences;
    return (p.enabled && (p.smooth || p.reverseHorizontal != p.reverseVertical)) || p.sideways != SidewaysKey::none;
}

void MouseScrollController::apply() {
    m_accessPoll.stop();
    if (needsTakeover()) {
        applyTakeover();
        return;
    }
    // The tap goes first: a mouse still taken over while the driver's flag is set would be
    // reversed twice, which is not at all.
    m_tap.stop();
    m_accessProblem.reset();
    const MouseScrollPreferences& p = m_preferences;
    // Here the two direction flags are equal whenever `enabled` is set, or needsTakeover() would
    // have been true, so reverseVertical speaks for both.
    if (!(p.enabled && p.reverseVertical)) {
        restoreWheels();
        setState(State::off, std::nullopt);
        return;
    }
    const std::optional<int> reversed = reverseWheels();
    if (!reversed || *reversed == 0) {
        const QString reason = !m_deps.pointerDevices ? QStringLiteral("This session has no mice TALVORN can change.")
                               : !reversed            ? m_deps.pointerDevices->unsupportedReason()
                                                      : QStringLiteral("No mouse with a wheel is connected.");
        setState(State::needsAccess, reason);
        return;
    }
    setState(State::working, std::nullopt);
}

void MouseScrollController::applyTakeover() {
    const MouseScrollPreferences& p = m_preferences;
    MouseScrollTap::Settings settings;
    settings.vertical = p.enabled && p.reverseVertical;
    settings.horizontal = p.enabled && p.reverseHorizontal;
    settings.smooth = p.enabled && p.smooth;
    settings.sideways = modifiersOf(p.sideways);
    // Set before start(), so that the first report is already handled by the new settings. If the
    // tap is running, start() changes nothing and this call alone makes the change take effect.
    m_tap.setSettings(settings);
    // The copies turn the wheel themselves: the driver's turning would undo theirs.
    restoreWheels();
    const auto started = m_tap.start([self = QPointer(this)](const platform::PlatformError& error) {
        // The callback comes on another thread, while takeoverEnded() touches the timer and state
        // of the main one. `self` is checked when the queued call runs, because the controller may
        // be gone by then.
        QMetaObject::invokeMethod(
            qApp, [self, message = error.message] {
                if (self)
                    self->takeoverEnded(message);
            },
            Qt::QueuedConnection);
    });
    if (started) {
        m_accessProblem.reset();
        setState(State::working, std::nullopt);
        return;
    }
    // A refusal alone sets accessProblem(); any other failure shows just in problem(). It is
    // assigned before setState(), so a listener to stateChanged() reads the matching value.
    const bool refused = started.error().reason == platform::PlatformError::Reason::refused;
    m_accessProblem = refused ? std::optional(started.error().message) : std::nullopt;
    // Meanwhile the driver turns both directions where up and down were asked: the nearest it can do.
    if (p.enabled && p.reverseVertical)
        static_cast<void>(reverseWheels());
    qCInfo(scrollLog).noquote() << "Mice not taken over:" << started.error().message;
    setState(State::needsAccess, started.error().message);
    m_accessPoll.start();
}

void MouseScrollController::takeoverEnded(const QString& message) {
    // Needed although the takeover is over: while the tap still holds its old filter, start()
    // would report success without taking the mice again.
    m_tap.stop();
    qCWarning(scrollLog).noquote() << message;
    setState(State::needsAccess, message);
    // Taken over again shortly, as for access granted later.
    m_accessPoll.start();
}

std::optional<bool> MouseScrollController::touchpadNatural() const {
    platform::PointerDevices* devices = m_deps.pointerDevices;
    if (!devices)
        return std::nullopt;
    const auto list = devices->devices();
    if (!list)
        return std::nullopt;
    for (const platform::PointerDevice& device : *list) {
        if (!device.isTouchpad)
            continue;
        const auto flags = devices->naturalScrolling(device.id);
        // Touchpads whose flag can't be read are passed over, so the answer comes from the first
        // readable one: {1} is true, {0} is false.
        if (flags && *flags && (*flags)->size() == 1)
            return **flags == natural;
    }
    return std::nullopt;
}

// Goes through the mice one by one, noting a wheel's own flag before setting it. A mouse at {0}
// without a note is noted as {0} to {1}, written and counted; on the next call it reads {1}, has
// its note and is just counted. A mouse that fails at any step is skipped and not counted.
std::optional<int> MouseScrollController::reverseWheels() {
    platform::PointerDevices* devices = m_deps.pointerDevices;
    if (!devices)
        return std::nullopt;
    const auto list = devices->devices();
    if (!list) {
        qCInfo(scrollLog) << "No mice to change:" << list.error().message;
        return std::nullopt;
    }
    if (!m_journal)
        return std::nullopt;
    const QString kind = PointerSettingChange::naturalScrollingKind;
    int reversed = 0;
    for (const platform::PointerDevice& device : *list) {
        // A touchpad keeps the direction the user set for it.
        if (device.isTouchpad)
            continue;
        const auto flags = devices->naturalScrolling(device.id);
        if (!flags || !*flags || (*flags)->size() != 1)
            continue;
        // Notes are kept by device name, not id, so two mice of the same name share one.
        const std::optional<PeerChange> noted = m_journal->entry(kind, device.name);
        // What an earlier run noted is this run's now; noted before it changes, and never over a value
        // noted earlier: that one is the user's.
        std::optional<PeerChange> note;
        if (noted && m_journal->isLeftover(kind, device.name))
            note = noted;
        else if (!noted && **flags != natural)
            note = PointerSettingChange::change(PointerSettingChange::Setting::naturalScrolling, device.name, **flags,
                                                natural);
        if (note) {
            // Without a kept note the user's direction could not be put back later, so the wheel
            // is left unchanged.
            if (const auto kept = m_journal->record(*note); !kept) {
                qCInfo(scrollLog) << "Wheel not turned around:" << kept.error().message;
                continue;
            }
        }
        if (**flags == natural) {
            ++reversed;
            continue;
        }
        if (const auto written = devices->setNaturalScrolling(device.id, natural); written) {
            ++reversed;
            m_journal->setState(kind, device.name, PeerChange::State::applied);
        } else {
            qCInfo(scrollLog) << "Wheel not turned around:" << written.error().message;
        }
    }
    return reversed;
}

void MouseScrollController::restoreWheels() {
    // There is no change object without pointer devices, and the QPointer turns null if the shared
    // journal is destroyed first.
    if (m_naturalChange && m_journal)
        putBackPointerSetting(*m_journal, *m_naturalChange);
}

void MouseScrollController::restoreAtQuit() {
    m_tap.stop();
    restoreWheels();
}

void MouseScrollController::setState(State state, std::optional<QString> problem) {
    // Repeated attempts that fail with the same message end here, so the timer does not make
    // listeners refresh every 2 seconds.
    if (state == m_state && problem == m_problem)
        return;
    m_state = state;
    m_problem = std::move(problem);
    emit stateChanged();
}

} // namespace talvorn
