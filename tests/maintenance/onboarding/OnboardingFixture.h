#pragma once

#include "TALVORN/maintenance/onboarding/OnboardingDependencies.h"
#include "TALVORN/vocabulary/ModuleDirectory.h"

#include <QList>
#include <QSet>

namespace talvorn {

// Module switches as a test sets them, with a log of every switch asked for in order.
class RecordingModules final : public ModuleDirectory {
public:
    RecordingModules() {
        for (TalvornModule module : allModules()) {
            ModuleState state;
            state.module = module;
            m_states.append(state);
        }
    }

    const QList<ModuleState>& moduleStates() const override { return m_states; }
    std::optional<ModuleState> moduleState(TalvornModule module) const override {
        if (m_absent.contains(module))
            return std::nullopt;
        return m_states.at(qsizetype(module));
    }
    void setModuleEnabled(TalvornModule module, bool enabled) override {
        switches.append({module, enabled});
        m_states[qsizetype(module)].isEnabled = enabled;
        emit moduleStatesChanged();
    }
    void restartModule(TalvornModule) override {}
    bool worksHere(TalvornModule module) const override {
        return !m_notHere.contains(module) && ModuleDirectory::worksHere(module);
    }
    // The machine has nothing for the module to work with (no battery, say); its switch is untouched.
    void setWorksHere(TalvornModule module, bool works) {
        if (works)
            m_notHere.remove(module);
        else
            m_notHere.insert(module);
        emit moduleStatesChanged();
    }

    void turnOn(TalvornModule module) { m_states[qsizetype(module)].isEnabled = true; }
    void makeAbsent(TalvornModule module) { m_absent.insert(module); }
    void makeUnsupported(TalvornModule module) {
        m_states[qsizetype(module)].support = ModuleSupportState::unsupported;
    }
    bool isOn(TalvornModule module) const { return m_states.at(qsizetype(module)).isEnabled; }

    QList<std::pair<TalvornModule, bool>> switches;

private:
    QList<ModuleState> m_states;
    QSet<TalvornModule> m_absent;
    QSet<TalvornModule> m_notHere;
};

// A switch the tour turns, remembering its value and every call.
struct RecordedSwitch {
    bool on = false;
    QList<bool> calls;
    OnboardingFeature feature() {
        return {[this] { return on; },
                [this](bool value) {
                    calls.append(value);
                    on = value;
                }};
    }
};

} // namespace talvorn
