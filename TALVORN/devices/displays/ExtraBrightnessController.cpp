/*
 * Brightens a display by scaling its colour tables while a pixel window is shown on it. Setting a
 * level stores it and switches the effect on or off; switching on saves the tables once, each gain
 * is computed from that copy, and switching off, quitting and destruction write it back. While
 * active, a wake-up that rearms itself follows the headroom and ends the effect at low battery.
 */
#include "TALVORN/devices/displays/ExtraBrightnessController.h"

#include "platform/defaults/Defaults.h"

#include <QPointer>

#include <algorithm>

namespace talvorn {

namespace {

double clamped(double value) {
    // Comparisons with a NaN are false, so the negated test catches it where `value < lowest`
    // would let it through.
    if (!(value >= ExtraBrightnessController::lowest)) // also a NaN
        return ExtraBrightnessController::lowest;
    return std::min(value, ExtraBrightnessController::highest);
}

// Scaled entries, unclamped: a backend with 16-bit ramps clamps them as it converts.
QList<float> scaled(const QList<float>& table, float gain) {
    QList<float> out;
    out.reserve(table.size());
    for (const float entry : table)
        out.append(entry * gain);
    return out;
}

} // namespace

ExtraBrightnessController::ExtraBrightnessController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(dependencies) {
    // Only the level is restored here; the effect stays off until `turnOn` runs.
    const std::optional<QVariant> stored = m_deps.defaults.value(QString(levelKey));
    m_level = clamped(stored ? stored->toDouble() : 0.0);
}

ExtraBrightnessController::~ExtraBrightnessController() {
    restoreTables();
}

void ExtraBrightnessController::setLevel(double value) {
    m_level = clamped(value);
    (void)m_deps.defaults.setValue(QString(levelKey), m_level);
    if (m_level <= 1.01)
        turnOff();
    else
        turnOn();
    // `turnOff` emits nothing when already inactive, so the new level is announced here.
    emit changed();
}

void ExtraBrightnessController::turnOn() {
    const std::optional<platform::ExtraBrightnessHardware::HeadroomScreen> screen = m_deps.hardware.headroomScreen();
    if (!screen) {
        m_note = QStringLiteral("This display has no HDR headroom.");
        emit changed();
        return;
    }
    m_note.reset();
    if (!m_active) {
        m_display = screen->displayID;
        m_window = m_deps.hardware.showPixelWindow(screen->displayID);
        // Read only on activation: tables read later would already be scaled, and the gain would
        // multiply with each call.
        m_original = m_deps.hardware.readTables(screen->displayID);
        m_active = true;
        watch();
    }
    applyGain();
    emit changed();
}

void ExtraBrightnessController::turnOff() {
    m_watch.reset();
    if (!m_active)
        return;
    m_active = false;
    // Needs `m_display` and `m_original`, so it comes before their reset.
    restoreTables();
    m_window.reset();
    m_original.reset();
    m_display.reset();
    emit changed();
}

void ExtraBrightnessController::restoreTables() {
    if (m_display && m_original)
        m_deps.hardware.writeTables(*m_display, *m_original);
}

void ExtraBrightnessController::applyGain() {
    if (!m_active || !m_display || !m_original)
        return;
    const std::optional<platform::ExtraBrightnessHardware::HeadroomScreen> screen = m_deps.hardware.headroomScreen();
    // The saved tables belong to `m_display`; another screen must not get them.
    if (!screen || screen->displayID != *m_display)
        return;
    const double headroom = std::clamp(screen->currentHeadroom, lowest, highest);
    // When both lie within the limits, level 1.6 with headroom 1.3 gives gain 1.3, and a table
    // entry of 0.5 becomes 0.65.
    const float gain = float(std::min(m_level, headroom));
    if (m_window)
        m_window->render(gain);
    m_deps.hardware.writeTables(*m_display, {scaled(m_original->red, gain), scaled(m_original->green, gain),
                                             scaled(m_original->blue, gain)});
}

void ExtraBrightnessController::didWake() {
    applyGain();
}

void ExtraBrightnessController::prepareForQuit() {
    restoreTables();
}

void ExtraBrightnessController::watch() {
    QPointer<ExtraBrightnessController> self(this);
    // Each call arms one wake-up and the callback arms the next, so returning early ends the
    // watch.
    m_watch = m_deps.clock.wakeAt(m_deps.clock.continuousNow() + watchPeriod, [self] {
        if (!self || !self->m_active)
            return;
        const std::optional<platform::ExtraBrightnessHardware::Power> power = self->m_deps.hardware.power();
        // Without a power reading or a charge the effect goes on.
        if (power && power->batteryPercent && *power->batteryPercent <= lowBattery && !power->onACPower) {
            self->m_note = QStringLiteral("Off at low battery.");
            self->turnOff();
            emit self->changed();
            return;
        }
        self->applyGain();
        self->watch();
    });
}

} // namespace talvorn
