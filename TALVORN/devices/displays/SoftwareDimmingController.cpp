/*
 * Runs software dimming as a timed trial: startPreview checks the request, ends a running preview,
 * has the renderer show the new amount and starts a one-second tick. The preview then ends in
 * keepPreview, which moves it into the kept levels, or in revertPreview, which renders the
 * previous amount again. Targets are fetched afresh along the way; one that changed, or a
 * rendering that failed, leads to clearAll, which drops overlays, levels and preview together.
 */
#include "TALVORN/devices/displays/SoftwareDimmingController.h"

#include <QPointer>
#include <chrono>

namespace talvorn {

namespace {

using namespace std::chrono_literals;

const QString inactiveMessage = QStringLiteral(
    "The session became inactive. Software dimming was cleared and will not resume automatically.");

} // namespace

SoftwareDimmingController::SoftwareDimmingController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies)) {}

SoftwareDimmingController::~SoftwareDimmingController() {
    // The pending wakeup goes first, then the overlays. The renderer is held by reference, so it
    // must still exist here.
    m_tick.reset();
    m_dependencies.renderer.hideAll();
}

void SoftwareDimmingController::notify() {
    if (onStateChanged)
        onStateChanged();
    emit changed();
}

void SoftwareDimmingController::setEnabled(bool on) {
    if (on) {
        // Enabling while already on keeps the message and the failure flag, but still notifies.
        if (!m_isEnabled) {
            m_message.reset();
            m_failed = false;
        }
        m_isEnabled = true;
        notify();
        return;
    }
    m_isEnabled = false;
    clearAll(QStringLiteral("Software dimming is off."));
}

std::optional<SoftwareDimmingTarget> SoftwareDimmingController::currentTarget(quint32 id) const {
    for (const SoftwareDimmingTarget& target : m_dependencies.targets()) {
        if (target.id == id)
            return target;
    }
    return std::nullopt;
}

bool SoftwareDimmingController::stillPresent(const SoftwareDimmingTarget& target) const {
    // Equality covers every field of the target, so a renamed, moved or newly mirrored screen
    // counts as gone even with the same id.
    return m_dependencies.targets().contains(target);
}

std::optional<QString> SoftwareDimmingController::availabilityIssue(const DisplayInventoryRecord& record,
                                                                    bool stale) const {
    if (!m_isEnabled)
        return QStringLiteral("Enable Display Inventory first.");
    const QString changed = SoftwareDimmingError{SoftwareDimmingError::Kind::changed}.message();
    if (stale)
        return changed;
    const std::optional<SoftwareDimmingTarget> target = currentTarget(record.displayID);
    if (target && target->matches(record))
        return std::nullopt;
    return changed;
}

void SoftwareDimmingController::startPreview(const DisplayInventoryRecord& record, int percent, bool stale) {
    if (!m_isEnabled)
        return;
    if (percent < 0 || percent > largestPercent) {
        m_message = SoftwareDimmingError{SoftwareDimmingError::Kind::invalid}.message();
        m_failed = true;
        notify();
        return;
    }
    if (const std::optional<QString> issue = availabilityIssue(record, stale)) {
        m_message = *issue;
        m_failed = true;
        notify();
        return;
    }
    const std::optional<SoftwareDimmingTarget> target = currentTarget(record.displayID);
    if (!target || !target->matches(record))
        return;
    // A running preview is undone first, whichever screen it is on, so the previous amount below
    // is the kept one: with 20 kept and 50 in preview, asking for 70 records 20. A failed revert
    // has already cleared everything and set its message, so the new preview is dropped.
    if (!revertPreview())
        return;
    const int previous = m_levels.contains(target->id) ? m_levels.value(target->id).percent : 0;
    if (const std::expected<void, SoftwareDimmingError> shown =
            m_dependencies.renderer.apply(percent, *target);
        !shown) {
        renderingFailed(shown.error());
        return;
    }
    m_preview =
        SoftwareDimmingPreview{QUuid::createUuid(), *target, percent, previous,
                               m_dependencies.clock.continuousNow() + std::chrono::seconds(previewSeconds)};
    m_secondsRemaining = previewSeconds;
    m_failed = false;
    m_message =
        QStringLiteral(
            "Previewing %1% software dimming on %2. Keep it, or the previous amount returns in 15 seconds.")
            .arg(percent)
            .arg(target->name);
    notify();
    scheduleTick();
}

