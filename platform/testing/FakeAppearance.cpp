#include "platform/testing/FakeAppearance.h"

namespace talvorn::platform {

FakeAppearance::FakeAppearance(AppearanceState initial)
    : m_state(initial) {}

AppearanceState FakeAppearance::current() const {
    return m_state;
}

void FakeAppearance::setState(const AppearanceState& state) {
    if (state == m_state)
        return;
    m_state = state;
    notifyChanged();
}

void FakeAppearance::setColorScheme(ColorScheme scheme) {
    AppearanceState next = m_state;
    next.colorScheme = scheme;
    setState(next);
}

void FakeAppearance::setIncreasedContrast(bool on) {
    AppearanceState next = m_state;
    next.increasedContrast = on;
    setState(next);
}

void FakeAppearance::setReduceMotion(bool on) {
    AppearanceState next = m_state;
    next.reduceMotion = on;
    setState(next);
}

void FakeAppearance::setReduceTransparency(bool on) {
    AppearanceState next = m_state;
    next.reduceTransparency = on;
    setState(next);
}

} // namespace talvorn::platform
