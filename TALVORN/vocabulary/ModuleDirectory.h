#pragma once

#include "TALVORN/vocabulary/ModuleState.h"
#include "TALVORN/vocabulary/TalvornModule.h"

#include <QList>
#include <QObject>
#include <optional>

namespace talvorn {

// The modules of this run as a tool's page sees them: each one's state, and the switch the page's
// module switch turns. The application model is the one implementation. Main thread only.
class ModuleDirectory : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // One state per module, in module order, for the whole run.
    virtual const QList<ModuleState>& moduleStates() const = 0;
    virtual std::optional<ModuleState> moduleState(TalvornModule module) const = 0;
    // Switching to the state a module already has does nothing at all.
    virtual void setModuleEnabled(TalvornModule module, bool enabled) = 0;
    // A failed module's way forward: switches a module that is on off and on again, so its controllers
    // start afresh. Nothing happens to a module that is off.
    virtual void restartModule(TalvornModule module) = 0;
    // Whether the module has something to work with on this machine now (a battery to read, fans to
    // drive): what the tour offers, turns on and says is running. By default, every module the
    // program does not mark unsupported.
    virtual bool worksHere(TalvornModule module) const {
        const std::optional<ModuleState> state = moduleState(module);
        return state && state->support != ModuleSupportState::unsupported;
    }

signals:
    void moduleStatesChanged();
};

} // namespace talvorn