void SoftwareDimmingController::scheduleTick() {
    if (!m_preview)
        return;
    const QUuid id = m_preview->id;
    // The callback can run after this controller or its preview is gone, hence the guarded pointer
    // and the id. Both are checked again after advanceCountdown, because its listeners may delete
    // the controller or start another preview.
    QPointer<SoftwareDimmingController> self(this);
    m_tick = m_dependencies.clock.wakeAt(m_dependencies.clock.continuousNow() + 1s, [self, id] {
        if (!self || !self->m_preview || self->m_preview->id != id)
            return;
        self->advanceCountdown();
        if (self && self->m_preview && self->m_preview->id == id)
            self->scheduleTick();
    });
}

void SoftwareDimmingController::advanceCountdown() {
    if (!m_preview)
        return;
    if (!stillPresent(m_preview->target)) {
        clearAll(SoftwareDimmingError{SoftwareDimmingError::Kind::changed}.message());
        return;
    }
    const std::chrono::nanoseconds remaining = m_preview->deadline - m_dependencies.clock.continuousNow();
    if (remaining > 0ns) {
        // Rounded up: 13.2 seconds left shows 14, and the count stays at 1 until the deadline
        // itself.
        const auto whole = std::chrono::ceil<std::chrono::seconds>(remaining).count();
        m_secondsRemaining = std::max<int>(1, int(whole));
        notify();
        return;
    }
    revertPreview();
}

void SoftwareDimmingController::keepPreview(const QUuid& id) {
    if (!m_preview || m_preview->id != id)
        return;
    // The deadline is tested here too, since a late tick can leave an expired preview standing;
    // exactly at the deadline it reverts.
    if (m_dependencies.clock.continuousNow() >= m_preview->deadline) {
        revertPreview();
        return;
    }
    if (!stillPresent(m_preview->target)) {
        clearAll(SoftwareDimmingError{SoftwareDimmingError::Kind::changed}.message());
        return;
    }
    // Keeping 0 removes the entry, so hasActiveDimming doesn't count a screen that isn't darkened.
    if (m_preview->percent != 0)
        m_levels.insert(m_preview->target.id, SoftwareDimmingLevel{m_preview->target, m_preview->percent});
    else
        m_levels.remove(m_preview->target.id);
    m_preview.reset();
    m_secondsRemaining = 0;
    m_tick.reset();
    m_message = QStringLiteral("Software dimming kept for this session. Hardware brightness is unchanged.");
    notify();
}

bool SoftwareDimmingController::revertPreview() {
    if (!m_preview)
        return true;
    // The preview is taken out before the renderer or a listener runs, so a nested call finds
    // nothing to revert. The copy holds the target and previous amount for the rendering below,
    // where 0 hides the overlay.
    const SoftwareDimmingPreview ended = *std::exchange(m_preview, std::nullopt);
    m_secondsRemaining = 0;
    m_tick.reset();
    if (!stillPresent(ended.target)) {
        clearAll(SoftwareDimmingError{SoftwareDimmingError::Kind::changed}.message());
        return false;
    }
    if (const std::expected<void, SoftwareDimmingError> shown =
            m_dependencies.renderer.apply(ended.previous, ended.target);
        !shown) {
        renderingFailed(shown.error());
        return false;
    }
    m_message = QStringLiteral("Preview ended. The previous software dimming amount is restored.");
    notify();
    return true;
}

void SoftwareDimmingController::clear(quint32 displayID) {
    // Only a preview on this display ends; one on another screen keeps its countdown.
    if (m_preview && m_preview->target.id == displayID) {
        m_preview.reset();
        m_secondsRemaining = 0;
        m_tick.reset();
    }
    m_dependencies.renderer.hide(displayID);
    m_levels.remove(displayID);
    m_message = QStringLiteral("Software dimming cleared for this display.");
    m_failed = false;
    notify();
}

void SoftwareDimmingController::clearAll(const QString& message) {
    m_tick.reset();
    m_preview.reset();
    m_secondsRemaining = 0;
    m_dependencies.renderer.hideAll();
    m_levels.clear();
    m_failed = false;
    m_message = message;
    notify();
}

void SoftwareDimmingController::sessionBecameInactive() {
    // With nothing dimmed, the current message and failure flag stay as they are.
    if (hasActiveDimming())
        clearAll(inactiveMessage);
}

void SoftwareDimmingController::renderingFailed(const SoftwareDimmingError& error) {
    // clearAll resets the failure flag and sets its own message, so both are set after it;
    // listeners are notified twice.
    clearAll(QStringLiteral("All TALVORN software dimming is cleared."));
    m_failed = true;
    m_message = error.message();
    notify();
}

} // namespace talvorn
